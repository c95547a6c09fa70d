/*
 * Holds the compiled paged-media audit and category tables, the gate-level lookups and the verdict
 * ranking that coverage uses. An accessibility rule's level comes from the registry-built maps:
 * the profile's override if the lower-cased profile and the exact rule id are both present, else
 * the rule's default, else "warn". A paged-media audit's level comes from overrides written into
 * the code for the "strict", "transactional" and "cav" profiles, else from a compiled default of
 * "warn" or "error". The lookups hold no state of their own, so calls may come in any order.
 */
#include "audit_contract/gate_levels.h"

#include <iterator>

#include "audit_contract/coverage.h"
#include "base/ascii.h"

namespace vellora::audit_contract {

// Fields are id, category, class, verification mode, severity, stage, weight and scored. Only the
// last record is unscored and only it is of class "opportunity".
const PmrAuditDef kPmrAuditDefs[13] = {
    {"pmr.doc.lang_present_valid", "document-semantics", "required", "machine", "high", "post-emit", 3.0, true},
    {"pmr.doc.title_present_nonempty", "document-semantics", "required", "machine", "high", "post-emit", 3.0, true},
    {"pmr.doc.metadata_engine_persistence", "document-semantics", "scored", "machine", "high", "post-emit", 4.0,
     true},
    {"pmr.layout.overflow_none", "paged-layout-integrity", "required", "machine", "critical", "post-render", 6.0,
     true},
    {"pmr.layout.known_loss_none_critical", "paged-layout-integrity", "required", "machine", "high", "post-render",
     5.0, true},
    {"pmr.layout.page_count_target", "paged-layout-integrity", "scored", "machine", "high", "post-render", 4.0,
     true},
    {"pmr.forms.id_ref_integrity", "field-table-form-integrity", "required", "machine", "critical", "post-emit",
     4.0, true},
    {"pmr.tables.semantic_table_headers", "field-table-form-integrity", "scored", "machine", "high", "post-emit",
     4.0, true},
    {"pmr.signatures.text_semantics_present", "field-table-form-integrity", "scored", "machine", "medium",
     "pre-render", 3.0, true},
    {"pmr.cav.document_only_content", "field-table-form-integrity", "required", "machine", "critical", "post-emit",
     3.0, true},
    {"pmr.artifacts.html_emitted", "artifact-packaging-reproducibility", "required", "machine", "high", "post-emit",
     3.0, true},
    {"pmr.artifacts.css_emitted", "artifact-packaging-reproducibility", "required", "machine", "high", "post-emit",
     3.0, true},
    {"pmr.artifacts.linked_css_reference", "artifact-packaging-reproducibility", "opportunity", "machine", "low",
     "post-emit", 2.0, false},
};

// The weights add up to 100 (20 + 20 + 25 + 20 + 15). No record in kPmrAuditDefs uses
// "reading-order-structure".
const PmrCategoryDef PMR_CATEGORIES[5] = {
    {"document-semantics", "Document Semantics", 20.0},
    {"reading-order-structure", "Reading Order & Structure", 20.0},
    {"paged-layout-integrity", "Paged Layout Integrity", 25.0},
    {"field-table-form-integrity", "Field/Table/Form Integrity", 20.0},
    {"artifact-packaging-reproducibility", "Artifact Packaging & Reproducibility", 15.0},
};

std::optional<std::string> a11y_profile_gate_override(std::string_view profile, std::string_view rule_id) {
  const ProfileOverrideMap& overrides = a11y_profile_gate_overrides();
  // The profile is lower-cased because the override map's keys were lower-cased when built; the
  // rule id is matched exactly, with no case folding.
  auto p = overrides.find(base::ascii_lower(profile));
  if (p == overrides.end()) return std::nullopt;
  // A profile that is known but has no entry for this rule also gives no override, so the default
  // applies.
  auto r = p->second.find(std::string(rule_id));
  if (r == p->second.end()) return std::nullopt;
  return r->second;
}

std::string a11y_effective_gate_level(std::string_view profile, std::string_view rule_id) {
  if (std::optional<std::string> level = a11y_profile_gate_override(profile, rule_id)) return *level;
  const GateLevelMap& defaults = a11y_default_gate_levels();
  auto it = defaults.find(std::string(rule_id));
  // A rule absent from the registry defaults, or one that is not a "vlr.a11y." id, falls back to
  // "warn".
  return it != defaults.end() ? it->second : std::string("warn");
}

std::optional<std::string_view> pmr_profile_gate_override(std::string_view profile, std::string_view audit_id) {
  // An empty profile gives the same result as an unknown one; this only skips the lower-casing
  // copy.
  if (profile.empty()) return std::nullopt;
  const std::string p = base::ascii_lower(profile);
  // Each returned view points at a string literal, so it stays valid after the call. "cav" raises
  // its two audits to "error", and the other two profiles lower theirs to "warn".
  if (p == "strict" && audit_id == "pmr.artifacts.linked_css_reference") return "warn";
  if (p == "transactional" && audit_id == "pmr.layout.page_count_target") return "warn";
  if (p == "cav" && (audit_id == "pmr.layout.page_count_target" || audit_id == "pmr.cav.document_only_content"))
    return "error";
  return std::nullopt;
}

std::string_view pmr_effective_gate_level(std::string_view profile, std::string_view audit_id) {
  if (std::optional<std::string_view> level = pmr_profile_gate_override(profile, audit_id)) return *level;
  // These three audits default to "warn"; every other id, including one not in kPmrAuditDefs,
  // defaults to "error".
  if (audit_id == "pmr.layout.page_count_target" || audit_id == "pmr.artifacts.linked_css_reference" ||
      audit_id == "pmr.signatures.text_semantics_present")
    return "warn";
  return "error";
}

const PmrAuditDef* pmr_audit_def(std::string_view audit_id) {
  // A linear scan over the 13 records, so a duplicate id would resolve to its first record.
  for (const PmrAuditDef& def : kPmrAuditDefs)
    if (def.id == audit_id) return &def;
  return nullptr;
}

namespace {
// An unrecognised verdict string ranks 0, below "not_applicable", so it is only the worst when no
// listed verdict appears.
int verdict_rank(std::string_view v) {
  if (v == "fail") return 5;
  if (v == "warn") return 4;
  if (v == "manual_needed") return 3;
  if (v == "pass") return 2;
  if (v == "not_applicable") return 1;
  return 0;
}
}  // namespace

std::optional<std::string> worst_verdict(const std::vector<std::string>& verdicts) {
  if (verdicts.empty()) return std::nullopt;
  const std::string* worst = &verdicts.front();
  for (const std::string& v : verdicts)
    if (verdict_rank(v) > verdict_rank(*worst)) worst = &v;
  return *worst;
}

}  // namespace vellora::audit_contract
