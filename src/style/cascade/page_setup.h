// Page size and margins read from the plain @page rules of a style sheet.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "css/stylesheet.h"
#include "debug/debug_logger.h"
#include "types/pt.h"
#include "types/values.h"

namespace vellora::style {

// What the CSS says about the page; every field absent unless an @page rule set it.
struct CssPageSetup {
  std::optional<types::Size> size;
  std::optional<types::Pt> margin_top;
  std::optional<types::Pt> margin_right;
  std::optional<types::Pt> margin_bottom;
  std::optional<types::Pt> margin_left;

  bool operator==(const CssPageSetup&) const = default;
};

// Reads the size and margins of the plain @page rules that apply for the viewport (0 by 0 when none is given);
// a sheet the CSS parser rejects gives nothing. Moves the media counters of `log` when one is given.
CssPageSetup extract_css_page_setup(std::string_view css, const debug::DebugLogger* log,
                                    std::optional<types::Size> viewport);

// Applies the plain @page rules of a rule list, walking into the @media rules that match.
void extract_css_page_setup_from_rules(const std::vector<css::Rule>& rules, CssPageSetup& setup,
                                       types::Pt viewport_width, types::Pt viewport_height, bool prefer_print,
                                       const debug::DebugLogger* log);

// Applies one declaration of an @page rule: size, margin and the four physical margins (a negative margin counts
// as 0); others are ignored.
void apply_page_property(const css::Declaration& declaration, CssPageSetup& setup);

// A page size: one named size or two absolute lengths, with an optional orientation keyword; a width or
// height that is not a positive finite length gives none, and each side is kept between 1 and 14,400 pt.
std::optional<types::Size> parse_page_size_from_str(std::string_view text);

// Sets the four margins from the absolute lengths among the words of a margin value (1 to 4 of them, CSS edge
// order; a negative one counts as 0); changes nothing when there is none.
void apply_margin_shorthand_str(CssPageSetup& setup, std::string_view text);

// The points of a text that reads as one absolute length (px, pt, in, cm, mm, or a bare number of px).
std::optional<types::Pt> parse_absolute_pt_from_str(std::string_view text);

}  // namespace vellora::style
