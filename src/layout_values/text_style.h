// The text settings of one paragraph or table cell: the font request, size, spacing, colour and decorations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "layout_values/layout_modes.h"
#include "layout_values/style_values.h"
#include "types/pt.h"
#include "types/values.h"

namespace vellora::flowable {

// A font family name shared between styles and text records; never changed once made.
using SharedString = std::shared_ptr<const std::string>;

// "Helvetica", the family of a text style made without one: one shared text per thread, so making a text style
// allocates nothing.
inline SharedString default_font_name() {
  thread_local const SharedString name = std::make_shared<const std::string>("Helvetica");
  return name;
}

// The text settings text measuring, line breaking, font-stack resolution, decorations and drawing read; the
// defaults are those of a paragraph made without a style.
struct TextStyle {
  std::vector<SharedString> fallback_families;
  SharedString font_name = default_font_name();
  types::Pt font_size = types::Pt::from_milli(12000);
  types::Pt line_height = types::Pt::from_milli(14400);
  types::Pt letter_spacing;
  types::Color color;
  uint16_t font_weight = 400;
  bool line_height_normal = true;
  style::FontStyleMode font_style = style::FontStyleMode::Normal;
  bool underline = false;
  bool overline = false;
  bool line_through = false;
  style::TextOverflowMode text_overflow = style::TextOverflowMode::Clip;
  WordBreakMode word_break = WordBreakMode::Normal;
};

}  // namespace vellora::flowable
