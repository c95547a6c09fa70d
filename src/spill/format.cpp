// Encoder and decoder of spill files. The tag numbers are the format's own, not the command variants' positions.
#include "spill/format.h"

#include <cerrno>
#include <cstring>
#include <type_traits>
#include <unistd.h>

#include "spill/limits.h"

namespace vellora::spill {

namespace {

// Errors for malformed spill data carry only a message, built through IoError::custom.
base::IoError invalid_data(std::string text) { return base::IoError::custom(std::move(text)); }

// Rust-compatible text of the first UTF-8 fault: "invalid utf-8 sequence of {n} bytes from index {i}" or
// "incomplete utf-8 byte sequence from index {i}"; nothing when the bytes are valid.
std::optional<std::string> utf8_error(const std::string& s) {
  // Scans code points left to right and stops at the first fault. The length given to bad() is how
  // many bytes of the rejected sequence come before the offending byte: a bad lead or second byte
  // gives 1, a bad third byte 2 and a bad fourth 3. Example: C3 28 fails as 1 byte from index 0,
  // and E2 82 ending the string is incomplete from index 0.
  const auto* b = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    const size_t start = i;
    const unsigned char first = b[i++];
    if (first < 0x80) continue;
    auto bad = [&](int len) {
      return "invalid utf-8 sequence of " + std::to_string(len) + " bytes from index " + std::to_string(start);
    };
    const std::string incomplete = "incomplete utf-8 byte sequence from index " + std::to_string(start);
    auto cont = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    int width = 0;
    // Leads C0 and C1 (always overlong), F5 to FF and stray continuation bytes 80 to BF get no
    // width and fail as one-byte sequences.
    if (first >= 0xC2 && first <= 0xDF) width = 2;
    else if (first >= 0xE0 && first <= 0xEF) width = 3;
    else if (first >= 0xF0 && first <= 0xF4) width = 4;
    if (width == 0) return bad(1);
    if (i >= n) return incomplete;
    const unsigned char second = b[i++];
    if (width == 2) {
      if (!cont(second)) return bad(1);
      continue;
    }
    bool second_ok;
    // The second byte's range depends on the lead: E0 needs A0 to BF to exclude overlong forms, ED
    // needs 80 to 9F to exclude surrogates, F0 needs 90 to BF against overlongs and F4 needs 80 to
    // 8F to stay at or below U+10FFFF.
    if (width == 3) {
      second_ok = (first == 0xE0 && second >= 0xA0 && second <= 0xBF) ||
                  (first >= 0xE1 && first <= 0xEC && cont(second)) || (first == 0xED && second >= 0x80 && second <= 0x9F) ||
                  (first >= 0xEE && cont(second));
    } else {
      second_ok = (first == 0xF0 && second >= 0x90 && second <= 0xBF) ||
                  (first >= 0xF1 && first <= 0xF3 && cont(second)) || (first == 0xF4 && second >= 0x80 && second <= 0x8F);
    }
    if (!second_ok) return bad(1);
    // Later bytes only need to be continuation bytes, since the second byte already fixed the
    // range.
    if (i >= n) return incomplete;
    if (!cont(b[i++])) return bad(2);
    if (width == 4) {
      if (i >= n) return incomplete;
      if (!cont(b[i++])) return bad(3);
    }
  }
  return std::nullopt;
}

// Every multi-byte integer is written least significant byte first, whatever the host order.
IoResult put_u8(FileEncoder& w, uint8_t v) { return w.bytes(&v, 1); }
IoResult put_u16(FileEncoder& w, uint16_t v) {
  const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
  return w.bytes(b, 2);
}
IoResult put_u32(FileEncoder& w, uint32_t v) {
  unsigned char b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
  return w.bytes(b, 4);
}
IoResult put_i64(FileEncoder& w, int64_t v) {
  const auto u = static_cast<uint64_t>(v);
  unsigned char b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(u >> (8 * i));
  return w.bytes(b, 8);
}
// Floats travel as their raw bit pattern, so NaN payloads and negative zero survive a round trip.
IoResult put_f32(FileEncoder& w, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return put_u32(w, bits);
}
IoResult put_bool(FileEncoder& w, bool v) { return put_u8(w, v ? 1 : 0); }

// Each getter forwards the decoder's error untouched, so a short file surfaces as the decoder's
// end-of-data error.
IoValue<uint8_t> get_u8(FileDecoder& r) {
  unsigned char b;
  if (auto e = r.bytes(&b, 1); !e) return base::make_error(std::move(e).error());
  return static_cast<uint8_t>(b);
}
IoValue<uint16_t> get_u16(FileDecoder& r) {
  unsigned char b[2];
  if (auto e = r.bytes(b, 2); !e) return base::make_error(std::move(e).error());
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
IoValue<uint32_t> get_u32(FileDecoder& r) {
  unsigned char b[4];
  if (auto e = r.bytes(b, 4); !e) return base::make_error(std::move(e).error());
  uint32_t v = 0;
  // Assembles from the last byte down so b[0] ends in the low bits, mirroring put_u32.
  for (int i = 3; i >= 0; --i) v = (v << 8) | b[i];
  return v;
}
IoValue<int64_t> get_i64(FileDecoder& r) {
  unsigned char b[8];
  if (auto e = r.bytes(b, 8); !e) return base::make_error(std::move(e).error());
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
  return static_cast<int64_t>(v);
}
IoValue<float> get_f32(FileDecoder& r) {
  // Reads the u32 bit pattern and copies it into the float, the inverse of put_f32.
  auto bits = get_u32(r);
  if (!bits) return base::make_error(std::move(bits).error());
  float v;
  const uint32_t u = *bits;
  std::memcpy(&v, &u, 4);
  return v;
}
IoValue<bool> get_bool(FileDecoder& r) {
  auto b = get_u8(r);
  if (!b) return base::make_error(std::move(b).error());
  // Any nonzero byte reads as true, though put_bool writes only 1.
  return *b != 0;
}

// Propagation helpers: each statement either binds a value or returns the error.
#define VLR_TRY(expr)                                          \
  do {                                                         \
    if (auto vlr_r_ = (expr); !vlr_r_) return base::make_error(std::move(vlr_r_).error()); \
  } while (0)
// Declares both var_r and var in the enclosing scope, so a name can be bound only once per block;
// the loops below rely on each iteration being a fresh block.
#define VLR_GET(var, expr)                                                             \
  auto var##_r = (expr);                                                               \
  if (!var##_r) return base::make_error(std::move(var##_r).error());                   \
  auto var = std::move(var##_r).value()

// Writes each point in list order as an 8-byte thousandths value through write_pt.
IoResult put_pts(FileEncoder& w, std::initializer_list<types::Pt> pts) {
  for (types::Pt p : pts) VLR_TRY(write_pt(w, p));
  return {};
}
IoResult put_f32s(FileEncoder& w, std::initializer_list<float> fs) {
  for (float f : fs) VLR_TRY(put_f32(w, f));
  return {};
}
// Fills the targets in array order, which must match the order the corresponding put call wrote
// the fields; on error the remaining targets keep their old values.
template <size_t N>
IoResult get_pts(FileDecoder& r, types::Pt* (&out)[N]) {
  for (types::Pt* p : out) {
    VLR_GET(v, read_pt(r));
    *p = v;
  }
  return {};
}
template <size_t N>
IoResult get_f32s(FileDecoder& r, float* (&out)[N]) {
  for (float* p : out) {
    VLR_GET(v, get_f32(r));
    *p = v;
  }
  return {};
}

// A u32 command count precedes the commands, the layout read_commands expects.
IoResult write_commands(FileEncoder& w, const std::vector<canvas::Command>& commands) {
  VLR_TRY(put_u32(w, static_cast<uint32_t>(commands.size())));
  for (const canvas::Command& c : commands) VLR_TRY(write_command(w, c));
  return {};
}

IoValue<std::vector<canvas::Command>> read_commands(FileDecoder& r) {
  VLR_GET(n, get_u32(r));
  // Each command takes at least its one tag byte, so the count cannot exceed the bytes left; this
  // bounds the reserve below against a forged count.
  VLR_TRY(r.check_count(n, 1));
  std::vector<canvas::Command> out;
  out.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    VLR_GET(c, read_command(r));
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace

// A write that would overflow the buffer flushes first. A write of at least kIoBufferBytes then
// goes out at once, and assign drops nothing pending because the buffer is empty there: either
// that flush emptied it, or size + n stayed within the limit while n alone reached it.
IoResult FileEncoder::bytes(const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  if (buffer_.size() + n > kIoBufferBytes) VLR_TRY(flush());
  if (n >= kIoBufferBytes) {
    buffer_.assign(p, n);
    return flush();
  }
  buffer_.append(p, n);
  return {};
}

// Loops because write may accept only part of the range, and EINTR retries keep the progress made.
// On failure the buffer is cleared, so unwritten bytes are discarded and the next call starts
// empty.
IoResult FileEncoder::flush() {
  size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t k = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (k < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      buffer_.clear();
      return base::make_error(base::IoError::from_errno(err));
    }
    // A write of zero bytes would make no progress and loop forever, so it is reported as an
    // error.
    if (k == 0) {
      buffer_.clear();
      return base::make_error(base::IoError::custom("failed to write whole buffer"));
    }
    done += static_cast<size_t>(k);
  }
  buffer_.clear();
  return {};
}

// Serves bytes from buffer_ at pos_ and refills with one read of up to kIoBufferBytes when it runs
// out. If the file ends mid-request, the bytes already copied stay in out and an error is
// returned.
IoResult FileDecoder::bytes(void* out, size_t n) {
  char* dst = static_cast<char*>(out);
  while (n > 0) {
    if (pos_ == buffer_.size()) {
      buffer_.resize(kIoBufferBytes);
      ssize_t k;
      do {
        k = ::read(fd_, buffer_.data(), buffer_.size());
      } while (k < 0 && errno == EINTR);
      if (k < 0) {
        const int err = errno;
        buffer_.clear();
        pos_ = 0;
        return base::make_error(base::IoError::from_errno(err));
      }
      // buffer_ shrinks to what read returned, so pos_ == size() again marks the need for the next
      // refill.
      buffer_.resize(static_cast<size_t>(k));
      pos_ = 0;
      if (k == 0) return base::make_error(base::IoError::custom("failed to fill whole buffer"));
    }
    const size_t take = std::min(n, buffer_.size() - pos_);
    std::memcpy(dst, buffer_.data() + pos_, take);
    pos_ += take;
    dst += take;
    n -= take;
    // remaining_ counts bytes still unread and is floored at zero; check_count bounds counts by
    // it.
    remaining_ = remaining_ >= take ? remaining_ - take : 0;
  }
  return {};
}

// Rejects a count whose smallest encoding would not fit in the bytes left. Dividing remaining_
// instead of multiplying count avoids overflow; with 100 bytes left and 16 bytes each, 6 items
// pass and 7 fail. A zero minimum becomes 1 to keep the division defined.
IoResult FileDecoder::check_count(uint64_t count, uint64_t min_bytes_each) {
  if (min_bytes_each == 0) min_bytes_each = 1;
  if (count > remaining_ / min_bytes_each) {
    return base::make_error(invalid_data("spill count " + std::to_string(count) + " exceeds the remaining file size"));
  }
  return {};
}

// Computes raw × 1000 / 2^32 rounded halves away from zero, in __int128 so raw × 1000 cannot
// overflow. Example: raw 2^32 gives (2^32·1000 + 2^31) / 2^32 = 1000.5, truncated to 1000; raw
// −2^32 gives −1000.
int64_t pt_to_spill(types::Pt p) {
  const __int128 r = p.raw();
  const __int128 half = static_cast<__int128>(1) << 31;
  const __int128 den = static_cast<__int128>(1) << 32;
  const __int128 m = r >= 0 ? (r * 1000 + half) / den : (r * 1000 - half) / den;
  return static_cast<int64_t>(m);
}

// Inverse of pt_to_spill: m × 2^32 / 1000 rounded halves away from zero, clamped into int64
// because large m scale past its range. Example: m = 1 gives (4294967296 + 500) / 1000 = 4294967,
// which pt_to_spill maps back to 1.
types::Pt pt_from_spill(int64_t m) {
  const __int128 v = static_cast<__int128>(m) * (static_cast<__int128>(1) << 32);
  __int128 raw = m >= 0 ? (v + 500) / 1000 : (v - 500) / 1000;
  if (raw > INT64_MAX) raw = INT64_MAX;
  if (raw < INT64_MIN) raw = INT64_MIN;
  return types::Pt::from_raw(static_cast<int64_t>(raw));
}

IoResult write_pt(FileEncoder& w, types::Pt p) { return put_i64(w, pt_to_spill(p)); }

IoValue<types::Pt> read_pt(FileDecoder& r) {
  VLR_GET(m, get_i64(r));
  return pt_from_spill(m);
}

// Strings are a u32 byte length followed by the bytes, with no terminator.
IoResult write_string(FileEncoder& w, const std::string& s) {
  VLR_TRY(put_u32(w, static_cast<uint32_t>(s.size())));
  return w.bytes(s.data(), s.size());
}

IoValue<std::string> read_string(FileDecoder& r) {
  VLR_GET(n, get_u32(r));
  // The length is checked against the bytes left before the string is allocated; the contents must
  // then be valid UTF-8 or reading fails with utf8_error's text.
  VLR_TRY(r.check_count(n, 1));
  std::string s(n, '\0');
  VLR_TRY(r.bytes(s.data(), n));
  if (auto e = utf8_error(s)) return base::make_error(invalid_data(std::move(*e)));
  return s;
}

// Colors store only r, g and b as three f32s.
IoResult write_color(FileEncoder& w, const types::Color& c) { return put_f32s(w, {c.r, c.g, c.b}); }

IoValue<types::Color> read_color(FileDecoder& r) {
  types::Color c;
  float* fs[] = {&c.r, &c.g, &c.b};
  VLR_TRY(get_f32s(r, fs));
  return c;
}

IoResult write_stops(FileEncoder& w, const std::vector<types::ShadingStop>& stops) {
  VLR_TRY(put_u32(w, static_cast<uint32_t>(stops.size())));
  for (const auto& s : stops) VLR_TRY(put_f32s(w, {s.offset, s.color.r, s.color.g, s.color.b}));
  return {};
}

IoValue<std::vector<types::ShadingStop>> read_stops(FileDecoder& r) {
  VLR_GET(n, get_u32(r));
  // Each stop is four f32s (offset, r, g, b), hence a 16-byte minimum per stop.
  VLR_TRY(r.check_count(n, 16));
  // The vector is sized once the count has passed the check, and each stop is then filled in
  // place.
  std::vector<types::ShadingStop> out(n);
  for (auto& s : out) {
    float* fs[] = {&s.offset, &s.color.r, &s.color.g, &s.color.b};
    VLR_TRY(get_f32s(r, fs));
  }
  return out;
}

// Tag 1 is axial with x0, y0, x1, y1; tag 2 is radial with x0, y0, r0, x1, y1, r1; both end with
// the stop list.
IoResult write_shading(FileEncoder& w, const types::Shading& s) {
  if (const auto* a = std::get_if<types::ShadingAxial>(&s.kind)) {
    VLR_TRY(put_u8(w, 1));
    VLR_TRY(put_f32s(w, {a->x0, a->y0, a->x1, a->y1}));
    return write_stops(w, a->stops);
  }
  const auto& rad = std::get<types::ShadingRadial>(s.kind);
  VLR_TRY(put_u8(w, 2));
  VLR_TRY(put_f32s(w, {rad.x0, rad.y0, rad.r0, rad.x1, rad.y1, rad.r1}));
  return write_stops(w, rad.stops);
}

IoValue<types::Shading> read_shading(FileDecoder& r) {
  VLR_GET(kind, get_u8(r));
  if (kind == 1) {
    types::ShadingAxial a;
    float* fs[] = {&a.x0, &a.y0, &a.x1, &a.y1};
    VLR_TRY(get_f32s(r, fs));
    VLR_GET(stops, read_stops(r));
    a.stops = std::move(stops);
    return types::Shading{a};
  }
  if (kind == 2) {
    types::ShadingRadial rad;
    float* fs[] = {&rad.x0, &rad.y0, &rad.r0, &rad.x1, &rad.y1, &rad.r1};
    VLR_TRY(get_f32s(r, fs));
    VLR_GET(stops, read_stops(r));
    rad.stops = std::move(stops);
    return types::Shading{rad};
  }
  // Any other kind byte is malformed data.
  return base::make_error(invalid_data("unknown shading tag " + std::to_string(kind)));
}

// Optionals are a bool byte followed by the value only when present.
IoResult write_option_u16(FileEncoder& w, const std::optional<uint16_t>& v) {
  VLR_TRY(put_bool(w, v.has_value()));
  return v ? put_u16(w, *v) : IoResult{};
}

// A nonzero flag is followed by the u16; a zero flag reads nothing further.
IoValue<std::optional<uint16_t>> read_option_u16(FileDecoder& r) {
  VLR_GET(present, get_bool(r));
  if (!present) return std::optional<uint16_t>{};
  VLR_GET(v, get_u16(r));
  return std::optional<uint16_t>{v};
}

IoResult write_option_u32(FileEncoder& w, const std::optional<uint32_t>& v) {
  VLR_TRY(put_bool(w, v.has_value()));
  return v ? put_u32(w, *v) : IoResult{};
}

IoValue<std::optional<uint32_t>> read_option_u32(FileDecoder& r) {
  VLR_GET(present, get_bool(r));
  if (!present) return std::optional<uint32_t>{};
  VLR_GET(v, get_u32(r));
  return std::optional<uint32_t>{v};
}

IoResult write_option_string(FileEncoder& w, const std::optional<std::string>& v) {
  VLR_TRY(put_bool(w, v.has_value()));
  return v ? write_string(w, *v) : IoResult{};
}

IoValue<std::optional<std::string>> read_option_string(FileDecoder& r) {
  VLR_GET(present, get_bool(r));
  if (!present) return std::optional<std::string>{};
  VLR_GET(v, read_string(r));
  return std::optional<std::string>{std::move(v)};
}

// saturate as an f32, then blur_radius as a point, the order read_paint_filter reads.
IoResult write_paint_filter(FileEncoder& w, const types::PaintFilterSpec& f) {
  VLR_TRY(put_f32(w, f.saturate));
  return write_pt(w, f.blur_radius);
}

IoValue<types::PaintFilterSpec> read_paint_filter(FileDecoder& r) {
  types::PaintFilterSpec f;
  VLR_GET(s, get_f32(r));
  VLR_GET(blur, read_pt(r));
  f.saturate = s;
  f.blur_radius = blur;
  return f;
}

// Maps the command's variant index to its format tag. The table needs one tag per variant in
// variant order, each distinct and handled by read_command; reordering the variants without the
// table would change the tags written.
uint8_t command_tag(const canvas::Command& c) {
  // Indexed by the command set's variant order.
  static constexpr uint8_t kTags[43] = {
      1,   // SaveState
      2,   // RestoreState
      3,   // Translate
      4,   // Scale
      5,   // Rotate
      41,  // ConcatMatrix
      6,   // Meta
      7,   // SetFillColor
      8,   // SetStrokeColor
      9,   // SetLineWidth
      10,  // SetLineCap
      11,  // SetLineJoin
      12,  // SetMiterLimit
      13,  // SetDash
      14,  // SetOpacity
      42,  // SetBlendMode
      43,  // ApplyBackdropFilter
      15,  // SetFontName
      16,  // SetFontSize
      17,  // ClipRect
      18,  // ClipPath
      19,  // ShadingFill
      20,  // MoveTo
      21,  // LineTo
      22,  // CurveTo
      23,  // ClosePath
      24,  // Fill
      25,  // FillEvenOdd
      26,  // Stroke
      27,  // FillStroke
      28,  // FillStrokeEvenOdd
      29,  // DrawString
      40,  // DrawStringTransformed
      39,  // DrawGlyphRun
      30,  // DrawRect
      31,  // DrawImage
      34,  // DefineForm
      35,  // DrawForm
      32,  // BeginTag
      33,  // EndTag
      36,  // BeginArtifact
      37,  // BeginOptionalContent
      38,  // EndMarkedContent
  };
  return kTags[c.index()];
}

IoResult write_command(FileEncoder& w, const canvas::Command& c) {
  using namespace canvas;
  // Each command is its tag byte followed by its fields in the order read_command reads them for
  // that tag, so both sides must change together.
  VLR_TRY(put_u8(w, command_tag(c)));
  return std::visit(
      [&](const auto& v) -> IoResult {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Translate>) {
          return put_pts(w, {v.tx, v.ty});
        } else if constexpr (std::is_same_v<T, Scale>) {
          return put_f32s(w, {v.sx, v.sy});
        } else if constexpr (std::is_same_v<T, Rotate>) {
          return put_f32(w, v.angle);
        } else if constexpr (std::is_same_v<T, ConcatMatrix>) {
          VLR_TRY(put_f32s(w, {v.a, v.b, v.c, v.d}));
          return put_pts(w, {v.e, v.f});
        } else if constexpr (std::is_same_v<T, Meta>) {
          VLR_TRY(write_string(w, v.key));
          return write_string(w, v.value);
        } else if constexpr (std::is_same_v<T, SetFillColor> || std::is_same_v<T, SetStrokeColor>) {
          return write_color(w, v.color);
        } else if constexpr (std::is_same_v<T, SetLineWidth>) {
          return write_pt(w, v.width);
        } else if constexpr (std::is_same_v<T, SetLineCap>) {
          return put_u8(w, v.cap);
        } else if constexpr (std::is_same_v<T, SetLineJoin>) {
          return put_u8(w, v.join);
        } else if constexpr (std::is_same_v<T, SetMiterLimit>) {
          return write_pt(w, v.limit);
        } else if constexpr (std::is_same_v<T, SetDash>) {
          // The dash pattern is a u32 count, the points, then the phase.
          VLR_TRY(put_u32(w, static_cast<uint32_t>(v.pattern.size())));
          for (types::Pt p : v.pattern) VLR_TRY(write_pt(w, p));
          return write_pt(w, v.phase);
        } else if constexpr (std::is_same_v<T, SetOpacity>) {
          return put_f32s(w, {v.fill, v.stroke});
        } else if constexpr (std::is_same_v<T, SetBlendMode>) {
          // The mode goes out as its underlying value; read_command maps 1 and 2 back and reads
          // any other byte as Normal.
          return put_u8(w, static_cast<uint8_t>(v.mode));
        } else if constexpr (std::is_same_v<T, ApplyBackdropFilter>) {
          VLR_TRY(put_pts(w, {v.x, v.y, v.width, v.height, v.radius}));
          return write_paint_filter(w, v.filter);
        } else if constexpr (std::is_same_v<T, SetFontName>) {
          return write_string(w, v.name);
        } else if constexpr (std::is_same_v<T, SetFontSize>) {
          return write_pt(w, v.size);
        } else if constexpr (std::is_same_v<T, ClipRect> || std::is_same_v<T, DrawRect>) {
          return put_pts(w, {v.x, v.y, v.width, v.height});
        } else if constexpr (std::is_same_v<T, ClipPath>) {
          return put_bool(w, v.evenodd);
        } else if constexpr (std::is_same_v<T, ShadingFill>) {
          return write_shading(w, v.shading);
        } else if constexpr (std::is_same_v<T, MoveTo> || std::is_same_v<T, LineTo>) {
          return put_pts(w, {v.x, v.y});
        } else if constexpr (std::is_same_v<T, CurveTo>) {
          return put_pts(w, {v.x1, v.y1, v.x2, v.y2, v.x, v.y});
        } else if constexpr (std::is_same_v<T, DrawString>) {
          VLR_TRY(put_pts(w, {v.x, v.y}));
          return write_string(w, v.text);
        } else if constexpr (std::is_same_v<T, DrawImage> || std::is_same_v<T, DrawForm>) {
          VLR_TRY(put_pts(w, {v.x, v.y, v.width, v.height}));
          return write_string(w, v.resource_id);
        } else if constexpr (std::is_same_v<T, BeginTag>) {
          VLR_TRY(write_string(w, v.role));
          VLR_TRY(write_option_u32(w, v.mcid));
          VLR_TRY(write_option_string(w, v.alt));
          VLR_TRY(write_option_string(w, v.scope));
          VLR_TRY(write_option_u32(w, v.table_id));
          VLR_TRY(write_option_u16(w, v.col_index));
          return put_bool(w, v.group_only);
        } else if constexpr (std::is_same_v<T, DefineForm>) {
          VLR_TRY(write_string(w, v.resource_id));
          VLR_TRY(put_pts(w, {v.width, v.height}));
          // A form's body is itself a command list, so forms nest through write_commands.
          return write_commands(w, v.commands);
        } else if constexpr (std::is_same_v<T, BeginArtifact>) {
          return write_option_string(w, v.subtype);
        } else if constexpr (std::is_same_v<T, BeginOptionalContent>) {
          return write_string(w, v.name);
        } else if constexpr (std::is_same_v<T, DrawGlyphRun>) {
          VLR_TRY(put_pts(w, {v.x, v.y}));
          // Glyph ids and advances each carry their own count.
          VLR_TRY(put_u32(w, static_cast<uint32_t>(v.glyph_ids.size())));
          for (uint16_t g : v.glyph_ids) VLR_TRY(put_u16(w, g));
          VLR_TRY(put_u32(w, static_cast<uint32_t>(v.advances.size())));
          for (const auto& [ax, ay] : v.advances) VLR_TRY(put_pts(w, {ax, ay}));
          return put_f32s(w, {v.m00, v.m01, v.m10, v.m11});
        } else if constexpr (std::is_same_v<T, DrawStringTransformed>) {
          VLR_TRY(put_pts(w, {v.x, v.y}));
          VLR_TRY(write_string(w, v.text));
          return put_f32s(w, {v.m00, v.m01, v.m10, v.m11});
        } else {
          // SaveState, RestoreState, ClosePath, the fills and strokes, EndTag, EndMarkedContent: the tag alone.
          return IoResult{};
        }
      },
      c.as_variant());
}

// Reads the tag byte and builds the matching command; an unknown tag fails, since its field layout
// is not known and the stream cannot be resynchronised.
IoValue<canvas::Command> read_command(FileDecoder& r) {
  using namespace canvas;
  VLR_GET(tag, get_u8(r));
  switch (tag) {
    case 1: return Command{SaveState{}};
    case 2: return Command{RestoreState{}};
    case 3: {
      Translate v;
      types::Pt* ps[] = {&v.tx, &v.ty};
      VLR_TRY(get_pts(r, ps));
      return Command{v};
    }
    case 4: {
      Scale v;
      float* fs[] = {&v.sx, &v.sy};
      VLR_TRY(get_f32s(r, fs));
      return Command{v};
    }
    case 5: {
      VLR_GET(a, get_f32(r));
      return Command{Rotate{a}};
    }
    case 6: {
      VLR_GET(key, read_string(r));
      VLR_GET(value, read_string(r));
      return Command{Meta{std::move(key), std::move(value)}};
    }
    case 7: {
      VLR_GET(c, read_color(r));
      return Command{SetFillColor{c}};
    }
    case 8: {
      VLR_GET(c, read_color(r));
      return Command{SetStrokeColor{c}};
    }
    case 9: {
      VLR_GET(p, read_pt(r));
      return Command{SetLineWidth{p}};
    }
    case 10: {
      VLR_GET(b, get_u8(r));
      return Command{SetLineCap{b}};
    }
    case 11: {
      VLR_GET(b, get_u8(r));
      return Command{SetLineJoin{b}};
    }
    case 12: {
      VLR_GET(p, read_pt(r));
      return Command{SetMiterLimit{p}};
    }
    case 13: {
      VLR_GET(n, get_u32(r));
      // Each dash entry is an 8-byte point.
      VLR_TRY(r.check_count(n, 8));
      SetDash v;
      v.pattern.reserve(n);
      for (uint32_t i = 0; i < n; ++i) {
        VLR_GET(p, read_pt(r));
        v.pattern.push_back(p);
      }
      VLR_GET(phase, read_pt(r));
      v.phase = phase;
      return Command{std::move(v)};
    }
    case 14: {
      SetOpacity v;
      float* fs[] = {&v.fill, &v.stroke};
      VLR_TRY(get_f32s(r, fs));
      return Command{v};
    }
    case 15: {
      VLR_GET(s, read_string(r));
      return Command{SetFontName{std::move(s)}};
    }
    case 16: {
      VLR_GET(p, read_pt(r));
      return Command{SetFontSize{p}};
    }
    case 17: {
      ClipRect v;
      types::Pt* ps[] = {&v.x, &v.y, &v.width, &v.height};
      VLR_TRY(get_pts(r, ps));
      return Command{v};
    }
    case 18: {
      VLR_GET(b, get_bool(r));
      return Command{ClipPath{b}};
    }
    case 19: {
      VLR_GET(s, read_shading(r));
      return Command{ShadingFill{std::move(s)}};
    }
    case 20:
    case 21: {
      types::Pt x, y;
      types::Pt* ps[] = {&x, &y};
      VLR_TRY(get_pts(r, ps));
      // MoveTo and LineTo share one layout and differ only in the tag.
      return tag == 20 ? Command{MoveTo{x, y}} : Command{LineTo{x, y}};
    }
    case 22: {
      CurveTo v;
      types::Pt* ps[] = {&v.x1, &v.y1, &v.x2, &v.y2, &v.x, &v.y};
      VLR_TRY(get_pts(r, ps));
      return Command{v};
    }
    case 23: return Command{ClosePath{}};
    case 24: return Command{Fill{}};
    case 25: return Command{FillEvenOdd{}};
    case 26: return Command{Stroke{}};
    case 27: return Command{FillStroke{}};
    case 28: return Command{FillStrokeEvenOdd{}};
    case 29: {
      DrawString v;
      types::Pt* ps[] = {&v.x, &v.y};
      VLR_TRY(get_pts(r, ps));
      VLR_GET(s, read_string(r));
      v.text = std::move(s);
      return Command{std::move(v)};
    }
    case 30: {
      DrawRect v;
      types::Pt* ps[] = {&v.x, &v.y, &v.width, &v.height};
      VLR_TRY(get_pts(r, ps));
      return Command{v};
    }
    case 31:
    case 35: {
      types::Pt x, y, wd, ht;
      types::Pt* ps[] = {&x, &y, &wd, &ht};
      VLR_TRY(get_pts(r, ps));
      VLR_GET(id, read_string(r));
      // DrawImage and DrawForm likewise share x, y, width, height and a resource id.
      if (tag == 31) return Command{DrawImage{x, y, wd, ht, std::move(id)}};
      return Command{DrawForm{x, y, wd, ht, std::move(id)}};
    }
    case 32: {
      // Fields come in the order write_command wrote them: role, mcid, alt, scope, table_id,
      // col_index, group_only.
      BeginTag v;
      VLR_GET(role, read_string(r));
      VLR_GET(mcid, read_option_u32(r));
      VLR_GET(alt, read_option_string(r));
      VLR_GET(scope, read_option_string(r));
      VLR_GET(table_id, read_option_u32(r));
      VLR_GET(col, read_option_u16(r));
      VLR_GET(group, get_bool(r));
      v.role = std::move(role);
      v.mcid = mcid;
      v.alt = std::move(alt);
      v.scope = std::move(scope);
      v.table_id = table_id;
      v.col_index = col;
      v.group_only = group;
      return Command{std::move(v)};
    }
    case 33: return Command{EndTag{}};
    case 34: {
      // Forms can contain forms, so nesting is capped at kMaxFormDepth to bound recursion through
      // read_commands on crafted input.
      if (r.form_depth >= kMaxFormDepth) {
        return base::make_error(
            invalid_data("spill form nesting exceeds " + std::to_string(kMaxFormDepth) + " levels"));
      }
      DefineForm v;
      VLR_GET(id, read_string(r));
      types::Pt* ps[] = {&v.width, &v.height};
      VLR_TRY(get_pts(r, ps));
      // form_depth is raised only around the body and lowered before the error check, so a failed
      // body still leaves the count as it was.
      ++r.form_depth;
      auto body = read_commands(r);
      --r.form_depth;
      if (!body) return base::make_error(std::move(body).error());
      v.resource_id = std::move(id);
      v.commands = std::move(body).value();
      return Command{std::move(v)};
    }
    case 36: {
      VLR_GET(sub, read_option_string(r));
      return Command{BeginArtifact{std::move(sub)}};
    }
    case 37: {
      VLR_GET(name, read_string(r));
      return Command{BeginOptionalContent{std::move(name)}};
    }
    case 38: return Command{EndMarkedContent{}};
    case 39: {
      DrawGlyphRun v;
      types::Pt* ps[] = {&v.x, &v.y};
      VLR_TRY(get_pts(r, ps));
      VLR_GET(n, get_u32(r));
      // Glyph ids take 2 bytes each and advances 16 (two points), the minimums the counts are
      // checked against.
      VLR_TRY(r.check_count(n, 2));
      v.glyph_ids.reserve(n);
      for (uint32_t i = 0; i < n; ++i) {
        VLR_GET(g, get_u16(r));
        v.glyph_ids.push_back(g);
      }
      VLR_GET(m, get_u32(r));
      VLR_TRY(r.check_count(m, 16));
      v.advances.reserve(m);
      for (uint32_t i = 0; i < m; ++i) {
        VLR_GET(ax, read_pt(r));
        VLR_GET(ay, read_pt(r));
        v.advances.emplace_back(ax, ay);
      }
      // The four matrix floats follow the advances, as they follow the text in
      // DrawStringTransformed.
      float* fs[] = {&v.m00, &v.m01, &v.m10, &v.m11};
      VLR_TRY(get_f32s(r, fs));
      return Command{std::move(v)};
    }
    case 40: {
      DrawStringTransformed v;
      types::Pt* ps[] = {&v.x, &v.y};
      VLR_TRY(get_pts(r, ps));
      VLR_GET(s, read_string(r));
      v.text = std::move(s);
      float* fs[] = {&v.m00, &v.m01, &v.m10, &v.m11};
      VLR_TRY(get_f32s(r, fs));
      return Command{std::move(v)};
    }
    case 41: {
      ConcatMatrix v;
      float* fs[] = {&v.a, &v.b, &v.c, &v.d};
      VLR_TRY(get_f32s(r, fs));
      types::Pt* ps[] = {&v.e, &v.f};
      VLR_TRY(get_pts(r, ps));
      return Command{v};
    }
    case 42: {
      VLR_GET(b, get_u8(r));
      // Bytes other than 1 and 2 become Normal rather than an error.
      const types::MixBlendMode mode =
          b == 1 ? types::MixBlendMode::Multiply : b == 2 ? types::MixBlendMode::Screen : types::MixBlendMode::Normal;
      return Command{SetBlendMode{mode}};
    }
    case 43: {
      ApplyBackdropFilter v;
      types::Pt* ps[] = {&v.x, &v.y, &v.width, &v.height, &v.radius};
      VLR_TRY(get_pts(r, ps));
      VLR_GET(f, read_paint_filter(r));
      v.filter = f;
      return Command{v};
    }
    default:
      return base::make_error(invalid_data("unknown spill command tag " + std::to_string(tag)));
  }
}

// Layout: page size as two points, a u32 page count, then each page's command list. The final
// flush pushes out whatever is still buffered, without which the end of the file would not be
// written.
IoResult write_document(FileEncoder& w, const canvas::Document& d) {
  VLR_TRY(put_pts(w, {d.page_size.width, d.page_size.height}));
  VLR_TRY(put_u32(w, static_cast<uint32_t>(d.pages.size())));
  for (const canvas::Page& p : d.pages) VLR_TRY(write_commands(w, p.commands));
  return w.flush();
}

IoValue<canvas::Document> read_document(FileDecoder& r) {
  canvas::Document d;
  VLR_GET(width, read_pt(r));
  VLR_GET(height, read_pt(r));
  d.page_size = types::Size{width, height};
  VLR_GET(n, get_u32(r));
  // Every page carries at least its 4-byte command count, which bounds the page count against the
  // file size.
  VLR_TRY(r.check_count(n, 4));
  d.pages.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    VLR_GET(commands, read_commands(r));
    d.pages.push_back(canvas::Page{std::move(commands)});
  }
  return d;
}

#undef VLR_TRY
#undef VLR_GET

}  // namespace vellora::spill
