#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "traces/pdf_test_files.h"
#include "traces/pdf_text.h"

namespace vellora::traces {
namespace {

using test_pdfs::make_pdf;
using test_pdfs::stream_object;
using test_pdfs::write_temp_file;

const char kFont[] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

// One page whose content is `content`, fonts F1 and F2, and the given XObject entries and extra objects (numbered
// from 6).
std::vector<PdfTextChunk> chunks_of(const std::string& content, const std::string& xobjects = "",
                                    const std::vector<std::string>& extra = {}) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources << /Font << /F1 5 0 R /F2 5 0 "
      "R >> /XObject << " + xobjects + " >> >> >>",
      stream_object(content), kFont};
  objects.insert(objects.end(), extra.begin(), extra.end());
  const std::string path = write_temp_file("text.pdf", make_pdf(objects));
  auto pages = extract_pdf_text_chunks(path);
  std::remove(path.c_str());
  if (!pages.ok() || pages->size() != 1) return {{false, "load failed"}};
  return (*pages)[0].chunks;
}

std::vector<std::string> texts(const std::vector<PdfTextChunk>& chunks) {
  std::vector<std::string> out;
  for (const auto& c : chunks) out.push_back(c.ok ? c.text : "ERROR");
  return out;
}

std::string form(const std::string& content, const std::string& extra = "") {
  return stream_object(content, "/Type /XObject /Subtype /Form /BBox [0 0 10 10] " + extra);
}

TEST(PdfPageText, ChunksFollowTheOperators) {
  struct Case {
    const char* content;
    std::vector<std::string> chunks;
  };
  const Case cases[] = {
      {"BT /F1 12 Tf ( A ) Tj /F2 12 Tf ( ) Tj ET BT /F1 12 Tf ( B) Tj ET", {" A ", " \n", " B\n"}},
      {"BT /F1 12 Tf (\\351) Tj ET", {"\xC3\xA9\n"}},
      {"BT /F1 12 Tf [(Wor) -20 (ld)] TJ (!) ' 1 2 (?) \" ET", {"World!?\n"}},
      {"BT /F1 12 Tf (a) Tj ET BT (b) Tj ET", {"a\nb\n"}},  // ET adds one line feed each
      {"BT /F1 9 Tf /F2 9 Tf (x) Tj ET", {"x\n"}},            // Tf closes only a chunk holding text
      {"", {}},
      {"BT /F1 12 Tf (kept) Tj (unterminated", {"kept", "ERROR"}},
  };
  for (const Case& c : cases) EXPECT_EQ(texts(chunks_of(c.content)), c.chunks) << c.content;
  auto failed = chunks_of("BT (x) Tj ET )");
  ASSERT_FALSE(failed.empty());
  EXPECT_FALSE(failed.back().ok);
  EXPECT_FALSE(failed.back().text.empty());
}

// The bound holds for an optimised build; unoptimised and sanitised builds (the maintainer build, on a shared
// machine) run many times slower, so theirs is eight times that. An unbounded walk would still take hours.
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
constexpr double kSlowBuildFactor = 8.0;
#else
constexpr double kSlowBuildFactor = 1.0;
#endif

TEST(PdfPageText, FormsContinueTheChunkWithinBounds) {
  // The form's text continues the current chunk, in the font current at the Do.
  EXPECT_EQ(texts(chunks_of("BT /F1 12 Tf (a) Tj ET /Fm Do BT (c) Tj ET", "/Fm 6 0 R", {form("BT (b) Tj ET")})),
            (std::vector<std::string>{"a\nb\nc\n"}));
  // A form drawn from inside itself adds nothing more; one drawn twice counts twice.
  EXPECT_EQ(texts(chunks_of("/Fm Do /Fm Do", "/Fm 6 0 R", {form("BT (s) Tj ET /Fm Do", "/Resources << /XObject << /Fm 6 0 R >> >>")})),
            (std::vector<std::string>{"s\ns\n"}));
  // Forty forms each drawing one string and the next form twice: the page stops at 65,536 forms, promptly.
  std::vector<std::string> forms;
  for (int i = 0; i < 40; ++i) {
    const int self = 6 + i;
    std::string body = "BT (s) Tj ET";
    std::string res;
    if (i + 1 < 40) {
      body += " /N Do /N Do";
      res = "/Resources << /XObject << /N " + std::to_string(self + 1) + " 0 R >> >>";
    }
    forms.push_back(form(body, res));
  }
  const auto start = std::chrono::steady_clock::now();
  auto chunks = chunks_of("/N Do", "/N 6 0 R", forms);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0 * kSlowBuildFactor);
  ASSERT_EQ(chunks.size(), 1u);
  // Nesting stops at 32 forms, so the count is that of a binary tree 32 deep, cut at 65,536 walks.
  EXPECT_EQ(chunks[0].text.size(), 2u * 65536);
  // A form whose stream cannot be decoded ends the page with an error after the text before it.
  auto broken = chunks_of("BT /F1 12 Tf (a) Tj ET /Fm Do BT (c) Tj ET", "/Fm 6 0 R",
                          {form("xx", "/Filter /FlateDecode")});
  EXPECT_EQ(texts(broken), (std::vector<std::string>{"a\n", "ERROR"}));
}

TEST(PdfPageText, LoadFailuresAndEmptyDocuments) {
  auto missing = extract_pdf_text_chunks("/nonexistent/x.pdf");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
  EXPECT_EQ(extract_pdf_text_chunks("/dev/zero").error(), "not a regular file");
  const std::string empty =
      write_temp_file("empty.pdf", make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}));
  auto none = extract_pdf_text_chunks(empty);
  std::remove(empty.c_str());
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
}

}  // namespace
}  // namespace vellora::traces
