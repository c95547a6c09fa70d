// Document finalisation in the three finishing modes, and merge_documents.
#include "lib/finalize.h"

#include <utility>

#include "jit/paint.h"
#include "lib/vellora.h"

namespace vellora {

// Background commands go in front of the page's own commands, so they come first in drawing order.
// When the page counts differ, nothing is merged, with no error; for example, a 3-page document
// with a 2-page background stays unchanged.
void merge_background_commands(std::vector<canvas::Page>& pages, const std::vector<canvas::Page>& background) {
  if (pages.size() != background.size() || pages.empty()) return;
  for (size_t i = 0; i < pages.size(); ++i) {
    const auto& bg = background[i].commands;
    if (bg.empty()) continue;
    auto& own = pages[i].commands;
    // Inserting at the front keeps the background's own order and shifts every existing command
    // after it.
    own.insert(own.begin(), bg.begin(), bg.end());
  }
}

// Overlay commands are appended, so they come after the page's own commands in drawing order. A
// null overlay, or one whose page count differs, leaves the pages untouched.
void append_overlay_commands(std::vector<canvas::Page>& pages, const canvas::Document* overlay) {
  if (!overlay || overlay->pages.size() != pages.size() || pages.empty()) return;
  for (size_t i = 0; i < pages.size(); ++i) {
    const auto& ov = overlay->pages[i].commands;
    pages[i].commands.insert(pages[i].commands.end(), ov.begin(), ov.end());
  }
}

// Pages are moved out of the argument, not copied. For example, inputs of 2, 1 and 3 pages give 6
// pages in that order, under the first document's size.
base::Result<canvas::Document> merge_documents(std::vector<canvas::Document> documents) {
  if (documents.empty()) return base::make_error(error::VelloraError::no_documents());
  // The first document becomes the result, so its pages and page size lead.
  canvas::Document out = std::move(documents.front());
  for (size_t i = 1; i < documents.size(); ++i) {
    canvas::Document& d = documents[i];
    // Width and height must match the first document's exactly. The first mismatch returns the
    // error, and the pages gathered so far are dropped.
    if (d.page_size.width != out.page_size.width || d.page_size.height != out.page_size.height) {
      return base::make_error(error::VelloraError::inconsistent_page_sizes());
    }
    for (canvas::Page& p : d.pages) out.pages.push_back(std::move(p));
  }
  return out;
}

namespace lib {

// With JitMode::Off no plan is used. In any other mode, a plan passed in is used; if none is
// passed, one is built from the document, background, overlay and page data. Only PlanAndReplay
// takes its result from the plan; every other mode returns the document with background and
// overlay merged directly.
canvas::Document finalize_lent(const Vellora& engine, size_t doc_index, canvas::Document document,
                               const canvas::Document* overlay, const canvas::Document* background,
                               std::optional<page_data::PageDataContext> page_data, const jit::DocPlan* plan) {
  const JitMode mode = engine.jit_mode();
  // This holds a plan built here, so `plan` can point into it until the function returns.
  std::optional<jit::DocPlan> built;
  if (mode != JitMode::Off && !plan) {
    built = jit::plan_document_with_overlay(doc_index, document, background, overlay, std::move(page_data),
                                            engine.debug_log(), engine.font_registry().get());
    plan = &*built;
  }
  // In PlanAndReplay `plan` is never null here, because the mode is not Off. The returned pages
  // and page size come from the painted plan, not from `document`.
  if (mode == JitMode::PlanAndReplay) {
    std::vector<jit::PageOps> ops = jit::paint_plan(*plan, engine.debug_log());
    return jit::ops_to_document(plan->page_size.width, plan->page_size.height, std::move(ops));
  }
  // Either way the page ends up as background commands, then its own, then the overlay's.
  if (background) merge_background_commands(document.pages, background->pages);
  append_overlay_commands(document.pages, overlay);
  return document;
}

}  // namespace lib

// The optionals are owned by this frame and live until finalize_lent returns. That lets
// finalize_lent take them by pointer.
canvas::Document Vellora::finalize_with_jit(size_t doc_index, canvas::Document document,
                                            std::optional<canvas::Document> overlay,
                                            std::optional<canvas::Document> background,
                                            std::optional<page_data::PageDataContext> page_data,
                                            std::optional<jit::DocPlan> plan) const {
  return lib::finalize_lent(*this, doc_index, std::move(document), overlay ? &*overlay : nullptr,
                            background ? &*background : nullptr, std::move(page_data), plan ? &*plan : nullptr);
}

}  // namespace vellora
