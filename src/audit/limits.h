// Bounds of the audit reports.
#pragma once

#include <cstddef>

namespace vellora::audit {

// A blocking summary walks at most this many sorted candidates (skipped duplicates use up places too).
inline constexpr size_t kBlockingSummaryMaxCandidates = 20;
// Attempts at a pair of fresh temporary names before a verification gives up on "File exists".
inline constexpr int kTempNameAttempts = 16;

}  // namespace vellora::audit
