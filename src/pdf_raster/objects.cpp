// Matrix, operand converters, object resolution and the content decoding with its inline-image fallback.
#include "pdf_raster/objects.h"

#include <algorithm>

#include "base/unicode.h"
#include "canvas/command.h"
#include "pdf_raster/limits.h"

namespace vellora::pdf_raster {

Matrix Matrix::concat(const Matrix& o) const {
  const Matrix& s = *this;
  Matrix r;
  r.a = o.a * s.a + o.b * s.c;
  r.b = o.a * s.b + o.b * s.d;
  r.c = o.c * s.a + o.d * s.c;
  r.d = o.c * s.b + o.d * s.d;
  r.e = o.e * s.a + o.f * s.c + s.e;
  r.f = o.e * s.b + o.f * s.d + s.f;
  return r;
}

error::VelloraError raster_error(const std::string& text) {
  return error::VelloraError::invalid_config("pdf raster error: " + text);
}

// The smaller of the count bound and the number of Command records that fit in 512 MiB, so the
// limit depends on sizeof(canvas::Command). At 160 bytes that would be 3355443.
size_t max_commands_per_page() {
  return static_cast<size_t>(std::min<uint64_t>(kMaxCommandsPerPage, kMaxCommandBytesPerPage / sizeof(canvas::Command)));
}

std::string name_bytes_to_string(std::string_view bytes) { return base::utf8_lossy(bytes); }

namespace {

// NUL, tab, line feed, form feed, carriage return and space.
bool is_white(unsigned char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

bool is_delimiter(unsigned char c) {
  switch (c) {
    case '%': case '(': case ')': case '/': case '<': case '>': case '[': case ']': case '{': case '}': return true;
    default: return is_white(c);
  }
}

// The first position at or after `from` where `pred` holds, remembered so that queries from non-decreasing
// positions scan every byte at most once.
template <class Pred>
class ForwardSearch {
 public:
  ForwardSearch(size_t end, Pred pred) : end_(end), pred_(pred) {}
  // npos when there is none in [from, end).
  size_t find(size_t from) {
    // Reuses the cached answer for any start between the previous start and its result, since
    // nothing in between matched. A cached npos answers every later start.
    if (valid_ && from >= from_ && from <= result_) return result_;
    size_t p = from;
    while (p < end_ && !pred_(p)) ++p;
    valid_ = true;
    from_ = from;
    result_ = p < end_ ? p : npos;
    return result_;
  }
  static constexpr size_t npos = static_cast<size_t>(-1);

 private:
  size_t end_;
  Pred pred_;
  bool valid_ = false;
  size_t from_ = 0, result_ = 0;
};

}  // namespace

// Only two-byte patterns are accepted. Both sides must be a delimiter or the buffer edge, so "BI"
// inside "OBIX" does not count.
bool token_at(std::string_view bytes, size_t pos, std::string_view pattern) {
  if (pattern.size() != 2 || pos + 2 > bytes.size()) return false;
  if (bytes[pos] != pattern[0] || bytes[pos + 1] != pattern[1]) return false;
  if (pos > 0 && !is_delimiter(static_cast<unsigned char>(bytes[pos - 1]))) return false;
  return pos + 2 == bytes.size() || is_delimiter(static_cast<unsigned char>(bytes[pos + 2]));
}

std::optional<float> op_f32(const Operands& ops, size_t index) {
  if (index >= ops.size() || !ops[index].is_number()) return std::nullopt;
  return ops[index].number_f32();
}

std::optional<int64_t> op_i64(const Operands& ops) {
  if (ops.empty() || ops[0].kind != Operand::Kind::Integer) return std::nullopt;
  return ops[0].integer;
}

std::optional<std::string> op_name(const Operands& ops) {
  if (ops.empty() || ops[0].kind != Operand::Kind::Name) return std::nullopt;
  return name_bytes_to_string(ops[0].bytes);
}

std::vector<float> op_numeric_operands(const Operands& ops) {
  std::vector<float> out;
  for (const Operand& o : ops)
    if (o.is_number()) out.push_back(o.number_f32());
  return out;
}

namespace {

// Adds each successful read to the page total and fails once it passes 1 GiB. Failed reads add
// nothing, and a null counter turns counting off.
pdfobj::ReadResult<std::string> counted(pdfobj::ReadResult<std::string> r, uint64_t* decoded) {
  if (!r || decoded == nullptr) return r;
  *decoded += r->size();
  if (*decoded > kMaxDecodedBytesPerPage)
    return base::make_error(pdfobj::ReadError{"decoded data exceeds " + std::to_string(kMaxDecodedBytesPerPage) +
                                              " bytes per page"});
  return r;
}

}  // namespace

// Once over the budget, reads fail without decoding, because counting an empty string keeps the
// total above the bound.
pdfobj::ReadResult<std::string> Doc::stream_data(const pdfobj::Object& stream) const {
  if (decoded != nullptr && *decoded > kMaxDecodedBytesPerPage)
    return counted(std::string(), decoded);
  return counted(pdf.stream_data(stream), decoded);
}

pdfobj::ReadResult<std::string> Doc::stream_data_generalized(const pdfobj::Object& stream) const {
  return counted(pdf.stream_data_generalized(stream), decoded);
}

// Direct objects are returned unchanged. A failed resolution becomes a raster error carrying the
// reader's message.
base::Result<pdfobj::Object> resolve_object(const Doc& doc, const pdfobj::Object& o) {
  if (!o.is_indirect()) return o;
  auto r = doc.pdf.resolve(o);
  if (!r) return base::make_error(raster_error(r.error().message));
  return std::move(r).value();
}

// Any indirect or non-numeric element rejects the whole array.
std::optional<std::vector<float>> parse_f32_array(const pdfobj::Object& o) {
  if (o.is_indirect() || !o.is_array()) return std::nullopt;
  std::vector<float> out;
  const size_t n = o.size();
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    pdfobj::Object e = o.at(i);
    if (e.is_indirect() || !(e.is_integer() || e.is_real())) return std::nullopt;
    out.push_back(e.is_integer() ? static_cast<float>(e.integer_value()) : static_cast<float>(e.number_value()));
  }
  return out;
}

// Only the first six elements are read, and any extra ones are ignored.
std::optional<Matrix> parse_matrix_object(const pdfobj::Object& o) {
  if (o.is_indirect() || !o.is_array() || o.size() < 6) return std::nullopt;
  float v[6];
  for (size_t i = 0; i < 6; ++i) {
    pdfobj::Object e = o.at(i);
    if (e.is_indirect() || !(e.is_integer() || e.is_real())) return std::nullopt;
    v[i] = e.is_integer() ? static_cast<float>(e.integer_value()) : static_cast<float>(e.number_value());
  }
  return Matrix{v[0], v[1], v[2], v[3], v[4], v[5]};
}

// Replaces each BI ... ID data EI span with one space. Returns nullopt when nothing was replaced,
// so the caller can report the original error.
std::optional<std::string> strip_inline_images(std::string_view bytes) {
  const size_t n = bytes.size();
  if (n < 2) return std::nullopt;
  auto id_at = [bytes](size_t j) { return token_at(bytes, j, "ID"); };
  // k is the white byte before EI, and the byte after EI must be a delimiter or the end.
  auto ei_at = [bytes, n](size_t k) {
    return k + 3 <= n && bytes[k + 1] == 'E' && bytes[k + 2] == 'I' && is_white(static_cast<unsigned char>(bytes[k])) &&
           (k + 3 == n || is_delimiter(static_cast<unsigned char>(bytes[k + 3])));
  };
  ForwardSearch<decltype(id_at)> next_id(n - 1, id_at);
  ForwardSearch<decltype(ei_at)> next_ei(n >= 2 ? n - 2 : 0, ei_at);
  std::string out;
  out.reserve(n);
  bool stripped = false;
  size_t i = 0;
  while (i < n) {
    if (token_at(bytes, i, "BI")) {
      const size_t j = next_id.find(i + 2);
      if (j != decltype(next_id)::npos) {
        size_t data = j + 2;
        while (data < n && is_white(static_cast<unsigned char>(bytes[data]))) ++data;
        if (data + 1 < n) {
          // Searching from the byte before the data allows an image with empty data. Starts only
          // grow, so each search scans every byte at most once and the pass stays linear.
          const size_t k = next_ei.find(data - 1);
          if (k != decltype(next_ei)::npos) {
            // The space keeps the tokens on either side apart. Scanning resumes right after EI.
            out.push_back(' ');
            stripped = true;
            i = k + 3;
            continue;
          }
        }
      }
    }
    out.push_back(bytes[i]);
    ++i;
  }
  if (!stripped) return std::nullopt;
  return out;
}

// Stripping is tried only when the content fails to check and contains "BI". The stripped text
// must then check, otherwise the first error is reported.
base::Result<DecodedContent> decode_content_with_fallback(std::string content) {
  auto first = pdfobj::check_content(content);
  if (first) return DecodedContent{std::move(content)};
  const std::string message = first.error().message;
  if (content.size() < 2 || content.find("BI") == std::string::npos) return base::make_error(raster_error(message));
  auto stripped = strip_inline_images(content);
  if (!stripped) return base::make_error(raster_error(message));
  if (!pdfobj::check_content(*stripped)) return base::make_error(raster_error(message));
  return DecodedContent{std::move(*stripped)};
}

}  // namespace vellora::pdf_raster
