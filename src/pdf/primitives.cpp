// Number text, escaping and object framing; every byte of PDF syntax the writer produces passes through here.
#include "pdf/primitives.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>

#include "base/sha256.h"
#include "base/unicode.h"

namespace vellora::pdf {

namespace {

// This is the saturation bound of float_to_milli; it prints as 2147483.648.
constexpr int64_t kFmtMilliLimit = 2147483648;  // 2^31 thousandths: the fixed-point form's integer range

// These are the six ASCII whitespace bytes; trim_ascii uses them to strip stream-dictionary
// entries.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// Twenty-four bytes hold the twenty digits of UINT64_MAX.
void append_u64(std::string& out, uint64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

}  // namespace

// Copies of the sink made after this call share the new stream. Calling it again replaces the
// stream for this sink only.
void Sink::start_digest() { digest_ = std::make_shared<base::Sha256Stream>(); }

std::string Sink::digest() const { return digest_ ? digest_->digest() : std::string(); }

// The digest is fed before the bytes are written, so it includes bytes whose write then fails. The
// loop retries partial writes and EINTR, and a write returning zero is reported as EIO so it
// cannot spin forever.
IoResult Sink::write(std::string_view bytes) {
  if (digest_) digest_->update(bytes);
  if (mem_ != nullptr) {
    mem_->append(bytes);
    return {};
  }
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::make_error(base::IoError::from_errno(errno));
    }
    if (n == 0) return base::make_error(base::IoError::from_errno(EIO));
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

void append_milli(std::string& out, int64_t m) {
  if (m == 0) {
    out += '0';
    return;
  }
  // Negating through unsigned arithmetic also handles INT64_MIN. For example, -1500 gives a =
  // 1500, then "-" and "1", f = 500, and finally "-1.5"; 2050 gives "2.05".
  uint64_t a = m < 0 ? uint64_t(0) - uint64_t(m) : uint64_t(m);
  if (m < 0) out += '-';
  append_u64(out, a / 1000);
  uint64_t f = a % 1000;
  if (f == 0) return;
  // The digits are hundreds, tens and units, with inner zeros kept: f = 5 gives "005" before
  // trailing zeros are trimmed.
  char digits[4] = {char('0' + f / 100), char('0' + f / 10 % 10), char('0' + f % 10), 0};
  int len = 3;
  while (digits[len - 1] == '0') --len;
  out += '.';
  out.append(digits, len);
}

std::string format_milli(int64_t m) {
  std::string s;
  append_milli(s, m);
  return s;
}

int64_t float_to_milli(float v) {
  if (!std::isfinite(v)) return 0;
  // Beyond this the product with 1000 leaves the fixed-point range and saturates.
  if (std::fabs(v) >= 2147483.648f) return v < 0 ? -kFmtMilliLimit : kFmtMilliLimit;
  // The nearest multiple of 2^-32, ties to even; v * 2^32 is exact in double.
  const double x = static_cast<double>(v) * 4294967296.0;
  double fl = std::floor(x);
  const double frac = x - fl;
  // Ties go to the even neighbour: the fraction 0.5 rounds up only when the floor is odd.
  if (frac > 0.5 || (frac == 0.5 && std::fmod(fl, 2.0) != 0.0)) fl += 1.0;
  const __int128 raw = static_cast<__int128>(fl);
  // raw * 1000 / 2^32, halves away from zero.
  const __int128 p = raw * 1000;
  const __int128 half = __int128(1) << 31;
  // Integer division truncates toward zero, so adding half of 2^32 with the sign of p rounds
  // halves away from zero. For example, p = 3·2^31 gives 2, and p = −3·2^31 gives −2.
  __int128 q = (p >= 0 ? p + half : p - half) / (__int128(1) << 32);
  if (q > kFmtMilliLimit) q = kFmtMilliLimit;
  if (q < -kFmtMilliLimit) q = -kFmtMilliLimit;
  return static_cast<int64_t>(q);
}

void append_fmt(std::string& out, float v) { append_milli(out, float_to_milli(v)); }

std::string fmt(float v) { return format_milli(float_to_milli(v)); }

// For example, "A b.c" becomes "A#20b#2Ec"; only ASCII letters, digits and '-' survive unescaped.
std::string escape_pdf_name(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') {
      out += static_cast<char>(c);
    } else if (c == 0) {
      continue;  // a name cannot hold NUL, not even as "#00"
    } else {
      out += '#';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out.empty() ? "Span" : out;
}

namespace {

// Only these five bytes are escaped; every other byte, other control bytes included, is copied
// raw.
void append_escaped_bytes(std::string& out, std::string_view bytes) {
  for (char c : bytes) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '(': out += "\\("; break;
      case ')': out += "\\)"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
}

}  // namespace

std::string escape_pdf_string(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_escaped_bytes(out, text);
  return out;
}

// Any byte of 0x80 or above switches to UTF-16BE. The reserve adds an eighth of the size as
// headroom for escapes.
std::string escape_pdf_text_string(std::string_view text) {
  bool ascii = true;
  for (char c : text) ascii &= static_cast<unsigned char>(c) < 0x80;
  if (ascii) return escape_pdf_string(text);
  const std::string units = "\xFE\xFF" + base::utf8_to_utf16be(text);
  std::string out;
  out.reserve(units.size() + units.size() / 8);
  append_escaped_bytes(out, units);
  return out;
}

// The offset is taken before writing, so it points at "n 0 obj"; object numbers past the end of
// offsets are not recorded. bytes_written grows only for pieces that were written whole, so after
// an error it stops at the last completed piece.
IoResult write_pdf_object(Sink& sink, uint64_t& bytes_written, std::vector<uint64_t>& offsets, uint64_t n,
                          std::string_view body) {
  if (n < offsets.size()) offsets[n] = bytes_written;
  std::string head;
  append_u64(head, n);
  head += " 0 obj\n";
  for (std::string_view piece : {std::string_view(head), body, std::string_view("\nendobj\n")}) {
    auto r = sink.write(piece);
    if (!r) return r;
    bytes_written = saturating_add(bytes_written, piece.size());
  }
  return {};
}

// The entries are trimmed so the dictionary has no doubled blanks. For example, "/N 3" with 100
// data bytes gives "<< /N 3 /Length 100 >>".
IoResult write_pdf_stream_object(Sink& sink, uint64_t& bytes_written, std::vector<uint64_t>& offsets, uint64_t n,
                                 std::string_view entries, std::string_view data) {
  if (n < offsets.size()) offsets[n] = bytes_written;
  std::string head;
  append_u64(head, n);
  head += " 0 obj\n";
  std::string dict = "<< ";
  std::string_view e = trim_ascii(entries);
  if (!e.empty()) {
    dict.append(e);
    dict += ' ';
  }
  dict += "/Length ";
  append_u64(dict, data.size());
  dict += " >>\nstream\n";
  for (std::string_view piece :
       {std::string_view(head), std::string_view(dict), data, std::string_view("\nendstream\nendobj\n")}) {
    auto r = sink.write(piece);
    if (!r) return r;
    bytes_written = saturating_add(bytes_written, piece.size());
  }
  return {};
}

// There is no "n 0 obj" header and no newline after "endstream"; write_pdf_object supplies that
// framing.
std::string stream_object(std::string_view data) {
  std::string out = "<< /Length ";
  append_u64(out, data.size());
  out += " >>\nstream\n";
  out.append(data);
  out += "\nendstream";
  return out;
}

}  // namespace vellora::pdf
