// Test helpers: declaration text into deltas, and a computed child style whose only declarations are the text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "css/stylesheet.h"
#include "style/computed_style.h"
#include "style/declarations/apply_delta.h"
#include "style/declarations/declarations.h"

namespace vellora::style::testing {

inline std::pair<StyleDelta, StyleDelta> deltas(const std::string& text) {
  auto block = css::parse_declaration_list(text);
  EXPECT_TRUE(block.ok()) << text;
  if (!block.ok()) return {};
  return style_from_declarations(*block);
}

inline StyleDelta normal(const std::string& text) { return deltas(text).first; }

// The style of a child of `parent` whose only declarations are `text` (viewport 800 by 600 pt).
inline ComputedStyle computed(const std::string& text, const ComputedStyle& parent) {
  ComputedStyle s = default_style(parent.root_font_size);
  s.font_size = parent.font_size;
  s.color = parent.color;
  s.font_stack = parent.font_stack;
  s.font_name = parent.font_name;
  s.letter_spacing = parent.letter_spacing;
  apply_delta(s, normal(text), parent, parent.font_size, parent.line_height, parent.root_font_size,
              types::Pt::from_f32(800), types::Pt::from_f32(600));
  return s;
}

inline ComputedStyle computed(const std::string& text) {
  return computed(text, default_style(types::Pt::from_f32(12)));
}

}  // namespace vellora::style::testing
