// Private to the css module: the typed grammars of the known properties.
#pragma once

#include <optional>

#include "css/detail/context.h"

namespace vellora::css::detail {

// The typed value of `kind` when the whole value [b, e) matches its grammar; none otherwise (and for kinds
// without a grammar).
std::optional<TypedValue> match_grammar(const Context& ctx, PropertyKind kind, uint32_t b, uint32_t e);

}  // namespace vellora::css::detail
