// The font registry: which bytes and files register, names and their matching, first registrant wins (a shared
// family name goes to the face nearest regular), traces and glyph ids for the PDF writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/file_io.h"
#include "font/registry.h"
#include "font/shaping.h"
#include "font_test_support.h"

namespace {

using namespace vellora;
using namespace vellora::fonttest;
using font::FontRegistry;
using font::FontSourceKind;
namespace fs = std::filesystem;

// A scratch directory under the system temp directory, named with the process id so concurrent
// test processes don't share it; it is wiped when created and when destroyed.
class TempDir {
 public:
  explicit TempDir(const std::string& name)
      : path_(fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
    // Clears anything an earlier run with the same pid left behind, so directory scans see only
    // this test's files.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  // Writes the bytes in binary mode and returns the full path; the temporary stream is flushed and
  // closed at the end of the statement, before the path is used.
  std::string file(const std::string& name, const std::string& bytes) const {
    std::string p = (path_ / name).string();
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  std::string str() const { return path_.string(); }

 private:
  fs::path path_;
};

// A failed registration names the label, or "EmbeddedFont" when there is none, and adds nothing:
// the font list stays empty and the fallback name resolves to nothing.
TEST(FontRegistry, BytesThatAreNoFontAreAnAssetErrorAndChangeNothing) {
  FontRegistry reg;
  auto r = reg.register_bytes_with_source_kind("definitely not a font", std::nullopt, FontSourceKind::Bundle);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "asset error: invalid font data for EmbeddedFont");
  auto labelled = reg.register_bytes_with_source_kind("", std::string("fonts/x.ttf"), FontSourceKind::Bundle);
  ASSERT_FALSE(labelled);
  EXPECT_EQ(labelled.error().to_string(), "asset error: invalid font data for fonts/x.ttf");
  EXPECT_TRUE(reg.fonts().empty());
  EXPECT_EQ(reg.resolve("EmbeddedFont"), nullptr);
}

TEST(FontRegistry, NamesPrimaryAndAliases) {
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::string> label;
    std::string primary;
    std::vector<std::string> aliases;
  } cases[] = {
      {"all three names", named_font(u"Test Sans", u"Test Sans Bold", u"TestSans-Bold"), std::string("dir/ts.ttf"),
       "TestSans-Bold", {"Test Sans", "Test Sans Bold", "ts"}},
      {"full name only", named_font(u"", u"Only Full", u""), std::nullopt, "Only Full", {"EmbeddedFont"}},
      {"no usable names, no label", named_font(u"", u"", u""), std::nullopt, "EmbeddedFont", {}},
      {"no names, label stem", named_font(u"", u"", u""), std::string("/x/My Font.v2.otf"), "My Font.v2", {}},
      {"family twice is kept twice", named_font(u"fam", u"", u"PS"), std::string("fam.ttf"), "PS", {"fam", "fam"}},
  };
  // As primary, font_names prefers the PostScript name, then the full name, then the label's file
  // stem. Aliases list the family, the full name and the label stem in that order, without
  // removing duplicates. With no names at all, the stem is primary and there are no aliases.
  // "/x/My Font.v2.otf" loses only its last extension.
  for (const Case& c : cases) {
    auto face = sfnt::Face::parse(c.bytes);
    ASSERT_TRUE(face) << c.what;
    auto [primary, aliases] = font::font_names(*face, c.label.value_or("EmbeddedFont"));
    EXPECT_EQ(primary, c.primary) << c.what;
    EXPECT_EQ(aliases, c.aliases) << c.what;
    // The bytes-only helper must agree with the parsed face in every case.
    EXPECT_EQ(font::font_primary_name_from_bytes(c.bytes, c.label), c.primary) << c.what;
  }
  // Bytes that do not parse give no name rather than the fallback.
  EXPECT_EQ(font::font_primary_name_from_bytes("nope", std::nullopt), std::nullopt);

  // Only Macintosh records: named by the file stem.
  auto mac = testfont::base_tables(1000, {500}, testfont::cmap_table({}));
  // Name records are (platform, encoding, name id, text). Platform 1 records with ids 1 and 6 are
  // not read, so the primary name falls to the label stem and "MacPS" resolves to nothing.
  mac["name"] = testfont::name_table({{1, 0, 1, "MacFamily"}, {1, 0, 6, "MacPS"}});
  FontRegistry reg;
  auto name = reg.register_bytes_with_source_kind(testfont::build_font(mac), std::string("fonts/stemname.ttf"),
                                                  FontSourceKind::Bundle);
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, "stemname");
  EXPECT_EQ(reg.resolve("MacPS"), nullptr);
}

