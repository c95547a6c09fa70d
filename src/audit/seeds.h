// The start of the accessibility report: the mode check, the claim flags, the 29 adapter seed findings (criteria
// that static checks cannot decide) and the CSS focus-signal scan.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audit/a11y_core.h"

namespace vellora::audit {

// Trimmed, A-Z lower-cased and matched against "off", "warn", "error"; blank gives "error"; none otherwise.
std::optional<std::string> parse_a11y_mode(std::string_view mode);
// 'invalid mode "{mode}" (expected off|warn|error)' with the mode as given, as a quoted literal.
std::string invalid_a11y_mode_message(std::string_view mode);

struct ClaimPath {
  const char* outer;
  const char* inner;
};
inline constexpr size_t kClaimPathCount = 67;
// In reading order: technology_support, the wcag20 criteria row by row, section508.
extern const std::array<ClaimPath, kClaimPathCount> kClaimPaths;
// One flag per path of kClaimPaths, read once per call.
using ClaimFlags = std::array<bool, kClaimPathCount>;

struct CssFocusSignals {
  uint64_t focus_selector_signal_count = 0;
  uint64_t outline_suppression_signal_count = 0;
  bool operator==(const CssFocusSignals&) const = default;
};
// Plain substring counts on an A-Z lower-cased copy; nothing of CSS is parsed.
CssFocusSignals css_focus_signal_counts(std::string_view css);
// The same over the file's text; an unreadable or non-UTF-8 file counts as empty.
CssFocusSignals css_file_focus_signal_counts(const std::string& path);

// The fixed messages of the 29 seeds, one per seed and outcome. Outcomes: "not_applicable", "pass",
// "manual_needed", "warn", and for seed 2 also "manual_needed_pointer" (custom click handlers present).
struct SeedMessage {
  int seed;
  const char* outcome;
  const char* message;
};
extern const std::vector<SeedMessage> kSeedMessagesFirstGroup;   // seeds 1-19
extern const std::vector<SeedMessage> kSeedMessagesSecondGroup;  // seeds 20-29
const char* seed_message(int seed, std::string_view outcome);

// Appends the 29 seed findings in seed order; seed 29 scans the CSS file.
void append_adapter_seed_findings(std::vector<A11yVerifierFinding>& out,
                                  const A11yVerifierCoreReport& core, const ClaimFlags& flags,
                                  const std::string& css_path);

// One diagnostic of the caller's pre-render report, each entry its text or empty when missing or not a text.
struct PreRenderDiagnostic {
  std::string code;
  std::string severity;
  std::string message;
  std::string path;
};
// The finding of a recognised code (trimmed, case-sensitive), or none.
std::optional<A11yVerifierFinding> pre_render_finding(const PreRenderDiagnostic& d);

// Claim readiness over the findings before deduplication, without the readiness finding itself.
struct ClaimReadiness {
  std::string status;
  uint64_t machine_blocker_count = 0;
  uint64_t coverage_gap_count = 0;
  bool operator==(const ClaimReadiness&) const = default;
};
ClaimReadiness claim_readiness_of(const std::vector<A11yVerifierFinding>& findings);
A11yVerifierFinding claim_readiness_finding(const ClaimReadiness& readiness);

}  // namespace vellora::audit
