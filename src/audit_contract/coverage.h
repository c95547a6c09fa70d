// How far a run's rule verdicts cover the WCAG 2.0 AA registry and the Section 508 HTML registry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellora::audit_contract {

// (rule id, verdict) in input order; ids are trimmed here, verdicts taken as they come.
using RuleVerdicts = std::vector<std::pair<std::string, std::string>>;

struct VerdictCounts {
  uint64_t pass = 0;
  uint64_t fail = 0;
  uint64_t warn = 0;
  uint64_t manual_needed = 0;
  uint64_t not_applicable = 0;
  uint64_t unknown = 0;
  bool operator==(const VerdictCounts&) const = default;
};

struct Wcag20AaCoverageSummary {
  std::string registry_id;
  uint64_t registry_version = 0;
  std::string wcag_version;
  std::string target_level;
  uint64_t total_entries = 0;
  uint64_t success_criteria_total = 0;
  uint64_t conformance_requirements_total = 0;
  uint64_t mapped_entry_count = 0;
  uint64_t mapped_success_criteria_count = 0;
  uint64_t mapped_conformance_requirement_count = 0;
  uint64_t implemented_mapped_entry_count = 0;
  uint64_t implemented_mapped_entry_evaluated_count = 0;
  uint64_t implemented_mapped_entry_pending_count = 0;
  uint64_t supporting_only_mapped_entry_count = 0;
  uint64_t planned_only_mapped_entry_count = 0;
  uint64_t unmapped_entry_count = 0;
  VerdictCounts implemented_mapped_result_counts;
};

struct Section508HtmlCoverageSummary {
  std::string registry_id;
  uint64_t registry_version = 0;
  std::string profile_id;
  uint64_t total_entries = 0;
  uint64_t specific_entries_total = 0;
  uint64_t inherited_wcag_entries_total = 0;
  uint64_t mapped_entry_count = 0;
  uint64_t implemented_mapped_entry_count = 0;
  uint64_t implemented_mapped_entry_evaluated_count = 0;
  uint64_t implemented_mapped_entry_pending_count = 0;
  uint64_t supporting_only_mapped_entry_count = 0;
  uint64_t planned_only_mapped_entry_count = 0;
  uint64_t unmapped_entry_count = 0;
  uint64_t specific_mapped_entry_count = 0;
  uint64_t specific_implemented_mapped_entry_count = 0;
  uint64_t specific_implemented_mapped_entry_evaluated_count = 0;
  uint64_t specific_implemented_mapped_entry_pending_count = 0;
  uint64_t specific_unmapped_entry_count = 0;
  std::string inherited_wcag_registry_id;
  uint64_t inherited_wcag_implemented_mapped_entry_count = 0;
  uint64_t inherited_wcag_implemented_mapped_entry_evaluated_count = 0;
  uint64_t inherited_wcag_unmapped_entry_count = 0;
  VerdictCounts implemented_mapped_result_counts;
};

// The worst verdict (fail > warn > manual_needed > pass > not_applicable > anything else); the earlier of equal
// ranks wins; none for an empty list.
std::optional<std::string> worst_verdict(const std::vector<std::string>& verdicts);

Wcag20AaCoverageSummary wcag20aa_coverage_from_rule_verdicts(const RuleVerdicts& verdicts);
Section508HtmlCoverageSummary section508_html_coverage_from_rule_verdicts(const RuleVerdicts& verdicts);

// The same computations over given registry texts (the embedded ones go through the same code). A text that is not
// JSON, or has no `entries` array, counts as a registry without entries.
Wcag20AaCoverageSummary wcag20aa_coverage_over(std::string_view wcag_registry_json, const RuleVerdicts& verdicts);
Section508HtmlCoverageSummary section508_html_coverage_over(std::string_view wcag_registry_json,
                                                            std::string_view section508_registry_json,
                                                            const RuleVerdicts& verdicts);

}  // namespace vellora::audit_contract
