// The small value types that drawing commands and styles carry: sizes, colours, gradients, modes, filters.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "types/pt.h"

namespace vellora::types {

// A page or box size.
struct Size {
  Pt width;
  Pt height;
  bool operator==(const Size&) const = default;
};

// An opaque RGB colour, components 0..1; opacity travels in its own command, never in a colour.
struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  bool operator==(const Color&) const = default;
};

// One gradient stop; offset 0..1 along the gradient.
struct ShadingStop {
  float offset = 0.0f;
  Color color;
  bool operator==(const ShadingStop&) const = default;
};

// An axial gradient from (x0, y0) to (x1, y1).
struct ShadingAxial {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::vector<ShadingStop> stops;
  bool operator==(const ShadingAxial&) const = default;
};

// A radial gradient from circle (x0, y0, r0) to circle (x1, y1, r1).
struct ShadingRadial {
  float x0 = 0, y0 = 0, r0 = 0, x1 = 0, y1 = 0, r1 = 0;
  std::vector<ShadingStop> stops;
  bool operator==(const ShadingRadial&) const = default;
};

// An axial or radial gradient in drawing-command coordinates (points, y down); Axial first.
struct Shading {
  using Axial = ShadingAxial;
  using Radial = ShadingRadial;
  std::variant<Axial, Radial> kind;

  const std::vector<ShadingStop>& stops() const {
    return std::visit([](const auto& k) -> const std::vector<ShadingStop>& { return k.stops; }, kind);
  }
  bool operator==(const Shading&) const = default;
};

// Blend mode of later painting.
enum class MixBlendMode : uint8_t { Normal = 0, Multiply = 1, Screen = 2 };

// Whether a specified width or height includes padding and border.
enum class BoxSizingMode : uint8_t { ContentBox = 0, BorderBox = 1 };

// A backdrop filter: saturation factor (1 leaves colours unchanged) and blur radius (0 or less: none).
struct PaintFilterSpec {
  float saturate = 1.0f;
  Pt blur_radius;
  bool operator==(const PaintFilterSpec&) const = default;
};

// Diagnostics only: the type name with its fields.
std::string debug_string(const Size& s);
std::string debug_string(const Color& c);
std::string debug_string(const ShadingStop& s);
std::string debug_string(const Shading& s);
std::string debug_string(MixBlendMode m);
std::string debug_string(BoxSizingMode m);
std::string debug_string(const PaintFilterSpec& f);

}  // namespace vellora::types
