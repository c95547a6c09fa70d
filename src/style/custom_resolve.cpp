// Custom-property length resolution.
// SEAM: this body resolves only a bare custom-property name stored directly as a length. Chains through var
// references, var() calls with fallbacks, sums and products arrive with the compute-time resolvers, which
// replace this body.
#include "style/custom_resolve.h"

#include <string>

#include "base/ascii.h"
#include "base/unicode.h"

namespace vellora::style {

std::optional<flowable::LengthSpec> resolve_custom_length_from_maps(const CustomLengthMap& lengths,
                                                                   const CustomTextMap& var_refs,
                                                                   std::string_view text) {
  (void)var_refs;
  std::string name = base::ascii_lower(base::trim_unicode_white_space(text));
  if (name.size() < 2 || name.compare(0, 2, "--") != 0) return std::nullopt;
  auto it = lengths.find(name);
  if (it == lengths.end()) return std::nullopt;
  return it->second;
}

}  // namespace vellora::style
