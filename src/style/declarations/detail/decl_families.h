// The family handlers the declaration dispatch calls: a typed and a raw handler per family.
#pragma once

#include <optional>
#include <string>

#include "css/stylesheet.h"
#include "style/style_delta.h"

namespace vellora::style::detail {

// Box model: display, sizes, box-sizing, overflow, position, insets, margins, paddings, z-index.
void apply_box_typed(css::PropertyKind kind, const css::Declaration& decl, StyleDelta& delta);
void apply_box_raw(css::PropertyKind kind, const css::RawList& tokens, StyleDelta& delta);

// Borders: colours, styles, widths, radius, spacing and the border shorthands.
void apply_border_typed(css::PropertyKind kind, const css::Declaration& decl, StyleDelta& delta);
void apply_border_raw(css::PropertyKind kind, const css::RawList& tokens, StyleDelta& delta);

// Flex, grid, gap and alignment.
void apply_flex_typed(css::PropertyKind kind, const css::Declaration& decl, StyleDelta& delta);
void apply_flex_raw(css::PropertyKind kind, const css::RawList& tokens, StyleDelta& delta);

// Font weight, size, family, style and line height.
void apply_font_typed(css::PropertyKind kind, const css::Declaration& decl, StyleDelta& delta);
void apply_font_raw(css::PropertyKind kind, const css::RawList& tokens, StyleDelta& delta);

// Text and list properties.
void apply_text_typed(css::PropertyKind kind, const css::Declaration& decl, StyleDelta& delta);
void apply_text_raw(css::PropertyKind kind, const css::RawList& tokens, StyleDelta& delta);

// color, background-color and background.
void apply_color_typed(css::PropertyKind kind, const css::Declaration& decl, StyleDelta& delta);
void apply_color_raw(css::PropertyKind kind, const css::RawList& tokens, StyleDelta& delta);

// Shadows, filters, clip paths and transforms.
void apply_effects_typed(css::PropertyKind kind, const css::Declaration& decl, StyleDelta& delta);
void apply_effects_raw(css::PropertyKind kind, const css::RawList& tokens, StyleDelta& delta);

// A raw declaration of a known kind that has no raw handler.
void apply_raw_fallback(const css::Declaration& decl, StyleDelta& delta);

// The text route: the typed value as CSS text, trimmed and ASCII-lower-cased.
std::string typed_text(const css::Declaration& decl);

// A raw list printed, trimmed and ASCII-lower-cased.
std::string raw_text(const css::RawList& tokens);

// The lower-cased raw text when it holds "var(", else the first top-level reference's name.
std::optional<std::string> var_text_or_name(const css::RawList& tokens);

}  // namespace vellora::style::detail
