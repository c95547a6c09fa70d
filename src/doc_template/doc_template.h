// One layout pass: the story paginated into the frames of the page templates, page after page, with a marker for
// every placement decision and page change, and positioned boxes drawn on the pages they belong to.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "base/result.h"
#include "canvas/canvas.h"
#include "debug/debug_logger.h"
#include "flowable/flowable.h"
#include "page_template/page_template.h"

namespace vellora::doc_template {

// The driver of one pass. It borrows the templates; the story is its own.
class DocTemplate {
 public:
  // `doc_id` only labels debug lines.
  DocTemplate(std::optional<uint64_t> doc_id, const page_template::PageTemplates& templates,
              std::vector<flowable::BoxedFlowable> story, std::optional<debug::DebugLogger> debug);

  // Lays the story out and gives the document of its pages; consumes the story. Fails with "no page template
  // available" without templates (or on a page without frames while a flowable waits), and with "flowable cannot
  // fit on any page: ..." when a flowable is deferred from the last frame of an empty page.
  base::Result<canvas::Document> build();

  // Finishes page `page`: on page 1 the absolute boxes above the flow, on every page the fixed ones above it, then
  // shows the page when it holds a command.
  static void build_with_metrics(canvas::Canvas& canvas, uint64_t page,
                                 const std::vector<flowable::BoxedFlowable>& fixed_above,
                                 const std::vector<flowable::BoxedFlowable>& absolute_above);

 private:
  std::optional<uint64_t> doc_id_;
  const page_template::PageTemplates& templates_;
  std::vector<flowable::BoxedFlowable> story_;
  std::optional<debug::DebugLogger> debug_;
};

}  // namespace vellora::doc_template
