// Test PDFs for stamping, composition and inspection: engine-written, tool-made and hand-written files in a
// temporary directory.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/pdf_tools.h"
#include "pdfobj/pdfobj.h"

namespace vellora::pdftest {

using pdf::testing::document;
using pdf::testing::pt;
using pdf::testing::run;
using pdf::testing::tool_available;

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A fresh directory removed with everything in it when the fixture goes.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/vellora_compose_XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// An engine-written PDF with one line of text per page.
inline std::string engine_pdf(const std::vector<std::string>& texts, double w = 612, double h = 792) {
  std::vector<std::vector<canvas::Command>> pages;
  for (const auto& t : texts) pages.push_back({canvas::DrawString{pt(72), pt(100), t}});
  return pdf::testing::write_pdf(document(pages, w, h));
}

inline std::string write_engine_pdf(const TempDir& dir, const std::string& name, const std::vector<std::string>& texts) {
  std::string path = dir / name;
  write_file(path, engine_pdf(texts));
  return path;
}

// A PDF from object bodies numbered 1..n (object 1 is the catalog), with a correct cross-reference table.
inline std::string hand_pdf(const std::vector<std::string>& objects, const std::string& version = "1.4") {
  std::string out = "%PDF-" + version + "\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

inline std::string stream_object(const std::string& dict_entries, const std::string& data) {
  return "<< " + dict_entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A one-page text PDF: Helvetica "F1" and the given page entries.
inline std::string text_page_pdf(const std::string& text, const std::string& page_entries,
                                 const std::string& pages_entries = "", const std::string& extra_objects = "") {
  (void)extra_objects;
  std::string content = "BT /F1 12 Tf 72 700 Td (" + text + ") Tj ET";
  return hand_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                   "<< /Type /Pages /Kids [3 0 R] /Count 1 " + pages_entries + " >>",
                   "<< /Type /Page /Parent 2 0 R /Contents 4 0 R " + page_entries + " >>",
                   stream_object("", content), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

// zlib data of `n` zero bytes, made in chunks so the test itself stays small in memory.
inline std::string deflated_zeros(uint64_t n) {
  z_stream z{};
  deflateInit(&z, 9);
  std::string out;
  std::string zeros(1 << 20, '\0');
  char buf[1 << 16];
  uint64_t left = n;
  int flush = Z_NO_FLUSH;
  do {
    size_t take = left < zeros.size() ? static_cast<size_t>(left) : zeros.size();
    left -= take;
    flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = reinterpret_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(take);
    do {
      z.next_out = reinterpret_cast<Bytef*>(buf);
      z.avail_out = sizeof buf;
      deflate(&z, flush);
      out.append(buf, sizeof buf - z.avail_out);
    } while (z.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&z);
  return out;
}

// Runs a tool, failing the test when it fails.
inline void must_run(const std::string& cmd) {
  auto [rc, out] = run(cmd + " 2>&1");
  ASSERT_EQ(rc, 0) << cmd << "\n" << out;
}

inline std::string text_of(const std::string& path) {
  auto [rc, out] = run("pdftotext -q -raw '" + path + "' - 2>&1");
  EXPECT_EQ(rc, 0) << out;
  return out;
}

inline void expect_checks(const std::string& path) {
  auto [rc, out] = run("qpdf --check '" + path + "' 2>&1");
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("No syntax or stream encoding errors found"), std::string::npos) << out;
}

inline pdfobj::Document load(const std::string& path) {
  auto d = pdfobj::Document::load_file(path);
  EXPECT_TRUE(d) << (d ? "" : d.error().message);
  return d ? std::move(*d) : pdfobj::Document();
}

// The decoded content streams of a page, one entry per stream.
inline std::vector<std::string> content_streams(const pdfobj::Document& doc, const pdfobj::Object& page) {
  std::vector<std::string> out;
  auto c = page.get("Contents");
  if (c.is_stream()) {
    out.push_back(*doc.stream_data(c));
  } else {
    for (size_t i = 0; i < c.size(); ++i) out.push_back(*doc.stream_data(c.at(i)));
  }
  return out;
}

// Numbers of an array as text ("0 0 612 792").
inline std::string numbers(const pdfobj::Object& arr) {
  std::string out;
  for (size_t i = 0; i < arr.size(); ++i) {
    if (i) out += " ";
    out += std::to_string(arr.at(i).integer_value());
  }
  return out;
}

inline bool tools_present() {
  return tool_available("qpdf") && tool_available("pdftotext") && tool_available("pdftocairo");
}

}  // namespace vellora::pdftest
