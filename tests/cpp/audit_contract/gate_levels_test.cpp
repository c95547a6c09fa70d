/*
 * Tests how gate levels are resolved for a11y rules and pmr audits under a profile: an override
 * registered for that profile wins, otherwise the rule's default level applies. Profile names
 * match regardless of case, but ids must match exactly. An id the a11y gate does not know falls
 * back to warn, while the pmr gate falls back to error. a11y_gate_tables_from builds the default
 * and override maps from registry JSON, and its synthetic inputs show which malformed rows it
 * drops or repairs.
 */
#include <gtest/gtest.h>

#include "audit_contract/gate_levels.h"
#include "audit_contract/registry_tables.h"

namespace vellora::audit_contract {
namespace {

// One lookup: profile name, rule or audit id, and the expected level.
struct GateCase {
  const char* profile;
  const char* id;
  const char* level;
};

class A11yGate : public testing::TestWithParam<GateCase> {};

TEST_P(A11yGate, EffectiveLevel) {
  EXPECT_EQ(a11y_effective_gate_level(GetParam().profile, GetParam().id), GetParam().level);
}

// "CAV" still gets the cav override, while an uppercase or space-padded id is unknown and falls
// back to warn, as do pmr ids, which this gate does not cover.
INSTANTIATE_TEST_SUITE_P(
    Cases, A11yGate,
    testing::Values(GateCase{"CAV", "vlr.a11y.cav.document_only_content", "error"},
                    GateCase{"strict", "vlr.a11y.cav.document_only_content", "error"},
                    GateCase{"strict", "vlr.a11y.focus.visible_seed", "warn"},
                    GateCase{" cav", "vlr.a11y.focus.visible_seed", "warn"},
                    GateCase{"strict", "vlr.a11y.layout.page_count_guard", "warn"},
                    GateCase{"transactional", "vlr.a11y.layout.page_count_guard", "warn"},
                    GateCase{"cav", "vlr.a11y.layout.page_count_guard", "warn"},
                    GateCase{"", "vlr.a11y.layout.page_count_guard", "warn"},
                    GateCase{"strict", "pmr.doc.lang_present_valid", "warn"},
                    GateCase{"cav", "pmr.cav.document_only_content", "warn"},
                    GateCase{"strict", "VLR.A11Y.IDS.DUPLICATE_ID", "warn"},
                    GateCase{"strict", "vlr.a11y.ids.duplicate_id", "error"},
                    GateCase{"strict", " vlr.a11y.ids.duplicate_id", "warn"}));

// Neither strict nor an unknown profile overrides any rule, so each rule gets its registry
// default.
TEST(A11yGate, EveryRegistryRuleHasItsDefaultLevel) {
  for (const auto& row : testdata::kRules) {
    EXPECT_EQ(a11y_effective_gate_level("strict", row.id), row.default_gate_level) << row.id;
    EXPECT_EQ(a11y_effective_gate_level("unknown", row.id), row.default_gate_level) << row.id;
  }
}

TEST(A11yGate, OverrideMapsAsRegistered) {
  const ProfileOverrideMap expected = {
      {"cav", {{"vlr.a11y.cav.document_only_content", "error"}}}, {"strict", {}}, {"transactional", {}}};
  // Only cav carries an override; strict and transactional are present with empty maps.
  EXPECT_EQ(a11y_profile_gate_overrides(), expected);
  // The profile lookup ignores case.
  EXPECT_EQ(a11y_profile_gate_override("Cav", "vlr.a11y.cav.document_only_content"), "error");
  EXPECT_EQ(a11y_profile_gate_override("strict", "vlr.a11y.cav.document_only_content"), std::nullopt);
  // One default level per registry rule.
  EXPECT_EQ(a11y_default_gate_levels().size(), std::size(testdata::kRules));
}

// Synthetic registries show the fallbacks of the map building.
TEST(A11yGate, TablesFromSyntheticRegistries) {
  const A11yGateTables t = a11y_gate_tables_from(R"({
    "entries": [
      {"id": "vlr.a11y.a", "default_gate_level": "ERROR"},
      {"id": "vlr.a11y.b"},
      {"id": "vlr.a11y.c", "default_gate_level": 3},
      {"id": "pmr.x", "default_gate_level": "error"},
      {"id": 7},
      {"id": "vlr.a11y.a", "default_gate_level": "Warn"},
      "junk"
    ],
    "profiles": {
      "cav": {"overrides": [{"id": "vlr.a11y.z", "level": "warn"}]},
      "CAV": {"overrides": [{"id": "vlr.a11y.y", "level": "ERROR"}]},
      "x": {"overrides": [{"id": "pmr.q", "level": "warn"}, {"id": "vlr.a11y.q"}, {"id": "vlr.a11y.r", "level": "E"}]},
      "y": {}
    }
  })");
  // Ids without the vlr.a11y. prefix, the numeric id and the bare string are dropped; levels are
  // lowercased, a missing or non-string level becomes warn, and the later row for vlr.a11y.a
  // replaces the earlier one.
  const GateLevelMap defaults = {{"vlr.a11y.a", "warn"}, {"vlr.a11y.b", "warn"}, {"vlr.a11y.c", "warn"}};
  EXPECT_EQ(t.defaults, defaults);
  // "CAV" sorts before "cav", so the lower-case key's overrides win.
  const ProfileOverrideMap overrides = {
      {"cav", {{"vlr.a11y.z", "warn"}}}, {"x", {{"vlr.a11y.r", "e"}}}, {"y", {}}};
  EXPECT_EQ(t.overrides, overrides);

