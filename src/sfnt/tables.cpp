// head, hhea, hmtx, OS/2 and post values, with the OpenType rules for choosing ascender, descender and gap.
#include "sfnt/tables.h"

#include "sfnt/detail/read.h"

namespace vellora::sfnt {

namespace {

using detail::i16;
using detail::u16;

// OS/2 fields used here end at usWinDescent (offset 76); version 0 tables are 78 bytes long.
constexpr size_t kOs2MinLength = 78;
// sCapHeight sits at offset 88, so cap_height needs a table of at least 90 bytes.
constexpr size_t kOs2CapHeightEnd = 90;
// use_typo_metrics honours this fsSelection bit only from OS/2 version 4.
constexpr uint16_t kUseTypoMetrics = 1u << 7;
constexpr uint16_t kFsItalic = 1u << 0;
constexpr uint16_t kFsOblique = 1u << 9;
constexpr uint16_t kMacStyleItalic = 1u << 1;
constexpr size_t kPostMinLength = 16;

// The OS/2 fields read_os2 takes, in the order of the offsets it reads: 0, 4, 6, 62 and 68 to 76.
struct Os2 {
  uint16_t version = 0;
  uint16_t weight_class = 0;
  uint16_t width_class = 0;
  uint16_t fs_selection = 0;
  int16_t typo_ascender = 0;
  int16_t typo_descender = 0;
  int16_t typo_line_gap = 0;
  uint16_t win_ascent = 0;
  uint16_t win_descent = 0;

  bool use_typo_metrics() const { return version >= 4 && (fs_selection & kUseTypoMetrics) != 0; }
};

std::optional<Os2> read_os2(const Face& face) {
  auto t = face.table(tag("OS/2"));
  // Shorter tables count as absent, which keeps the unchecked reads up to offset 77 in bounds.
  if (!t || t->size() < kOs2MinLength) return std::nullopt;
  std::string_view d = *t;
  return Os2{detail::u16_at(d, 0),  detail::u16_at(d, 4),  detail::u16_at(d, 6),  detail::u16_at(d, 62),
             detail::i16_at(d, 68), detail::i16_at(d, 70), detail::i16_at(d, 72), detail::u16_at(d, 74),
             detail::u16_at(d, 76)};
}

}  // namespace

std::optional<uint16_t> glyph_advance(const Face& face, uint16_t glyph) {
  if (glyph >= face.glyph_count()) return std::nullopt;
  auto hhea = face.table(tag("hhea"));
  auto hmtx = face.table(tag("hmtx"));
  if (!hhea || !hmtx) return std::nullopt;
  // numberOfHMetrics; hmtx holds that many 4-byte records, advance first. Example: with 3 metrics,
  // glyph 7 uses record 2 at byte 8, and a short hmtx makes the checked read return none.
  uint16_t metrics = detail::u16_at(*hhea, 34);
  if (metrics == 0) return std::nullopt;
  uint32_t index = glyph < metrics ? glyph : metrics - 1u;
  return u16(*hmtx, uint64_t(index) * 4);
}

VerticalMetrics vertical_metrics(const Face& face) {
  std::string_view hhea = *face.table(tag("hhea"));
  int32_t h_asc = detail::i16_at(hhea, 4);
  int32_t h_desc = detail::i16_at(hhea, 6);
  int32_t h_gap = detail::i16_at(hhea, 8);
  std::optional<Os2> os2 = read_os2(face);
  VerticalMetrics m;
  // With the flag the typographic triple is used whole. Otherwise each zero hhea value falls back
  // on its own, to the typographic value if nonzero, else the Windows one, whose descent is
  // positive downward and so negated.
  if (os2 && os2->use_typo_metrics()) {
    return VerticalMetrics{os2->typo_ascender, os2->typo_descender, os2->typo_line_gap};
  }
  m.ascender = h_asc;
  if (m.ascender == 0 && os2) {
    m.ascender = os2->typo_ascender != 0 ? os2->typo_ascender : int32_t(os2->win_ascent);
  }
  m.descender = h_desc;
  if (m.descender == 0 && os2) {
    m.descender = os2->typo_descender != 0 ? os2->typo_descender : -int32_t(os2->win_descent);
  }
  // hhea's gap counts only when both hhea values are set, else the typographic gap if any
  // typographic value is, else 0. Example: hhea ascender 0, descender -200 and typo ascender 800
  // give 800, -200 and the typographic gap.
  if (h_asc != 0 && h_desc != 0) {
    m.line_gap = h_gap;
  } else if (os2 && (os2->typo_ascender != 0 || os2->typo_descender != 0)) {
    m.line_gap = os2->typo_line_gap;
  }
  return m;
}

std::optional<int16_t> cap_height(const Face& face) {
  auto t = face.table(tag("OS/2"));
  if (!t || t->size() < kOs2CapHeightEnd || detail::u16_at(*t, 0) < 2) return std::nullopt;
  return detail::i16_at(*t, 88);
}

std::optional<PostInfo> post_info(const Face& face) {
  auto t = face.table(tag("post"));
  if (!t || t->size() < kPostMinLength) return std::nullopt;
  std::string_view d = *t;
  PostInfo p;
  // italicAngle is 16.16 fixed; the length check makes both dereferenced reads present. Example:
  // 0xFFF48000 is -753664, giving -11.5.
  int32_t angle = int32_t(*detail::u32(d, 4));
  p.italic_angle = double(angle) / 65536.0;
  p.underline_position = detail::i16_at(d, 8);
  p.underline_thickness = detail::i16_at(d, 10);
  p.fixed_pitch = *detail::u32(d, 12) != 0;
  return p;
}

std::optional<std::array<int16_t, 2>> strikeout(const Face& face) {
  auto t = face.table(tag("OS/2"));
  if (!t) return std::nullopt;
  // Position at 28 and thickness at 26, each zero on its own if the table ends first.
  return std::array<int16_t, 2>{i16(*t, 28).value_or(0), i16(*t, 26).value_or(0)};
}

std::array<int16_t, 4> global_bbox(const Face& face) {
  std::string_view head = *face.table(tag("head"));
  return {detail::i16_at(head, 36), detail::i16_at(head, 38), detail::i16_at(head, 40), detail::i16_at(head, 42)};
}

StyleClass style_class(const Face& face) {
  std::optional<Os2> os2 = read_os2(face);
  // Without OS/2 only head macStyle's italic bit (offset 44) is read; weight and width keep 400
  // and 5.
  if (!os2) return StyleClass{(detail::u16_at(*face.table(tag("head")), 44) & kMacStyleItalic) != 0};
  return StyleClass{(os2->fs_selection & (kFsItalic | kFsOblique)) != 0, os2->weight_class, os2->width_class};
}

}  // namespace vellora::sfnt
