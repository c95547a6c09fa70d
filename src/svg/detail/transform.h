// Private to the svg module: affine matrices, float text, the number list rule and transform text.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace vellora::svg {

// An affine map (x, y) -> (a*x + c*y + e, b*x + d*y + f), in 32-bit floats.
struct Matrix {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  static Matrix translate(float tx, float ty) { return {1, 0, 0, 1, tx, ty}; }
  // self x other: `other` applies to a point first.
  Matrix mul(const Matrix& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.e + c * o.f + e, b * o.e + d * o.f + f};
  }
  float map_x(float x, float y) const { return a * x + c * y + e; }
  float map_y(float x, float y) const { return b * x + d * y + f; }
  bool operator==(const Matrix&) const = default;
};

// Float text: sign, digits, fraction, exponent, or inf/infinity/nan; nothing around it.
std::optional<float> parse_float_text(std::string_view text);
// Numbers of a text cut at white space and commas; pieces that do not read are skipped.
std::vector<float> parse_number_list(std::string_view text);
// A transform list; whatever cannot be read contributes the identity.
Matrix parse_transform(std::string_view text);

}  // namespace vellora::svg
