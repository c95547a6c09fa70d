// Test helpers: external PDF checkers (qpdf, pdftotext) run on a temporary copy, and small builders for
// documents and images.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "canvas/command.h"
#include "pdf/writer.h"

namespace vellora::pdf::testing {

// True when the command runs from the shell (the tools are optional on a developer machine).
inline bool tool_available(const char* name) {
  std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Writes bytes to a fresh temporary file that is removed when the object goes.
class TempFile {
 public:
  explicit TempFile(const std::string& bytes, const char* suffix = ".pdf") {
    char tmpl[] = "/tmp/vellora_pdf_test_XXXXXX";
    int fd = mkstemp(tmpl);
    base_ = tmpl;
    path_ = base_ + suffix;
    if (fd >= 0) {
      size_t off = 0;
      while (off < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (n <= 0) break;
        off += static_cast<size_t>(n);
      }
      ::close(fd);
      std::rename(base_.c_str(), path_.c_str());
    }
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string base_, path_;
};

// Runs a shell command, returning its exit status and standard output.
inline std::pair<int, std::string> run(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return {-1, out};
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  return {rc, out};
}

// `qpdf --check` accepts the file without errors or warnings. Skips when qpdf is absent.
inline void expect_qpdf_accepts(const std::string& pdf) {
  if (!tool_available("qpdf")) GTEST_SKIP() << "qpdf not installed";
  TempFile f(pdf);
  auto [rc, out] = run("qpdf --check '" + f.path() + "' 2>&1");
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("No syntax or stream encoding errors found"), std::string::npos) << out;
}

// The text pdftotext extracts (raw order), or none when the tool is absent.
inline std::optional<std::string> pdftotext(const std::string& pdf) {
  if (!tool_available("pdftotext")) return std::nullopt;
  TempFile f(pdf);
  auto [rc, out] = run("pdftotext -q -raw '" + f.path() + "' - 2>&1");
  EXPECT_EQ(rc, 0) << out;
  return out;
}

inline types::Pt pt(double v) { return types::Pt::from_milli(static_cast<__int128>(v * 1000.0 + (v < 0 ? -0.5 : 0.5))); }

// A document of the given page size with one page per command list.
inline canvas::Document document(std::vector<std::vector<canvas::Command>> pages, double w = 612, double h = 792) {
  canvas::Document d;
  d.page_size = {pt(w), pt(h)};
  for (auto& p : pages) d.pages.push_back(canvas::Page{std::move(p)});
  return d;
}

// The whole PDF of one document, failing the test on an error.
inline std::string write_pdf(const canvas::Document& doc, const PdfOptions& options = {}) {
  auto r = document_to_pdf_with_metrics_and_registry_with_logs(doc, nullptr, options, std::nullopt, std::nullopt);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
  return r.ok() ? *r : std::string();
}

// The body of object n ("n 0 obj\n" ... "\nendobj"), or "" when absent.
inline std::string object_body(const std::string& pdf, uint64_t n) {
  const std::string head = "\n" + std::to_string(n) + " 0 obj\n";
  size_t p = pdf.find(head);
  if (p == std::string::npos) return {};
  p += head.size();
  size_t e = pdf.find("\nendobj\n", p);
  return pdf.substr(p, e - p);
}

// A writer over an in-memory sink with the given options and a 612 x 842 page.
struct MemoryWriter {
  std::string bytes;
  std::optional<PdfStreamWriter> w;
  explicit MemoryWriter(PdfOptions options = {}, double height = 842) {
    auto r = PdfStreamWriter::create(Sink::memory(bytes), pt(612), pt(height), nullptr, options, std::nullopt,
                                     std::nullopt);
    if (r.ok()) w.emplace(std::move(*r));
  }
  MemoryWriter(const MemoryWriter&) = delete;
  // The content text of the commands, as for a page.
  std::string render(const std::vector<canvas::Command>& cmds, bool tags = true, uint64_t page_index = 0) {
    auto r = w->render_commands(cmds, w->page_height, tags, page_index);
    EXPECT_TRUE(r.ok());
    return r.ok() ? *r : std::string();
  }
};

}  // namespace vellora::pdf::testing
