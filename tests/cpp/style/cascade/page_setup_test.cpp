// Page size and margins from @page rules: named and explicit sizes, orientation, margins, media and refusals.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "style/cascade/cascade_test_support.h"
#include "style/cascade/page_setup.h"

namespace {

using namespace vellora;
using style::CssPageSetup;
using types::Pt;

// Maps an optional point value to optional thousandths of a point, so each side can be checked
// against a table entry in one EXPECT_EQ, nullopt included.
std::optional<int64_t> milli(const std::optional<Pt>& p) {
  if (!p) return std::nullopt;
  return p->to_milli();
}

// Widths and heights are thousandths of a point; 210mm is 210 × 72 / 25.4 = 595.276 pt, hence
// 595276.
struct SizeCase {
  const char* css;
  int64_t width_milli;  // 0: no size
  int64_t height_milli;
};

// Named sizes are portrait unless landscape, in either word order, swaps them. Two lengths are
// width then height, and an orientation word reorders them, so 100mm 50mm portrait gives 141732 by
// 283465. Bare numbers are px at 0.75 pt, so 400 by 300 gives 300 by 225 pt. 0.2pt 300in becomes 1
// by 14,400 pt, and landscape puts the longer side first.
TEST(PageSetup, Sizes) {
  const SizeCase cases[] = {
      {"@page { size: A4 landscape }", 841890, 595276},
      {"@page { size: landscape a4 }", 841890, 595276},
      {"@page { size: LETTER }", 612000, 792000},
      {"@page { size: a3 }", 841890, 1190551},
      {"@page { size: a5 portrait }", 419528, 595276},
      {"@page { size: legal }", 612000, 1008000},
      {"@page { size: ledger }", 792000, 1224000},
      {"@page { size: tabloid landscape }", 1224000, 792000},
      {"@page { size: 210mm 297mm }", 595276, 841890},
      {"@page { size: 100mm 50mm portrait }", 141732, 283465},
      {"@page { size: 400pt 300pt }", 400000, 300000},
      {"@page { size: 400 300 }", 300000, 225000},  // bare numbers are px
      {"@page { size: 500pt }", 0, 0},             // a single length is refused
      {"@page { size: auto }", 0, 0},
      {"@page { size: landscape }", 0, 0},
      {"@page { size: 10em 20em }", 0, 0},
      {"@page { size: 1pt 2pt 3pt }", 0, 0},
      // Sizes that are not positive and finite are ignored.
      {"@page { size: 0 0 }", 0, 0},
      {"@page { size: -10pt 5pt }", 0, 0},
      {"@page { size: 5pt 0pt }", 0, 0},
      {"@page { size: 1e39px 10px }", 0, 0},
      // Sides beyond PDF's limit are clamped to 14,400 pt, those below one point raised to it.
      {"@page { size: 20000pt 20000pt }", 14400000, 14400000},
      {"@page { size: 0.5pt 0.5pt }", 1000, 1000},
      {"@page { size: 0.2pt 300in portrait }", 1000, 14400000},
      {"@page { size: 0.2pt 300in landscape }", 14400000, 1000},
      {"@page { size: 1e30px 10px }", 14400000, 7500},
      {"@page { size: 14400pt 1pt }", 14400000, 1000},
  };
  for (const SizeCase& c : cases) {
    // No logger and no viewport are passed. The media test below shows that no viewport counts as
    // 0 by 0, so every @media block applies.
    const CssPageSetup setup = style::extract_css_page_setup(c.css, nullptr, std::nullopt);
    // A zero expected width means size must stay unset, so height is not checked.
    if (c.width_milli == 0) {
      EXPECT_FALSE(setup.size) << c.css;
      continue;
    }
    ASSERT_TRUE(setup.size) << c.css;
    EXPECT_EQ(setup.size->width.to_milli(), c.width_milli) << c.css;
    EXPECT_EQ(setup.size->height.to_milli(), c.height_milli) << c.css;
  }
}

// A later refused size must not clear the earlier letter size, whose width is 8.5 in = 612 pt.
TEST(PageSetup, RefusedSizesKeepAnEarlierOne) {
  for (const char* later : {"500pt", "auto", "landscape", "0 0", "-10pt 5pt"}) {
    const std::string css = std::string("@page { size: letter } @page { size: ") + later + " }";
    const CssPageSetup setup = style::extract_css_page_setup(css, nullptr, std::nullopt);
    ASSERT_TRUE(setup.size) << css;
    EXPECT_EQ(setup.size->width.to_milli(), 612000) << css;
  }
}

struct MarginCase {
  const char* css;
  std::optional<int64_t> top, right, bottom, left;
};

// Only absolute lengths set a side. Auto, %, em, var() and logical properties leave a side unset
// or keep an earlier value, and :first, :left, named pages, selector lists, @supports, style rules
// and margin boxes add nothing. Within one block !important beats the later margin-top, but a
// later @page block's margin-top replaces it (5mm = 14173). With three values, left copies right.
TEST(PageSetup, Margins) {
  const auto n = std::nullopt;
  const MarginCase cases[] = {
      {"@page { margin: 2cm auto }", 56693, n, 56693, n},
      {"@page { margin: 1in } @page :first { margin: 0 }", 72000, 72000, 72000, 72000},
      {"@page { margin: 10mm !important; margin-top: 5mm }", 28346, 28346, 28346, 28346},
      {"@page { margin: 10mm !important; margin-top: 5mm } @page { margin-top: 5mm }", 14173, 28346, 28346, 28346},
      {"@page { margin: 1pt 2pt 3pt }", 1000, 2000, 3000, 2000},
      {"@page { margin: 1pt 2pt 3pt 4pt }", 1000, 2000, 3000, 4000},
      {"@page { margin-left: 10% ; margin-right: 2em; margin-top: 3pt }", 3000, n, n, n},
      {"@page { margin: 5pt; margin-bottom: auto }", 5000, 5000, n, 5000},
      {"@page { margin-block-start: 5pt; margin-inline: 7pt }", n, n, n, n},
      {"@page { margin: var(--m) }", n, n, n, n},
      {"@page { margin: 5pt } @page { margin: var(--m) }", 5000, 5000, 5000, 5000},
      {"@page { margin-top: var(--m) }", n, n, n, n},
      {"@page :left { margin: 1pt } @page named { margin: 1pt } @page x:first { margin: 1pt }", n, n, n, n},
      {"@page :first, { margin: 1pt }", n, n, n, n},
      {"@page :first, :left { margin: 1pt }", n, n, n, n},
      {"p { margin: 1pt } @supports (x: y) { @page { margin: 1pt } }", n, n, n, n},
      {"@page { margin: 3pt; @top-center { margin: 9pt } }", 3000, 3000, 3000, 3000},
      // A negative page margin counts as 0, in the shorthand and in each side.
      {"@page { margin: -300pt }", 0, 0, 0, 0},
      {"@page { margin: 5pt -2pt }", 5000, 0, 5000, 0},
      {"@page { margin: 1pt; margin-left: -1in; margin-bottom: -0.001pt }", 1000, 1000, 0, 0},
      {"@page { margin-top: -1e9pt }", 0, n, n, n},
  };
  for (const MarginCase& c : cases) {
    const CssPageSetup s = style::extract_css_page_setup(c.css, nullptr, std::nullopt);
    EXPECT_EQ(milli(s.margin_top), c.top) << c.css;
    EXPECT_EQ(milli(s.margin_right), c.right) << c.css;
    EXPECT_EQ(milli(s.margin_bottom), c.bottom) << c.css;
    EXPECT_EQ(milli(s.margin_left), c.left) << c.css;
  }
}

// Empty or blank CSS, an unclosed block and a declaration without a colon all yield a
// default-constructed setup, compared whole with operator==.
TEST(PageSetup, NothingFromEmptyOrRejectedCss) {
  for (const char* css : {"", "   \n ", "@page { size: a4 ", "@page { margin 1pt }"}) {
    EXPECT_EQ(style::extract_css_page_setup(css, nullptr, std::nullopt), CssPageSetup{}) << css;
  }
}

// With an A4 viewport the print block wins over the screen block, so the height is letter's 11 in
// = 792 pt, not legal's 14 in.
TEST(PageSetup, MediaAndPrintPreference) {
  const char* css = "@media print { @page { size: letter } } @media screen { @page { size: legal } }";
  const types::Size a4{Pt::from_milli(595276), Pt::from_milli(841890)};
  const CssPageSetup print = style::extract_css_page_setup(css, nullptr, a4);
  ASSERT_TRUE(print.size);
  EXPECT_EQ(print.size->height.to_milli(), 792000);
  // With a 0 by 0 viewport both blocks count and the later one wins.
  const CssPageSetup both = style::extract_css_page_setup(css, nullptr, std::nullopt);
  ASSERT_TRUE(both.size);
  EXPECT_EQ(both.size->height.to_milli(), 1008000);
}

// The walk evaluates @media rules again, so their counters move here too; without a log the result is the same.
TEST(PageSetup, MediaCountersMoveDuringTheWalk) {
  // There is no print block, so under the A4 viewport the screen block applies, and min-width: 1px
  // matches the 595 pt width. The two matches make css.media.matched 2.
  const char* css = "@media screen { @page { size: legal } } @media (min-width: 1px) { @page { margin: 1pt } }";
  const types::Size a4{Pt::from_milli(595276), Pt::from_milli(841890)};
  style::testing::LogCapture log;
  const CssPageSetup logged = style::extract_css_page_setup(css, &*log.logger(), a4);
  EXPECT_EQ(logged, style::extract_css_page_setup(css, nullptr, a4));
  ASSERT_TRUE(logged.size);
  EXPECT_EQ(logged.size->height.to_milli(), 1008000);
  EXPECT_EQ(milli(logged.margin_left), 1000);
  // The summary under context t reports the counters gathered during extraction.
  log.logger()->emit_summary("t");
  EXPECT_EQ(log.text(), "{\"type\":\"debug.summary\",\"context\":\"t\",\"counts\":{\"css.media.matched\":2}}\n");
}

TEST(PageSetup, StringHelpers) {
  // A bare number is px, so 12 × 0.75 = 9 pt; em and % give nullopt.
  EXPECT_EQ(milli(style::parse_absolute_pt_from_str("12")), 9000);
  EXPECT_EQ(milli(style::parse_absolute_pt_from_str("1in")), 72000);
  EXPECT_EQ(style::parse_absolute_pt_from_str("2em"), std::nullopt);
  EXPECT_EQ(style::parse_absolute_pt_from_str("50%"), std::nullopt);
  // Commas, newlines and carriage returns separate tokens, and portrait puts the shorter side
  // first as width.
  auto size = style::parse_page_size_from_str("300pt,\n200pt\rportrait");
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width.to_milli(), 200000);
  EXPECT_EQ(size->height.to_milli(), 300000);
  CssPageSetup setup;
  // With no absolute value in the shorthand, nothing is written and the setup stays default.
  style::apply_margin_shorthand_str(setup, "auto 2em 50%");
  EXPECT_EQ(setup, CssPageSetup{});
  // Unusable tokens are skipped and the first four absolute ones fill top, right, bottom and left
  // in order: 4pt, 8pt, 1pt, 2pt. The 3pt is left over.
  style::apply_margin_shorthand_str(setup, "auto 4pt 50% 8pt 1pt 2pt 3pt");
  EXPECT_EQ(milli(setup.margin_top), 4000);
  EXPECT_EQ(milli(setup.margin_right), 8000);
  EXPECT_EQ(milli(setup.margin_bottom), 1000);
  EXPECT_EQ(milli(setup.margin_left), 2000);
  // Two values set top/bottom and right/left. The negative -4pt becomes 0 on both top and bottom,
  // replacing the earlier 4pt and 1pt.
  style::apply_margin_shorthand_str(setup, "-4pt 8pt");
  EXPECT_EQ(milli(setup.margin_top), 0);
  EXPECT_EQ(milli(setup.margin_right), 8000);
  EXPECT_EQ(milli(setup.margin_bottom), 0);
  EXPECT_EQ(milli(setup.margin_left), 8000);
  // Sides are clamped here too, and without an orientation word they keep their given order.
  auto huge = style::parse_page_size_from_str("20000pt 0.5pt");
  ASSERT_TRUE(huge);
  EXPECT_EQ(huge->width.to_milli(), 14400000);
  EXPECT_EQ(huge->height.to_milli(), 1000);
}

}  // namespace
