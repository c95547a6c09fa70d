// Shaping word by word: the script a text is shaped in, which fonts keep words apart at the space, and that
// pieces shaped one by one give exactly the glyphs of the whole text.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "font/registry.h"
#include "font/shaping.h"
#include "font_test_support.h"

namespace {

using namespace vellora;
using namespace vellora::fonttest;
using namespace vellora::testfont;
using font::FontSourceKind;
using font::ShapedGlyph;
using font::ShapeScript;

// Fixed system path; the comparison test uses it only when the file exists.
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The array bound counts the four letters plus the literal's terminating NUL, so only four-letter
// literals compile.
constexpr uint32_t script_tag(const char (&t)[5]) { return sfnt::tag(t); }

TEST(SimpleScript, IsTheFirstScriptOfItsOwnBelowHebrew) {
  struct Case {
    const char* text;
    std::optional<uint32_t> tag;
  } cases[] = {
      {"", 0},
      {"123 + 456", 0},                               // Common only: no script
      {"12 abc", script_tag("Latn")},                 //
      {"a\xCC\x81 \xCE\xB1", script_tag("Latn")},     // a, combining acute (Inherited), alpha
      {"\xCE\xB1\xCE\xB2 x", script_tag("Grek")},     //
      {"\xD0\xB0\xD0\xB1", script_tag("Cyrl")},       //
      {"abc \xD7\x90", std::nullopt},                 // Hebrew alef
      {"abc \xE4\xB8\xAD", std::nullopt},             // CJK
      {"ab\xFF", std::nullopt},                       // invalid UTF-8
  };
  // Text with only Common characters, empty text included, yields a script with tag 0 rather than
  // none; Inherited marks take the script before them; Hebrew, CJK or invalid UTF-8 anywhere
  // yields none.
  for (const Case& c : cases) {
    const std::optional<ShapeScript> got = font::simple_script_of(c.text);
    // Presence is compared first, so got is dereferenced only when both sides hold a value.
    ASSERT_EQ(got.has_value(), c.tag.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(got->tag, *c.tag) << c.text;
    }
  }
}

struct RegisteredFonts {
  font::FontRegistry registry;
  // Returns a pointer into the registry, which later registrations may move, so each caller uses
  // it before adding another font.
  const font::RegisteredFont* add(const std::string& bytes) {
    auto name = registry.register_bytes_with_source_kind(bytes, std::nullopt, FontSourceKind::Bytes);
    EXPECT_TRUE(name.ok());
    return name.ok() ? registry.resolve(*name) : nullptr;
  }
};

TEST(WordShaping, RefusedWhereTheFontCanJoinAcrossTheSpace) {
  RegisteredFonts fonts;
  // Lookup type 4 is GSUB ligature substitution: A followed by V, or the space followed by A,
  // becomes the ligature glyph.
  const LayoutLookup av_ligature{4, 0, {ligature_subst(kLetterA, {kLetterV}, kLetterLigature)}};
  const LayoutLookup space_ligature{4, 0, {ligature_subst(kLetterSpace, {kLetterA}, kLetterLigature)}};
  struct Case {
    const char* what;
    std::map<std::string, std::string> tables;
    bool by_words;
  } cases[] = {
      {"no layout tables", {}, true},
      {"a ligature of letters", {{"GSUB", layout_table("liga", {av_ligature})}}, true},
      {"a ligature starting at the space", {{"GSUB", layout_table("liga", {space_ligature})}}, false},
      {"that ligature in a lookup no feature applies", {{"GSUB", layout_table("liga", {av_ligature, space_ligature}, 1)}},
       true},
      {"kerning after a letter", {{"GPOS", layout_table("kern", {{2, 0, {pair_pos(kLetterA, kLetterSpace, -80)}}})}},
       true},
      {"kerning after the space", {{"GPOS", layout_table("kern", {{2, 0, {pair_pos(kLetterSpace, kLetterA, -80)}}})}},
       false},
      {"a kerning table pair after the space", {{"kern", kern_table({{0, kern_format0({{kLetterSpace, kLetterA, -80}})}})}},
       false},
      {"a kerning table pair before it", {{"kern", kern_table({{0, kern_format0({{kLetterA, kLetterSpace, -80}})}})}},
       true},
      {"an AAT table", {{"morx", std::string(8, '\0')}}, false},
  };
  // Each case gets its own family name, since the first registrant keeps a shared name and resolve
  // would otherwise return an earlier case's font.
  int n = 0;
  for (const Case& c : cases) {
    const std::u16string name = u"Letters" + std::u16string(1, char16_t(u'A' + n++));
    const font::RegisteredFont* f = fonts.add(letters_font(name, c.tables));
    ASSERT_NE(f, nullptr) << c.what;
    // The verdict is refused when a GSUB ligature or GPOS pair starts at the space, when a kern
    // table pair has the space first, or when a morx table is present; the space in second
    // position does no harm.
    EXPECT_EQ(font::shapes_word_by_word(*f, ShapeScript{script_tag("Latn")}), c.by_words) << c.what;
    // Asked again, the kept verdict answers.
    EXPECT_EQ(font::shapes_word_by_word(*f, ShapeScript{script_tag("Latn")}), c.by_words) << c.what;
  }
}

// Pieces cut after each space that a printable ASCII character follows, with their byte offsets.
std::vector<std::pair<size_t, std::string>> pieces_of(const std::string& text) {
  // A cut falls before a printable non-space ASCII byte that follows a space, so runs of spaces,
  // tabs and non-ASCII bytes stay with the piece before: "A  V" gives (0, "A  ") and (3, "V"), and
  // empty text gives one empty piece.
  std::vector<std::pair<size_t, std::string>> out;
  size_t start = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i - 1] == ' ' && text[i] > ' ' && text[i] < 0x7F) {
      out.emplace_back(start, text.substr(start, i - start));
      start = i;
    }
  }
  out.emplace_back(start, text.substr(start));
  return out;
}