  // Unparseable text gives empty tables rather than an error.
  const A11yGateTables broken = a11y_gate_tables_from("{not json");
  EXPECT_TRUE(broken.defaults.empty());
  EXPECT_TRUE(broken.overrides.empty());
  // Wrong container types for entries and profiles also give empty tables.
  EXPECT_TRUE(a11y_gate_tables_from(R"({"entries": {}, "profiles": []})").defaults.empty());
}

class PmrGate : public testing::TestWithParam<GateCase> {};

TEST_P(PmrGate, EffectiveLevel) {
  EXPECT_EQ(pmr_effective_gate_level(GetParam().profile, GetParam().id), GetParam().level);
}

// An id with no compiled def, even an a11y one, resolves to error here, and cav raises
// page_count_target to error while the other profiles keep warn.
INSTANTIATE_TEST_SUITE_P(Cases, PmrGate,
                         testing::Values(GateCase{"Transactional", "pmr.layout.page_count_target", "warn"},
                                         GateCase{"cav", "pmr.layout.page_count_target", "error"},
                                         GateCase{"", "pmr.layout.page_count_target", "warn"},
                                         GateCase{"strict", "pmr.layout.page_count_target", "warn"},
                                         GateCase{"strict", "pmr.artifacts.linked_css_reference", "warn"},
                                         GateCase{"cav", "pmr.artifacts.linked_css_reference", "warn"},
                                         GateCase{"cav", "pmr.signatures.text_semantics_present", "warn"},
                                         GateCase{"CAV", "pmr.cav.document_only_content", "error"},
                                         GateCase{"other", "pmr.doc.lang_present_valid", "error"},
                                         GateCase{"strict", "pmr.layout.collapse_guard", "error"},
                                         GateCase{"transactional", "pmr.layout.collapse_guard", "error"},
                                         GateCase{"cav", "pmr.layout.collapse_guard", "error"},
                                         GateCase{"", "pmr.layout.collapse_guard", "error"},
                                         GateCase{"strict", "vlr.a11y.focus.visible_seed", "error"}));

TEST(PmrAuditDefs, LookupIsExact) {
  // collapse_guard resolves to error above yet has no def; lookup does no case folding or
  // trimming.
  EXPECT_EQ(pmr_audit_def("pmr.layout.collapse_guard"), nullptr);
  EXPECT_EQ(pmr_audit_def("PMR.ARTIFACTS.LINKED_CSS_REFERENCE"), nullptr);
  EXPECT_EQ(pmr_audit_def(" pmr.artifacts.linked_css_reference"), nullptr);
  const PmrAuditDef* def = pmr_audit_def("pmr.artifacts.linked_css_reference");
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->weight, 2.0);
  EXPECT_EQ(def->audit_class, "opportunity");
  EXPECT_FALSE(def->scored);
  // An empty profile name has no overrides.
  EXPECT_EQ(pmr_profile_gate_override("", "pmr.cav.document_only_content"), std::nullopt);
}

}  // namespace
}  // namespace vellora::audit_contract
