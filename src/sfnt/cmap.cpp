// cmap subtable look-ups, following the OpenType cmap formats 0, 2, 4, 6, 10, 12 and 13.
#include "sfnt/cmap.h"

#include "sfnt/detail/read.h"

namespace vellora::sfnt {

namespace {

using detail::u16;
using detail::u32;
using detail::u8;

// Turns a raw glyph id into the result: none when it is absent, is glyph 0, or does not fit 16
// bits. Every look-up below therefore reports unmapped codes and the missing glyph the same way.
std::optional<uint16_t> nonzero(std::optional<uint32_t> g) {
  if (!g || *g == 0 || *g > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(*g);
}

// Lifts a 16-bit read to the 32-bit form that nonzero takes, keeping none as none.
std::optional<uint32_t> widen(std::optional<uint16_t> v) {
  if (!v) return std::nullopt;
  return *v;
}

std::optional<uint16_t> lookup_format0(std::string_view d, uint64_t t, uint32_t code) {
  // Format 0 holds one glyph byte for each code 0 to 255 after its 6-byte header, so wider codes
  // cannot be in it.
  if (code > 0xFF) return std::nullopt;
  auto g = u8(d, t + 6 + code);
  if (!g) return std::nullopt;
  return nonzero(*g);
}

// High-byte mapping: a byte whose sub-header key is 0 is a one-byte code of sub-header 0; other bytes lead a
// two-byte code.
std::optional<uint16_t> lookup_format2(std::string_view d, uint64_t t, uint32_t code) {
  if (code > 0xFFFF) return std::nullopt;
  uint32_t high = code >> 8;
  uint32_t low = code & 0xFF;
  // A two-byte code picks its sub-header key by its high byte; a one-byte code, whose high byte is
  // 0, picks it by the byte itself.
  uint32_t key_index = high;
  if (high == 0) {
    key_index = low;
  }
  auto key = u16(d, t + 6 + uint64_t(key_index) * 2);
  if (!key) return std::nullopt;
  if (high == 0) {
    if (*key != 0) return std::nullopt;  // a lead byte alone maps nothing
  } else if (*key == 0) {
    return std::nullopt;
  }
  // Keys are byte offsets into the sub-headers, which start after the 256 two-byte keys; key 0 is
  // sub-header 0.
  uint64_t sub = t + 6 + 512 + *key;
  auto first = u16(d, sub);
  auto count = u16(d, sub + 2);
  auto delta = u16(d, sub + 4);
  auto range_offset = u16(d, sub + 6);
  if (!first || !count || !delta || !range_offset) return std::nullopt;
  if (low < *first || low >= uint32_t(*first) + *count) return std::nullopt;
  // The range offset counts from the range offset field itself, at sub + 6.
  auto g = u16(d, sub + 6 + *range_offset + uint64_t(low - *first) * 2);
  if (!g || *g == 0) return std::nullopt;
  // The delta is added modulo 65536: glyph 10 with delta 0xFFFE gives 8.
  return nonzero((uint32_t(*g) + *delta) & 0xFFFF);
}

std::optional<uint16_t> lookup_format4(std::string_view d, uint64_t t, uint32_t code) {
  if (code > 0xFFFF) return std::nullopt;
  auto seg_x2 = u16(d, t + 6);
  if (!seg_x2 || *seg_x2 < 2) return std::nullopt;
  uint32_t segs = *seg_x2 / 2;
  uint64_t ends = t + 14;
  // Start codes follow the end codes and a two-byte pad; the deltas and then the range offsets
  // follow in turn.
  uint64_t starts = ends + *seg_x2 + 2;
  uint64_t deltas = starts + *seg_x2;
  uint64_t ranges = deltas + *seg_x2;
  // The range offsets are the last array, so this one check bounds all four arrays and covers the
  // unchecked reads below.
  if (!detail::in_bounds(d, ranges, uint64_t(segs) * 2)) return std::nullopt;
  // First segment whose end code is at or above the code (end codes ascend).
  uint32_t lo = 0, hi = segs;
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    if (detail::u16_at(d, ends + uint64_t(mid) * 2) < code) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == segs) return std::nullopt;
  uint16_t start = detail::u16_at(d, starts + uint64_t(lo) * 2);
  if (code < start) return std::nullopt;
  uint16_t delta = detail::u16_at(d, deltas + uint64_t(lo) * 2);
  uint16_t range_offset = detail::u16_at(d, ranges + uint64_t(lo) * 2);
  // With no range offset, the glyph is the code plus delta modulo 65536: code 0x41 with delta
  // 0xFFE0 gives 0x21.
  if (range_offset == 0) return nonzero((code + delta) & 0xFFFF);
  // Otherwise the offset counts from this segment's own range offset entry and steps two bytes for
  // each code past the start.
  auto g = u16(d, ranges + uint64_t(lo) * 2 + range_offset + uint64_t(code - start) * 2);
  // A zero from the glyph array stays unmapped; the delta applies only to nonzero entries.
  if (!g || *g == 0) return std::nullopt;
  return nonzero((uint32_t(*g) + delta) & 0xFFFF);
}

std::optional<uint16_t> lookup_format6(std::string_view d, uint64_t t, uint32_t code) {
  auto first = u16(d, t + 6);
  auto count = u16(d, t + 8);
  // The end of the range is summed in 32 bits so that first + count cannot wrap at 0xFFFF.
  if (!first || !count || code < *first || code >= uint32_t(*first) + *count) return std::nullopt;
  return nonzero(widen(u16(d, t + 10 + uint64_t(code - *first) * 2)));
}

std::optional<uint16_t> lookup_format10(std::string_view d, uint64_t t, uint32_t code) {
  auto first = u32(d, t + 12);
  auto count = u32(d, t + 16);
  if (!first || !count || code < *first || uint64_t(code) >= uint64_t(*first) + *count) return std::nullopt;
  return nonzero(widen(u16(d, t + 20 + uint64_t(code - *first) * 2)));
}

// Groups of (start, end, glyph); format 12 maps a range onto consecutive glyphs, format 13 onto one glyph.
std::optional<uint16_t> lookup_groups(std::string_view d, uint64_t t, uint32_t code, bool many_to_one) {
  auto count = u32(d, t + 12);
  if (!count) return std::nullopt;
  uint64_t groups = t + 16;
  uint64_t n = *count;
  // When the stated count runs past the font bytes, only the whole 12-byte groups that fit are
  // searched, which keeps the unchecked dereferences below in bounds.
  if (!detail::in_bounds(d, groups, n * 12)) n = (d.size() - std::min<uint64_t>(groups, d.size())) / 12;
  uint64_t lo = 0, hi = n;
  // The search assumes the groups ascend by start code and do not overlap.
  while (lo < hi) {
    uint64_t mid = lo + (hi - lo) / 2;
    uint64_t g = groups + mid * 12;
    uint32_t start = *u32(d, g);
    uint32_t end = *u32(d, g + 4);
    if (code < start) {
      hi = mid;
    } else if (code > end) {
      lo = mid + 1;
    } else {
      uint32_t glyph = *u32(d, g + 8);
      if (many_to_one) return nonzero(glyph);
      // Format 12 steps through consecutive glyphs: start 0x20, glyph 3 and code 0x22 give 5. A
      // result past 0xFFFF gives none.
      uint64_t id = uint64_t(glyph) + (code - start);
      if (id > 0xFFFF) return std::nullopt;
      return nonzero(static_cast<uint32_t>(id));
    }
  }
  return std::nullopt;
}

}  // namespace

bool is_unicode_subtable(const CmapSubtable& sub) {
  if (sub.platform_id == 0) return true;
  if (sub.platform_id != 3) return false;
  return sub.encoding_id == 1 || (sub.encoding_id == 10 && (sub.format == 12 || sub.format == 13));
}

std::optional<uint16_t> cmap_lookup(const Face& face, const CmapSubtable& sub, uint32_t code) {
  std::string_view d = face.bytes();
  uint64_t t = sub.offset;
  switch (sub.format) {
    case 0: return lookup_format0(d, t, code);
    case 2: return lookup_format2(d, t, code);
    case 4: return lookup_format4(d, t, code);
    case 6: return lookup_format6(d, t, code);
    case 10: return lookup_format10(d, t, code);
    case 12: return lookup_groups(d, t, code, false);
    case 13: return lookup_groups(d, t, code, true);
    default: return std::nullopt;
  }
}

std::optional<uint16_t> unicode_glyph(const Face& face, uint32_t code) {
  for (const CmapSubtable& sub : face.cmap_subtables()) {
    if (!is_unicode_subtable(sub)) continue;
    // A subtable that does not map the code falls through to the next Unicode one, and the first
    // nonzero glyph wins.
    if (auto g = cmap_lookup(face, sub, code)) return g;
  }
  return std::nullopt;
}

}  // namespace vellora::sfnt
