// Known CSS and SVG property kinds, looked up by name with vendor spellings folded.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vellora::css {

// One known property (longhands and shorthands); the list is generated into properties_table.inc.
enum class PropertyKind : uint16_t {
#define VELLORA_CSS_PROPERTY(id, name) id,
#include "css/properties_table.inc"
#undef VELLORA_CSS_PROPERTY
};

// The kind of a property name: ASCII case-insensitive, -webkit-/-moz- spellings of known kinds and
// flex-order/-ms-flex-order (for order) folded; none for custom and unknown names.
std::optional<PropertyKind> property_kind_from_name(std::string_view name);

// The canonical, unprefixed, lower-case name of a kind.
std::string_view property_name(PropertyKind kind);

}  // namespace vellora::css
