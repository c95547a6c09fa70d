// Inspection reports and failures on engine-written, tool-made and broken inputs.
#include <sys/stat.h>

#include <chrono>

#include "finalize/pdf_fixtures.h"
#include "pdfinspect/pdfinspect.h"

namespace {

using namespace vellora;
using namespace vellora::pdftest;
using pdfinspect::PdfIssueCode;

TEST(PdfInspect, CairoWrittenTwoPageFile) {
  // The cases need external command-line tools and are skipped when they are missing.
  if (!tools_present()) GTEST_SKIP();
  TempDir dir;
  auto engine = write_engine_pdf(dir, "e.pdf", {"One", "Two"});
  auto cairo = dir / "c.pdf";
  must_run("pdftocairo -pdf '" + engine + "' '" + cairo + "'");
  for (const auto& path : {engine, cairo}) {
    auto r = pdfinspect::inspect_pdf_path(path);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->page_count, 2u);
    EXPECT_EQ(r->file_size_bytes, std::filesystem::file_size(path));
    EXPECT_FALSE(r->encrypted);
    EXPECT_TRUE(r->warnings.empty());
    // The version is the three header bytes after "%PDF-", e.g. "1.7".
    EXPECT_EQ(r->pdf_version, read_file(path).substr(5, 3));
    EXPECT_TRUE(pdfinspect::composition_compatibility_issues(*r).empty());
    EXPECT_TRUE(pdfinspect::require_pdf_composition_compatibility(*r));
  }
}

TEST(PdfInspect, ToolMadeVariants) {
  if (!tools_present()) GTEST_SKIP();
  TempDir dir;
  auto engine = write_engine_pdf(dir, "e.pdf", {"One", "Two", "Three"});
  auto a = dir / "a.pdf";
  // Joining the three-page file to itself gives 6 pages; object streams and linearization keep 3.
  must_run("pdfunite '" + engine + "' '" + engine + "' '" + a + "'");
  auto b = dir / "b.pdf";
  must_run("qpdf --object-streams=generate '" + engine + "' '" + b + "'");
  auto c = dir / "c.pdf";
  must_run("qpdf --linearize '" + engine + "' '" + c + "'");
  std::pair<std::string, size_t> cases[] = {{a, 6}, {b, 3}, {c, 3}};
  for (const auto& [path, pages] : cases) {
    auto r = pdfinspect::inspect_pdf_path(path);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->page_count, pages) << path;
  }
}

TEST(PdfInspect, EncryptedAndEmpty) {
  if (!tools_present()) GTEST_SKIP();
  TempDir dir;
  auto engine = write_engine_pdf(dir, "e.pdf", {"One"});
  auto enc = dir / "enc.pdf";
  // An empty user password lets the file open, so it inspects as encrypted instead of failing.
  must_run("qpdf --encrypt '' o 256 -- '" + engine + "' '" + enc + "'");
  auto empty = dir / "empty.pdf";
  must_run("qpdf --empty '" + empty + "'");
  auto enc_empty = dir / "enc_empty.pdf";
  must_run("qpdf --encrypt '' o 256 -- '" + empty + "' '" + enc_empty + "'");
  auto locked = dir / "locked.pdf";
  must_run("qpdf --encrypt user owner 256 -- '" + engine + "' '" + locked + "'");

  auto e = pdfinspect::inspect_pdf_path(enc);
  ASSERT_TRUE(e) << e.error().message;
  EXPECT_TRUE(e->encrypted);
  EXPECT_EQ(pdfinspect::composition_compatibility_issues(*e), std::vector<PdfIssueCode>{PdfIssueCode::EncryptedUnsupported});

  auto m = pdfinspect::inspect_pdf_path(empty);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->page_count, 0u);
  auto need = pdfinspect::require_pdf_composition_compatibility(*m);
  ASSERT_FALSE(need);
  EXPECT_EQ(need.error().message, "pdf has no pages");
  EXPECT_EQ(need.error().code, PdfIssueCode::EmptyOrNoPages);

  auto both = pdfinspect::inspect_pdf_path(enc_empty);
  ASSERT_TRUE(both);
  // Both issues are listed, encryption first; `require_...` reports only that first one.
  EXPECT_EQ(pdfinspect::composition_compatibility_issues(*both),
            (std::vector<PdfIssueCode>{PdfIssueCode::EncryptedUnsupported, PdfIssueCode::EmptyOrNoPages}));
  auto refused = pdfinspect::require_pdf_composition_compatibility(*both);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "encrypted pdf assets are not supported");
  EXPECT_EQ(std::string(pdfinspect::issue_code_string(refused.error().code)), "PDF_ENCRYPTED_UNSUPPORTED");

  auto l = pdfinspect::inspect_pdf_path(locked);
  // A non-empty user password blocks reading, which surfaces as a parse failure.
  ASSERT_FALSE(l);
  EXPECT_EQ(l.error().code, PdfIssueCode::ParseFailed);
}

TEST(PdfInspect, Failures) {
  TempDir dir;
  auto text = dir / "t.txt";
  write_file(text, "just some text\n");
  auto empty = dir / "empty.pdf";
  write_file(empty, "");
  auto fifo = dir / "fifo";
  // A fifo is one of the non-regular paths that must be refused before any read.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    PdfIssueCode code;
    const char* message;  // nullptr: any
  } cases[] = {
      {dir / "missing.pdf", PdfIssueCode::IoError, "No such file or directory (os error 2)"},
      {text, PdfIssueCode::ParseFailed, nullptr},
      {empty, PdfIssueCode::ParseFailed, nullptr},
      {fifo, PdfIssueCode::IoError, "not a regular file"},
      {"/dev/zero", PdfIssueCode::IoError, "not a regular file"},
      {dir.path(), PdfIssueCode::IoError, "not a regular file"},
  };
  for (const auto& c : cases) {
    auto start = std::chrono::steady_clock::now();
    auto r = pdfinspect::inspect_pdf_path(c.path);
    ASSERT_FALSE(r) << c.path;
    EXPECT_EQ(r.error().code, c.code) << c.path;
    if (c.message) EXPECT_EQ(r.error().message, c.message);
    else EXPECT_FALSE(r.error().message.empty());
    // The time bound checks that a fifo or /dev/zero is refused rather than read.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
  EXPECT_EQ(std::string(pdfinspect::issue_code_string(PdfIssueCode::ParseFailed)), "PDF_PARSE_FAILED");
  EXPECT_EQ(std::string(pdfinspect::issue_code_string(PdfIssueCode::IoError)), "PDF_IO_ERROR");
  EXPECT_EQ(std::string(pdfinspect::issue_code_string(PdfIssueCode::EmptyOrNoPages)), "PDF_EMPTY_OR_NO_PAGES");
}

}  // namespace
