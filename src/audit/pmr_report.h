// The paged-media report without its dictionary: the gate with its guard audits, reason codes, the five count maps
// and the correlation entries.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "audit/pmr_core.h"
#include "audit/signals.h"

namespace vellora::audit {

struct PmrReportGate {
  bool ok = true;
  std::string mode;
  uint64_t error_count = 0;
  uint64_t warn_count = 0;
  std::vector<std::string> failed_audit_ids;  // the core gate's, then the raised guards'
  std::vector<std::string> reason_codes;
};

struct PmrCorrelationEntry {
  size_t audit_index = 0;
  bool gate_failed = false;
  bool gate_relevant = false;
  bool opportunity = false;
};

struct PmrReportPlan {
  PmrReportGate gate;
  std::map<std::string, uint64_t> stage_counts;
  std::map<std::string, uint64_t> source_counts;
  std::map<std::string, uint64_t> category_counts;
  std::map<std::string, uint64_t> class_counts;
  std::map<std::string, uint64_t> verdict_counts;
  std::vector<PmrCorrelationEntry> correlation_index;
};

PmrReportPlan plan_pmr_report(const PmrCoreReport& core, const traces::PaginationTraceSummary* summary,
                              const DiagnosticSignals* signals);

}  // namespace vellora::audit
