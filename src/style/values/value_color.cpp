// Colour readers of the style layer: text, tokens and triplets.
#include "style/values/value_color.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/number_text.h"
#include "style/detail/text.h"
#include "style/values/tokens.h"

namespace vellora::style {

namespace {

// Splits at every "," and trims each part; empty parts are kept.
std::vector<std::string_view> comma_parts(std::string_view text) {
  // Always returns at least one part: text with no comma gives one part, and "a,,b" gives "a", "",
  // "b".
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    parts.push_back(detail::trim(text.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                                     : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return parts;
}

std::optional<ColorWithAlpha> rgb_function(std::string_view lower) {
  // Strips any run of "rgba(" then "rgb(" prefixes and every trailing ")", leaving the comma list;
  // the input is already lower case.
  std::string_view rest = lower;
  while (rest.substr(0, 5) == "rgba(") rest.remove_prefix(5);
  while (rest.substr(0, 4) == "rgb(") rest.remove_prefix(4);
  while (!rest.empty() && rest.back() == ')') rest.remove_suffix(1);
  auto parts = comma_parts(rest);
  // Fewer than three parts fails; parts after the fourth are not read. "rgba(255, 0, 0, 0.5)"
  // gives red 1 with alpha 0.5.
  if (parts.size() < 3) return std::nullopt;
  ColorWithAlpha out;
  float* channels[] = {&out.color.r, &out.color.g, &out.color.b};
  for (size_t i = 0; i < 3; ++i) {
    auto n = detail::number(parts[i]);
    if (!n) return std::nullopt;
    *channels[i] = *n / 255.0f;
  }
  if (parts.size() > 3) {
    auto a = detail::number(parts[3]);
    if (!a) return std::nullopt;
    // NaN (the reader accepts "nan") limits to 0.
    out.alpha = !(*a > 0.0f) ? 0.0f : (*a > 1.0f ? 1.0f : *a);
  }
  return out;
}

// The text of a number token as parse_hex_color sees it after a "#" delimiter.
std::string number_token_text(const css::Item& item) {
  // A "#123" that the tokenizer split into "#" and the number 123 comes back as "123", three hex
  // digits.
  if (item.has_integer) return std::to_string(item.integer);
  // The shortest form already has no decimal point for a whole number.
  return base::format_shortest(item.number);
}

}  // namespace

types::Color composite_over_white(const types::Color& c, float alpha) {
  float a = alpha > 1.0f ? 1.0f : (alpha < 0.0f ? 0.0f : alpha);
  // Alpha at or above 1 returns the colour unchanged; otherwise a channel of 0 at alpha 0.25
  // becomes 0.75.
  if (a >= 1.0f) return c;
  return {a * c.r + (1.0f - a), a * c.g + (1.0f - a), a * c.b + (1.0f - a)};
}

std::optional<ColorWithAlpha> color_from_css(const css::Color& color) {
  if (color.kind == css::Color::Kind::Rgba8) {
    // Only the 8-bit form carries its own alpha; converted colours are taken as opaque.
    return ColorWithAlpha{{color.rgba[0] / 255.0f, color.rgba[1] / 255.0f, color.rgba[2] / 255.0f},
                          color.rgba[3] / 255.0f};
  }
  auto srgb = color.to_srgb();
  if (!srgb) return std::nullopt;
  return ColorWithAlpha{{(*srgb)[0], (*srgb)[1], (*srgb)[2]}, 1.0f};
}

std::optional<types::Color> parse_hex_color(std::string_view text) {
  std::string_view t = detail::trim(text);
  if (!t.empty() && t.front() == '#') t.remove_prefix(1);
  if (t.size() != 3 && t.size() != 6) return std::nullopt;
  std::string six;
  if (t.size() == 3) {
    // Each of three digits is doubled, so "f80" reads as "ff8800".
    for (char c : t) six.append(2, c);
  } else {
    six = t;
  }
  float out[3];
  for (size_t i = 0; i < 3; ++i) {
    int hi = base::ascii_hex_digit(six[2 * i]), lo = base::ascii_hex_digit(six[2 * i + 1]);
    // Any character that is not a hex digit, reported as a negative value, fails the whole colour.
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  return types::Color{out[0], out[1], out[2]};
}

std::optional<ColorWithAlpha> parse_color_string(std::string_view text) {
  std::string_view t = detail::trim(text);
  while (!t.empty() && t.back() == ',') t.remove_suffix(1);
  if (t.empty()) return std::nullopt;
  // Hex is tried first, so a word such as "bad" or "add", made only of hex digits, reads as a hex
  // colour before any name lookup.
  if (auto hex = parse_hex_color(t)) return ColorWithAlpha{*hex, 1.0f};
  std::string lower = base::ascii_lower(t);
  if (lower == "black") return ColorWithAlpha{{0, 0, 0}, 1.0f};
  if (lower == "white") return ColorWithAlpha{{1, 1, 1}, 1.0f};
  // Transparent is white at alpha 0, so compositing it over white leaves white.
  if (lower == "transparent") return ColorWithAlpha{{1, 1, 1}, 0.0f};
  // Text starting with rgb( or rgba( is decided by rgb_function alone; if that fails, the CSS
  // parser is not tried.
  if (lower.rfind("rgb(", 0) == 0 || lower.rfind("rgba(", 0) == 0) return rgb_function(lower);
  auto parsed = css::parse_color(t);
  if (!parsed) return std::nullopt;
  return color_from_css(*parsed);
}

std::optional<types::Color> color_from_tokens(const css::RawList& tokens) {
  auto c = color_with_alpha_from_tokens(tokens);
  if (!c) return std::nullopt;
  return composite_over_white(c->color, c->alpha);
}

std::optional<ColorWithAlpha> color_with_alpha_from_tokens(const css::RawList& tokens) {
  auto opaque = [](const types::Color& c) { return ColorWithAlpha{c, 1.0f}; };
  // The first item that decides a colour ends the walk; items that cannot give one are skipped.
  for (size_t i = 0; i < tokens.size(); ++i) {
    const css::Item& item = tokens[i];
    switch (item.kind) {
      case css::ItemKind::Color:
        // A parser colour that does not convert is skipped rather than ending the search.
        if (auto c = color_from_css(item.color)) return ColorWithAlpha{c->color, std::min(c->alpha, 1.0f)};
        continue;
      case css::ItemKind::Function: {
        std::string name = base::ascii_lower(item.text);
        if (name != "rgb" && name != "rgba") continue;
        // The children are printed back to text and reparsed, so "rgb(255, 0, 0)" reaches
        // rgb_function as that same comma text.
        if (auto c = parse_color_string(name + "(" + tokens_debug_string(item.children) + ")")) return c;
        continue;
      }
      case css::ItemKind::Token:
        break;
      default:
        continue;
    }
    if (item.token == css::TokenKind::Ident) {
      std::string word = base::ascii_lower(item.text);
      if (word == "white") return opaque({1, 1, 1});
      if (word == "black") return opaque({0, 0, 0});
      // These end the search with no colour instead of reading on to later words.
      if (word == "transparent" || word == "currentcolor") return std::nullopt;
      continue;
    }
    if (item.token == css::TokenKind::Hash) {
      if (auto c = parse_hex_color(item.text)) return opaque(*c);
      // A hash token decides on its own: an unreadable one stops the search.
      return std::nullopt;
    }
    // Handles a "#" split from its digits, with optional white space between: a following number
    // or word is read as hex digits, and if it does not read, the walk continues.
    if (item.token == css::TokenKind::Delim && item.text == "#") {
      size_t j = i + 1;
      while (j < tokens.size() && tokens[j].kind == css::ItemKind::Token &&
             tokens[j].token == css::TokenKind::Whitespace) {
        ++j;
      }
      if (j < tokens.size() && tokens[j].kind == css::ItemKind::Token) {
        const css::Item& next = tokens[j];
        std::optional<types::Color> c;
        if (next.token == css::TokenKind::Number) c = parse_hex_color(number_token_text(next));
        if (next.token == css::TokenKind::Ident) c = parse_hex_color(next.text);
        if (c) return opaque(*c);
      }
    }
  }
  return std::nullopt;
}

std::optional<types::Color> parse_rgb_triplet_string(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::string_view p : comma_parts(text)) {
    // Empty parts are dropped before counting, so "255,,128,0" reads as three numbers.
    if (!p.empty()) parts.push_back(p);
  }
  if (parts.size() != 3) return std::nullopt;
  float out[3];
  for (size_t i = 0; i < 3; ++i) {
    auto n = detail::number(parts[i]);
    if (!n) return std::nullopt;
    out[i] = *n / 255.0f;
  }
  return types::Color{out[0], out[1], out[2]};
}

}  // namespace vellora::style