TEST(FontRegistry, NameMatchingIgnoresCaseQuotesAndBlanks) {
  FontRegistry reg;
  ASSERT_TRUE(reg.register_bytes_with_source_kind(named_font(u"Test Sans", u"Test Sans Regular", u"TestSans"),
                                                  std::nullopt, FontSourceKind::Bytes));
  struct Case {
    const char* asked;
    bool found;
  } cases[] = {
      {"Test Sans", true},        {"test sans", true},           {"  TEST SANS\t", true},
      {"\"Test Sans\"", true},    {"'Test Sans'", true},         {" \"'test sans'\" ", true},
      {"testsans", true},         {"Test Sans Regular", true},   {"\"  Test Sans\"", false},
      {"Test  Sans", false},      {"Test Sans Bold", false},     {"", false},
      {"\xE2\x80\x83Test Sans\xE2\x80\x83", true},  // EM SPACE is Unicode white space
  };
  // Lookups normalise the asked name: surrounding Unicode white space is trimmed, one pair of
  // double quotes and then one pair of single quotes is removed, and ASCII letters are lowered.
  // Blanks inside the quotes and doubled inner blanks are kept, so the quoted name with leading
  // blanks and the name with two inner spaces fail; "testsans" matches the PostScript name.
  for (const Case& c : cases) EXPECT_EQ(reg.resolve(c.asked) != nullptr, c.found) << c.asked;
  EXPECT_EQ(font::normalize_name(" \"'Ab C'\" "), "ab c");
  // Only one layer is stripped: the outer single quotes go, and the double quotes they enclosed
  // stay.
  EXPECT_EQ(font::normalize_name("'\"X\"'"), "\"x\"");
  EXPECT_EQ(font::normalize_name("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89");  // only A-Z are lowered
}

TEST(FontRegistry, FirstRegistrantKeepsASharedName) {
  FontRegistry reg;
  auto first = reg.register_bytes_with_source_kind(named_font(u"Shared", u"Shared One", u"SharedOne"),
                                                   std::string("one.ttf"), FontSourceKind::Bundle);
  auto second = reg.register_bytes_with_source_kind(named_font(u"Shared", u"Shared Two", u"SharedTwo"),
                                                    std::string("two.ttf"), FontSourceKind::Bundle);
  ASSERT_TRUE(first && second);
  ASSERT_EQ(reg.fonts().size(), 2u);
  // "Shared" is the family of both faces; the first registrant keeps it, while each face's full
  // and PostScript names still reach that face.
  EXPECT_EQ(reg.resolve("shared")->name, "SharedOne");
  EXPECT_EQ(reg.resolve("Shared Two")->name, "SharedTwo");
  // resolve returns a pointer into fonts(), which is in registration order.
  EXPECT_EQ(reg.resolve("SharedTwo"), &reg.fonts()[1]);
  // "two" is the stem of the second label.
  EXPECT_EQ(reg.resolve("two")->name, "SharedTwo");

  // Two nameless fonts: the key "embeddedfont" stays with the first.
  ASSERT_TRUE(reg.register_bytes_with_source_kind(named_font(u"", u"", u""), std::nullopt, FontSourceKind::Bytes));
  ASSERT_TRUE(reg.register_bytes_with_source_kind(named_font(u"", u"", u""), std::nullopt, FontSourceKind::Bytes));
  // Both nameless fonts register under "EmbeddedFont" and both succeed, but the key stays with the
  // third font, the first of the two.
  EXPECT_EQ(reg.resolve("EmbeddedFont"), &reg.fonts()[2]);
}

// A face named by its PostScript name in a family, styled by an OS/2 table (fsSelection, weight and width
// class), or without OS/2 by head's macStyle.
struct FaceStyle {
  // PostScript name, written as name id 6.
  std::string ps;
  // OS/2 fsSelection; kFsItalic and kFsOblique below are its bits.
  uint16_t fs_selection = 0;
  // usWeightClass; 400 is regular.
  uint16_t weight = 400;
  // usWidthClass; 5 is the normal width.
  uint16_t width = 5;
  // false leaves OS/2 out, so styling falls back to head.
  bool os2 = true;
  // Sets the italic bit of head's macStyle.
  bool mac_italic = false;
  // Bytes of OS/2 kept; a smaller value truncates the table, as in the 64-byte case the registry
  // cannot read.
  size_t os2_length = 96;
  // Family name, id 1; "Fam" is the name the tests resolve.
  std::string family = "Fam";
};

// Widens each byte to one UTF-16 unit, which is right only for ASCII input.
std::u16string ascii16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string styled_face(const FaceStyle& f) {
  using namespace testfont;
  // Two glyphs with advances 300 and 600, with 'A' mapped to glyph 1.
  auto tables = base_tables(1000, {300, 600}, cmap_table({{3, 1, cmap_format4({{'A', 1}})}}));
  // Windows records (platform 3, encoding 1) hold names as UTF-16BE.
  tables["name"] = name_table({{3, 1, 1, utf16be(ascii16(f.family))}, {3, 1, 6, utf16be(ascii16(f.ps))}});
  if (f.os2) {
    std::string os2 = os2_table(Os2Values{.fs_selection = f.fs_selection});
    // OS/2 bytes 4-5 hold usWeightClass and bytes 6-7 usWidthClass, both big-endian, written over
    // the defaults os2_table produced.
    os2.replace(4, 2, be16(f.weight));
    os2.replace(6, 2, be16(f.width));
    // Truncating after patching lets a short table drop the fields the registry then cannot read.
    tables["OS/2"] = os2.substr(0, f.os2_length);
  }
  // Offset 44 of head is macStyle; the value 2 sets bit 1, italic.
  if (f.mac_italic) tables["head"].replace(44, 2, be16(2));
  return build_font(tables);
}

// fsSelection bit 0 is italic and bit 9 oblique.
constexpr uint16_t kFsItalic = 1, kFsOblique = 1 << 9;

TEST(FontRegistry, ASharedFamilyNameGoesToTheFaceNearestRegular) {
  struct Case {
    const char* what;
    std::vector<FaceStyle> faces;  // in registration order
    const char* family_means;      // PostScript name of the face the family name resolves to
  } cases[] = {
      {"one face keeps its family", {{"Bold", 0, 700}}, "Bold"},
      {"regular after bold", {{"Bold", 0, 700}, {"Regular"}}, "Regular"},
      {"regular before bold", {{"Regular"}, {"Bold", 0, 700}}, "Regular"},
      {"upright before italic", {{"Italic", kFsItalic}, {"Black", 0, 900}}, "Black"},
      {"oblique bit counts as italic", {{"Oblique", kFsOblique}, {"Thin", 0, 100}}, "Thin"},
      {"without OS/2, head's italic bit",
       {{.ps = "MacItalic", .os2 = false, .mac_italic = true}, {"Bold", 0, 700}},
       "Bold"},
      {"with OS/2, head's italic bit is not read", {{"Bold", 0, 700}, {.ps = "Upright", .mac_italic = true}},
       "Upright"},
      {"OS/2 too short to read: head decides",
       {{.ps = "Short", .mac_italic = true, .os2_length = 64}, {"Black", 0, 900}},
       "Black"},
      {"without OS/2: weight 400, normal width", {{"Medium", 0, 500}, {.ps = "Bare", .os2 = false}}, "Bare"},
      {"weight nearest 400", {{"Black", 0, 900}, {"Bold", 0, 700}, {"Medium", 0, 500}}, "Medium"},
      {"weight before width", {{"Bold", 0, 700, 5}, {"UltraCondensed", 0, 400, 1}}, "UltraCondensed"},
      {"width nearest normal", {{"Condensed", 0, 400, 3}, {"SemiExpanded", 0, 400, 6}}, "SemiExpanded"},
      {"equal weight distance: first registered", {{"Medium", 0, 500}, {"Light", 0, 300}}, "Medium"},
      {"equal faces: first registered", {{"Bold", 0, 700}, {"RegularA"}, {"RegularB"}}, "RegularA"},
      {"italic regular loses to upright bold whatever the order",
       {{"Italic", kFsItalic}, {"Bold", 0, 700}, {"BoldItalic", kFsItalic, 700}},
       "Bold"},
  };
  // The ranking the cases imply: upright beats italic, then weight nearest 400, then width class
  // nearest 5, and ties go to the first registered. In "weight before width", Bold is 300 from 400
  // and UltraCondensed 0, so its width distance of 4 never counts; in "width nearest normal",
  // Condensed is 2 from 5 and SemiExpanded 1.
  for (const Case& c : cases) {
    FontRegistry reg;
    for (const FaceStyle& f : c.faces) {
      ASSERT_TRUE(reg.register_bytes_with_source_kind(styled_face(f), std::nullopt, FontSourceKind::Bundle)) << c.what;
    }
    // Asserted non-null first, so the next line's dereference never happens on null.
    ASSERT_NE(reg.resolve("fam"), nullptr) << c.what;
    EXPECT_EQ(reg.resolve("fam")->name, c.family_means) << c.what;
    // Every face still answers to its own PostScript name.
    for (size_t i = 0; i < c.faces.size(); ++i) {
      // fonts() keeps registration order, so face i is entry i.
      EXPECT_EQ(reg.resolve(c.faces[i].ps), &reg.fonts()[i]) << c.what;
    }
  }
}

TEST(FontRegistry, OnlyFamilyNamesGoToTheFaceNearestRegular) {
  struct Case {
    const char* what;
    FaceStyle first, second;
    const char* name_means;  // PostScript name of the face "Fam" resolves to
  } cases[] = {
      {"a PostScript name stays with its face", {.ps = "Fam", .weight = 700, .family = "Other"}, {"Regular"},
       "Fam"},
      {"a regular face's PostScript name does not take a family name", {"Bold", 0, 700},
       {.ps = "Fam", .family = "Other"}, "Bold"},
  };
  // First case: a face whose PostScript name is "Fam" keeps that key even though a later, more
  // regular face has family "Fam". Second case: a later face whose PostScript name is "Fam" does
  // not take the key from the bold face already holding it as its family.
  for (const Case& c : cases) {
    FontRegistry reg;
    ASSERT_TRUE(reg.register_bytes_with_source_kind(styled_face(c.first), std::nullopt, FontSourceKind::Bundle));
    ASSERT_TRUE(reg.register_bytes_with_source_kind(styled_face(c.second), std::nullopt, FontSourceKind::Bundle));
    EXPECT_EQ(reg.resolve("Fam")->name, c.name_means) << c.what;
  }
}

TEST(FontRegistry, ADirectoryWithBrokenAndDuplicateFilesMeansItsRegularFace) {
  TempDir dir("vellora_font_family_dir");
  const std::string bold = styled_face({"Bold", 0, 700});
  const std::string regular = styled_face({"Regular"});
  dir.file("a-Bold.ttf", bold);
  dir.file("a-Bold copy.ttf", bold);
  dir.file("a-Broken.ttf", regular.substr(0, regular.size() / 2));
  dir.file("a-Empty.ttf", "");
  dir.file("a-Italic.ttf", styled_face({"Italic", kFsItalic}));
  dir.file("a.ttf", regular);
  dir.file("b.ttf", regular);
  FontRegistry reg;
  // Files are taken in byte order of their names, so "a-Bold copy.ttf" (space, 0x20) comes before
  // "a-Bold.ttf" ('.', 0x2E); the truncated and empty files are skipped, and byte-identical copies
  // each register.
  reg.register_dir(dir.str());
  std::vector<std::string> sources;
  for (const auto& f : reg.fonts()) sources.push_back(base::path_file_name(f.source));
  EXPECT_EQ(sources, (std::vector<std::string>{"a-Bold copy.ttf", "a-Bold.ttf", "a-Italic.ttf", "a.ttf", "b.ttf"}));
  // "Fam" goes to a.ttf, the first regular face; b.ttf has the same names and takes none of its
  // keys.
  EXPECT_EQ(reg.resolve("Fam"), &reg.fonts()[3]);
  EXPECT_EQ(reg.resolve("Regular"), &reg.fonts()[3]);
  // "Bold" stays with the copy, which was registered first.
  EXPECT_EQ(reg.resolve("Bold"), &reg.fonts()[0]);
}

TEST(FontRegistry, FilesAndDirectories) {
  TempDir dir("vellora_font_dir");
  std::string mono = read_file(mono_path());
  ASSERT_FALSE(mono.empty());
  // The upper-case extension is accepted; the .woff, .ttc, broken and extensionless files and the
  // directory named sub.ttf are not registered, the directory is not descended into, and the
  // symlink is followed.
  dir.file("b_upper.TTF", named_font(u"Upper", u"", u"UpperPS"));
  dir.file("a_shared.ttf", named_font(u"DirShared", u"", u"FirstByName"));
  dir.file("c_shared.otf", named_font(u"DirShared", u"", u"SecondByName"));
  dir.file("d.woff", named_font(u"Woff", u"", u"WoffPS"));
  dir.file("e.ttc", named_font(u"Ttc", u"", u"TtcPS"));
  dir.file("f_broken.ttf", "garbage");
  dir.file("noext", named_font(u"NoExt", u"", u"NoExtPS"));
  fs::create_directories(fs::path(dir.str()) / "sub.ttf");
  dir.file("sub.ttf/inner.ttf", named_font(u"Inner", u"", u"InnerPS"));
  fs::create_symlink(mono_path(), fs::path(dir.str()) / "g_link.ttf");

  FontRegistry reg;
  reg.register_dir(dir.str());
  // A directory that does not exist adds nothing.
  reg.register_dir(dir.str() + "/missing");
  std::vector<std::string> names;
  for (const auto& f : reg.fonts()) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"FirstByName", "UpperPS", "SecondByName", "DejaVuSansMono"}));
  EXPECT_EQ(reg.resolve("DirShared")->name, "FirstByName");
  // A font found by a directory scan, even through a symlink, carries the Directory kind.
  EXPECT_EQ(reg.resolve("DejaVu Sans Mono")->source_kind, FontSourceKind::Directory);

  // Registering the file already found through the symlink adds a fifth entry instead of merging;
  // its source is the path given and its data the file's bytes.
  reg.register_file_with_source(mono_path(), FontSourceKind::File);
  EXPECT_EQ(reg.fonts().size(), 5u);
  EXPECT_EQ(reg.fonts().back().source, mono_path());
  EXPECT_EQ(*reg.fonts().back().data, mono);
  // Neither an unreadable path nor a .woff file adds an entry, even when named directly.
  reg.register_file_with_source("/dev/null.ttf", FontSourceKind::File);
  reg.register_file_with_source(dir.str() + "/d.woff", FontSourceKind::File);
  EXPECT_EQ(reg.fonts().size(), 5u);
}

