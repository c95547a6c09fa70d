// Shadow, filter, clip-path and transform declarations.
// SEAM: the dispatch already routes box-shadow, filter, backdrop-filter, clip-path, transform, translate,
// rotate, scale and transform-origin here; these handlers are declared with empty bodies and are filled in with
// the shadow, filter, clip and transform values.
#include "style/detail/decl_families.h"

namespace vellora::style::detail {

void apply_effects_typed(css::PropertyKind, const css::Declaration&, StyleDelta&) {}

void apply_effects_raw(css::PropertyKind, const css::RawList&, StyleDelta&) {}

}  // namespace vellora::style::detail
