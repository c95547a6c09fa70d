/*
 * Checks the identity of the audit contract: the SHA-256 helper, how the contract fingerprint is
 * built from the three registry hashes, the metadata record and the embedded registry texts. It
 * then cross-checks the audit registry JSON against the compiled tables and lookups and the
 * testdata rows, entry by entry and in order, so any drift between the embedded text and the
 * compiled code fails here.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "audit_contract/contract.h"
#include "audit_contract/gate_levels.h"
#include "audit_contract/registry_texts.h"
#include "audit_contract/registry_tables.h"

namespace vellora::audit_contract {
namespace {

using Json = nlohmann::json;

// Accepts only lowercase hex of length 64; uppercase digits fail.
bool is_hex64(const std::string& s) {
  return s.size() == 64 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(HexSha256, PublishedVectors) {
  // Fixed digests for the empty input and for "abc" pin the helper to SHA-256 with lowercase hex
  // output.
  EXPECT_EQ(hex_sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex_sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Fingerprint, EightLinesWithoutFinalLineFeed) {
  const std::string a = hex_sha256("a"), w = hex_sha256("w"), s = hex_sha256("s");
  // Eight lines: contract id, contract version, then each registry id followed by its hash, joined
  // by single line feeds.
  const std::string joined = "vellora.audit_contract\n1\nvellora.audit_registry.v1\n" + a +
                             "\nwcag20aa_registry.v1\n" + w + "\nsection508_html_registry.v1\n" + s;
  EXPECT_EQ(contract_fingerprint_of(a, w, s), hex_sha256(joined));
  // A trailing line feed changes the digest, so the joined text must not end with one.
  EXPECT_NE(contract_fingerprint_of(a, w, s), hex_sha256(joined + "\n"));
  // Any change to one registry hash argument changes the fingerprint.
  EXPECT_NE(contract_fingerprint_of(a, w, s), contract_fingerprint_of(a, w, s + "\n"));
}

TEST(Metadata, IdentityHashesAndFingerprint) {
  const AuditContractMetadata m = metadata();
  // Two calls must compare equal, so the record is deterministic.
  EXPECT_EQ(m, metadata());
  EXPECT_EQ(m.contract_id, "vellora.audit_contract");
  EXPECT_EQ(m.contract_version, "1");
  EXPECT_EQ(m.audit_registry_id, "vellora.audit_registry.v1");
  EXPECT_EQ(m.wcag20aa_registry_id, "wcag20aa_registry.v1");
  EXPECT_EQ(m.section508_html_registry_id, "section508_html_registry.v1");
  // Each hash is taken over the exact embedded registry text.
  EXPECT_EQ(m.audit_registry_hash, hex_sha256(audit_registry_text()));
  EXPECT_EQ(m.wcag20aa_registry_hash, hex_sha256(wcag20aa_registry_text()));
  EXPECT_EQ(m.section508_html_registry_hash, hex_sha256(section508_html_registry_text()));
  for (const std::string* h : {&m.audit_registry_hash, &m.wcag20aa_registry_hash, &m.section508_html_registry_hash,
                               &m.contract_fingerprint})
    EXPECT_TRUE(is_hex64(*h)) << *h;
  // The fingerprint is recomputed from the record's own hashes, which ties the fields together.
  EXPECT_EQ(m.contract_fingerprint,
            contract_fingerprint_of(m.audit_registry_hash, m.wcag20aa_registry_hash, m.section508_html_registry_hash));
}

TEST(RegistryTexts, ByteExactJsonEndingInOneLineFeed) {
  for (std::string_view id : {kAuditRegistryId, kWcag20AaRegistryId, kSection508HtmlRegistryId}) {
    const std::optional<std::string_view> text = registry_text(id);
    ASSERT_TRUE(text.has_value()) << id;
    // The text ends in exactly one line feed: the last byte is LF and the byte before it is not.
    EXPECT_EQ(text->back(), '\n');
    EXPECT_NE(text->substr(text->size() - 2, 1), "\n");
    // No CR anywhere, so the hashed bytes never depend on line-ending conversion.
    EXPECT_EQ(text->find('\r'), std::string_view::npos);
    // Non-throwing parse: a malformed text yields a discarded value, which the next line rejects.
    const Json doc = Json::parse(text->begin(), text->end(), nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << id;
    // Each registry's schema field equals the id it is looked up by.
    EXPECT_EQ(doc["schema"], std::string(id));
  }
  // Lookup is exact: changing case or adding a leading space finds nothing.
  EXPECT_FALSE(registry_text("WCAG20AA_REGISTRY.V1").has_value());
  EXPECT_FALSE(registry_text(" wcag20aa_registry.v1").has_value());
}

// The compiled audit table and categories must agree with the registry's audit entries and categories, and the
// registry must hold the contract's rule and audit tables row for row.
TEST(RegistryConsistency, CompiledTablesMatchAuditRegistry) {
  const std::string_view text = audit_registry_text();
  const Json doc = Json::parse(text.begin(), text.end());
  const Json& entries = doc["entries"];
  // The entries hold all rules first, then all audits, so audit i sits at entries[rule_count + i].
  const size_t rule_count = std::size(testdata::kRules);
  ASSERT_EQ(entries.size(), rule_count + std::size(testdata::kAudits));
  for (size_t i = 0; i < rule_count; ++i) {
    const auto& row = testdata::kRules[i];
    const Json& e = entries[i];
    SCOPED_TRACE(std::string(row.id));
    EXPECT_EQ(e["id"], std::string(row.id));
    EXPECT_EQ(e["kind"], "rule");
    EXPECT_EQ(e["system"], "a11y_verifier");
    EXPECT_EQ(e["stage"], std::string(row.stage));
    EXPECT_EQ(e["verification_mode"], std::string(row.verification_mode));
    EXPECT_EQ(e["severity"], std::string(row.severity));
    EXPECT_EQ(e["default_gate_level"], std::string(row.default_gate_level));
  }
  ASSERT_EQ(std::size(kPmrAuditDefs), std::size(testdata::kAudits));
  for (size_t i = 0; i < std::size(testdata::kAudits); ++i) {
    const auto& row = testdata::kAudits[i];
    const Json& e = entries[rule_count + i];
    const PmrAuditDef& def = kPmrAuditDefs[i];
    SCOPED_TRACE(std::string(row.id));
    EXPECT_EQ(e["id"], std::string(row.id));
    EXPECT_EQ(e["kind"], "audit");
    EXPECT_EQ(e["system"], "pmr");
    EXPECT_EQ(e["category"], std::string(row.category));
    // The weight must be a JSON integer, while the compiled def holds it as a double and is
    // compared as one below.
    EXPECT_TRUE(e["weight"].is_number_integer());
    EXPECT_EQ(e["weight"], row.weight);
    EXPECT_EQ(e["class"], std::string(row.audit_class));
    EXPECT_EQ(e["stage"], std::string(row.stage));
    EXPECT_EQ(e["verification_mode"], std::string(row.verification_mode));
    EXPECT_EQ(e["severity"], std::string(row.severity));
    EXPECT_EQ(e["default_gate_level"], std::string(row.default_gate_level));
    EXPECT_EQ(e["scored"], row.scored);
    // The compiled record.
    EXPECT_EQ(def.id, e["id"].get<std::string>());
    EXPECT_EQ(def.category, e["category"].get<std::string>());
    EXPECT_EQ(def.audit_class, e["class"].get<std::string>());
    EXPECT_EQ(def.verification_mode, e["verification_mode"].get<std::string>());
    EXPECT_EQ(def.severity, e["severity"].get<std::string>());
    EXPECT_EQ(def.stage, e["stage"].get<std::string>());
    EXPECT_EQ(def.weight, e["weight"].get<double>());
    EXPECT_EQ(def.scored, e["scored"].get<bool>());
    // Lookup by id must return the address of this very table row.
    EXPECT_EQ(pmr_audit_def(def.id), &def);
    // The registry's default level is what the compiled gate gives under a profile without overrides.
    EXPECT_EQ(pmr_effective_gate_level("other", def.id), e["default_gate_level"].get<std::string>());
  }
  const Json& cats = doc["pmr_categories"];
  // Categories are compared by position, so the JSON, compiled and testdata orders must match.
  ASSERT_EQ(cats.size(), std::size(PMR_CATEGORIES));
  ASSERT_EQ(cats.size(), std::size(testdata::kCategories));
  for (size_t i = 0; i < cats.size(); ++i) {
    EXPECT_EQ(cats[i]["id"], std::string(testdata::kCategories[i].id));
    EXPECT_EQ(cats[i]["name"], std::string(testdata::kCategories[i].name));
    EXPECT_EQ(cats[i]["weight"], testdata::kCategories[i].weight);
    EXPECT_EQ(PMR_CATEGORIES[i].id, cats[i]["id"].get<std::string>());
    EXPECT_EQ(PMR_CATEGORIES[i].name, cats[i]["name"].get<std::string>());
    EXPECT_EQ(PMR_CATEGORIES[i].weight, cats[i]["weight"].get<double>());
  }
  // Each `pmr.*` profile override of the registry is the compiled override.
  for (auto it = doc["profiles"].begin(); it != doc["profiles"].end(); ++it) {
    for (const Json& o : it.value()["overrides"]) {
      const std::string id = o["id"];
      // rfind at position 0 is a prefix test; only overrides whose ids start with "pmr." are
      // compared here.
      if (id.rfind("pmr.", 0) != 0) continue;
      EXPECT_EQ(pmr_profile_gate_override(it.key(), id), std::optional<std::string_view>(o["level"].get<std::string>()))
          << it.key() << " " << id;
    }
  }
}

}  // namespace
}  // namespace vellora::audit_contract
