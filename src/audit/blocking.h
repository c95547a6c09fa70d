// Blocking-issue summaries: the worst findings or audits, at most twenty, with what locates and explains each in
// the authored HTML. The selection is here; the report builders turn the entries into dictionaries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audit/a11y_core.h"
#include "audit/pmr_core.h"

namespace vellora::audit {

// fail 5, warn 4, manual_needed 3, pass 2, not_applicable 1, anything else 0 (exact comparison).
int a11y_verdict_rank(std::string_view verdict);
// critical 5, high 4, medium 3, low 2, info 1, anything else 0.
int a11y_severity_rank(std::string_view severity);

// The pieces of a comma-separated value, each trimmed of Unicode white space, empty pieces dropped; none when no
// text is given or no piece is left.
std::optional<std::vector<std::string>> evidence_list_value(const std::optional<std::string>& text);

// One entry of either summary; `index` points into the records it was selected from.
struct BlockingEntry {
  size_t index = 0;
  bool gate_failed = false;
  std::optional<std::string> selector;
  std::optional<std::string> dom_path;
  std::optional<uint64_t> page;
  std::optional<std::string> component;
  std::optional<std::string> role;
  std::optional<std::string> tag;
  std::optional<std::string> id;
  std::optional<std::string> classes;
  std::optional<std::string> owner_label;
  std::optional<std::string> owner_source;
  std::optional<std::vector<std::string>> suspect_cause_codes;
  std::optional<std::string> diagnostic_ref;  // paged-media entries only
  std::optional<std::string> failure_kind;
  std::optional<std::string> observed_value;
  std::optional<std::string> expected_value;
  std::optional<std::string> remediation_hint;
  bool operator==(const BlockingEntry&) const = default;
};

std::vector<BlockingEntry> select_a11y_blocking_entries(const std::vector<A11yVerifierFinding>& findings,
                                                        const std::vector<std::string>& failed_rule_ids);
std::vector<BlockingEntry> select_pmr_blocking_entries(const std::vector<PmrCoreAudit>& audits,
                                                       const std::vector<std::string>& failed_audit_ids);

}  // namespace vellora::audit
