/*
 * Tests host font lookup: PDF-style font names are parsed into a lower-case family and a style
 * number, candidate file names are generated, CSS-like family lists are split, and fonts are
 * resolved from directories. The HostFonts fixture points the system font directories, HOME and
 * VELLORA_FONT_DIR at a fresh per-test tree, and each test copies real fonts from /usr/share/fonts
 * into it. Results therefore depend only on files placed there. Counters from the testing hooks
 * check that failed lookups are cached for resolve_system_font_bytes but not for inspect, and that
 * the cache stays bounded.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "raster/host_fonts.h"

namespace vellora::raster {
namespace {

namespace fs = std::filesystem;

// Source fonts that are copied into the temporary tree; the fixture tests need both files
// installed on the host.
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kLibBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";

// Hermetic host: the two system directories, HOME and VELLORA_FONT_DIR all point at fresh temporary directories.
class HostFonts : public ::testing::Test {
 protected:
  // The pid and test name make each root distinct across parallel runs and tests. remove_all first
  // clears any leftovers from an earlier crashed run.
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("vellora-hostfonts-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    for (const char* d : {"sys1", "sys2", "home/.fonts", "extra"}) fs::create_directories(root_ / d);
    // Replaces the system font directories with the two temporary ones; TearDown passes nullopt to
    // restore the default.
    testing::set_system_font_dirs(std::vector<std::string>{(root_ / "sys1").string(), (root_ / "sys2").string()});
    // Both variables are saved before being overwritten, so TearDown can restore them or unset
    // them if they were absent.
    saved_home_ = getenv_or_null("HOME");
    saved_dir_ = getenv_or_null("VELLORA_FONT_DIR");
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    ::setenv("VELLORA_FONT_DIR", (root_ / "extra").c_str(), 1);
  }
  void TearDown() override {
    restore("HOME", saved_home_);
    restore("VELLORA_FONT_DIR", saved_dir_);
    testing::set_system_font_dirs(std::nullopt);
    fs::remove_all(root_);
  }
  static std::optional<std::string> getenv_or_null(const char* n) {
    const char* v = std::getenv(n);
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  // Unsets a variable that did not exist before, so later tests see the environment as it was.
  static void restore(const char* n, const std::optional<std::string>& v) {
    if (v) {
      ::setenv(n, v->c_str(), 1);
    } else {
      ::unsetenv(n);
    }
  }
  // Creates any missing parent directories and overwrites an existing file, so tests can copy into
  // nested paths and repeat copies.
  void copy(const char* from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  }
  fs::path root_;
  std::optional<std::string> saved_home_, saved_dir_;
};

// In these cases style 1 marks bold, 2 oblique, 3 bold italic and 0 regular. The six-letter subset
// prefix "ABCDEF+" is dropped, but "AB+" is kept as part of the family. "Helvetica Condensed" maps
// to "arial narrow" and "Courier_New" to "courier".
TEST(HostFontNames, ParseRequests) {
  struct Case {
    const char* name;
    const char* family;
    uint8_t style;
  };
  const Case cases[] = {{"Helvetica-Bold", "helvetica", 1},        {"ABCDEF+TimesNewRoman", "times", 0},
                        {"AB+Times", "ab+times", 0},               {"Arial Narrow Bold", "arial narrow", 1},
                        {"Helvetica Condensed", "arial narrow", 0}, {"Semi-Bold", "semibold", 1},
                        {"DejaVu Sans Oblique", "dejavu sans", 2},  {"Arial-BoldItalic", "arial", 3},
                        {"Times-Roman", "times", 0},         {"Courier_New", "courier", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(parse_system_font_request(c.name), (SystemFontRequest{c.family, c.style})) << c.name;
  }
}

// Helvetica-Bold yields its own style first, then regular, then the other styles, each as an Arial
// and Liberation pair. An unmapped family is lower-cased with spaces removed. Family lists lose
// their quotes and gain "sans-serif" unless it is already present in any case.
TEST(HostFontNames, FileNamesAndCandidates) {
  EXPECT_EQ(system_font_file_names(parse_system_font_request("Helvetica-Bold")),
            (std::vector<std::string>{"arialbd.ttf", "LiberationSans-Bold.ttf", "arial.ttf",
                                      "LiberationSans-Regular.ttf", "arialbi.ttf", "LiberationSans-BoldItalic.ttf",
                                      "ariali.ttf", "LiberationSans-Italic.ttf"}));
  EXPECT_EQ(system_font_file_names(parse_system_font_request("DejaVu Sans Oblique")),
            (std::vector<std::string>{"dejavusansItalic.ttf", "dejavusans-Italic.ttf", "dejavusans.ttf"}));
  EXPECT_EQ(font_family_candidates("'Times New Roman', serif"),
            (std::vector<std::string>{"Times New Roman", "serif", "sans-serif"}));
  EXPECT_EQ(font_family_candidates(" , "), (std::vector<std::string>{",", "sans-serif"}));
  EXPECT_EQ(font_family_candidates("Sans-Serif"), (std::vector<std::string>{"Sans-Serif"}));
  EXPECT_EQ(normalize_font_family("  \"'Ab C'\" "), "ab c");
  // Names that would leave the directory are not file names at all.
  EXPECT_TRUE(system_font_file_names(parse_system_font_request("../../../../tmp/evil")).size() <= 1u);
  for (const std::string& n : system_font_file_names(parse_system_font_request("../../../../tmp/evil")))
    EXPECT_EQ(n.find('/'), std::string::npos);
  for (const std::string& n : system_font_file_names(parse_system_font_request("/tmp/evil")))
    EXPECT_EQ(n.find('/'), std::string::npos);
}

// Only the second of the eight candidates exists, in the second system directory; matched_family
// keeps the request text as given.
TEST_F(HostFonts, HelveticaBoldResolvesAndTraces) {
  copy(kLibBold, root_ / "sys2" / "LiberationSans-Bold.ttf");
  auto trace = inspect_system_font_resolution("Helvetica-Bold");
  ASSERT_TRUE(trace.has_value());
  EXPECT_EQ(trace->matched_family, "Helvetica-Bold");
  EXPECT_EQ(trace->resolved_file_name, "LiberationSans-Bold.ttf");
  EXPECT_EQ(trace->candidate_file_names.size(), 8u);
  EXPECT_EQ(trace->candidate_file_names[0], "arialbd.ttf");
  EXPECT_NE(resolve_system_font_bytes("Helvetica-Bold"), nullptr);
}

// The second resolve reads no files because the miss is cached, while inspect looks again and
// reads more.
TEST_F(HostFonts, MissingFamilyIsCachedForTheRasteriserButNotForInspect) {
  EXPECT_EQ(resolve_system_font_bytes("NoSuchFamily"), nullptr);
  const uint64_t reads = testing::font_file_reads();
  EXPECT_EQ(resolve_system_font_bytes("NoSuchFamily"), nullptr);
  EXPECT_EQ(testing::font_file_reads(), reads);
  EXPECT_FALSE(inspect_system_font_resolution("NoSuchFamily").has_value());
  EXPECT_GT(testing::font_file_reads(), reads);
}

// A flat file in VELLORA_FONT_DIR is chosen over a same-named file nested inside a system
// directory. A candidate that exists only two levels down is still found, and "roboto-only.ttf" is
// not picked for "Roboto".
TEST_F(HostFonts, VelloraFontDirAndSubdirectories) {
  copy(kDejaVu, root_ / "extra" / "dejavusans.ttf");
  auto t = inspect_system_font_resolution("DejaVu Sans");
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->resolved_path, (root_ / "extra" / "dejavusans.ttf").string());
  // Flat wins over a subdirectory holding the same name.
  copy(kLibBold, root_ / "sys1" / "deep" / "dejavusans.ttf");
  testing::set_system_font_dirs(std::vector<std::string>{(root_ / "sys1").string(), (root_ / "sys2").string()});
  t = inspect_system_font_resolution("DejaVu Sans");
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->resolved_path, (root_ / "extra" / "dejavusans.ttf").string());
  // A name found only in a subdirectory is found there.
  copy(kDejaVu, root_ / "sys2" / "a" / "b" / "roboto-only.ttf");
  copy(kDejaVu, root_ / "sys2" / "a" / "b" / "Roboto-Regular.ttf");
  t = inspect_system_font_resolution("Roboto");
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->resolved_path, (root_ / "sys2" / "a" / "b" / "Roboto-Regular.ttf").string());
}

// A real font outside the roots is not reached through "../" segments or through an absolute path,
// even though the file exists.
TEST_F(HostFonts, NoEscapeThroughDotDot) {
  const fs::path evil = fs::temp_directory_path() / ("evil-" + std::to_string(::getpid()) + ".ttf");
  fs::copy_file(kDejaVu, evil, fs::copy_options::overwrite_existing);
  const std::string rel = "../../../../../../../../.." + evil.parent_path().string() + "/" + evil.stem().string();
  auto t = inspect_system_font_resolution(rel);
  EXPECT_FALSE(t.has_value());
  auto abs = inspect_system_font_resolution(evil.parent_path().string() + "/" + evil.stem().string());
  EXPECT_FALSE(abs.has_value());
  fs::remove(evil);
}

// Each i is written as six base-26 letters, least significant first, so 27 gives "BBAAAA". All
// 10000 distinct subset names resolve to the same arial.ttf, while the key cache stays at 1024 or
// fewer and holds a single font buffer.
TEST_F(HostFonts, SubsetPrefixedNamesStayBounded) {
  copy(kLibBold, root_ / "sys1" / "arial.ttf");
  for (int i = 0; i < 10000; ++i) {
    std::string prefix(6, 'A');
    int v = i;
    for (int k = 0; k < 6; ++k, v /= 26) prefix[k] = static_cast<char>('A' + v % 26);
    ASSERT_NE(resolve_system_font_bytes(prefix + "+Helvetica"), nullptr);
  }
  EXPECT_LE(testing::cache_key_count(), 1024u);
  EXPECT_EQ(testing::cache_buffer_count(), 1u);
}

// With empty roots nothing resolves, and generic "serif" gets no built-in fallback either.
TEST_F(HostFonts, NothingAtAllGivesNone) {
  EXPECT_EQ(resolve_system_font_bytes("Helvetica"), nullptr);
  EXPECT_FALSE(inspect_system_font_resolution("serif").has_value());
}

}  // namespace
}  // namespace vellora::raster
