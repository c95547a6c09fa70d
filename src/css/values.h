// Typed CSS values shared by declarations, raw lists and media queries: lengths, calc() trees, colours.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellora::css {

// Every CSS length unit (CSS Values 4): absolute, font-relative, viewport (with s/l/d forms) and container.
enum class LengthUnit : uint8_t {
  Px, In, Cm, Mm, Q, Pt, Pc,
  Em, Rem, Ex, Rex, Ch, Rch, Cap, Rcap, Ic, Ric, Lh, Rlh,
  Vw, Vh, Vi, Vb, Vmin, Vmax,
  Svw, Svh, Svi, Svb, Svmin, Svmax,
  Lvw, Lvh, Lvi, Lvb, Lvmin, Lvmax,
  Dvw, Dvh, Dvi, Dvb, Dvmin, Dvmax,
  Cqw, Cqh, Cqi, Cqb, Cqmin, Cqmax,
};

// The length unit named by `unit` (ASCII case-insensitive), if it is one.
std::optional<LengthUnit> length_unit_from_name(std::string_view unit);
// The lower-case name of a unit ("px").
std::string_view length_unit_name(LengthUnit unit);

struct CalcNode;

// A length: a number with its unit, or a calc() of lengths (then `calc` is set and value/unit are unused).
struct Length {
  float value = 0.0f;
  LengthUnit unit = LengthUnit::Px;
  std::shared_ptr<const CalcNode> calc;
  bool operator==(const Length& o) const;
};

// A length, a percentage (held as a fraction: 50% is 0.5) or a calc() tree.
struct LengthPercentage {
  enum class Kind : uint8_t { Length, Percentage, Calc };
  Kind kind = Kind::Length;
  Length length;                          // Kind::Length
  float percentage = 0.0f;                // Kind::Percentage, a fraction
  std::shared_ptr<const CalcNode> calc;   // Kind::Calc
  bool operator==(const LengthPercentage& o) const;
};

// One node of a calc() tree, kept as written: no folding of lengths.
struct CalcNode {
  enum class Kind : uint8_t { Length, Percentage, Number, Sum, Product, Function };
  Kind kind = Kind::Number;
  Length length;            // Kind::Length (never itself a calc)
  float value = 0.0f;       // Kind::Percentage (fraction), Kind::Number, or the factor of Kind::Product
  std::string function;     // Kind::Function: lower-case name (calc, min, max, clamp, abs, round, ...)
  std::vector<std::shared_ptr<const CalcNode>> children;  // Sum terms, the Product's node, Function arguments
  bool operator==(const CalcNode& o) const;
};

// Pixels of an absolute length (px, in, cm, mm, q, pt, pc), multiplied in f32; none for other units and calc().
std::optional<float> to_css_px(const Length& length);
// True for a number ±0 in any unit; a calc() is never zero.
bool is_zero(const Length& length);
bool is_zero(const LengthPercentage& value);

// The 2D matrix (m11, m12, m21, m22, m41, m42) of a 4x4 matrix given in column-major CSS order, when it is 2D.
std::optional<std::array<float, 6>> reduce_matrix3d(const std::array<float, 16>& m);

// Colour spaces of the float colour forms.
enum class ColorSpace : uint8_t {
  Lab, Lch, Oklab, Oklch, Srgb, SrgbLinear, DisplayP3, A98Rgb, ProphotoRgb, Rec2020, XyzD50, XyzD65,
};

// A CSS colour: 8-bit RGBA, a float colour in a named space, currentcolor, or a system colour.
struct Color {
  enum class Kind : uint8_t { Rgba8, Float, CurrentColor, System };
  Kind kind = Kind::Rgba8;
  std::array<uint8_t, 4> rgba{0, 0, 0, 255};   // Kind::Rgba8
  ColorSpace space = ColorSpace::Srgb;         // Kind::Float
  std::array<float, 3> channels{0, 0, 0};      // Kind::Float, in the space's own units
  float alpha = 1.0f;                          // Kind::Float, 0..1
  std::string system_name;                     // Kind::System, lower-case

  static Color from_rgba8(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    Color c;
    c.rgba = {r, g, b, a};
    return c;
  }
  // Red, green, blue and alpha as sRGB fractions (not gamut-mapped); none for currentcolor and system colours.
  std::optional<std::array<float, 4>> to_srgb() const;
  bool operator==(const Color& o) const;
};

// Reads a whole text as a colour (ASCII case-insensitive keywords, hex, and the colour functions).
std::optional<Color> parse_color(std::string_view text);
// Reads a whole text as a length or percentage (or calc()); bare non-zero numbers are refused.
std::optional<LengthPercentage> parse_length_percentage(std::string_view text);

}  // namespace vellora::css
