// The audit contract's identity: the embedded registries, their SHA-256 hashes and the fingerprint over them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellora::audit_contract {

inline constexpr std::string_view kContractId = "vellora.audit_contract";
inline constexpr std::string_view kContractVersion = "1";
inline constexpr std::string_view kAuditRegistryId = "vellora.audit_registry.v1";
inline constexpr std::string_view kWcag20AaRegistryId = "wcag20aa_registry.v1";
inline constexpr std::string_view kSection508HtmlRegistryId = "section508_html_registry.v1";

struct AuditContractMetadata {
  std::string contract_id;
  std::string contract_version;
  std::string contract_fingerprint;  // 64 lower-case hex digits, no prefix
  std::string audit_registry_id;
  std::string audit_registry_hash;
  std::string wcag20aa_registry_id;
  std::string wcag20aa_registry_hash;
  std::string section508_html_registry_id;
  std::string section508_html_registry_hash;

  bool operator==(const AuditContractMetadata&) const = default;
};

// SHA-256 of the bytes as 64 lower-case hex digits.
std::string hex_sha256(std::string_view bytes);

// The fingerprint over the contract's identity lines and the three registry hashes (hex, no prefix): eight lines
// joined by line feeds, none after the last.
std::string contract_fingerprint_of(std::string_view audit_hash, std::string_view wcag_hash,
                                    std::string_view section508_hash);

// Computed once per process on first use; a fresh copy per call.
AuditContractMetadata metadata();

// The embedded text whose schema id equals `schema_id` byte for byte, or none.
std::optional<std::string_view> registry_text(std::string_view schema_id);

}  // namespace vellora::audit_contract
