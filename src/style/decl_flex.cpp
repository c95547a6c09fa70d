// Flex, grid, gap and alignment declarations.
// SEAM: the dispatch already routes every flex, grid, gap and alignment kind here; these handlers are declared
// with empty bodies and are filled in with the flex and grid values.
#include "style/detail/decl_families.h"

namespace vellora::style::detail {

void apply_flex_typed(css::PropertyKind, const css::Declaration&, StyleDelta&) {}

void apply_flex_raw(css::PropertyKind, const css::RawList&, StyleDelta&) {}

}  // namespace vellora::style::detail
