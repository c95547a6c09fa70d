// Custom properties and the properties handled by name (mix-blend-mode, content, pagination and table keywords).
// SEAM: custom and unknown-name declarations are routed here, and raw declarations of kinds without a raw
// handler reach the fallback; both are declared with minimal bodies (the fallback ignores every known kind, as
// it will) and are filled in with the custom-property maps and the by-name table.
#include "style/declarations.h"
#include "style/detail/decl_families.h"

namespace vellora::style {

void apply_custom_property(std::string_view, const css::RawList&, StyleDelta&) {}

namespace detail {

void apply_raw_fallback(const css::Declaration&, StyleDelta&) {}

}  // namespace detail

}  // namespace vellora::style
