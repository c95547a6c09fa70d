// The jit.metrics line: one per rendered document, with its timings and command counts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "canvas/command.h"
#include "debug/debug_logger.h"
#include "jit/plan.h"
#include "lib/options.h"
#include "page_data/context.h"
#include "pdf/options.h"

namespace vellora {

// The times of one document in milliseconds; finalize is absent when finalisation was not timed.
struct JitTimings {
  double story_ms = 0;
  double layout_ms = 0;
  double plan_ms = 0;
  std::optional<double> finalize_ms;
};

// The line's text: mode, PDF version and profile, the four times and ten counts over the pages and overlay passed
// in, the plan and the page data (each may be absent; the background is never counted).
std::string jit_metrics_json(uint64_t doc_id, JitMode mode, pdf::PdfVersion version, pdf::PdfProfile profile,
                             const JitTimings& times, const std::vector<canvas::Page>& pages,
                             const canvas::Document* overlay, const jit::DocPlan* plan,
                             const page_data::PageDataContext* page_data);

// Writes that line to the debug log.
void log_jit_metrics(const debug::DebugLogger& debug, uint64_t doc_id, JitMode mode, pdf::PdfVersion version,
                     pdf::PdfProfile profile, const JitTimings& times, const std::vector<canvas::Page>& pages,
                     const canvas::Document* overlay, const jit::DocPlan* plan,
                     const page_data::PageDataContext* page_data);

}  // namespace vellora
