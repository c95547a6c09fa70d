// Border declarations: colours, line styles, widths, radius, spacing and the border shorthands.
// SEAM: the dispatch already routes every border kind here; these handlers are declared with empty bodies and
// are filled in with the border values and declarations by name.
#include "style/detail/decl_families.h"

namespace vellora::style::detail {

void apply_border_typed(css::PropertyKind, const css::Declaration&, StyleDelta&) {}

void apply_border_raw(css::PropertyKind, const css::RawList&, StyleDelta&) {}

}  // namespace vellora::style::detail
