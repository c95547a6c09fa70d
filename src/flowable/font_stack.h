// Font requests the CSS way (family, fallbacks, weight, italic) turned into the concrete names measuring and
// drawing use, and the markers that record why a run is drawn in another font than requested.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "layout_values/text_style.h"

namespace vellora::canvas {
class Canvas;
}
namespace vellora::font {
class FontRegistry;
}

namespace vellora::flowable {

// Weights from this one on are bold.
inline constexpr uint16_t kBoldWeightThreshold = 600;

// The primary font name of a text and the fallback names after it, in stack order.
using ResolvedFontStack = std::pair<SharedString, std::vector<SharedString>>;

// Whether a name (trimmed, unquoted, any ASCII case) is one of the fourteen standard PDF fonts.
bool is_base14_name(std::string_view name);

// The face name to use for a family at a weight and slant: the standard faces of Helvetica, Times-Roman and
// Courier, else the first "Bold"/"Italic" spelling the registry knows, else the family name itself.
SharedString resolve_font_variant_name(const font::FontRegistry* registry, const SharedString& family,
                                       uint16_t weight, bool italic);

// The variant names of the style's stack; with a registry only the usable ones, and when none is, the Helvetica
// face of the style's weight and slant.
ResolvedFontStack resolve_font_stack(const font::FontRegistry* registry, const TextStyle& style);

// The primary name resolve_font_stack gives a style without fallback families, worked out in place: this runs
// per measured word and drawn line, where building the stack costs more than the measuring. `hold` keeps a
// variant name made for the call alive.
const std::string& resolve_single_font_name(const font::FontRegistry& registry, const TextStyle& style,
                                            SharedString& hold);

// Appends "font.requested_name" and "font.fallback_reason" markers to the page when a run is not drawn in the
// requested font, or nothing when it is.
void emit_font_resolution_meta(canvas::Canvas& canvas, const font::FontRegistry& registry,
                               const SharedString& requested, std::string_view run_font, std::string_view primary);

}  // namespace vellora::flowable
