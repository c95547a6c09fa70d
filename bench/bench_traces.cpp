// Render-time trace walks without Python: the text-block walk, the structure walk and the pagination walk with its
// page diagnostics over synthetic documents shaped like engine output, and the quadratic overlap counts of one
// crowded page.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/base64.h"
#include "font/registry.h"
#include "traces/page_diagnostics.h"
#include "traces/pagination.h"
#include "traces/reading_order.h"
#include "traces/structure.h"
#include "traces/text_blocks.h"
#include "traces/trace_test_support.h"

namespace {

using namespace vellora::traces;           // NOLINT(google-build-using-namespace)
using namespace vellora::traces::testing;  // NOLINT(google-build-using-namespace)
using vellora::canvas::Command;

// Per page: 40 owner scopes each holding a tagged paragraph of one or two text runs (60 text draws), 40 flowable
// boxes, 5 pagination events, a template marker and a footer.
vellora::canvas::Document synthetic_document(int pages) {
  // Built once and appended to every pagination event.
  const std::string owner_b64 = "|owner_selector_b64=" + vellora::base::base64url_encode("p#x:nth-of-type(1)");
  std::vector<std::vector<Command>> out;
  for (int p = 0; p < pages; ++p) {
    std::vector<Command> c;
    // Each page opens with a template marker and holds 1 + 380 + 5 + 3 = 389 commands. These are
    // 20 scopes of ten commands, 20 of nine, five events and the three-command footer.
    c.push_back(meta("vlr.page_template", "Page1"));
    for (int i = 0; i < 40; ++i) {
      // Lines run 19 pt apart from y 36, with the last at y 777.
      const double y = 36 + i * 19.0;
      c.push_back(scope_begin());
      // Each scope names a distinct owner selector and tag before its tagged paragraph.
      c.push_back(meta("vlr.owner.selector", "p#s" + std::to_string(i) + ":nth-of-type(" + std::to_string(i) + ")"));
      c.push_back(meta("vlr.owner.tag", "p"));
      c.push_back(tag("P"));
      c.push_back(font_size(12));
      c.push_back(text(36, y, "Paragraph " + std::to_string(i) + " of the synthetic report page"));
      // Only even paragraphs get a second run, 20 of 40, which gives the 60 text draws per page.
      if (i % 2 == 0) c.push_back(text(300, y, "and its second run"));
      c.push_back(end_tag());
      c.push_back(scope_end());
      // The box follows its scope, with coordinates in thousandths: y is multiplied by 1000 and
      // truncated, so y 55 becomes 55000.
      c.push_back(meta("__vlr_bbox", "36000," + std::to_string(static_cast<int>(y * 1000)) + ",523280,18000"));
      // Events fall at i = 0, 8, 16, 24 and 32, five per page.
      if (i % 8 == 0) {
        c.push_back(meta("__vlr_pagination_event",
                         "event=layout|source_order=" + std::to_string(i) +
                             "|segment_index=0|flowable=vellora::flowable::ContainerFlowable|frame_index=0|"
                             "is_last_frame=1|placed_on_page_before=1|result=placed|reason=fits|"
                             "overflow_severity=none|cursor_y_before=0|avail_w=523280|avail_h=769890|frame_x=36000|"
                             "frame_y=36000|frame_w=523280|frame_h=769890|wrapped_w=523280|wrapped_h=18000|"
                             "placed_x=36000|placed_y=36000|placed_w=523280|placed_h=18000" +
                             owner_b64));
      }
    }
    // The page-number footer is marked as a pagination artifact, opened here and closed by
    // end_marked.
    c.push_back(artifact(std::string("Pagination")));
    c.push_back(text(72, 795.89, "Page " + std::to_string(p + 1)));
    c.push_back(end_marked());
    out.push_back(std::move(c));
  }
  return document(std::move(out));
}

// A default-constructed registry with no fonts added, shared by the walks that take one.
const vellora::font::FontRegistry& registry() {
  static const vellora::font::FontRegistry r;
  return r;
}

// Reports throughput as rates: commands and pages across the whole document, times the iteration
// count. This lets 50-page and 500-page runs be compared directly.
void report(benchmark::State& state, const vellora::canvas::Document& doc) {
  int64_t commands = 0;
  for (const auto& p : doc.pages) commands += static_cast<int64_t>(p.commands.size());
  state.counters["commands/s"] =
      benchmark::Counter(static_cast<double>(commands * state.iterations()), benchmark::Counter::kIsRate);
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(doc.pages.size() * state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

void BM_TextBlockWalk(benchmark::State& state) {
  const auto doc = synthetic_document(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The text-block walk takes one page's commands per call, so every page is walked in each
    // iteration.
    for (const auto& page : doc.pages) {
      benchmark::DoNotOptimize(collect_render_time_text_blocks_for_page(page.commands, registry()));
    }
  }
  report(state, doc);
}
BENCHMARK(BM_TextBlockWalk)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_StructureWalk(benchmark::State& state) {
  const auto doc = synthetic_document(static_cast<int>(state.range(0)));
  // The structure walk takes the whole document in one call and needs no registry.
  for (auto _ : state) benchmark::DoNotOptimize(build_render_time_structure_trace(doc));
  report(state, doc);
}
BENCHMARK(BM_StructureWalk)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_PaginationWalk(benchmark::State& state) {
  const auto doc = synthetic_document(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(build_render_time_pagination_trace(doc, registry()));
  report(state, doc);
}
BENCHMARK(BM_PaginationWalk)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_ReadingOrderTree(benchmark::State& state) {
  const auto doc = synthetic_document(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(build_render_time_reading_order_trace(doc, registry()));
  report(state, doc);
}
BENCHMARK(BM_ReadingOrderTree)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

// One page of 5,000 text blocks and 5,000 boxes on a grid, every box touching its neighbours.
void BM_CrowdedPageOverlaps(benchmark::State& state) {
  // Rows give bounding boxes as corners and rects give them as origin plus size; both describe the
  // same 10 by 12 cell.
  std::vector<TraceTextBlockRow> rows(5000);
  std::vector<TraceFlowableRect> rects(5000);
  for (size_t i = 0; i < rows.size(); ++i) {
    // Columns are 8 pt apart under 10 pt wide cells, so neighbours overlap by 2 pt across. Rows
    // are 11 pt apart under 12 pt tall cells, so they overlap by 1 pt down. The 5,000 cells fill
    // 71 full rows of 70 and 30 cells of a 72nd.
    const float x = static_cast<float>(i % 70) * 8.0f;
    const float y = static_cast<float>(i / 70) * 11.0f;
    rows[i].index = i;
    rows[i].text = "cell";
    rows[i].bbox = {x, y, x + 10.0f, y + 12.0f};
    rects[i] = {x, y, 10.0f, 12.0f};
  }
  for (auto _ : state) {
    // Both counts run in every iteration over the same inputs, which are built once before the
    // loop.
    benchmark::DoNotOptimize(count_rect_overlaps(rects));
    benchmark::DoNotOptimize(collect_text_overlap_samples(rows));
  }
}
BENCHMARK(BM_CrowdedPageOverlaps)->Unit(benchmark::kMillisecond);

}  // namespace
