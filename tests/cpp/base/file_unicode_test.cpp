// Document file reads under the type and size checks, path names, and the Unicode helpers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "base/file_io.h"
#include "base/unicode.h"

#include <unicode/uchar.h>

namespace {

namespace fs = std::filesystem;
using namespace vellora::base;

TEST(ReadDocumentFile, RegularFilesUnderTheCap) {
  fs::path dir = fs::temp_directory_path() / ("vellora_file_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    std::ofstream(dir / "ten.bin", std::ios::binary) << "0123456789";
  }
  auto ok = read_document_file((dir / "ten.bin").string());
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, "0123456789");

  auto big = read_document_file((dir / "ten.bin").string(), 5);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().message, "file too large: 10 bytes (limit 5)");

  auto missing = read_document_file((dir / "none.bin").string());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "No such file or directory (os error 2)");

  auto directory = read_document_file(dir.string());
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error().message, "not a regular file");

  // A FIFO without a writer must return at once.
  fs::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto start = std::chrono::steady_clock::now();
  auto f = read_document_file(fifo.string());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  ASSERT_FALSE(f);
  EXPECT_EQ(f.error().message, "not a regular file");

  // The part before a NUL byte must not be read in its place.
  auto cut = read_document_file((dir / "ten.bin").string() + std::string("\0.txt", 5));
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().message, "Invalid argument (os error 22)");
  auto write_cut = BufferedFileWriter::create((dir / "out.log").string() + std::string("\0x", 2));
  ASSERT_FALSE(write_cut);
  EXPECT_FALSE(fs::exists(dir / "out.log"));

  auto zero = read_document_file("/dev/zero");
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().message, "not a regular file");
  fs::remove_all(dir);
}

TEST(PathNames, FileNameRule) {
  const std::pair<const char*, const char*> cases[] = {
      {"out/run.log", "run.log"}, {"run.log", "run.log"}, {"a/b/", "b"},   {"a/b/.", "b"},
      {"/", ""},                  {"", ""},               {"a/..", ""},    {".", ""},
      {"/x", "x"},                {"a//b//", "b"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(path_file_name(path), name) << path;
  EXPECT_EQ(path_with_file_name("out/run.log", "x"), "out/x");
  EXPECT_EQ(path_with_file_name("run.log", "x"), "x");
  EXPECT_EQ(path_with_file_name("/abs/run.log", "x"), "/abs/x");
}

TEST(Unicode, Properties) {
  // The ASCII answers, given without asking ICU, are ICU's.
  for (char32_t c = 0; c < 0x100; ++c) {
    const bool icu = u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
    EXPECT_EQ(is_unicode_white_space(c), icu) << static_cast<uint32_t>(c);
  }
  EXPECT_TRUE(is_unicode_white_space(0x3000));
  EXPECT_TRUE(is_unicode_white_space(0x85));
  EXPECT_FALSE(is_unicode_white_space(0x200B));
  EXPECT_TRUE(is_unicode_alphabetic(U'é'));
  EXPECT_TRUE(is_unicode_alphabetic(0x2160));  // Roman numeral one: Alphabetic but not a letter
  EXPECT_FALSE(is_unicode_alphabetic(U'1'));
  EXPECT_TRUE(is_unicode_uppercase(0x2160));
  EXPECT_TRUE(is_unicode_control(0x7F));
  EXPECT_FALSE(is_unicode_control(0xAD));
}

TEST(Unicode, FullCaseMappingInRootLocale) {
  EXPECT_EQ(to_upper_full("stra\xc3\x9f" "e"), "STRASSE");
  EXPECT_EQ(to_lower_full("\xce\x91\xce\xa3"), "\xce\xb1\xcf\x82");  // ΑΣ -> ας (final sigma)
  EXPECT_EQ(to_upper_full("i"), "I");  // never the Turkish dotted capital
}

TEST(Unicode, Utf8AndUtf16) {
  EXPECT_EQ(utf8_lossy("a\xff" "b"), "a\xef\xbf\xbd" "b");
  EXPECT_EQ(utf8_lossy("\xe2\x82"), "\xef\xbf\xbd");
  EXPECT_TRUE(is_valid_utf8("\xef\xbf\xbd"));
  EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));  // a surrogate
  EXPECT_EQ(utf8_to_u32("\xe2\x82\xac!"), U"\u20ac!");
  EXPECT_EQ(utf8_to_utf16be("\xe2\x82\xac"), std::string("\x20\xac", 2));
  EXPECT_EQ(utf8_to_utf16be("\xf0\x9f\x98\x80"), std::string("\xd8\x3d\xde\x00", 4));
  EXPECT_EQ(trim_unicode_white_space("\xe3\x80\x80 a b\t\n"), "a b");
  EXPECT_EQ(trim_unicode_white_space("   "), "");
  EXPECT_EQ(windows1252_to_unicode(0x80), U'\u20ac');
  EXPECT_EQ(windows1252_to_unicode(0x41), U'A');
}

