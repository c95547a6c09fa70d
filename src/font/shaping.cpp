// Loading a registered font's face once (sfnt tables plus an immutable HarfBuzz font) and shaping with it.
#include "font/shaping.h"

#include <limits>

#include "base/unicode.h"
#include "font/detail/loaded_face.h"
#include "sfnt/tables.h"

namespace vellora::font {

LoadedFace::LoadedFace(std::shared_ptr<const std::string> b, sfnt::Face f)
    : bytes(std::move(b)), face(std::move(f)), selection(select_symbol_subtable(face)) {
  units_per_em = face.units_per_em() == 0 ? 1u : face.units_per_em();
  // HarfBuzz reads the same bytes; the blob borrows them, and `bytes` outlives the font.
  hb_blob_t* blob = hb_blob_create(bytes->data(), static_cast<unsigned>(bytes->size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr);
  hb_face_t* hb_face = hb_face_create(blob, 0);
  hb_blob_destroy(blob);
  hb_font = hb_font_create(hb_face);
  // A scale equal to HarfBuzz's own units per em gives advances in raw font units. HarfBuzz substitutes 1000
  // for a head value outside 16..16384, so our head reading must not be the scale: callers divide by it.
  int scale = static_cast<int>(hb_face_get_upem(hb_face));
  hb_face_destroy(hb_face);
  hb_font_set_scale(hb_font, scale, scale);
  hb_font_make_immutable(hb_font);
}

LoadedFace::~LoadedFace() { hb_font_destroy(hb_font); }

std::shared_ptr<const LoadedFace> load_face(std::shared_ptr<const std::string> bytes) {
  // Font files above 4 GiB cannot be handed to HarfBuzz and are far beyond any real font.
  if (!bytes || bytes->size() > std::numeric_limits<unsigned>::max()) return nullptr;
  auto face = sfnt::Face::parse(*bytes);
  if (!face) return nullptr;
  return std::make_shared<const LoadedFace>(bytes, std::move(*face));
}

TextDirection text_direction_for(std::string_view utf8) {
  size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t c = base::next_code_point(utf8, pos);
    if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
        (c >= 0x1EE00 && c <= 0x1EEFF)) {
      return TextDirection::RightToLeft;
    }
  }
  return TextDirection::LeftToRight;
}

std::vector<ShapedGlyph> shape_text(const RegisteredFont& font, std::string_view utf8, TextDirection direction) {
  std::vector<ShapedGlyph> out;
  if (!font.face || utf8.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return out;
  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_utf8(buf, utf8.data(), static_cast<int>(utf8.size()), 0, static_cast<int>(utf8.size()));
  hb_buffer_set_direction(buf, direction == TextDirection::RightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  // A fixed neutral language: otherwise HarfBuzz takes the process locale, which the host may have set.
  hb_buffer_set_language(buf, hb_language_from_string("und", -1));
  hb_buffer_guess_segment_properties(buf);
  hb_shape(font.face->hb_font, buf, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
  if (info && pos) {
    out.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
      out.push_back(ShapedGlyph{info[i].codepoint, info[i].cluster, pos[i].x_advance, pos[i].y_advance,
                                pos[i].x_offset, pos[i].y_offset});
    }
  }
  hb_buffer_destroy(buf);
  return out;
}

const sfnt::Face& sfnt_face(const RegisteredFont& font) { return font.face->face; }

uint32_t units_per_em(const RegisteredFont& font) { return font.face ? font.face->units_per_em : 1; }

uint16_t glyph_id_for_char(const RegisteredFont& font, char32_t c) {
  if (!font.face) return 0;
  return glyph_index_for_codepoint(font.face->face, static_cast<uint32_t>(c), font.face->selection.subtable)
      .value_or(0);
}

std::optional<uint16_t> glyph_advance(const RegisteredFont& font, uint16_t glyph) {
  if (!font.face) return std::nullopt;
  return sfnt::glyph_advance(font.face->face, glyph);
}

}  // namespace vellora::font
