// Debug representations of the value types; no stored format depends on them.
#include "types/values.h"

#include "base/number_text.h"

namespace vellora::types {

namespace {

// Every float field goes through this one formatter, so all debug strings print numbers the same
// way.
std::string f(float v) { return base::format_debug_float(v); }

// Renders the stops as "[a, b, c]", with ", " before every stop except the first; an empty vector
// gives "[]".
std::string stops_string(const std::vector<ShadingStop>& stops) {
  std::string out = "[";
  for (size_t i = 0; i < stops.size(); ++i) {
    if (i) out += ", ";
    out += debug_string(stops[i]);
  }
  return out + "]";
}

}  // namespace

std::string debug_string(const Size& s) {
  return "Size { width: " + debug_string(s.width) + ", height: " + debug_string(s.height) + " }";
}

std::string debug_string(const Color& c) {
  return "Color { r: " + f(c.r) + ", g: " + f(c.g) + ", b: " + f(c.b) + " }";
}

std::string debug_string(const ShadingStop& s) {
  return "ShadingStop { offset: " + f(s.offset) + ", color: " + debug_string(s.color) + " }";
}

std::string debug_string(const Shading& s) {
  // The variant has exactly two alternatives, so when get_if finds no Axial, the std::get below
  // reads the Radial one.
  if (const auto* a = std::get_if<Shading::Axial>(&s.kind)) {
    return "Axial { x0: " + f(a->x0) + ", y0: " + f(a->y0) + ", x1: " + f(a->x1) + ", y1: " + f(a->y1) +
           ", stops: " + stops_string(a->stops) + " }";
  }
  const auto& r = std::get<Shading::Radial>(s.kind);
  return "Radial { x0: " + f(r.x0) + ", y0: " + f(r.y0) + ", r0: " + f(r.r0) + ", x1: " + f(r.x1) +
         ", y1: " + f(r.y1) + ", r1: " + f(r.r1) + ", stops: " + stops_string(r.stops) + " }";
}

std::string debug_string(MixBlendMode m) {
  switch (m) {
    case MixBlendMode::Normal: return "Normal";
    case MixBlendMode::Multiply: return "Multiply";
    case MixBlendMode::Screen: return "Screen";
  }
  // A value outside the three named enumerators, such as one cast from a raw uint8_t, leaves the
  // switch and prints "Normal".
  return "Normal";
}

// Every value other than BorderBox, including an out-of-range one, prints "ContentBox".
std::string debug_string(BoxSizingMode m) { return m == BoxSizingMode::BorderBox ? "BorderBox" : "ContentBox"; }

std::string debug_string(const PaintFilterSpec& p) {
  return "PaintFilterSpec { saturate: " + f(p.saturate) + ", blur_radius: " + debug_string(p.blur_radius) + " }";
}

}  // namespace vellora::types
