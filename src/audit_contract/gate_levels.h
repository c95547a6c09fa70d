// Gate levels of accessibility rules (from the audit registry, with its per-profile overrides) and of the
// paged-media audits (compiled in), and the compiled table of the paged-media audits and categories.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vellora::audit_contract {

struct PmrAuditDef {
  std::string_view id;
  std::string_view category;
  std::string_view audit_class;  // "required", "scored" or "opportunity"
  std::string_view verification_mode;
  std::string_view severity;
  std::string_view stage;
  double weight;
  bool scored;
};

struct PmrCategoryDef {
  std::string_view id;
  std::string_view name;
  double weight;
};

// The 13 paged-media audits in emission order; they equal the registry's `pmr.*` entries.
extern const PmrAuditDef kPmrAuditDefs[13];
// The five paged-media categories in table order; they equal the registry's `pmr_categories`.
extern const PmrCategoryDef PMR_CATEGORIES[5];

using GateLevelMap = std::map<std::string, std::string>;
using ProfileOverrideMap = std::map<std::string, GateLevelMap>;

// Built once from the embedded audit registry.
const GateLevelMap& a11y_default_gate_levels();
const ProfileOverrideMap& a11y_profile_gate_overrides();

std::optional<std::string> a11y_profile_gate_override(std::string_view profile, std::string_view rule_id);
std::string a11y_effective_gate_level(std::string_view profile, std::string_view rule_id);

std::optional<std::string_view> pmr_profile_gate_override(std::string_view profile, std::string_view audit_id);
std::string_view pmr_effective_gate_level(std::string_view profile, std::string_view audit_id);
// The record whose id equals `audit_id` byte for byte, or nullptr.
const PmrAuditDef* pmr_audit_def(std::string_view audit_id);

// The two accessibility maps as built from any audit registry text (the embedded one uses the same code); a text
// that is not JSON gives empty maps.
struct A11yGateTables {
  GateLevelMap defaults;
  ProfileOverrideMap overrides;
};
A11yGateTables a11y_gate_tables_from(std::string_view audit_registry_json);

}  // namespace vellora::audit_contract
