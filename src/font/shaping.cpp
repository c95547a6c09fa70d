// Loading a registered font's face once (sfnt tables plus an immutable HarfBuzz font) and shaping with it.
#include "font/shaping.h"

#include <hb-ot.h>

#include <array>
#include <limits>

#include "base/unicode.h"
#include "font/detail/loaded_face.h"
#include "font/winansi.h"
#include "sfnt/kern.h"
#include "sfnt/layout.h"
#include "sfnt/tables.h"

namespace vellora::font {

LoadedFace::LoadedFace(std::shared_ptr<const std::string> b, sfnt::Face f)
    : bytes(std::move(b)), face(std::move(f)), selection(select_symbol_subtable(face)) {
  units_per_em = face.units_per_em() == 0 ? 1u : face.units_per_em();
  for (uint32_t c = 0; c < 0x80; ++c) {
    if (glyph_index_for_codepoint(face, c, selection.subtable)) ascii_covered[c >> 6] |= uint64_t{1} << (c & 63);
  }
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

std::vector<DirectionalRun> bidi_runs(std::string_view utf8) {
  std::vector<DirectionalRun> out;
  const std::vector<base::BidiRun> runs = base::visual_bidi_runs(utf8);
  out.reserve(runs.size());
  for (const base::BidiRun& r : runs) {
    out.push_back(DirectionalRun{r.start, r.length,
                                 r.right_to_left ? TextDirection::RightToLeft : TextDirection::LeftToRight});
  }
  if (out.empty() && !utf8.empty()) out.push_back(DirectionalRun{0, utf8.size(), TextDirection::RightToLeft});
  return out;
}

namespace {

// Characters from U+0590 on (Hebrew, Arabic, the Indic scripts and all later blocks) may need a shaper with
// joining, reordering or syllable rules that look past a space.
constexpr char32_t kFirstComplexCharacter = 0x0590;

hb_language_t neutral_language() {
  static const hb_language_t und = hb_language_from_string("und", -1);
  return und;
}

// Shapes with the script given, or with the script guessed from the text when none is.
std::vector<ShapedGlyph> run_shaper(const RegisteredFont& font, std::string_view utf8, TextDirection direction,
                                    std::optional<ShapeScript> script) {
  std::vector<ShapedGlyph> out;
  if (!font.face || utf8.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return out;
  // The shaper would give no glyph, after merging the removed characters one into the next in time quadratic in
  // their number.
  if (shapes_to_nothing(utf8)) return out;
  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_utf8(buf, utf8.data(), static_cast<int>(utf8.size()), 0, static_cast<int>(utf8.size()));
  hb_buffer_set_direction(buf, direction == TextDirection::RightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  // A fixed neutral language: otherwise HarfBuzz takes the process locale, which the host may have set.
  hb_buffer_set_language(buf, neutral_language());
  // Invisible characters (joiners, direction marks, variation selectors ...) still choose glyphs, then leave no
  // glyph of their own: a hidden one would be drawn as a space glyph that extraction reads as a space.
  hb_buffer_set_flags(buf, static_cast<hb_buffer_flags_t>(hb_buffer_get_flags(buf) |
                                                          HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES));
  if (script) {
    hb_buffer_set_script(buf, static_cast<hb_script_t>(script->tag));
  } else {
    hb_buffer_guess_segment_properties(buf);
  }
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

// The lookups a shaping plan applies from one table.
std::vector<uint16_t> plan_lookups(hb_shape_plan_t* plan, hb_tag_t table, bool& ok) {
  std::vector<uint16_t> out;
  hb_set_t* set = hb_set_create();
  hb_ot_shape_plan_collect_lookups(plan, table, set);
  ok = ok && hb_set_allocation_successful(set);
  for (hb_codepoint_t i = HB_SET_VALUE_INVALID; hb_set_next(set, &i);) {
    if (i > std::numeric_limits<uint16_t>::max()) {
      ok = false;
      break;
    }
    out.push_back(static_cast<uint16_t>(i));
  }
  hb_set_destroy(set);
  return out;
}

// The verdict of shapes_word_by_word, worked out from the tables.
bool space_keeps_words_apart(const RegisteredFont& font, ShapeScript script) {
  const LoadedFace& loaded = *font.face;
  const sfnt::Face& face = loaded.face;
  const uint16_t space = glyph_id_for_char(font, U' ');
  if (space == 0) return false;
  // Apple's layout tables replace or add to the OpenType ones; they are not read here.
  for (uint32_t t : {sfnt::tag("morx"), sfnt::tag("mort"), sfnt::tag("kerx"), sfnt::tag("trak")}) {
    if (face.has_table(t)) return false;
  }
  // A kerning table is applied when the font has no kerning of its own in GPOS: no pair may start at the space.
  const std::vector<sfnt::KernSubtable> kern = sfnt::kern_subtables(face);
  if (kern.empty() && face.has_table(sfnt::tag("kern"))) return false;
  for (const sfnt::KernSubtable& sub : kern) {
    if (sub.has_state_machine() || sub.cross_stream || sub.variable) return false;
    for (uint32_t right = 0; right < face.glyph_count(); ++right) {
      const std::optional<int16_t> value = sfnt::kern_pair(face, sub, space, static_cast<uint16_t>(right));
      if (value && *value != 0) return false;
    }
  }
  hb_segment_properties_t props = HB_SEGMENT_PROPERTIES_DEFAULT;
  props.direction = HB_DIRECTION_LTR;
  props.script = static_cast<hb_script_t>(script.tag);
  props.language = neutral_language();
  hb_shape_plan_t* plan = hb_shape_plan_create_cached(hb_font_get_face(loaded.hb_font), &props, nullptr, 0, nullptr);
  bool ok = plan != nullptr;
  const std::vector<uint16_t> gsub = plan_lookups(plan, HB_OT_TAG_GSUB, ok);
  const std::vector<uint16_t> gpos = plan_lookups(plan, HB_OT_TAG_GPOS, ok);
  hb_shape_plan_destroy(plan);
  return ok && !sfnt::lookups_may_touch_glyph(face, sfnt::tag("GSUB"), gsub, space) &&
         !sfnt::lookups_may_touch_glyph(face, sfnt::tag("GPOS"), gpos, space);
}

}  // namespace

bool shaping_removes(char32_t c) {
  // Fonts give the Hangul fillers and the shorthand format controls spacing glyphs, so the shaper keeps them.
  const bool kept = c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0 || (c >= 0x1BCA0 && c <= 0x1BCA3);
  return !kept && (c == 0xAD || is_invisible_format_char(c));
}

bool shapes_to_nothing(std::string_view utf8) {
  size_t pos = 0;
  while (pos < utf8.size()) {
    if (!shaping_removes(base::next_code_point(utf8, pos))) return false;
  }
  return true;
}

std::vector<ShapedGlyph> shape_text(const RegisteredFont& font, std::string_view utf8, TextDirection direction) {
  return run_shaper(font, utf8, direction, std::nullopt);
}

std::optional<ShapeScript> simple_script_of(std::string_view utf8) {
  hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
  hb_script_t script = HB_SCRIPT_INVALID;
  size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t c = base::next_code_point(utf8, pos);
    if (c >= kFirstComplexCharacter) return std::nullopt;
    if (script != HB_SCRIPT_INVALID) continue;
    // The shaper's own guess: the first script other than Common, Inherited and Unknown.
    const hb_script_t s = hb_unicode_script(funcs, c);
    if (s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN) script = s;
  }
  return ShapeScript{static_cast<uint32_t>(script)};
}

bool shapes_word_by_word(const RegisteredFont& font, ShapeScript script) {
  if (!font.face) return false;
  const LoadedFace& loaded = *font.face;
  std::lock_guard<std::mutex> lock(loaded.word_verdicts_mutex);
  for (const auto& [tag, verdict] : loaded.word_verdicts) {
    if (tag == script.tag) return verdict;
  }
  const bool verdict = space_keeps_words_apart(font, script);
  loaded.word_verdicts.emplace_back(script.tag, verdict);
  return verdict;
}

std::vector<ShapedGlyph> shape_piece(const RegisteredFont& font, std::string_view utf8, ShapeScript script) {
  return run_shaper(font, utf8, TextDirection::LeftToRight, script);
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
