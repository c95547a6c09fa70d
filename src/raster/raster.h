// Page images of a drawing-command document: one PNG per page, painted by our own command interpreter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "canvas/command.h"
#include "types/pt.h"

namespace vellora::font {
class FontRegistry;
}

namespace vellora::raster {

// An affine map: x' = sx·x + kx·y + tx, y' = ky·x + sy·y + ty.
struct Transform {
  float sx = 1, kx = 0, ky = 0, sy = 1, tx = 0, ty = 0;
  bool operator==(const Transform&) const = default;
};

// The map that applies `first`, then `then`.
Transform compose(const Transform& first, const Transform& then);

// One PNG per page, in page order (8-bit RGBA, opaque white ground). dpi 0 means 150. Without `fonts` text is
// drawn in host fonts only.
base::Result<std::vector<std::string>> document_to_png_pages(const canvas::Document& doc, uint32_t dpi,
                                                             const font::FontRegistry* fonts, bool shape_text);

// round(pt_milli · dpi / 72000), half away from zero; refuses dpi 0, results at or below 0 and above 2^32 - 1.
base::Result<uint32_t> pt_milli_to_px_u32(int64_t pt_milli, uint32_t dpi);

// A premultiplied 8-bit RGBA picture.
struct Pixmap {
  uint32_t width = 0;
  uint32_t height = 0;
  std::string rgba;
};

// Decodes by media type ("png", then "jpeg"/"jpg", else by the bytes' signature) and premultiplies.
std::optional<Pixmap> decode_image_to_pixmap(std::string_view bytes, std::optional<std::string_view> mime);

// mul255: a·b/255 with the rounding the compositing uses.
inline uint8_t mul255(uint32_t a, uint32_t b) {
  const uint32_t p = a * b;
  return static_cast<uint8_t>((p + 127 + ((p + 127) >> 8)) >> 8);
}

// The backdrop blur's standard deviation in pixels: the radius in points scaled by the device transform.
float backdrop_blur_sigma_px(types::Pt blur_radius, const Transform& device);

// One glyph of a laid-out text: page-space origin, font size / units per em, glyph id.
struct GlyphPlacement {
  float x = 0, y = 0, scale = 0;
  uint16_t glyph_id = 0;
  bool operator==(const GlyphPlacement&) const = default;
};

// Lays the text out from (x, y) in page space; shaped with the font's shaper when `shape` is set.
std::vector<GlyphPlacement> layout_text_glyphs(std::string_view font_bytes, std::string_view text, bool shape,
                                               float size, float x, float y);
std::vector<GlyphPlacement> layout_text_glyphs_unshaped(std::string_view font_bytes, std::string_view text,
                                                        float size, float x, float y);

// The first 48 characters with control characters as spaces, and "..." when the text was longer.
std::string truncate_debug_text(std::string_view text);

// Whether VELLORA_RASTER_DEBUG_TEXT asks for the text lines (read at every call).
bool raster_debug_text_enabled();

}  // namespace vellora::raster