// The runs of a line as (text, right to left), left to right.
std::vector<std::pair<std::string, bool>> runs_of(std::string_view text) {
  std::vector<std::pair<std::string, bool>> out;
  for (const BidiRun& r : visual_bidi_runs(text)) out.emplace_back(text.substr(r.start, r.length), r.right_to_left);
  return out;
}

TEST(Unicode, VisualBidiRunsAtALeftToRightLevel) {
  const std::string hello = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";     // Hebrew "shalom"
  const std::string world = "\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D";     // Hebrew "olam"
  const std::string marhaba = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7";  // Arabic
  const std::string bikum = "\xD8\xA8\xD9\x83\xD9\x85";               // Arabic
  const std::string total = "\xD7\xA1\xD7\x94\xD7\xB4\xD7\x9B";     // Hebrew with a gershayim
  const std::string shekel = "\xE2\x82\xAA";
  struct Case {
    std::string text;
    std::vector<std::pair<std::string, bool>> runs;
  } cases[] = {
      {"", {}},
      {"abc", {{"abc", false}}},
      {"12 - 34", {{"12 - 34", false}}},
      {"Hello " + marhaba + " world 2024", {{"Hello ", false}, {marhaba, true}, {" world 2024", false}}},
      // Numbers after an Arabic letter are Arabic numbers, laid out left to right between the words.
      {marhaba + " 2024 " + bikum, {{" " + bikum, true}, {"2024", false}, {marhaba + " ", true}}},
      {hello + " 123 " + world, {{" " + world, true}, {"123", false}, {hello + " ", true}}},
      {"Invoice 1234 " + hello + " " + world, {{"Invoice 1234 ", false}, {hello + " " + world, true}}},
      {"Total: 150.75 " + shekel + " " + total, {{"Total: 150.75 " + shekel + " ", false}, {total, true}}},
      {"ab " + hello + " 12", {{"ab ", false}, {"12", false}, {hello + " ", true}}},
  };
  for (const Case& c : cases) EXPECT_EQ(runs_of(c.text), c.runs) << c.text;
}

TEST(Unicode, VisualBidiRunsCoverHostileLinesOnce) {
  const std::string alef = "\xD7\x90";
  std::string long_line;
  for (int i = 0; i < 2000; ++i) long_line += i % 2 ? "ab " : alef + " 12 ";
  const std::string cases[] = {
      "\xED\xA0\x80" + alef + "\xED\xB0\x80x",                  // unpaired surrogates, as UTF-8 bytes
      "\xCC\x81" + alef + "\xCC\x81",                           // combining marks with no base
      "a\xE2\x80\x8F" "b\xE2\x80\x8E" + alef,                   // U+200F and U+200E
      "\xE2\x80\xAE" "abc\xE2\x80\xAC " + alef + "\xE2\x80\xAB" "d",  // U+202E, U+202C, U+202B, unclosed
      "\xE2\x81\xA7" + alef + "\xE2\x81\xA6" "x\xE2\x81\xA9\xE2\x81\xA8",  // U+2067, U+2066, U+2069, U+2068
      "\xFF\xFE" + alef + "\xF0\x9F\x98\x80\xC3",               // bytes that are no UTF-8, a non-BMP character
      long_line,
  };
  for (const std::string& text : cases) {
    // Every byte in exactly one run, each run starting where a character is decoded.
    std::vector<bool> starts(text.size(), false);
    for (size_t pos = 0; pos < text.size(); next_code_point(text, pos)) starts[pos] = true;
    const std::vector<BidiRun> runs = visual_bidi_runs(text);
    std::vector<int> covered(text.size(), 0);
    for (const BidiRun& r : runs) {
      ASSERT_LE(r.start + r.length, text.size());
      EXPECT_GT(r.length, 0u);
      EXPECT_TRUE(starts[r.start]) << r.start;
      for (size_t i = r.start; i < r.start + r.length; ++i) ++covered[i];
    }
    EXPECT_EQ(std::count(covered.begin(), covered.end(), 1), static_cast<long>(text.size())) << text.substr(0, 40);
  }
  EXPECT_GT(visual_bidi_runs(long_line).size(), 2000u);
}

}  // namespace
