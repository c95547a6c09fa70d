// Helpers of the PDF page rasteriser tests: hand-written PDFs, one content stream interpreted into commands,
// and readable dumps of commands.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "finalize/pdf_fixtures.h"
#include "pdf_raster/interpreter.h"
#include "pdf_raster/pdf_raster.h"

namespace vellora::pdf_raster_test {

using namespace vellora::pdf_raster;
using pdftest::hand_pdf;
using pdftest::stream_object;
using types::Pt;

// Goes through float, so expected values match ones that passed through f32 in the interpreter.
inline Pt P(double v) { return Pt::from_f32(static_cast<float>(v)); }

// A loaded document of the given objects (object 1 is the catalog, 2 the page tree, 3 a page).
inline pdfobj::Document doc_of(const std::vector<std::string>& extra) {
  // Extra objects are numbered from 4, which is why tests look up object `{4, 0}`.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"};
  objects.insert(objects.end(), extra.begin(), extra.end());
  auto d = pdfobj::Document::load_memory(hand_pdf(objects), "t");
  EXPECT_TRUE(d);
  return std::move(*d);
}

inline pdfobj::Document empty_doc() { return doc_of({}); }

// Interprets one content stream with the given resources.
struct Run {
  // Commands in emission order. `state` and `stack` hold the final graphics state and saved
  // states; `tables` is passed through to `parse_operations`.
  std::vector<canvas::Command> commands;
  ParseState state;
  std::vector<ParseState> stack;
  CallTables tables;
};

// When `doc` is null, a function-static empty document is built once and shared by every call. If
// the content does not parse, the failure is recorded and `r` comes back with the start state and
// no commands.
inline Run interpret(const std::string& content, float height = 792, const PdfResources& res = {},
                     const pdfobj::Document* doc = nullptr, ParseState start = {}) {
  static pdfobj::Document shared = empty_doc();
  Run r;
  r.state = start;
  auto ops = pdfobj::parse_content(content);
  EXPECT_TRUE(ops) << (ops ? "" : ops.error().message);
  if (!ops) return r;
  auto ok = parse_operations(doc ? *doc : shared, *ops, res, r.state, height, r.stack, r.commands, r.tables);
  EXPECT_TRUE(ok) << (ok ? "" : ok.error().to_string());
  return r;
}

// The command's name, plus its fields for the kinds listed. A variant holds one alternative, so at
// most one branch appends. Other kinds print the name alone. Lengths print as f32, so 100 prints
// "100".
inline std::string dump(const canvas::Command& c) {
  std::ostringstream o;
  o << canvas::command_name(c);
  if (auto* m = std::get_if<canvas::MoveTo>(&c)) o << " " << m->x.to_f32() << "," << m->y.to_f32();
  if (auto* m = std::get_if<canvas::LineTo>(&c)) o << " " << m->x.to_f32() << "," << m->y.to_f32();
  if (auto* m = std::get_if<canvas::SetLineWidth>(&c)) o << " " << m->width.to_f32();
  if (auto* m = std::get_if<canvas::SetMiterLimit>(&c)) o << " " << m->limit.to_f32();
  if (auto* m = std::get_if<canvas::SetLineCap>(&c)) o << " " << int(m->cap);
  if (auto* m = std::get_if<canvas::SetLineJoin>(&c)) o << " " << int(m->join);
  if (auto* m = std::get_if<canvas::SetFontName>(&c)) o << " " << m->name;
  if (auto* m = std::get_if<canvas::SetFontSize>(&c)) o << " " << m->size.to_f32();
  if (auto* m = std::get_if<canvas::SetOpacity>(&c)) o << " " << m->fill << "," << m->stroke;
  if (auto* m = std::get_if<canvas::SetFillColor>(&c))
    o << " " << m->color.r << "," << m->color.g << "," << m->color.b;
  if (auto* m = std::get_if<canvas::DrawString>(&c)) o << " " << m->x.to_f32() << "," << m->y.to_f32() << " " << m->text;
  if (auto* m = std::get_if<canvas::SetDash>(&c)) {
    o << " [";
    for (size_t i = 0; i < m->pattern.size(); ++i) o << (i ? " " : "") << m->pattern[i].to_f32();
    o << "] " << m->phase.to_f32();
  }
  if (auto* m = std::get_if<canvas::DrawImage>(&c))
    o << " " << m->x.to_f32() << "," << m->y.to_f32() << "," << m->width.to_f32() << "," << m->height.to_f32();
  return o.str();
}

// One dump per command, in order, so whole sequences compare with one `EXPECT_EQ`.
inline std::vector<std::string> dumps(const std::vector<canvas::Command>& cs) {
  std::vector<std::string> out;
  for (const auto& c : cs) out.push_back(dump(c));
  return out;
}

}  // namespace vellora::pdf_raster_test
