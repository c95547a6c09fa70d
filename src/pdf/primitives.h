// The lowest layer of the PDF writer: number text, name and string escaping, and the framing of indirect objects
// and streams onto a borrowed sink with the byte-offset bookkeeping of the cross-reference table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "error/os_error.h"
#include "types/pt.h"

namespace vellora::base {
class Sha256Stream;
}

namespace vellora::pdf {

// Nothing, or the sink's I/O error.
using IoResult = base::Result<void, base::IoError>;

// The writer's output, borrowed for the writer's life: an in-memory byte string (cannot fail) or an open file
// descriptor (written with one write-all per piece, never flushed or closed).
class Sink {
 public:
  static Sink memory(std::string& bytes) { return Sink(&bytes, -1); }
  static Sink file(int fd) { return Sink(nullptr, fd); }

  IoResult write(std::string_view bytes);

  // From now on every byte written also feeds a SHA-256 digest (shared by copies of this sink).
  void start_digest();
  // The digest of the bytes written since start_digest; empty when none was started.
  std::string digest() const;

 private:
  Sink(std::string* mem, int fd) : mem_(mem), fd_(fd) {}
  std::string* mem_;
  int fd_;
  std::shared_ptr<base::Sha256Stream> digest_;
};

// a + b, stopping at the largest unsigned 64-bit value.
inline uint64_t saturating_add(uint64_t a, uint64_t b) { return a + b < a ? UINT64_MAX : a + b; }

// Milli-units as decimal text: at most three fraction digits, trailing zeros dropped, never "-0" or an exponent.
std::string format_milli(int64_t m);
void append_milli(std::string& out, int64_t m);

// A float through the Pt fixed-point form to milli-units; NaN and infinities give "0"; magnitudes saturate at
// 2147483.648.
std::string fmt(float v);
void append_fmt(std::string& out, float v);
// The milli-units pdf::fmt writes for v.
int64_t float_to_milli(float v);

// A length through its milli-point value.
inline std::string format_pt(types::Pt p) { return format_milli(p.to_milli()); }
inline void append_pt(std::string& out, types::Pt p) { append_milli(out, p.to_milli()); }

// A name body (without the leading "/"): letters, digits and "-" kept, every other byte as "#XX" except NUL,
// which a name cannot hold and is dropped; an empty result gives "Span".
std::string escape_pdf_name(std::string_view text);

// A literal-string body (without parentheses): backslash, parentheses, LF and CR escaped, other bytes raw.
std::string escape_pdf_string(std::string_view text);

// The body of a text string (ISO 32000-1 7.9.2.2: titles, /Lang, /Alt, /ActualText, output-intent texts): ASCII
// text exactly as escape_pdf_string gives it; any other text as UTF-16BE behind the byte-order mark FE FF
// (invalid UTF-8 read as U+FFFD), each byte escaped as escape_pdf_string escapes it, since code units such as
// U+0A28 hold the bytes of LF and "(".
std::string escape_pdf_text_string(std::string_view text);

// Writes "{n} 0 obj\n" body "\nendobj\n", recording the object's offset when n indexes `offsets`.
IoResult write_pdf_object(Sink& sink, uint64_t& bytes_written, std::vector<uint64_t>& offsets, uint64_t n,
                          std::string_view body);

// Writes a stream object: the trimmed extra entries, then /Length as the last entry, then the raw data.
IoResult write_pdf_stream_object(Sink& sink, uint64_t& bytes_written, std::vector<uint64_t>& offsets, uint64_t n,
                                 std::string_view entries, std::string_view data);

// The body text of an uncompressed stream object holding `data`.
std::string stream_object(std::string_view data);

}  // namespace vellora::pdf
