// Helpers shared by the PDF page rasteriser: the matrix, operand converters, object resolution, content decoding
// with its inline-image fallback, and the per-call tables that one rasterisation threads through the interpreter.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "pdfobj/content.h"
#include "pdfobj/pdfobj.h"

namespace vellora::font {
class FreeTypeLibrary;
class FreeTypeFace;
}  // namespace vellora::font

namespace vellora::pdf_raster {

// An affine matrix in the PDF convention: (x, y) maps to (a·x + c·y + e, b·x + d·y + f).
struct Matrix {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  bool operator==(const Matrix&) const = default;
  // other × self: `other` applies first, then `self`.
  Matrix concat(const Matrix& other) const;
};

using Operand = pdfobj::ContentOperand;
using Operands = std::vector<Operand>;
using pdfobj::ObjectId;

// "pdf raster error: {text}" as an invalid-configuration error.
error::VelloraError raster_error(const std::string& text);

// A PDF name's bytes as UTF-8, invalid sequences replaced.
std::string name_bytes_to_string(std::string_view bytes);

// Whether the two bytes of `pattern` stand at `pos` with a delimiter (or the edge) on each side.
bool token_at(std::string_view bytes, size_t pos, std::string_view pattern);

// Operand converters: none for a missing operand or one of the wrong kind.
std::optional<float> op_f32(const Operands& ops, size_t index);
std::optional<int64_t> op_i64(const Operands& ops);
std::optional<std::string> op_name(const Operands& ops);
template <size_t N>
std::optional<std::array<float, N>> op_f32_n(const Operands& ops) {
  if (ops.size() < N) return std::nullopt;
  std::array<float, N> out{};
  for (size_t i = 0; i < N; ++i) {
    if (!ops[i].is_number()) return std::nullopt;
    out[i] = ops[i].number_f32();
  }
  return out;
}
inline std::optional<std::array<float, 2>> op_f32_2(const Operands& ops) { return op_f32_n<2>(ops); }
inline std::optional<std::array<float, 3>> op_f32_3(const Operands& ops) { return op_f32_n<3>(ops); }
inline std::optional<std::array<float, 4>> op_f32_4(const Operands& ops) { return op_f32_n<4>(ops); }
inline std::optional<std::array<float, 6>> op_f32_6(const Operands& ops) { return op_f32_n<6>(ops); }
std::vector<float> op_numeric_operands(const Operands& ops);

// The document with the page's decoded-data budget: every stream decoded for a page goes through here.
struct Doc {
  const pdfobj::Document& pdf;
  uint64_t* decoded = nullptr;  // bytes decoded for the current page; null: no page budget

  Doc(const pdfobj::Document& p) : pdf(p) {}  // NOLINT: a document is a Doc without a page budget
  Doc(const pdfobj::Document& p, uint64_t* counter) : pdf(p), decoded(counter) {}

  // Decoded data (the specialized level), counted against the page's budget.
  pdfobj::ReadResult<std::string> stream_data(const pdfobj::Object& stream) const;
  pdfobj::ReadResult<std::string> stream_data_generalized(const pdfobj::Object& stream) const;
};

// The object itself, or what a reference leads to; a reference to no object is "pdf raster error: …".
base::Result<pdfobj::Object> resolve_object(const Doc& doc, const pdfobj::Object& o);

// A direct array of numbers; a direct array of at least six numbers as a matrix.
std::optional<std::vector<float>> parse_f32_array(const pdfobj::Object& o);
std::optional<Matrix> parse_matrix_object(const pdfobj::Object& o);

// Content known to read without an error (possibly with inline images stripped).
struct DecodedContent {
  std::string bytes;
};

// Checks the content; on failure strips inline images (each BI…EI becomes one space) and checks again.
// Failures are "pdf raster error: " with the first failure's text.
base::Result<DecodedContent> decode_content_with_fallback(std::string content);

// The stripped copy of the fallback; none when nothing was stripped. Linear in the length of the content.
std::optional<std::string> strip_inline_images(std::string_view bytes);

struct ObjectIdLess {
  bool operator()(const ObjectId& x, const ObjectId& y) const {
    return x.number != y.number ? x.number < y.number : x.generation < y.generation;
  }
};

// The kind of an embedded font program, as the PDF states it.
// `Unstated`: a FontFile3 whose Subtype names none of the three; only the sfnt reader is given it.
enum class FontProgramKind : uint8_t { TrueType, Type1, Type1C, CIDFontType0C, OpenType, Unstated };

struct FontProgram {
  std::shared_ptr<const std::string> bytes;
  FontProgramKind kind = FontProgramKind::TrueType;
};

struct PdfFontResource;
struct PdfResources;

// The most commands a page keeps: the command bound, or fewer when their records would pass the byte bound.
size_t max_commands_per_page();

// Work counted per page (forms included); `stopped` ends the page's interpretation.
struct PageBudget {
  uint64_t operators = 0;
  uint64_t forms = 0;
  uint64_t decoded = 0;
  uint64_t image_id_bytes = 0;
  bool stopped = false;
};

// The tables of one rasterising call, and what it may keep per call.
struct CallTables {
  // Object identifier of an image XObject to its image source text.
  std::map<ObjectId, std::string, ObjectIdLess> image_sources;
  // Label to embedded font program; labels in byte order.
  std::map<std::string, FontProgram> font_programs;
  // The forms being interpreted on the current page, outermost first.
  std::vector<ObjectId> forms_in_progress;

  // Kept per call: resolved font resources by object identifier (labels included), parsed form content and form
  // resources, and the FreeType faces of programs by their buffer (one buffer per label).
  std::map<ObjectId, std::shared_ptr<const PdfFontResource>, ObjectIdLess> fonts_by_id;
  std::map<ObjectId, std::shared_ptr<const std::vector<pdfobj::ContentOperation>>, ObjectIdLess> forms_by_id;
  std::map<ObjectId, std::shared_ptr<const PdfResources>, ObjectIdLess> form_resources_by_id;
  uint64_t cached_form_operations = 0;
  uint64_t cached_form_bytes = 0;
  std::shared_ptr<font::FreeTypeLibrary> freetype;
  std::map<const std::string*, std::shared_ptr<const font::FreeTypeFace>> faces;

  PageBudget page;
  // Off only in tests that compare output with and without the per-page limits.
  bool limits = true;

  // Starts the counters of a new page.
  void begin_page() {
    page = PageBudget{};
    forms_in_progress.clear();
  }
};

}  // namespace vellora::pdf_raster
