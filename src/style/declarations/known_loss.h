// Known-loss diagnostics: declarations that parse but lose some or all of their effect, reported as
// "jit.known_loss" lines with counters while the debug log is open.
#pragma once

#include <string_view>

#include "css/stylesheet.h"
#include "debug/debug_logger.h"

namespace vellora::style {

// Writes one line, and counts it, for each known loss among the block's normal, then important declarations;
// `selector` (trimmed) names the rule or "@inline" element in every line.
void log_declaration_no_effects(const css::DeclarationBlock& block, std::string_view selector,
                                const debug::DebugLogger& log);

// True for the effect properties that fall back when they arrive by name (mask, filter, opacity, ...).
bool is_filters_effects_fallback_property_name(std::string_view name);

// True for a conic gradient that the element's custom properties or current colour resolve at compute time.
bool is_dynamic_conic_gradient_expression(std::string_view text);

}  // namespace vellora::style
