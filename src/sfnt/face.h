// Face 0 of an sfnt (TrueType/OpenType) or TTC font file: the table directory and the character-map subtable
// list, read once so later look-ups are pure functions over the bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vellora::sfnt {

// A table tag as its four bytes read big-endian ('head' is 0x68656164).
constexpr uint32_t tag(const char (&t)[5]) {
  return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) | (uint32_t(uint8_t(t[2])) << 8) |
         uint32_t(uint8_t(t[3]));
}

// One subtable of the cmap table; `offset` is the subtable's start within the font bytes.
struct CmapSubtable {
  uint16_t platform_id = 0;
  uint16_t encoding_id = 0;
  uint16_t format = 0;
  uint32_t offset = 0;

  bool operator==(const CmapSubtable&) const = default;
};

// A parsed face. It views the font bytes, which the caller keeps alive and unchanged for the face's life.
class Face {
 public:
  // Face 0 of the bytes: an sfnt or TTC header whose head, hhea and maxp tables lie in bounds; else none.
  static std::optional<Face> parse(std::string_view bytes);

  std::string_view bytes() const { return bytes_; }
  // The bytes of a table that lies wholly inside the font; none when absent or out of bounds.
  std::optional<std::string_view> table(uint32_t table_tag) const;
  bool has_table(uint32_t table_tag) const { return table(table_tag).has_value(); }

  // The head table's units per em as stored (0 possible).
  uint16_t units_per_em() const { return units_per_em_; }
  // maxp's glyph count.
  uint16_t glyph_count() const { return glyph_count_; }
  // Whether the face has a cmap table at all.
  bool has_cmap() const { return has_cmap_; }
  // The cmap subtables in table order, up to the first one that cannot be read (at most kMaxCmapSubtables).
  const std::vector<CmapSubtable>& cmap_subtables() const { return cmap_subtables_; }

 private:
  struct TableRecord {
    uint32_t tag = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
  };

  std::string_view bytes_;
  std::vector<TableRecord> tables_;
  uint16_t units_per_em_ = 0;
  uint16_t glyph_count_ = 0;
  bool has_cmap_ = false;
  std::vector<CmapSubtable> cmap_subtables_;
};

}  // namespace vellora::sfnt
