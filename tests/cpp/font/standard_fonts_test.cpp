// Standard PDF text fonts measured with their own widths: names, the writer's WinAnsi codes, rounding, and the
// registry's use of them for unregistered names.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "base/unicode.h"
#include "font/registry.h"
#include "font/standard_fonts.h"
#include "font/winansi.h"
#include "font_test_support.h"

namespace {

using namespace vellora;
using font::standard_font_text_width;
using types::Pt;

Pt pt(int64_t milli) { return Pt::from_milli(milli); }

struct WidthCase {
  const char* what;
  const char* font;
  int64_t size_milli;
  const char* text;
  int64_t width_milli;
};

// Expected values are the AFM widths (1/1000 em) summed by hand, times the size.
const WidthCase kWidthCases[] = {
    // Right-aligned amounts: 556 per digit, 278 per comma or full stop in Helvetica.
    {"helvetica amount", "Helvetica", 9000, "755.44", 27522},
    {"helvetica wider amount", "Helvetica", 9000, "1,034.00", 35028},
    {"helvetica narrow letters", "Helvetica", 9000, "iiii", 7992},
    {"helvetica wide letters", "Helvetica", 9000, "W,W", 19494},
    {"times amount", "Times-Roman", 9000, "1,034.00", 31500},
    {"times letters", "Times-Roman", 9000, "iiii", 10008},
    {"times wide letters", "Times-Roman", 9000, "W,W", 19242},
    {"courier is 600 per character", "Courier", 9000, "W,W", 16200},
    {"bold is its own face", "Helvetica-Bold", 10000, "iW", 12220},
    {"italic face", "Times-Italic", 10000, "iW", 11110},
    {"bold oblique courier", "Courier-BoldOblique", 10000, "iW", 12000},
    // Names as the registry keys them: trimmed, unquoted, any ASCII case.
    {"padded, quoted, upper case", "  'HELVETICA' ", 9000, "iiii", 7992},
    {"double quotes", "\"times-bolditalic\"", 10000, "i", 2780},
    {"unicode white space", "\xC2\xA0" "Courier\t", 10000, "i", 6000},
    {"empty text", "Helvetica", 9000, "", 0},
    // The writer's encoding: Latin-1 as itself, Windows-1252 extras by their codes, <= and >= as two glyphs.
    {"latin-1 letter", "Helvetica", 10000, "\xC3\xA9", 5560},
    {"euro sign at code 128", "Helvetica", 10000, "\xE2\x82\xAC", 5560},
    {"curly quote at code 147", "Helvetica", 10000, "\xE2\x80\x9C", 3330},
    {"em dash at code 151", "Times-Roman", 10000, "\xE2\x80\x94", 10000},
    {"less-or-equal drawn as <=", "Helvetica", 10000, "\xE2\x89\xA4", 11680},
    {"no-break space is the space", "Helvetica", 10000, "\xC2\xA0", 2780},
    {"narrow no-break space is the space", "Times-Roman", 10000, "1\xE2\x80\xAF" "0", 12500},
    {"soft hyphen is the hyphen", "Helvetica", 10000, "\xC2\xAD", 3330},
    {"DEL shows the bullet", "Helvetica", 10000, "\x7F", 3500},
    {"control characters have no glyph", "Helvetica", 10000, "a\tb", 11120},
    // What the writer cannot encode it draws as "?" (556 in Helvetica).
    {"CJK character", "Helvetica", 10000, "\xE4\xB8\xAD", 5560},
    {"C1 control", "Helvetica", 10000, "\xC2\x85", 5560},
    {"invalid UTF-8", "Helvetica", 10000, "\xFF", 5560},
    // Rounded once to milli-points, half away from zero, with no 1 pt floor.
    {"rounding half up", "Helvetica", 1250, ",", 348},
    {"below the estimate's floor", "Helvetica", 500, "i", 111},
    {"odd size", "Helvetica", 9001, "i", 1998},
};

class StandardWidths : public ::testing::TestWithParam<WidthCase> {};

TEST_P(StandardWidths, SumOfTheEncodedGlyphs) {
  const WidthCase& c = GetParam();
  EXPECT_EQ(standard_font_text_width(c.font, pt(c.size_milli), c.text), pt(c.width_milli)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, StandardWidths, ::testing::ValuesIn(kWidthCases));

TEST(StandardWidthsNames, OnlyTheTwelveTextFonts) {
  for (const char* name : {"Symbol", "ZapfDingbats", "Arial", "Times", "Helvetica Neue", "Courier New",
                           "Helvetica-Narrow", "Times\rRoman", "Helvetica\xC3\xA9", "", "  "}) {
    EXPECT_EQ(standard_font_text_width(name, pt(10000), "abc"), std::nullopt) << name;
  }
}

TEST(StandardWidthsNames, SaturatesAtTheLargestLength) {
  const Pt huge = Pt::from_raw(std::numeric_limits<int64_t>::max());
  EXPECT_EQ(standard_font_text_width("Helvetica", huge, "WWW"), huge);
}

TEST(WinAnsiCodes, AsTheWriterEncodes) {
  struct Case {
    char32_t c;
    uint8_t first, second, count;
    bool replaced;
  } cases[] = {
      {U'A', 'A', 0, 1, false},     {U'\n', '\n', 0, 1, false}, {0xE9, 0xE9, 0, 1, false},
      {0x20AC, 128, 0, 1, false},   {0x2122, 153, 0, 1, false}, {0x2264, '<', '=', 2, false},
      {0x2265, '>', '=', 2, false}, {0x85, '?', 0, 1, true},    {0x4E2D, '?', 0, 1, true},
      // Both no-break spaces are the no-break space code, which the standard fonts draw as a space.
      {0xA0, 0xA0, 0, 1, false},    {0x202F, 0xA0, 0, 1, false}, {0x2009, '?', 0, 1, true},
  };
  for (const Case& c : cases) {
    const font::WinAnsiCode code = font::winansi_code(c.c);
    EXPECT_EQ(code.codes[0], c.first) << uint32_t(c.c);
    if (c.count == 2) {
      EXPECT_EQ(code.codes[1], c.second) << uint32_t(c.c);
    }
    EXPECT_EQ(code.count, c.count) << uint32_t(c.c);
    EXPECT_EQ(code.replaced, c.replaced) << uint32_t(c.c);
  }
}

TEST(WinAnsiCodes, TheCharacterEachCodeShows) {
  // Every code the writer puts down shows the character it came from; 127 and the codes Windows-1252 leaves
  // unassigned show the bullet their width belongs to; control codes show nothing.
  for (char32_t c = 0x20; c <= 0x2122; ++c) {
    const font::WinAnsiCode code = font::winansi_code(c);
    if (code.replaced || code.count != 1 || c == 0x7F || c == 0x202F) continue;
    EXPECT_EQ(font::standard_font_character(code.codes[0]), c) << uint32_t(c);
  }
  for (uint8_t code : {0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
    EXPECT_EQ(font::standard_font_character(code), U'\u2022') << int(code);
  }
  EXPECT_EQ(font::standard_font_character(0x09), std::nullopt);
  ASSERT_NE(font::standard_font_widths(" 'times-bold' "), nullptr);
  EXPECT_EQ((*font::standard_font_widths(" 'times-bold' "))['T'], 667);
  EXPECT_EQ(font::standard_font_widths("ZapfDingbats"), nullptr);
}

// The default-ignorable characters: the first and last of each range, and the joiners, direction marks and bidi
// controls between them.
constexpr char32_t kInvisible[] = {
    0x034F,  0x061C,  0x115F,  0x1160,  0x17B4,  0x17B5,  0x180B,  0x180F,  0x200B,  0x200C,  0x200D,
    0x200E,  0x200F,  0x202A,  0x202B,  0x202C,  0x202D,  0x202E,  0x2060,  0x2066,  0x2067,  0x2068,
    0x2069,  0x206F,  0x3164,  0xFE00,  0xFE0F,  0xFEFF,  0xFFA0,  0xFFF0,  0xFFF8,  0x1BCA0, 0x1BCA3,
    0x1D173, 0x1D17A, 0xE0000, 0xE0FFF};

std::string utf8(char32_t c) {
  std::string out;
  base::append_utf8(out, c);
  return out;
}

TEST(StandardWidthsInvisible, FormatCharactersTakeNoRoom) {
  for (char32_t c : kInvisible) {
    const font::WinAnsiCode code = font::standard_font_code(c);
    EXPECT_EQ(code.count, 0) << uint32_t(c);
    EXPECT_FALSE(code.replaced) << uint32_t(c);
    // Other simple fonts still show the character as "?".
    EXPECT_TRUE(font::winansi_code(c).replaced) << uint32_t(c);
    for (const char* face : {"Helvetica", "Times-Bold", "Courier"}) {
      EXPECT_EQ(standard_font_text_width(face, pt(10000), "ab" + utf8(c) + "cd"),
                standard_font_text_width(face, pt(10000), "abcd"))
          << face << " " << uint32_t(c);
    }
    EXPECT_EQ(standard_font_text_width("Helvetica", pt(10000), utf8(c)), pt(0)) << uint32_t(c);
  }
  // Their neighbours are drawn as before: a "?" (556 in Helvetica), for U+202F the space, for the soft hyphen
  // its own glyph.
  for (char32_t c : {0x00AD,  0x034E,  0x0350,  0x061B,  0x061D,  0x115E,  0x1161,  0x17B3,  0x17B6,
                     0x180A,  0x1810,  0x200A,  0x2010,  0x2029,  0x202F,  0x2070,  0x3163,  0x3165,
                     0xFDFF,  0xFE10,  0xFEFE,  0xFF9F,  0xFFA1,  0xFFEF,  0xFFF9,  0xFFFE,  0x1BC9F,
                     0x1BCA4, 0x1D172, 0x1D17B, 0xDFFFF, 0xE1000}) {
    const font::WinAnsiCode standard = font::standard_font_code(c), any = font::winansi_code(c);
    EXPECT_EQ(standard.count, any.count) << uint32_t(c);
    EXPECT_EQ(standard.codes, any.codes) << uint32_t(c);
    EXPECT_EQ(standard.replaced, any.replaced) << uint32_t(c);
    EXPECT_GT(standard_font_text_width("Helvetica", pt(10000), utf8(c)), pt(0)) << uint32_t(c);
  }
}

// The set is Unicode's Default_Ignorable_Code_Point, the soft hyphen aside: it has rules of its own.
TEST(StandardWidthsInvisible, TheSetIsUnicodesDefaultIgnorables) {
  for (char32_t c = 0; c <= 0x110000; ++c) {
    ASSERT_EQ(font::is_invisible_format_char(c), c != 0xAD && base::is_unicode_default_ignorable(c)) << uint32_t(c);
  }
  EXPECT_FALSE(font::is_invisible_format_char(0xFFFFFFFF));
}

TEST(RegistryMeasure, UnregisteredStandardNamesUseTheirWidths) {
  font::FontRegistry reg;
  EXPECT_EQ(reg.measure_text_width("Helvetica", pt(9000), "1,034.00"), pt(35028));
  EXPECT_EQ(reg.measure_text_width("times-roman", pt(9000), "iiii"), pt(10008));
  // Symbol, ZapfDingbats and other names keep the estimate (0.6 em per character).
  EXPECT_EQ(reg.measure_text_width("Symbol", pt(10000), "abc"), pt(18000));
  EXPECT_EQ(reg.measure_text_width("ZapfDingbats", pt(10000), "abc"), pt(18000));
  EXPECT_EQ(reg.measure_text_width("Arial", pt(10000), "abc"), pt(18000));
  // Drawn as a standard font, an invisible format character takes no room in the estimate either.
  EXPECT_EQ(reg.measure_text_width("Arial", pt(10000), "a\xE2\x80\x8B" "b\xEF\xBB\xBF" "c\xEF\xB8\x8F\xF3\xA0\x80\x81"),
            pt(18000));
  EXPECT_EQ(reg.width_cache_size(), 0u);  // not cached, as the estimate
}

TEST(RegistryMeasure, ARegisteredFontNamedHelveticaKeepsItsOwnTable) {
  font::FontRegistry reg;
  ASSERT_TRUE(reg.register_bytes_with_source_kind(fonttest::named_font(u"Helvetica", u"", u"HelveticaPS"),
                                                  std::nullopt, font::FontSourceKind::Bytes));
  // The synthetic font's 'A' is 600 units at 1000 per em; Helvetica's own would be 667.
  EXPECT_EQ(reg.measure_text_width("Helvetica", pt(10000), "A"), pt(6000));
  EXPECT_EQ(reg.measure_text_width("Helvetica-Bold", pt(10000), "A"), pt(7220));
}

}  // namespace