bool same_glyphs(const std::vector<ShapedGlyph>& a, const std::vector<ShapedGlyph>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Compares glyph id, cluster and the four advances and offsets; any other field of ShapedGlyph
    // is ignored.
    if (a[i].glyph_id != b[i].glyph_id || a[i].cluster != b[i].cluster || a[i].x_advance != b[i].x_advance ||
        a[i].y_advance != b[i].y_advance || a[i].x_offset != b[i].x_offset || a[i].y_offset != b[i].y_offset) {
      return false;
    }
  }
  return true;
}

// The whole text, and its pieces one by one with the whole text's script, shape into the same glyphs.
std::vector<ShapedGlyph> by_pieces(const font::RegisteredFont& f, const std::string& text, ShapeScript script) {
  std::vector<ShapedGlyph> out;
  for (const auto& [offset, piece] : pieces_of(text)) {
    for (ShapedGlyph g : font::shape_piece(f, piece, script)) {
      // Clusters from shape_piece count bytes within the piece; adding the piece's offset puts
      // them in the whole text's byte positions.
      g.cluster += static_cast<uint32_t>(offset);
      out.push_back(g);
    }
  }
  return out;
}

// Texts mixing words, kerning pairs, ligatures, marks, digits, punctuation, Greek and Cyrillic, runs of spaces,
// tabs, and spaces at either end.
std::vector<std::string> sample_texts() {
  const char* words[] = {"AVAV", "Wave", "office", "ffi", "fjord", "T.", "\"quote\"", "(x)", "1/2", "3,14", "caf\xC3\xA9",
                         "e\xCC\x81t\xCC\x88", "\xCE\xB1\xCE\xB2\xCE\xB3", "\xD0\xBC\xD0\xB8\xD1\x80", "--", "...",
                         "Yo", "L'", "\t", "To", "a", "-", "[", "~"};
  // The fixed seed 7 makes the 300 random texts the same on every run.
  std::mt19937 rng(7);
  // Ten fixed edge cases plus 300 random texts make 310 samples.
  std::vector<std::string> out = {"", " ", "  ", "A", "A V", " A", "A ", "A  V", "A \xCC\x81", "office ffi"};
  for (int n = 0; n < 300; ++n) {
    std::string t;
    const int count = 1 + static_cast<int>(rng() % 12);
    for (int k = 0; k < count; ++k) {
      // Each later word gets a separator, two spaces with chance 1/6 and otherwise one; the first
      // word gets a leading separator with chance 1/8.
      if (k > 0 || rng() % 8 == 0) t += rng() % 6 == 0 ? "  " : " ";
      t += words[rng() % (sizeof words / sizeof *words)];
    }
    // A trailing space with chance 1/8.
    if (rng() % 8 == 0) t += ' ';
    out.push_back(t);
  }
  return out;
}