TEST(FontRegistry, ResolveTraceAndGlyphIds) {
  FontRegistry reg;
  ASSERT_TRUE(reg.register_bytes_with_source_kind(named_font(u"Rel", u"", u"RelPS"), std::string("assets/fonts/rel.ttf"),
                                                  FontSourceKind::Bundle));
  ASSERT_TRUE(reg.register_bytes_with_source_kind(named_font(u"Blank", u"", u"BlankPS"), std::string("   "),
                                                  FontSourceKind::Bytes));
  ASSERT_TRUE(reg.register_bytes_with_source_kind(named_font(u"Bare", u"", u"BarePS"), std::string(" plain "),
                                                  FontSourceKind::Bytes));
  auto rel = reg.resolve_trace("rel");
  ASSERT_TRUE(rel);
  // A trace carries the resolved name, the label, the label's file name, a flag and the source
  // kind.
  EXPECT_EQ(*rel, (font::FontResolveTrace{"RelPS", "assets/fonts/rel.ttf", std::string("rel.ttf"), false,
                                          FontSourceKind::Bundle}));
  // A label of only blanks gives no file name, while one with surrounding blanks is kept
  // untrimmed.
  EXPECT_EQ(reg.resolve_trace("Blank")->file_name, std::nullopt);
  EXPECT_EQ(reg.resolve_trace("Bare")->file_name, std::string(" plain "));
  EXPECT_EQ(reg.resolve_trace("nobody"), std::nullopt);
  EXPECT_EQ(font::source_kind_label(FontSourceKind::Bundle), "bundle");
  EXPECT_EQ(font::source_kind_label(FontSourceKind::Directory), "directory");

  // In named_font 'V' maps to glyph 2; unmapped characters and unknown fonts both give glyph 0.
  EXPECT_EQ(reg.map_glyph_id_for_char("RelPS", 'V'), 2);
  EXPECT_EQ(reg.map_glyph_id_for_char("RelPS", 'Q'), 0);
  EXPECT_EQ(reg.map_glyph_id_for_char("nobody", 'V'), 0);
}

TEST(FontRegistry, FaceFactsForThePdfWriter) {
  FontRegistry reg;
  reg.register_file_with_source(mono_path(), FontSourceKind::File);
  const font::RegisteredFont* f = reg.resolve("DejaVu Sans Mono");
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->is_cff);
  EXPECT_EQ(font::units_per_em(*f), 2048u);
  uint16_t a = font::glyph_id_for_char(*f, 'a');
  EXPECT_NE(a, 0);
  EXPECT_EQ(font::glyph_advance(*f, a), 1233);  // monospaced advance
  EXPECT_TRUE(f->metrics.fixed_pitch);
  // 1233 units at 2048 per em scale to 1233 * 1000 / 2048 = 602.05, which rounds to the 602 stored
  // for every character here.
  EXPECT_EQ(f->metrics.widths['a' - 32], 602);
  EXPECT_EQ(f->metrics.widths['W' - 32], 602);
}

}  // namespace
