// The fixed glyph names of font Differences arrays and the text they stand for.
#include <string_view>
#include <utility>

#include "pdf_raster/font.h"

namespace vellora::pdf_raster {

namespace {

// Pairs of a glyph name from a font's Differences array and the text it stands for. Several names
// can share one text, and the ligature names each map to more than one letter.
constexpr std::pair<std::string_view, std::string_view> kGlyphNames[] = {
    {"zero", "0"}, {"one", "1"}, {"two", "2"}, {"three", "3"}, {"four", "4"},
    {"five", "5"}, {"six", "6"}, {"seven", "7"}, {"eight", "8"}, {"nine", "9"},
    {"space", " "}, {"nbspace", " "}, {"nonbreakingspace", " "}, {"uni00A0", " "},
    {"tab", "\t"},
    {"exclam", "!"}, {"numbersign", "#"}, {"dollar", "$"}, {"percent", "%"}, {"ampersand", "&"},
    {"parenleft", "("}, {"parenright", ")"}, {"asterisk", "*"}, {"plus", "+"}, {"comma", ","},
    {"hyphen", "-"}, {"period", "."}, {"slash", "/"}, {"colon", ":"}, {"semicolon", ";"},
    {"less", "<"}, {"equal", "="}, {"greater", ">"}, {"question", "?"}, {"at", "@"},
    {"bracketleft", "["}, {"backslash", "\\"}, {"bracketright", "]"}, {"asciicircum", "^"},
    {"underscore", "_"}, {"braceleft", "{"}, {"bar", "|"}, {"braceright", "}"}, {"asciitilde", "~"},
    {"dotlessi", "i"}, {"ff", "ff"}, {"fi", "fi"}, {"fl", "fl"}, {"ffi", "ffi"}, {"ffl", "ffl"},
    {"AE", "\xC3\x86"}, {"ae", "\xC3\xA6"}, {"OE", "\xC5\x92"}, {"oe", "\xC5\x93"},
    {"germandbls", "\xC3\x9F"}, {"mu", "\xC2\xB5"},
    {"quoteleft", "\xE2\x80\x98"}, {"quoteright", "\xE2\x80\x99"}, {"quotesingle", "\xE2\x80\x99"},
    {"quotedblleft", "\xE2\x80\x9C"}, {"quotedblright", "\xE2\x80\x9D"}, {"quotedbl", "\xE2\x80\x9D"},
    {"endash", "\xE2\x80\x93"}, {"emdash", "\xE2\x80\x94"}, {"bullet", "\xE2\x80\xA2"},
    {"ellipsis", "\xE2\x80\xA6"}, {"trademark", "\xE2\x84\xA2"}, {"copyright", "\xC2\xA9"},
    {"registered", "\xC2\xAE"}, {"degree", "\xC2\xB0"}, {"section", "\xC2\xA7"}, {"paragraph", "\xC2\xB6"},
};
// The build fails if a pair is added or removed without changing this count, so the 72 stated in
// the header stays true.
static_assert(sizeof(kGlyphNames) / sizeof(kGlyphNames[0]) == 72);

}  // namespace

// A linear scan in table order that stops at the first exact, case-sensitive match, so "AE" and
// "ae" are separate entries. A name not in the table, the empty name included, gives nullopt after
// at most 72 comparisons.
std::optional<std::string_view> glyph_name_table_lookup(std::string_view name) {
  for (const auto& [n, text] : kGlyphNames)
    if (n == name) return text;
  return std::nullopt;
}

}  // namespace vellora::pdf_raster
