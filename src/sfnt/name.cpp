// name table records and their UTF-16BE text.
#include "sfnt/name.h"

#include "base/unicode.h"
#include "sfnt/detail/read.h"

namespace vellora::sfnt {

// Walks the records at 12-byte steps from offset 6 and resolves each string as stringOffset
// (header offset 4) plus the record's own offset.
std::vector<NameRecord> name_records(const Face& face) {
  std::vector<NameRecord> out;
  auto table = face.table(tag("name"));
  if (!table) return out;
  std::string_view d = *table;
  auto count = detail::u16(d, 2);
  auto storage = detail::u16(d, 4);
  // A header too short for count or stringOffset yields no records.
  if (!count || !storage) return out;
  for (uint32_t i = 0; i < *count; ++i) {
    uint64_t rec = 6 + uint64_t(i) * 12;
    // Record slots lie one after another, so the first one cut off ends the walk, while a record
    // whose string runs past the table is skipped alone.
    if (!detail::in_bounds(d, rec, 12)) break;
    uint16_t length = detail::u16_at(d, rec + 8);
    uint64_t start = uint64_t(*storage) + detail::u16_at(d, rec + 10);
    if (!detail::in_bounds(d, start, length)) continue;
    out.push_back(NameRecord{detail::u16_at(d, rec), detail::u16_at(d, rec + 2), detail::u16_at(d, rec + 4),
                             detail::u16_at(d, rec + 6), d.substr(start, length)});
  }
  return out;
}

std::optional<std::string> decode_name(const NameRecord& record) {
  bool unicode = record.platform_id == 0 ||
                 (record.platform_id == 3 && (record.encoding_id == 0 || record.encoding_id == 1));
  if (!unicode) return std::nullopt;
  std::string out;
  std::string_view raw = record.raw;
  size_t units = raw.size() / 2;
  for (size_t i = 0; i < units; ++i) {
    char32_t u = detail::u16_at(raw, i * 2);
    // A low surrogate with no high one before it makes the whole string undecodable.
    if (u >= 0xDC00 && u <= 0xDFFF) return std::nullopt;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= units) return std::nullopt;
      char32_t lo = detail::u16_at(raw, (i + 1) * 2);
      if (lo < 0xDC00 || lo > 0xDFFF) return std::nullopt;
      // Example: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the low unit
      // is consumed with it.
      u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
      ++i;
    }
    base::append_utf8(out, u);
  }
  return out;
}

}  // namespace vellora::sfnt
