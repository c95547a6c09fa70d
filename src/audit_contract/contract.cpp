/*
 * Hashes the three embedded registry texts once per process and derives the contract fingerprint
 * from the identity constants and those hashes. metadata hands out copies of these values, and
 * registry_text maps a schema id to its embedded text.
 */
#include "audit_contract/contract.h"

#include "audit_contract/registry_texts.h"
#include "base/sha256.h"

namespace vellora::audit_contract {

namespace {

struct Hashes {
  std::string audit;
  std::string wcag;
  std::string section508;
  std::string fingerprint;
};

// Function-local static: initialised once, read without locks afterwards.
const Hashes& hashes() {
  static const Hashes h = [] {
    Hashes out;
    out.audit = hex_sha256(audit_registry_text());
    out.wcag = hex_sha256(wcag20aa_registry_text());
    out.section508 = hex_sha256(section508_html_registry_text());
    // Must come after the three hashes, since the fingerprint is built from them.
    out.fingerprint = contract_fingerprint_of(out.audit, out.wcag, out.section508);
    return out;
  }();
  return h;
}

}  // namespace

std::string hex_sha256(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const std::string digest = base::sha256_digest(bytes);
  std::string out;
  out.reserve(digest.size() * 2);
  // Reading bytes as unsigned char keeps b >> 4 within 0..15; the high nibble goes first, so byte
  // 0x3a becomes "3a".
  for (unsigned char b : digest) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0f]);
  }
  return out;
}

std::string contract_fingerprint_of(std::string_view audit_hash, std::string_view wcag_hash,
                                    std::string_view section508_hash) {
  // The order is fixed: identity, then each registry id followed by its hash; reordering changes
  // every fingerprint.
  const std::string_view lines[] = {kContractId,         kContractVersion, kAuditRegistryId,          audit_hash,
                                    kWcag20AaRegistryId, wcag_hash,        kSection508HtmlRegistryId, section508_hash};
  std::string text;
  for (size_t i = 0; i < std::size(lines); ++i) {
    // The separator goes before each line but the first, so there is no trailing line feed.
    if (i > 0) text.push_back('\n');
    text.append(lines[i]);
  }
  return hex_sha256(text);
}

AuditContractMetadata metadata() {
  const Hashes& h = hashes();
  // The values follow the struct's declaration order, with the fingerprint third.
  return AuditContractMetadata{std::string(kContractId),
                               std::string(kContractVersion),
                               h.fingerprint,
                               std::string(kAuditRegistryId),
                               h.audit,
                               std::string(kWcag20AaRegistryId),
                               h.wcag,
                               std::string(kSection508HtmlRegistryId),
                               h.section508};
}

// An id that matches none of the three, including an empty one, gives none.
std::optional<std::string_view> registry_text(std::string_view schema_id) {
  if (schema_id == kAuditRegistryId) return audit_registry_text();
  if (schema_id == kWcag20AaRegistryId) return wcag20aa_registry_text();
  if (schema_id == kSection508HtmlRegistryId) return section508_html_registry_text();
  return std::nullopt;
}

}  // namespace vellora::audit_contract
