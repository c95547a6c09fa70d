// Finishing a laid-out document with its overlay and background, and joining the documents of a batch.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "base/result.h"
#include "canvas/command.h"
#include "jit/plan.h"
#include "page_data/context.h"

namespace vellora {

class Vellora;

// Puts each background page's commands in front of the same page's own; nothing when the page counts differ or
// both are zero.
void merge_background_commands(std::vector<canvas::Page>& pages, const std::vector<canvas::Page>& background);

// Appends each overlay page's commands after the same page's own; nothing when the page counts differ or the
// document has no pages.
void append_overlay_commands(std::vector<canvas::Page>& pages, const canvas::Document* overlay);

// The documents' pages in list order under the first document's page size: "no documents provided to merge" for
// an empty list, "documents have inconsistent page sizes" when a page size differs.
base::Result<canvas::Document> merge_documents(std::vector<canvas::Document> documents);

namespace lib {

// Finalisation that reads the overlay, background and plan without taking them, so the caller may still log
// them. Without a plan in PlanOnly and PlanAndReplay, one is built from the page data.
canvas::Document finalize_lent(const Vellora& engine, size_t doc_index, canvas::Document document,
                               const canvas::Document* overlay, const canvas::Document* background,
                               std::optional<page_data::PageDataContext> page_data, const jit::DocPlan* plan);

}  // namespace lib
}  // namespace vellora
