// The SVG compiler's surface: a document compiled once for a box size into image and path items in the box's
// own space, the replay of those items onto a canvas at the box's corner, and the test for documents that use
// features the compiler leaves out (text, masks, filters, markers, patterns, symbols, foreign objects).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "types/pt.h"
#include "types/values.h"

namespace vellora::canvas {
class Canvas;
}

namespace vellora::svg {

// One path segment; arcs and quadratic curves are already cubic. MoveTo and LineTo use (x, y); CurveTo
// (x1, y1) (x2, y2) (x, y); Close nothing.
struct PathSeg {
  enum class Tag : uint8_t { MoveTo = 0, LineTo = 1, CurveTo = 2, Close = 3 };
  Tag tag = Tag::MoveTo;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0, x = 0, y = 0;

  static PathSeg move_to(float x, float y) { return {Tag::MoveTo, 0, 0, 0, 0, x, y}; }
  static PathSeg line_to(float x, float y) { return {Tag::LineTo, 0, 0, 0, 0, x, y}; }
  static PathSeg curve_to(float x1, float y1, float x2, float y2, float x, float y) {
    return {Tag::CurveTo, x1, y1, x2, y2, x, y};
  }
  static PathSeg close() { return {Tag::Close, 0, 0, 0, 0, 0, 0}; }
  bool operator==(const PathSeg&) const = default;
};

// A fill or stroke paint: a gradient id or a colour (at most one); neither means no paint.
struct SvgPaint {
  std::optional<std::string> url;
  std::optional<types::Color> color;
  bool operator==(const SvgPaint&) const = default;
};

// The resolved style of an element; a compiled path keeps a copy scaled to the box's space.
struct SvgStyle {
  std::vector<float> dash_array;  // empty: solid
  SvgPaint fill{std::nullopt, types::Color{}};
  SvgPaint stroke;
  std::optional<types::Shading> fill_shading;  // set only on a compiled path's copy
  float stroke_width = 1;
  float miter_limit = 4;
  float dash_offset = 0;
  float fill_opacity = 1;
  float stroke_opacity = 1;
  bool fill_evenodd = false;
  uint8_t line_cap = 0;   // 0 butt, 1 round, 2 square
  uint8_t line_join = 0;  // 0 miter, 1 round, 2 bevel
  bool operator==(const SvgStyle&) const = default;
};

// A clip: one path in the box's space (not on the milli-point grid) filled with its rule.
struct CompiledClip {
  std::vector<PathSeg> segments;
  bool evenodd = false;
  bool operator==(const CompiledClip&) const = default;
};

// An image element: its reference as written and its box, on the milli-point grid.
struct CompiledImage {
  std::string href;
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const CompiledImage&) const = default;
};

// A shape element: segments on the milli-point grid, its style and its clip.
struct CompiledPath {
  std::vector<PathSeg> segments;
  SvgStyle style;
  std::optional<CompiledClip> clip;
  bool operator==(const CompiledPath&) const = default;
};

// One compiled drawing item, immutable once made.
struct CompiledItem {
  using Image = CompiledImage;
  using Path = CompiledPath;
  std::variant<Image, Path> kind;
  bool operator==(const CompiledItem&) const = default;
};

// The items of an SVG document fitted into width x height; a document that cannot be read gives none.
std::vector<CompiledItem> compile_svg(std::string_view text, types::Pt width, types::Pt height);

// Appends the drawing commands of the items, offset to (x, y), in list order.
void render_compiled_items(const std::vector<CompiledItem>& items, canvas::Canvas& canvas, types::Pt x,
                           types::Pt y);

// Whether the document uses an element or attribute the compiler does not draw; false for unreadable text.
bool svg_needs_raster_fallback(std::string_view text);

}  // namespace vellora::svg
