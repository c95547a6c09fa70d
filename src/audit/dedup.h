// Merging of pre-render findings into the one post-emit finding of the same rule, with the correlation index and
// the stage and source counts before and after.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "audit/a11y_core.h"

namespace vellora::audit {

using CountMap = std::map<std::string, uint64_t>;  // byte order of the keys

struct A11yCorrelationIndexEntryRs {
  std::string rule_id;
  std::string canonical_stage;
  std::string canonical_source;
  std::string canonical_verdict;  // the merged (worst) verdict
  uint64_t merged_finding_count = 0;
  uint64_t merged_pre_render_count = 0;
  CountMap merged_stage_counts;
  CountMap merged_source_counts;
  bool operator==(const A11yCorrelationIndexEntryRs&) const = default;
};

struct A11yObservabilitySummaryRs {
  uint64_t original_finding_count = 0;
  uint64_t reported_finding_count = 0;
  uint64_t dedup_event_count = 0;
  uint64_t dedup_merged_finding_count = 0;
  uint64_t correlated_finding_count = 0;
  CountMap stage_counts;
  CountMap source_counts;
  CountMap original_stage_counts;
  CountMap original_source_counts;
  bool operator==(const A11yObservabilitySummaryRs&) const = default;
};

struct A11yDedupResult {
  std::vector<A11yVerifierFinding> findings;
  std::vector<A11yCorrelationIndexEntryRs> correlation_index;
  A11yObservabilitySummaryRs observability;
};

// (stage counts, source counts).
std::pair<CountMap, CountMap> a11y_findings_count_by_stage_source(const std::vector<A11yVerifierFinding>& f);

// Only the four correlatable rules merge, and only into exactly one member that is not a pre-render finding
// (stage "pre-render" with source "a11y_contract"). Never fails.
A11yDedupResult a11y_dedup_and_correlate_findings(std::vector<A11yVerifierFinding> findings);

}  // namespace vellora::audit
