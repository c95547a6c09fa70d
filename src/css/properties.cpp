// The known-property table: sorted names with binary search, plus vendor folding.
#include "css/properties.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/ascii.h"

namespace vellora::css {
namespace {

// The names come from the same table as the PropertyKind enumerators, so index i names kind i. The
// binary search in lookup depends on that table being in sorted order.
constexpr std::string_view kNames[] = {
#define VELLORA_CSS_PROPERTY(id, name) name,
#include "css/properties_table.inc"
#undef VELLORA_CSS_PROPERTY
};

// Kinds whose vendor spellings fold (the kinds styles route); sorted.
constexpr std::string_view kRouted[] = {
#include "css/routed_kinds.inc"
};

// Expects a lower-case name and matches it exactly.
std::optional<PropertyKind> lookup(std::string_view lower) {
  auto it = std::lower_bound(std::begin(kNames), std::end(kNames), lower);
  if (it == std::end(kNames) || *it != lower) return std::nullopt;
  return static_cast<PropertyKind>(it - std::begin(kNames));
}

}  // namespace

std::optional<PropertyKind> property_kind_from_name(std::string_view name) {
  // Names over 64 bytes get no kind and are never lowered.
  if (name.size() > 64) return std::nullopt;
  std::string lower = base::ascii_lower(name);
  if (lower.rfind("--", 0) == 0) return std::nullopt;
  if (lower == "flex-order" || lower == "-ms-flex-order") return PropertyKind::Order;
  // A -webkit- or -moz- name folds only when its bare name is in kRouted. "-moz-transform" folds
  // only if "transform" is listed; any other prefixed name gets no kind.
  for (std::string_view prefix : {std::string_view("-webkit-"), std::string_view("-moz-")}) {
    if (lower.rfind(prefix, 0) != 0) continue;
    std::string_view bare = std::string_view(lower).substr(prefix.size());
    if (!std::binary_search(std::begin(kRouted), std::end(kRouted), bare)) return std::nullopt;
    return lookup(bare);
  }
  // Any other leading "-", such as "-ms-grid", gets no kind.
  if (!lower.empty() && lower[0] == '-') return std::nullopt;
  return lookup(lower);
}

std::string_view property_name(PropertyKind kind) {
  auto i = static_cast<std::size_t>(kind);
  // Out-of-range values give an empty view.
  return i < std::size(kNames) ? kNames[i] : std::string_view();
}

}  // namespace vellora::css
