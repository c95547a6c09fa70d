// What a streaming worker holds between laying a document out and painting its plan.
#pragma once

#include <optional>
#include <vector>

#include "canvas/command.h"
#include "finalize/bindings.h"
#include "jit/plan.h"
#include "page_data/context.h"

namespace vellora::plan {

struct PlannedDoc {
  std::optional<page_data::PageDataContext> page_data;
  std::optional<std::vector<finalize::PageBindingDecision>> decisions;
  std::optional<canvas::Document> overlay;
  std::optional<canvas::Document> background;
  std::optional<jit::DocPlan> plan;
};

}  // namespace vellora::plan