TEST(WordShaping, PiecesShapeIntoTheGlyphsOfTheWhole) {
  // Registered first and resolved after: registering moves the fonts already held.
  RegisteredFonts fonts;
  fonts.registry.register_file_with_source(mono_path(), FontSourceKind::File);
  std::vector<std::string> names = {"DejaVu Sans Mono"};
  if (std::filesystem::exists(kDejaVuSans)) {
    fonts.registry.register_file_with_source(kDejaVuSans, FontSourceKind::File);
    names.push_back("DejaVu Sans");
  }
  auto kerned = fonts.registry.register_bytes_with_source_kind(
      letters_font(u"Kerned",
                   {{"GSUB", layout_table("liga", {{4, 0, {ligature_subst(kLetterA, {kLetterV}, kLetterLigature)}}})},
                    {"GPOS", layout_table("kern", {{2, 0, {pair_pos(kLetterV, kLetterA, -120)}}})}}),
      std::nullopt, FontSourceKind::Bytes);
  ASSERT_TRUE(kerned.ok());
  names.push_back(*kerned);
  std::vector<const font::RegisteredFont*> faces;
  // Resolved only now that all registrations are done.
  for (const std::string& name : names) faces.push_back(fonts.registry.resolve(name));
  size_t compared = 0;
  for (const font::RegisteredFont* f : faces) {
    ASSERT_NE(f, nullptr);
    for (const std::string& text : sample_texts()) {
      const std::optional<ShapeScript> script = font::simple_script_of(text);
      ASSERT_TRUE(script) << text;
      // Every face must accept word-by-word shaping for each sample's script; otherwise the
      // comparison would check a split the verdict never allows.
      ASSERT_TRUE(font::shapes_word_by_word(*f, *script)) << f->name << " " << text;
      // The whole text is shaped left to right, while the pieces use the script found for the
      // whole text.
      const std::vector<ShapedGlyph> whole = font::shape_text(*f, text, font::TextDirection::LeftToRight);
      EXPECT_TRUE(same_glyphs(whole, by_pieces(*f, text, *script))) << f->name << ": \"" << text << "\"";
      ++compared;
    }
  }
  // 310 texts times the two faces always present, the mono face and Kerned, give 620; DejaVu Sans
  // adds 310 more when installed.
  EXPECT_GE(compared, 620u);
}

TEST(WordShaping, PiecesWouldDifferWhereTheVerdictRefuses) {
  // Shows what the verdict guards against: a ligature of the space and "A" is lost when "B " and "A" are shaped
  // apart.
  RegisteredFonts fonts;
  const font::RegisteredFont* f = fonts.add(letters_font(
      u"Joined", {{"GSUB", layout_table("liga", {{4, 0, {ligature_subst(kLetterSpace, {kLetterA}, kLetterLigature)}}})}}));
  ASSERT_NE(f, nullptr);
  const ShapeScript latin{script_tag("Latn")};
  EXPECT_FALSE(font::shapes_word_by_word(*f, latin));
  // Shaped whole, "B A" gives B and the space-plus-A ligature, two glyphs; shaped as "B " and "A",
  // the ligature cannot form.
  const std::vector<ShapedGlyph> whole = font::shape_text(*f, "B A", font::TextDirection::LeftToRight);
  ASSERT_EQ(whole.size(), 2u);
  EXPECT_EQ(whole[1].glyph_id, kLetterLigature);
  EXPECT_FALSE(same_glyphs(whole, by_pieces(*f, "B A", latin)));
}

}  // namespace
