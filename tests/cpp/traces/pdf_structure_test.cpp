/*
 * Checks the PDF structure scanning in traces. The first part counts structure tokens over text in
 * a single pass, fed in blocks of varied sizes, and read from a file, and requires all three to
 * agree. The second part reads catalog flags from small PDFs built by make_pdf. It also checks the
 * exact error texts given for a missing file and for a path that is not a regular file.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "traces/pdf_structure.h"
#include "traces/pdf_test_files.h"

namespace vellora::traces {
namespace {

using test_pdfs::make_pdf;
using test_pdfs::write_temp_file;

// Object 1 of every case: a catalog whose page tree is object 2, with `extra` added to its
// entries.
std::string catalog(const std::string& extra) { return "<< /Type /Catalog /Pages 2 0 R " + extra + " >>"; }
// Object 2 of every case: a page tree with no pages.
const std::string kPages = "<< /Type /Pages /Kids [] /Count 0 >>";

// Every start of a token counts, even inside a longer name: "/Alternate" also counts as "/Alt",
// "/THead" as "/TH", and "/TR2" as "/TR".
TEST(StructureTokens, CountsEveryStartIncludingPrefixes) {
  auto c = count_structure_tokens("/Alternate /Alt /THead /TH /TR2 /TR /MarkInfo/Marked /StructTreeRoot/StructElem");
  EXPECT_EQ(c[5], 2u);   // Alt
  EXPECT_EQ(c[9], 2u);   // TH
  EXPECT_EQ(c[11], 2u);  // TR
  EXPECT_EQ(c[2], 1u);   // MarkInfo
  EXPECT_EQ(c[3], 1u);   // Marked
  EXPECT_EQ(c[0], 1u);
  EXPECT_EQ(c[1], 1u);
  // Empty text gives zero counts.
  EXPECT_EQ(count_structure_tokens("")[0], 0u);
}

// A fixed seed makes the 4000-piece text the same on every run. Block sizes 14, 15 and 16 lie
// around the 15-byte "/StructTreeRoot", so tokens that straddle a block boundary must still be
// counted once.
TEST(StructureTokens, BlocksGiveTheSameCountsAsOnePass) {
  std::mt19937 rng(3);
  std::string text;
  const char* pieces[] = {"/StructTreeRoot", "/StructElem", "/MCID", "/TH", "/TD", "/TR", "/Alt", "xx", "/", " "};
  for (int i = 0; i < 4000; ++i) text += pieces[rng() % 10];
  const StructureTokenCounts whole = count_structure_tokens(text);
  for (size_t block : {1u, 2u, 7u, 14u, 15u, 16u, 1000u}) {
    StructureTokenCounter counter;
    for (size_t p = 0; p < text.size(); p += block) counter.feed(std::string_view(text).substr(p, block));
    EXPECT_EQ(counter.counts(), whole) << block;
    EXPECT_EQ(counter.bytes_seen(), text.size());
  }
  // Scanning the same bytes from a file must match the in-memory counts and byte total.
  const std::string path = write_temp_file("scan.txt", text);
  auto scan = scan_pdf_structure_tokens(path);
  ASSERT_TRUE(scan.ok());
  EXPECT_EQ(scan->counts, whole);
  EXPECT_EQ(scan->bytes_len, text.size());
  std::remove(path.c_str());
  // Once the file is gone, the error carries the operating system's message and code. The device
  // path checks that a non-regular file is refused before any read.
  auto missing = scan_pdf_structure_tokens(path);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
  EXPECT_EQ(scan_pdf_structure_tokens("/dev/zero").error(), "not a regular file");
}

// The expected flags are listed in the same order as the checks below. The cases show that a
// /MarkInfo reference is followed, while a /Marked value given as a reference does not count as
// true. A null /StructTreeRoot and an empty /Lang still count as present. A dangling /MarkInfo or
// /Info reference fails the read.
TEST(CatalogFlags, ReadFromHandWrittenFiles) {
  struct Case {
    const char* name;
    std::vector<std::string> objects;
    std::string trailer;
    bool ok;
    PdfCatalogFlags flags;
  };
  const Case cases[] = {
      {"marked_false", {catalog("/MarkInfo << /Marked false >>"), kPages}, "", true, {false, true, false, false, false}},
      {"marked_ref", {catalog("/MarkInfo 3 0 R"), kPages, "<< /Marked true >>"}, "", true,
       {false, true, true, false, false}},
      {"marked_is_ref", {catalog("/MarkInfo << /Marked 3 0 R >>"), kPages, "true"}, "", true,
       {false, true, false, false, false}},
      {"lang_empty_title", {catalog("/Lang () /StructTreeRoot null"), kPages, "<< /Title (T) >>"}, "/Info 3 0 R",
       true, {true, false, false, true, true}},
      {"no_info", {catalog("/StructTreeRoot << >> /MarkInfo << /Marked true >>"), kPages}, "", true,
       {true, true, true, false, false}},
      {"info_without_title", {catalog(""), kPages, "<< /Author (A) >>"}, "/Info 3 0 R", true, {}},
      {"dangling_markinfo", {catalog("/MarkInfo 9 0 R"), kPages}, "", false, {}},
      {"dangling_info", {catalog(""), kPages}, "/Info 9 0 R", false, {}},
  };
  for (const Case& c : cases) {
    const std::string path = write_temp_file(std::string(c.name) + ".pdf", make_pdf(c.objects, c.trailer));
    auto flags = read_pdf_catalog_flags(path);
    // The file is removed before the assertion, so a failing case leaves no temporary file behind.
    std::remove(path.c_str());
    ASSERT_EQ(flags.ok(), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_FALSE(flags.error().empty()) << c.name;
      continue;
    }
    EXPECT_EQ(flags->struct_tree_root_present, c.flags.struct_tree_root_present) << c.name;
    EXPECT_EQ(flags->mark_info_present, c.flags.mark_info_present) << c.name;
    EXPECT_EQ(flags->marked_true_present, c.flags.marked_true_present) << c.name;
    EXPECT_EQ(flags->lang_token_present, c.flags.lang_token_present) << c.name;
    EXPECT_EQ(flags->title_token_present, c.flags.title_token_present) << c.name;
  }
  // A file that is not a PDF fails to read. Once removed, the same path gives the missing-file
  // error.
  const std::string text = write_temp_file("text.pdf", "just some words, no PDF here");
  EXPECT_FALSE(read_pdf_catalog_flags(text).ok());
  std::remove(text.c_str());
  auto missing = read_pdf_catalog_flags(text);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vellora::traces
