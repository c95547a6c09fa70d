// Colours and paints: the raw colour reader (six-digit hex and five names only), url references, and paints
// from raw text or from values the CSS parser typed (whose 8-bit alpha goes back to the caller).
#include "svg/detail/paint.h"

#include <algorithm>
#include <cmath>

#include "base/ascii.h"
#include "svg/detail/text.h"

namespace vellora::svg {

// Trims first; empty text and "none" (any case) give nullopt. A seven-character "#rrggbb" divides
// each hex pair by 255, so "#80ff00" gives about 0.502, 1, 0. Other text must be one of the five
// names after lowercasing; "green" is half intensity. Three-digit hex, rgb() and other names give
// nullopt.
std::optional<types::Color> parse_color(std::string_view text) {
  const std::string_view t = detail::trim(text);
  if (t.empty() || base::ascii_iequals(t, "none")) return std::nullopt;
  if (t.size() == 7 && t[0] == '#') {
    float c[3];
    for (int i = 0; i < 3; ++i) {
      const int hi = base::ascii_hex_digit(t[1 + 2 * i]), lo = base::ascii_hex_digit(t[2 + 2 * i]);
      // One pair with a non-hex character rejects the whole colour, not only that channel.
      if (hi < 0 || lo < 0) return std::nullopt;
      c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return types::Color{c[0], c[1], c[2]};
  }
  const std::string lower = base::ascii_lower(t);
  if (lower == "red") return types::Color{1, 0, 0};
  if (lower == "blue") return types::Color{0, 0, 1};
  if (lower == "black") return types::Color{0, 0, 0};
  if (lower == "white") return types::Color{1, 1, 1};
  if (lower == "green") return types::Color{0, 0.5f, 0};
  return std::nullopt;
}

// The prefix check ignores case. The closing bracket is the last ')' in the text. "close < open +
// 2" rejects a missing ')' and an empty "url()", because open is 3 and close must be at least 5.
// local_fragment decides whether the inside names a local id.
std::optional<std::string> parse_url_ref(std::string_view text) {
  const std::string_view t = detail::trim(text);
  if (!detail::starts_with_ascii_ci(t, "url(")) return std::nullopt;
  const std::size_t open = t.find('(');
  const std::size_t close = t.rfind(')');
  if (close == std::string_view::npos || close < open + 2) return std::nullopt;
  if (auto id = detail::local_fragment(t.substr(open + 1, close - open - 1))) return std::string(*id);
  return std::nullopt;
}

// "none" is tested first, then a url, then a colour. Text that reads as none of them leaves the
// paint untouched, so a value set earlier in the cascade survives a bad one.
void parse_paint_into(std::string_view text, SvgPaint& paint) {
  const std::string_view t = detail::trim(text);
  if (base::ascii_iequals(t, "none")) {
    paint.color.reset();
    paint.url.reset();
  } else if (auto id = parse_url_ref(t)) {
    paint.url = std::move(*id);
    paint.color.reset();
  } else if (auto c = parse_color(t)) {
    paint.color = *c;
    paint.url.reset();
  }
}

namespace {

// Rgba8 scales each channel by 1/255 and returns the alpha as a fraction, for example 128 gives
// about 0.502. The caller multiplies that into an opacity. Other kinds go through to_srgb. If
// to_srgb fails, the paint is left unchanged and nullopt is returned; if it succeeds, the result
// is 1.
std::optional<float> apply_color(const css::Color& color, SvgPaint& paint) {
  if (color.kind == css::Color::Kind::Rgba8) {
    paint.color = types::Color{color.rgba[0] / 255.0f, color.rgba[1] / 255.0f, color.rgba[2] / 255.0f};
    paint.url.reset();
    return std::fmin(color.rgba[3] / 255.0f, 1.0f);
  }
  auto srgb = color.to_srgb();
  if (!srgb) return std::nullopt;
  paint.color = types::Color{(*srgb)[0], (*srgb)[1], (*srgb)[2]};
  paint.url.reset();
  return 1.0f;
}

}  // namespace

// Returns the alpha the caller multiplies into its opacity, or nullopt when the paint was left as
// it was.
std::optional<float> apply_svg_paint(const css::TypedValue& value, SvgPaint& paint) {
  if (value.parts.empty()) return std::nullopt;
  const css::ValuePart& first = value.parts[0];
  using K = css::ValuePart::Kind;
  switch (first.kind) {
    case K::Keyword:
      if (first.keyword == "none") {
        paint.color.reset();
        paint.url.reset();
        return 1.0f;
      }
      return std::nullopt;  // context-fill, context-stroke
    case K::Color:
      return apply_color(first.color, paint);
    case K::Url: {
      const std::string_view url = detail::trim(first.keyword);
      // A local reference needs at least one character after '#'; a bare "#" falls through to the
      // fallback branch.
      if (url.size() >= 2 && url[0] == '#') {
        paint.url = std::string(url.substr(1));
        paint.color.reset();
        return 1.0f;
      }
      // A url that is not local and has no fallback part leaves the paint unchanged.
      if (value.parts.size() < 2) return std::nullopt;
      const css::ValuePart& fallback = value.parts[1];
      if (fallback.kind == K::Keyword && fallback.keyword == "none") {
        paint.color.reset();
        paint.url.reset();
        return 1.0f;
      }
      if (fallback.kind == K::Color) return apply_color(fallback.color, paint);
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace vellora::svg
