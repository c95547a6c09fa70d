// Plan painting, sequential and on the worker pool.
#include "jit/paint.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/pool.h"

namespace vellora::jit {

namespace {

// Copies the page's placements, orders them by layer, and concatenates their command lists into
// one list sized in a first pass.
PageOps paint_page(const DocPlan& plan, size_t index, const std::optional<debug::DebugLogger>& debug) {
  std::vector<Paintable> order = plan.pages[index].placements;
  // Stable, so placements of one layer keep the order the planner gave them.
  std::stable_sort(order.begin(), order.end(),
                   [](const Paintable& a, const Paintable& b) { return a.layer < b.layer; });
  // Uses the same skip rule as the copy loop below, so the reservation matches the final size
  // exactly.
  size_t total = 0;
  for (const Paintable& p : order) {
    if (p.id < plan.commands.size()) total += plan.commands[p.id].size();
  }
  PageOps ops;
  ops.reserve(total);
  for (const Paintable& p : order) {
    // Plans made elsewhere may name a list that does not exist; it paints nothing.
    if (p.id >= plan.commands.size()) continue;
    const auto& cmds = plan.commands[p.id];
    ops.insert(ops.end(), cmds.begin(), cmds.end());
  }
  if (debug) {
    // Pages are numbered from 1 in the log, as PagePlan::n is.
    debug->log_json("{\"type\":\"jit.paint\",\"doc_id\":" + std::to_string(plan.doc_id) +
                    ",\"page\":" + std::to_string(index + 1) + ",\"commands\":" + std::to_string(ops.size()) + "}");
  }
  return ops;
}

}  // namespace

std::vector<PageOps> paint_plan(const DocPlan& plan, std::optional<debug::DebugLogger> debug) {
  std::vector<PageOps> out;
  out.reserve(plan.pages.size());
  for (size_t i = 0; i < plan.pages.size(); ++i) out.push_back(paint_page(plan, i, debug));
  return out;
}

std::vector<PageOps> paint_plan_parallel(const DocPlan& plan, std::optional<debug::DebugLogger> debug) {
  std::vector<PageOps> out(plan.pages.size());
  // out is sized beforehand so each worker writes only its own slot and no vector growth happens
  // across threads.
  base::parallel_for(plan.pages.size(), [&](size_t i) { out[i] = paint_page(plan, i, debug); });
  return out;
}

canvas::Document ops_to_document(types::Pt width, types::Pt height, std::vector<PageOps> pages) {
  canvas::Document doc;
  doc.page_size = types::Size{width, height};
  doc.pages.reserve(pages.size());
  // Commands are moved out of the by-value parameter rather than copied.
  for (PageOps& ops : pages) doc.pages.push_back(canvas::Page{std::move(ops)});
  return doc;
}

}  // namespace vellora::jit
