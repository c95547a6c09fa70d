// Painting a plan back into one command list per page, in layer order, and the document made from them.
#pragma once

#include <optional>
#include <vector>

#include "canvas/command.h"
#include "debug/debug_logger.h"
#include "jit/plan.h"
#include "types/pt.h"

namespace vellora::jit {

// The painted commands of one page.
using PageOps = std::vector<canvas::Command>;

// Paints the pages one after another, writing a jit.paint line per page when a debug log is given.
std::vector<PageOps> paint_plan(const DocPlan& plan, std::optional<debug::DebugLogger> debug);

// The same pages painted on the worker pool, in page order; only the order of the jit.paint lines may differ.
std::vector<PageOps> paint_plan_parallel(const DocPlan& plan, std::optional<debug::DebugLogger> debug);

// A document of the page size with one page per entry, taking the commands over.
canvas::Document ops_to_document(types::Pt width, types::Pt height, std::vector<PageOps> pages);

}  // namespace vellora::jit
