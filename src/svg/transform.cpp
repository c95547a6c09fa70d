// Transform lists (translate, scale, rotate, matrix) and the small text rules the SVG readers share.
#include "svg/detail/transform.h"

#include <cmath>

#include "base/number_text.h"
#include "svg/detail/text.h"

namespace vellora::svg {

namespace detail {

namespace {

// White space by the Unicode property, with the ASCII bytes decided without a table lookup.
bool white_at(std::string_view s, std::size_t& pos) {
  // Reads the byte at pos and always moves pos past it: one byte for ASCII, where only the space
  // and the bytes 0x09 to 0x0D (tab to carriage return) count, or a whole code point otherwise, so
  // callers looping on pos always advance.
  const unsigned char c = static_cast<unsigned char>(s[pos]);
  if (c < 0x80) {
    ++pos;
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
  }
  return base::is_unicode_white_space(base::next_code_point(s, pos));
}

}  // namespace

// Cuts at white space, and at commas when at_commas is set, and drops empty pieces. For example
// "1, 2,,3 " gives "1", "2" and "3".
std::vector<std::string_view> split_pieces(std::string_view s, bool at_commas) {
  std::vector<std::string_view> out;
  std::size_t start = 0, pos = 0;
  while (pos < s.size()) {
    const std::size_t at = pos;
    const bool cut = (at_commas && s[at] == ',') || white_at(s, pos);
    // The comma test runs before white_at and short-circuits it, so pos has not moved yet and is
    // stepped past the comma here.
    if (at_commas && s[at] == ',') pos = at + 1;
    if (cut) {
      if (at > start) out.push_back(s.substr(start, at - start));
      start = pos;
    }
  }
  // The last piece has no separator after it and is added here.
  if (s.size() > start) out.push_back(s.substr(start));
  return out;
}

std::optional<std::string_view> local_fragment(std::string_view reference) {
  std::string_view r = strip_char(strip_char(trim(reference), '"'), '\'');
  // A lone "#" gives no fragment.
  if (r.size() >= 2 && r.front() == '#') return r.substr(1);
  return std::nullopt;
}

}  // namespace detail

std::optional<float> parse_float_text(std::string_view text) { return base::parse_f32(text); }

// Pieces that do not parse are skipped silently, so "1 x 2" gives {1, 2}.
std::vector<float> parse_number_list(std::string_view text) {
  std::vector<float> out;
  for (std::string_view piece : detail::split_pieces(text, true)) {
    if (auto v = parse_float_text(piece)) out.push_back(*v);
  }
  return out;
}

namespace {

// pi/180 as a 32-bit float.
constexpr float kDegToRad = 0.017453292f;

// An unknown name, or too few numbers for a known one, yields the default Matrix, so that item
// leaves the product unchanged.
Matrix item_matrix(std::string_view name, const std::vector<float>& args) {
  if (name == "translate") {
    if (args.empty()) return {};
    return Matrix::translate(args[0], args.size() >= 2 ? args[1] : 0.0f);
  }
  if (name == "scale") {
    if (args.empty()) return {};
    // One number scales both axes, so scale(2) gives {2, 0, 0, 2, 0, 0}.
    const float sy = args.size() >= 2 ? args[1] : args[0];
    return {args[0], 0, 0, sy, 0, 0};
  }
  if (name == "rotate") {
    const float theta = (args.empty() ? 0.0f : args[0]) * kDegToRad;
    const float cs = std::cos(theta), sn = std::sin(theta);
    const Matrix r{cs, sn, -sn, cs, 0, 0};
    if (args.size() < 3) return r;
    // With three or more numbers, the rotation turns about (args[1], args[2]) by moving that point
    // to the origin, rotating, and moving it back. With exactly two numbers, the centre is
    // ignored.
    return Matrix::translate(args[1], args[2]).mul(r).mul(Matrix::translate(-args[1], -args[2]));
  }
  if (name == "matrix") {
    // Numbers beyond the sixth are ignored.
    if (args.size() < 6) return {};
    return {args[0], args[1], args[2], args[3], args[4], args[5]};
  }
  return {};
}

}  // namespace

// Items compose left to right as result.mul(item). Parsing stops at the first item with no "(" or
// ")", and whatever was composed up to there is kept.
Matrix parse_transform(std::string_view text) {
  Matrix result;
  std::string_view rest = detail::trim(text);
  while (!rest.empty()) {
    const std::size_t open = rest.find('(');
    if (open == std::string_view::npos) break;
    const std::string_view name = detail::trim(rest.substr(0, open));
    const std::size_t close = rest.find(')', open + 1);
    if (close == std::string_view::npos) break;
    result = result.mul(item_matrix(name, parse_number_list(rest.substr(open + 1, close - open - 1))));
    rest = rest.substr(close + 1);
    // Only white space is dropped (the text's end is already trimmed): a comma stays and spoils the next name.
    rest = detail::trim(rest);
  }
  return result;
}

}  // namespace vellora::svg
