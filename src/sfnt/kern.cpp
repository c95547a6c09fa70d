// The legacy kern table: OpenType (version 0) and Apple (version 1.0) headers, pair values of formats 0, 2, 3.
#include "sfnt/kern.h"

#include <algorithm>

#include "sfnt/detail/read.h"
#include "sfnt/limits.h"

namespace vellora::sfnt {

namespace {

using detail::u16;
using detail::u32;
using detail::u8;

constexpr uint8_t kOpenTypeHeader = 6;
// OpenType subtable headers are 6 bytes, with the length at 2 and the coverage at 4. Apple ones
// are 8 bytes: a 32-bit length, the coverage word and two more bytes.
constexpr uint8_t kAppleHeader = 8;

std::optional<int16_t> pair_format0(std::string_view d, uint64_t body, uint16_t left, uint16_t right) {
  auto count = u16(d, body);
  if (!count) return std::nullopt;
  uint64_t pairs = body + 8;
  uint64_t n = *count;
  // Fonts with many pairs overflow the 16-bit subtable length, so the pair count alone bounds the search.
  if (!detail::in_bounds(d, pairs, n * 6)) n = (d.size() - std::min<uint64_t>(pairs, d.size())) / 6;
  // Pairs are sorted by left glyph and then by right, so the two form one 32-bit key: left 3 and
  // right 7 give 0x00030007.
  uint32_t key = (uint32_t(left) << 16) | right;
  uint64_t lo = 0, hi = n;
  while (lo < hi) {
    uint64_t mid = lo + (hi - lo) / 2;
    uint64_t p = pairs + mid * 6;
    uint32_t k = (uint32_t(detail::u16_at(d, p)) << 16) | detail::u16_at(d, p + 2);
    if (k == key) return detail::i16_at(d, p + 4);
    if (k < key) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return std::nullopt;
}

// A class table: first glyph, glyph count, one 16-bit value per glyph.
std::optional<uint16_t> class_value(std::string_view d, uint64_t table, uint16_t glyph) {
  auto first = u16(d, table);
  auto count = u16(d, table + 2);
  if (!first || !count || glyph < *first || glyph >= uint32_t(*first) + *count) return std::nullopt;
  // Returns the stored value itself; a glyph outside the table's range gives none.
  return u16(d, table + 4 + uint64_t(glyph - *first) * 2);
}

// Class values are byte offsets from the subtable start: the left one to a row of the array, the right one to
// a column within it.
std::optional<int16_t> pair_format2(std::string_view d, uint64_t start, uint64_t body, uint16_t left,
                                    uint16_t right) {
  // The 16-bit field at body + 0 is not read; the class table offsets and the array offset follow
  // it.
  auto left_table = u16(d, body + 2);
  auto right_table = u16(d, body + 4);
  auto array = u16(d, body + 6);
  if (!left_table || !right_table || !array) return std::nullopt;
  auto left_class = class_value(d, start + *left_table, left);
  // A left class below the array offset cannot name a row, so the pair gets none.
  if (!left_class || *left_class < *array) return std::nullopt;
  // A right glyph without a class reads column 0.
  uint16_t right_class = class_value(d, start + *right_table, right).value_or(0);
  // The value lies at row plus column: left class 0x20 and right class 4 read the 16-bit value at
  // byte 0x24 of the subtable.
  return detail::i16(d, start + *left_class + right_class);
}

std::optional<int16_t> pair_format3(std::string_view d, uint64_t body, uint16_t left, uint16_t right) {
  auto glyphs = u16(d, body);
  auto values = u8(d, body + 2);
  auto left_classes = u8(d, body + 3);
  auto right_classes = u8(d, body + 4);
  if (!glyphs || !values || !left_classes || !right_classes) return std::nullopt;
  if (left >= *glyphs || right >= *glyphs) return std::nullopt;
  // After the glyph count, three one-byte counts and one unread byte come the 16-bit values, then
  // one left and one right class byte per glyph, then the class-pair index bytes.
  uint64_t value_array = body + 6;
  uint64_t left_array = value_array + uint64_t(*values) * 2;
  uint64_t right_array = left_array + *glyphs;
  uint64_t index_array = right_array + *glyphs;
  auto lc = u8(d, left_array + left);
  auto rc = u8(d, right_array + right);
  if (!lc || !rc || *lc >= *left_classes || *rc >= *right_classes) return std::nullopt;
  // The index array is row-major by left class: left class 2 and right class 1, with 3 right
  // classes, pick entry 7.
  auto index = u8(d, index_array + uint64_t(*lc) * *right_classes + *rc);
  if (!index || *index >= *values) return std::nullopt;
  return detail::i16(d, value_array + uint64_t(*index) * 2);
}

}  // namespace

std::vector<KernSubtable> kern_subtables(const Face& face) {
  std::vector<KernSubtable> out;
  auto table = face.table(tag("kern"));
  if (!table) return out;
  std::string_view t = *table;
  // Subtable offsets are made absolute in the font bytes, as kern_pair expects.
  uint64_t base = static_cast<uint64_t>(t.data() - face.bytes().data());
  auto version = u16(t, 0);
  if (!version) return out;
  if (*version == 0) {
    uint32_t count = std::min<uint32_t>(u16(t, 2).value_or(0), kMaxKernSubtables);
    uint64_t pos = 4;
    for (uint32_t i = 0; i < count; ++i) {
      auto length = u16(t, pos + 2);
      auto coverage = u16(t, pos + 4);
      if (!length || !coverage) break;
      KernSubtable s;
      // The high coverage byte is the format; bit 0 marks horizontal and bit 2 cross-stream.
      s.format = uint8_t(*coverage >> 8);
      s.horizontal = (*coverage & 0x1) != 0;
      s.cross_stream = (*coverage & 0x4) != 0;
      s.offset = static_cast<uint32_t>(base + pos);
      // The subtable keeps every byte to the end of the kern table rather than only its stored
      // length.
      s.length = static_cast<uint32_t>(t.size() - pos);
      s.header_size = kOpenTypeHeader;
      out.push_back(s);
      // A length under the header size is still recorded but ends the walk, so a zero length
      // cannot revisit the same position.
      if (*length < kOpenTypeHeader) break;
      pos += *length;
    }
  } else if (*version == 1 && u16(t, 2) == uint16_t(0)) {
    uint32_t count = std::min<uint32_t>(u32(t, 4).value_or(0), kMaxKernSubtables);
    uint64_t pos = 8;
    for (uint32_t i = 0; i < count; ++i) {
      auto length = u32(t, pos);
      auto coverage = u16(t, pos + 4);
      // Each Apple subtable must hold its header and lie wholly inside the kern table, or the walk
      // stops.
      if (!length || !coverage || *length < kAppleHeader || !detail::in_bounds(t, pos, *length)) break;
      KernSubtable s;
      s.format = uint8_t(*coverage & 0xFF);
      // The low byte is the format; bit 15 set means vertical, bit 14 cross-stream and bit 13
      // variable.
      s.horizontal = (*coverage & 0x8000) == 0;
      s.cross_stream = (*coverage & 0x4000) != 0;
      s.variable = (*coverage & 0x2000) != 0;
      s.offset = static_cast<uint32_t>(base + pos);
      s.length = *length;
      s.header_size = kAppleHeader;
      out.push_back(s);
      pos += *length;
    }
  }
  return out;
}

std::optional<int16_t> kern_pair(const Face& face, const KernSubtable& sub, uint16_t left, uint16_t right) {
  std::string_view d = face.bytes();
  if (!detail::in_bounds(d, sub.offset, sub.length)) return std::nullopt;
  // Narrowing to the subtable makes every offset subtable-relative and keeps reads inside it,
  // which is why format 2 gets start 0.
  d = d.substr(sub.offset, sub.length);
  uint64_t body = sub.header_size;
  switch (sub.format) {
    case 0: return pair_format0(d, body, left, right);
    case 2: return pair_format2(d, 0, body, left, right);
    case 3: return pair_format3(d, body, left, right);
    default: return std::nullopt;
  }
}

}  // namespace vellora::sfnt
