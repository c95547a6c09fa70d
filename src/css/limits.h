// Nesting limits of the CSS layer, so hostile style sheets cannot exhaust the stack or run unbounded.
#pragma once

#include <cstddef>

namespace vellora::css {

// A declaration value nested deeper than this many blocks or functions is dropped.
inline constexpr std::size_t kMaxValueDepth = 128;
// A rule block (at-rule or nested rule) deeper than this is skipped whole.
inline constexpr std::size_t kMaxRuleDepth = 32;
// A media condition nested deeper than this is kept as raw tokens.
inline constexpr std::size_t kMaxMediaDepth = 32;

}  // namespace vellora::css
