// Face 0 of an sfnt or TTC file: table directory and cmap subtable list.
#include "sfnt/face.h"

#include <algorithm>

#include "sfnt/detail/read.h"
#include "sfnt/limits.h"

namespace vellora::sfnt {

namespace {

using detail::in_bounds;
using detail::u16;
using detail::u32;

// Minimum lengths of the tables every face needs, up to the last field we read from them.
constexpr uint32_t kMinHeadLength = 54;
constexpr uint32_t kMinHheaLength = 36;
// maxp's glyph count is the 16-bit field at offset 4, so 6 bytes suffice.
constexpr uint32_t kMinMaxpLength = 6;

// Accepts the TrueType version 0x00010000 and the three tag versions.
bool is_sfnt_version(uint32_t v) {
  return v == 0x00010000u || v == tag("OTTO") || v == tag("true") || v == tag("typ1");
}

}  // namespace

std::optional<Face> Face::parse(std::string_view bytes) {
  auto version = u32(bytes, 0);
  if (!version) return std::nullopt;
  uint64_t dir = 0;
  // In a collection, the first offset at byte 12 leads to face 0's own table directory; a
  // collection of zero fonts is rejected.
  if (*version == tag("ttcf")) {
    auto count = u32(bytes, 8);
    auto first = u32(bytes, 12);
    if (!count || *count == 0 || !first) return std::nullopt;
    dir = *first;
    version = u32(bytes, dir);
    if (!version) return std::nullopt;
  }
  if (!is_sfnt_version(*version)) return std::nullopt;
  auto num_tables = u16(bytes, dir + 4);
  // Checking all the 16-byte records up front keeps the unchecked reads in the loop in bounds.
  if (!num_tables || !in_bounds(bytes, dir + 12, uint64_t(*num_tables) * 16)) return std::nullopt;

  Face face;
  face.bytes_ = bytes;
  face.tables_.reserve(*num_tables);
  for (uint32_t i = 0; i < *num_tables; ++i) {
    uint64_t rec = dir + 12 + uint64_t(i) * 16;
    // Each record holds the tag, a checksum that is skipped, the offset and the length.
    face.tables_.push_back(TableRecord{*u32(bytes, rec), *u32(bytes, rec + 8), *u32(bytes, rec + 12)});
  }
  // table() also gives none for a table lying outside the bytes, so such tables count as absent.
  auto head = face.table(tag("head"));
  auto hhea = face.table(tag("hhea"));
  auto maxp = face.table(tag("maxp"));
  if (!head || head->size() < kMinHeadLength || !hhea || hhea->size() < kMinHheaLength || !maxp ||
      maxp->size() < kMinMaxpLength) {
    return std::nullopt;
  }
  face.units_per_em_ = *u16(*head, 18);
  face.glyph_count_ = *u16(*maxp, 4);

  if (auto cmap = face.table(tag("cmap"))) {
    face.has_cmap_ = true;
    // Subtable offsets are relative to the cmap table; adding its start makes CmapSubtable::offset
    // absolute in the font bytes.
    uint64_t cmap_start = static_cast<uint64_t>(cmap->data() - bytes.data());
    uint32_t count = std::min<uint32_t>(u16(*cmap, 2).value_or(0), kMaxCmapSubtables);
    for (uint32_t i = 0; i < count; ++i) {
      uint64_t rec = 4 + uint64_t(i) * 8;
      auto platform = u16(*cmap, rec);
      auto encoding = u16(*cmap, rec + 2);
      auto offset = u32(*cmap, rec + 4);
      // The walk stops at the first record or format that cannot be read and drops every later
      // one. has_cmap_ stays true even when no subtable is kept.
      if (!platform || !encoding || !offset) break;
      auto format = u16(*cmap, *offset);
      if (!format) break;
      face.cmap_subtables_.push_back(
          CmapSubtable{*platform, *encoding, *format, static_cast<uint32_t>(cmap_start + *offset)});
    }
  }
  return face;
}

std::optional<std::string_view> Face::table(uint32_t table_tag) const {
  for (const TableRecord& t : tables_) {
    // The first record with the tag decides; if it is out of bounds, later duplicates are not
    // tried.
    if (t.tag != table_tag) continue;
    if (!in_bounds(bytes_, t.offset, t.length)) return std::nullopt;
    return bytes_.substr(t.offset, t.length);
  }
  return std::nullopt;
}

}  // namespace vellora::sfnt
