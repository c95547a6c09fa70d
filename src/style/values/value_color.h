// Colour readers: hex text, colour text with alpha, raw token lists (composited over white), rgb triplets.
#pragma once

#include <optional>
#include <string_view>

#include "css/items.h"
#include "types/values.h"

namespace vellora::style {

// A colour and its alpha (1 for opaque).
struct ColorWithAlpha {
  types::Color color;
  float alpha = 1.0f;
  bool operator==(const ColorWithAlpha&) const = default;
};

// Three or six hexadecimal digits, with or without "#".
std::optional<types::Color> parse_hex_color(std::string_view text);

// A colour text: hex, black, white, transparent, rgb()/rgba() with commas, else the CSS parser's colours.
std::optional<ColorWithAlpha> parse_color_string(std::string_view text);

// The first colour of a raw token list, composited over white.
std::optional<types::Color> color_from_tokens(const css::RawList& tokens);

// The colour `color_from_tokens` decides on, before compositing: its alpha limited to at most 1.
std::optional<ColorWithAlpha> color_with_alpha_from_tokens(const css::RawList& tokens);

// "255, 128, 0": three numbers, each divided by 255.
std::optional<types::Color> parse_rgb_triplet_string(std::string_view text);

// An opaque colour: alpha limited to 0..1, and below 1 each channel becomes alpha x c + (1 - alpha).
types::Color composite_over_white(const types::Color& color, float alpha);

// The sRGB colour and alpha of a CSS parser colour: 8-bit channels / 255, or the converted floats taken opaque;
// absent for colours that do not convert (currentcolor, system colours).
std::optional<ColorWithAlpha> color_from_css(const css::Color& color);

}  // namespace vellora::style
