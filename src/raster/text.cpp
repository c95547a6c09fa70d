// Raster text: fonts from the registry, else from the host; glyph outlines filled as paths.
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/unicode.h"
#include "font/detail/loaded_face.h"
#include "font/freetype.h"
#include "font/registry.h"
#include "font/shaping.h"
#include "font/standard_fonts.h"
#include "font/winansi.h"
#include "raster/detail/context.h"
#include "raster/host_fonts.h"
#include "raster/limits.h"

namespace vellora::raster {

namespace {

// Adds glyph outlines (font units, y up) to a path: (x·scale + ox, y·scale + oy), then `post`.
struct GlyphPathBuilder {
  detail::Path* path;
  float origin_x = 0, origin_y = 0, scale = 1;
  Transform post;
  bool started = false;
  size_t segments = 0;

  void map(float x, float y, float& ox, float& oy) const {
    const float px = x * scale + origin_x, py = y * scale + origin_y;
    ox = post.sx * px + post.kx * py + post.tx;
    oy = post.ky * px + post.sy * py + post.ty;
  }
  void move_to(float x, float y) {
    float a, b;
    map(x, y, a, b);
    path->move_to(a, b);
    started = true;
  }
  void line_to(float x, float y) {
    if (!started) return;  // no move-to: no outline
    float a, b;
    map(x, y, a, b);
    path->line_to(a, b);
    ++segments;
  }
  void quad_to(float x1, float y1, float x, float y) {
    if (!started) return;
    float a, b, c, d;
    map(x1, y1, a, b);
    map(x, y, c, d);
    path->quad_to(a, b, c, d);
    ++segments;
  }
  void curve_to(float x1, float y1, float x2, float y2, float x, float y) {
    if (!started) return;
    float a, b, c, d, e, f;
    map(x1, y1, a, b);
    map(x2, y2, c, d);
    map(x, y, e, f);
    path->cubic_to(a, b, c, d, e, f);
    ++segments;
  }
  void close() {
    if (started) path->close();
  }
};

void hb_move(hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) {
  static_cast<GlyphPathBuilder*>(d)->move_to(x, y);
}
void hb_line(hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) {
  static_cast<GlyphPathBuilder*>(d)->line_to(x, y);
}
void hb_quad(hb_draw_funcs_t*, void* d, hb_draw_state_t*, float cx, float cy, float x, float y, void*) {
  static_cast<GlyphPathBuilder*>(d)->quad_to(cx, cy, x, y);
}
void hb_cubic(hb_draw_funcs_t*, void* d, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y, float x,
              float y, void*) {
  static_cast<GlyphPathBuilder*>(d)->curve_to(c1x, c1y, c2x, c2y, x, y);
}
void hb_close(hb_draw_funcs_t*, void* d, hb_draw_state_t*, void*) { static_cast<GlyphPathBuilder*>(d)->close(); }

hb_draw_funcs_t* draw_funcs() {
  static hb_draw_funcs_t* funcs = [] {
    hb_draw_funcs_t* f = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(f, hb_move, nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(f, hb_line, nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(f, hb_quad, nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(f, hb_cubic, nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(f, hb_close, nullptr, nullptr);
    hb_draw_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

// A face text is drawn with: a registered or host sfnt font (HarfBuzz), or a PDF-embedded program only FreeType
// reads. Both give outlines, advances and character lookups through the functions below.
struct TextFace {
  const font::LoadedFace* hb = nullptr;
  const font::FreeTypeFace* ft = nullptr;
  uint32_t units_per_em() const { return hb ? hb->units_per_em : ft->units_per_em(); }
};

// FreeType's outline walk into the same path builder.
struct FreeTypeSink : font::OutlineSink {
  GlyphPathBuilder* b;
  explicit FreeTypeSink(GlyphPathBuilder* builder) : b(builder) {}
  void move_to(float x, float y) override { b->move_to(x, y); }
  void line_to(float x, float y) override { b->line_to(x, y); }
  void quad_to(float x1, float y1, float x, float y) override { b->quad_to(x1, y1, x, y); }
  void curve_to(float x1, float y1, float x2, float y2, float x, float y) override {
    b->curve_to(x1, y1, x2, y2, x, y);
  }
  void close() override { b->close(); }
};

// The one road to glyph outlines: true when the glyph gave at least one drawing segment.
bool glyph_outline(const TextFace& face, uint16_t glyph, GlyphPathBuilder& b) {
  if (face.ft) {
    FreeTypeSink sink(&b);
    face.ft->outline(glyph, sink);
    return b.segments > 0;
  }
#if HB_VERSION_ATLEAST(7, 0, 0)
  hb_font_draw_glyph(face.hb->hb_font, glyph, draw_funcs(), &b);
#else
  hb_font_get_glyph_shape(face.hb->hb_font, glyph, draw_funcs(), &b);
#endif
  return b.segments > 0;
}

bool has_advance(const TextFace& face, uint16_t glyph, int32_t& adv) {
  if (face.ft) {
    if (glyph >= face.ft->glyph_count()) return false;
    auto a = face.ft->advance(glyph);
    if (!a) return false;
    adv = *a;
    return true;
  }
  if (glyph >= face.hb->face.glyph_count()) return false;
  adv = hb_font_get_glyph_h_advance(face.hb->hb_font, glyph);
  return true;
}

bool nominal_glyph(const TextFace& face, char32_t c, uint32_t& g) {
  if (face.ft) {
    g = face.ft->char_index(c);
    return g != 0;
  }
  hb_codepoint_t cp = 0;
  if (!hb_font_get_nominal_glyph(face.hb->hb_font, c, &cp)) return false;
  g = cp;
  return true;
}

// The glyph of a character drawn unshaped: a face without a no-break space draws its space, as the shaper does.
bool unshaped_glyph(const TextFace& face, char32_t c, uint32_t& g) {
  if (nominal_glyph(face, c, g) && g != 0) return true;
  return font::is_no_break_space(c) && nominal_glyph(face, U' ', g);
}

// The pen's move past a character the face lacks: glyph 0's advance when `notdef_advances` (the width measuring
// gave the character), else, and when the face gives glyph 0 no advance, half the size.
float missing_advance(const TextFace& face, bool notdef_advances, float size, float k) {
  int32_t a = 0;
  if (notdef_advances && has_advance(face, 0, a) && a > 0) return static_cast<float>(a) * k;
  return size / 2.0f;
}

// Text laid out glyph by glyph from the cmap. `stand_in` marks a host face standing in for a font the registry
// does not draw, which the PDF writes as a standard font: every invisible format character, the fillers too,
// takes nothing there. Any other face leaves out only what the shaper removes, as its text was measured.
std::vector<GlyphPlacement> unshaped(const TextFace& face, std::string_view text, float size, float x, float y,
                                     bool notdef_advances, bool stand_in) {
  std::vector<GlyphPlacement> out;
  const float k = size / static_cast<float>(face.units_per_em());
  std::optional<float> missing;  // read at the first character the face lacks
  float pen = 0.0f;
  size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = base::next_code_point(text, pos);
    // No glyph and no room, as the PDF writer draws them; a soft hyphen keeps its glyph there too.
    if (stand_in ? font::is_invisible_format_char(c) : (c != 0xAD && font::shaping_removes(c))) continue;
    uint32_t g = 0;
    if (!unshaped_glyph(face, c, g) || g == 0 || g > 0xFFFF) {
      if (!missing) missing = missing_advance(face, notdef_advances, size, k);
      pen += *missing;
      continue;
    }
    out.push_back({x + pen, y, k, static_cast<uint16_t>(g)});
    int32_t a = 0;
    const float adv = has_advance(face, static_cast<uint16_t>(g), a) ? static_cast<float>(a) : 0.0f;
    pen += adv > 0.0f ? adv * k : size / 2.0f;
  }
  return out;
}

// Text in a standard font drawn by the host font standing in for it, placed as the PDF places it: the writer's
// WinAnsi codes in logical order, each drawn with the host glyph of its character and advanced by the standard
// width, without kerning or shaping.
std::vector<GlyphPlacement> standard_layout(const TextFace& face, const font::StandardFontWidths& widths,
                                            std::string_view text, float size, float x, float y) {
  std::vector<GlyphPlacement> out;
  out.reserve(text.size());
  const float k = size / static_cast<float>(face.units_per_em());
  const float per_unit = size / 1000.0f;
  float pen = 0.0f;
  size_t pos = 0;
  while (pos < text.size()) {
    const font::WinAnsiCode code = font::standard_font_code(base::next_code_point(text, pos));
    for (uint8_t i = 0; i < code.count; ++i) {
      const uint8_t c = code.codes[i];
      const std::optional<char32_t> shown = font::standard_font_character(c);
      uint32_t g = 0;
      if (shown && unshaped_glyph(face, *shown, g) && g != 0 && g <= 0xFFFF) {
        out.push_back({x + pen, y, k, static_cast<uint16_t>(g)});
      }
      pen += static_cast<float>(widths[c]) * per_unit;
    }
  }
  return out;
}

std::vector<GlyphPlacement> layout(const TextFace& tf, std::string_view text, bool shape, float size, float x,
                                   float y, bool notdef_advances, bool stand_in) {
  // The shaper reads sfnt faces only: a FreeType program is laid out unshaped.
  if (!shape || tf.ft || text.size() > static_cast<size_t>(INT32_MAX)) {
    return unshaped(tf, text, size, x, y, notdef_advances, stand_in);
  }
  const font::LoadedFace& face = *tf.hb;
  const float k = size / static_cast<float>(face.units_per_em);
  std::vector<GlyphPlacement> out;
  bool shaped = false;
  float px = 0.0f, py = 0.0f;
  hb_buffer_t* buf = hb_buffer_create();
  // Each directional run shaped alone, the pen going on from run to run.
  font::for_each_directional_run(text, [&](const font::DirectionalRun& run) {
    hb_buffer_clear_contents(buf);
    hb_buffer_add_utf8(buf, text.data() + run.start, static_cast<int>(run.length), 0, static_cast<int>(run.length));
    hb_buffer_set_direction(buf, run.direction == font::TextDirection::RightToLeft ? HB_DIRECTION_RTL
                                                                                   : HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buf);
    hb_shape(face.hb_font, buf, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* posn = hb_buffer_get_glyph_positions(buf, nullptr);
    shaped = shaped || n > 0;
    for (unsigned i = 0; i < n; ++i) {
      if (info[i].codepoint != 0 && info[i].codepoint <= 0xFFFF) {
        out.push_back({x + px + static_cast<float>(posn[i].x_offset) * k,
                       y + py + static_cast<float>(posn[i].y_offset) * k, k,
                       static_cast<uint16_t>(info[i].codepoint)});
      }
      px += static_cast<float>(posn[i].x_advance) * k;
      py += static_cast<float>(posn[i].y_advance) * k;
    }
  });
  hb_buffer_destroy(buf);
  if (!shaped) return unshaped(tf, text, size, x, y, notdef_advances, stand_in);
  return out;
}

std::shared_ptr<const font::LoadedFace> face_of_bytes(std::string_view bytes) {
  return font::load_face(std::make_shared<const std::string>(bytes));
}

const char* bool_text(bool b) { return b ? "true" : "false"; }

// The text a host face draws: it stands in for a font the PDF writes in WinAnsi, where U+202F is the no-break
// space drawn at the space's width, so the picture draws it the same way.
std::string_view host_text(std::string_view text, std::string& storage) {
  constexpr std::string_view kNarrowNoBreakSpace = "\xE2\x80\xAF";
  size_t at = text.find(kNarrowNoBreakSpace);
  if (at == std::string_view::npos) return text;
  storage.assign(text);
  for (; at != std::string::npos; at = storage.find(kNarrowNoBreakSpace, at)) storage.replace(at, 3, "\xC2\xA0");
  return storage;
}

// The glyphs of a DrawString or DrawStringTransformed: a host font standing in for a standard text font places
// them as the PDF does; any other font lays the text out as usual. A registered font measured by its shaper
// gave a character it lacks glyph 0's advance, so unshaped text moves by that too.
std::vector<GlyphPlacement> command_layout(const detail::PageContext& page, const detail::RasterState& st,
                                          const TextFace& face, bool host, std::string_view text,
                                          std::string& storage, float size, float x, float y) {
  if (!host) {
    const bool notdef_advances = page.call->fonts != nullptr && page.call->fonts->unicode_metrics();
    return layout(face, text, page.call->shape_text, size, x, y, notdef_advances, false);
  }
  if (const font::StandardFontWidths* widths = font::standard_font_widths(st.font_name)) {
    return standard_layout(face, *widths, text, size, x, y);
  }
  return layout(face, host_text(text, storage), page.call->shape_text, size, x, y, false, true);
}

std::shared_ptr<const font::LoadedFace> host_face(detail::PageContext& page,
                                                  const std::shared_ptr<const std::string>& bytes) {
  auto& faces = page.call->host_faces;
  auto it = faces.find(bytes.get());
  if (it != faces.end()) return it->second;
  auto face = font::load_face(bytes);
  faces.emplace(bytes.get(), face);
  return face;
}

enum class Reason { None, ParseFailed, NoPlacements, NoOutlines };

const char* reason_text(Reason r) {
  switch (r) {
    case Reason::ParseFailed: return "parse_failed";
    case Reason::NoPlacements: return "no_placements";
    default: return "no_outlines";
  }
}

// Tries the registry font, then the host font, with `attempt(face, fallback)`; returns the registry's reason and
// the host's outcome for the skip line.
template <class F>
void with_fonts(detail::PageContext& page, const detail::RasterState& st, F&& attempt, Reason& first,
                bool& host_found, Reason& host_reason, bool& drawn) {
  first = Reason::None;
  host_found = false;
  host_reason = Reason::None;
  drawn = false;
  const font::RegisteredFont* reg = page.call->fonts ? page.call->fonts->resolve(st.font_name) : nullptr;
  if (reg) {
    first = reg->face            ? attempt(TextFace{reg->face.get(), nullptr}, false)
            : reg->freetype_face ? attempt(TextFace{nullptr, reg->freetype_face.get()}, false)
                                 : Reason::ParseFailed;
    if (first == Reason::None) {
      drawn = true;
      return;
    }
  }
  std::shared_ptr<const std::string> bytes = resolve_system_font_bytes(st.font_name);
  if (!bytes) return;
  host_found = true;
  auto host = host_face(page, bytes);
  host_reason = host ? attempt(TextFace{host.get(), nullptr}, true) : Reason::ParseFailed;
  drawn = host_reason == Reason::None;
}

// Whether a glyph at page point (x, y) of size fs lies wholly outside the page image; glyphs are taken to reach
// at most four sizes from their origin.
bool outside_page(const detail::CallContext& call, const Transform& device, float x, float y, float fs) {
  const float dx = device.sx * x + device.kx * y + device.tx;
  const float dy = device.ky * x + device.sy * y + device.ty;
  const float scale = std::max(std::fabs(device.sx) + std::fabs(device.kx), std::fabs(device.ky) + std::fabs(device.sy));
  const float reach = 4.0f * fs * scale + 2.0f;
  if (!std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(reach)) return false;
  return dx < -reach || dy < -reach || dx > static_cast<float>(call.width_px) + reach ||
         dy > static_cast<float>(call.height_px) + reach;
}

float font_size_of(const detail::RasterState& st) {
  const float fs = st.font_size.to_f32();
  return fs > 0.0f ? fs : 0.0f;
}

}  // namespace

bool raster_debug_text_enabled() {
  const char* v = std::getenv("VELLORA_RASTER_DEBUG_TEXT");
  if (!v || !base::is_valid_utf8(v)) return false;
  std::string s(v);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return !(s.empty() || s == "0" || s == "false");
}

std::string truncate_debug_text(std::string_view text) {
  std::string out;
  size_t pos = 0, count = 0;
  while (pos < text.size()) {
    if (count == kDebugTextChars) return out + "...";
    const size_t start = pos;
    const char32_t c = base::next_code_point(text, pos);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      out += ' ';
    } else {
      out.append(text.substr(start, pos - start));
    }
    ++count;
  }
  return out;
}

std::vector<GlyphPlacement> layout_text_glyphs(std::string_view font_bytes, std::string_view text, bool shape,
                                               float size, float x, float y) {
  auto face = face_of_bytes(font_bytes);
  if (!face) return {};
  return layout(TextFace{face.get(), nullptr}, text, shape, size, x, y, false, false);
}

std::vector<GlyphPlacement> layout_text_glyphs_unshaped(std::string_view font_bytes, std::string_view text,
                                                        float size, float x, float y) {
  auto face = face_of_bytes(font_bytes);
  if (!face) return {};
  return unshaped(TextFace{face.get(), nullptr}, text, size, x, y, false, false);
}

namespace detail {

void draw_string(PageContext& page, const RasterState& st, const canvas::DrawString& cmd, float H) {
  const float fs = font_size_of(st);
  if (fs <= 0.0f) return;
  const bool debug = raster_debug_text_enabled();
  const float x = cmd.x.to_f32();
  const float baseline = H - cmd.y.to_f32() - fs;
  const Transform device = compose(st.transform, page.call->base);
  std::string host_storage;
  auto attempt = [&](const TextFace& face, bool fallback) -> Reason {
    const std::vector<GlyphPlacement> placements =
        command_layout(page, st, face, fallback, cmd.text, host_storage, fs, x, baseline);
    if (placements.empty()) return Reason::NoPlacements;
    Path path;
    size_t count = 0, culled = 0;
    for (const GlyphPlacement& g : placements) {
      // A glyph whose origin lies far outside the page image cannot reach it: a very long text costs no outlines.
      if (outside_page(*page.call, device, g.x, g.y, fs)) {
        ++culled;
        continue;
      }
      GlyphPathBuilder b{&path, g.x, g.y, g.scale, Transform{}};
      if (glyph_outline(face, g.glyph_id, b)) ++count;
    }
    if (count == 0 && culled == 0) return Reason::NoOutlines;
    if (count > 0) fill_path(page, st, path, device, false);
    count += culled;
    if (debug) {
      std::fprintf(stderr,
                   "[raster-text] draw font='%s' fallback=%s size=%.2f fill_opacity=%.2f clip=%s glyphs=%zu "
                   "at=(%.2f,%.2f) first=(%.2f,%.2f) text='%s'\n",
                   st.font_name.c_str(), bool_text(fallback), double(fs), double(st.fill_alpha),
                   bool_text(st.clip != nullptr), count, double(x), double(baseline), double(placements[0].x),
                   double(placements[0].y), truncate_debug_text(cmd.text).c_str());
    }
    return Reason::None;
  };
  Reason first, host_reason;
  bool host_found, drawn;
  with_fonts(page, st, attempt, first, host_found, host_reason, drawn);
  if (drawn || !debug) return;
  const std::string shown = truncate_debug_text(cmd.text);
  if (first != Reason::None) {
    std::fprintf(stderr, "[raster-text] skip: %s font='%s' text='%s'\n", reason_text(first), st.font_name.c_str(),
                 shown.c_str());
  } else if (host_found) {
    std::fprintf(stderr, "[raster-text] skip: %s font='%s' text='%s'\n", reason_text(host_reason),
                 st.font_name.c_str(), shown.c_str());
  } else {
    std::fprintf(stderr, "[raster-text] skip: unresolved font='%s' text='%s'\n", st.font_name.c_str(),
                 shown.c_str());
  }
}

void draw_string_transformed(PageContext& page, const RasterState& st, const canvas::DrawStringTransformed& cmd) {
  const float fs = font_size_of(st);
  if (fs <= 0.0f || cmd.text.empty()) return;
  const Transform tm{cmd.m00, cmd.m10, cmd.m01, cmd.m11, cmd.x.to_f32(), cmd.y.to_f32()};
  const Transform device = compose(st.transform, page.call->base);
  std::string host_storage;
  auto attempt = [&](const TextFace& face, bool fallback) -> Reason {
    const std::vector<GlyphPlacement> placements =
        command_layout(page, st, face, fallback, cmd.text, host_storage, fs, 0, 0);
    if (placements.empty()) return Reason::NoPlacements;
    Path path;
    size_t count = 0, culled = 0;
    const float glyph_scale = std::max(std::fabs(tm.sx) + std::fabs(tm.kx), std::fabs(tm.ky) + std::fabs(tm.sy));
    for (const GlyphPlacement& g : placements) {
      const float ox = tm.sx * g.x + tm.kx * g.y + tm.tx, oy = tm.ky * g.x + tm.sy * g.y + tm.ty;
      if (outside_page(*page.call, device, ox, oy, fs * glyph_scale)) {
        ++culled;
        continue;
      }
      GlyphPathBuilder b{&path, g.x, g.y, g.scale, tm};
      if (glyph_outline(face, g.glyph_id, b)) ++count;
    }
    if (count == 0 && culled == 0) return Reason::NoOutlines;
    if (count == 0) return Reason::None;
    fill_path(page, st, path, device, false);
    return Reason::None;
  };
  Reason first, host_reason;
  bool host_found, drawn;
  with_fonts(page, st, attempt, first, host_found, host_reason, drawn);
}

void draw_glyph_run(PageContext& page, const RasterState& st, const canvas::DrawGlyphRun& cmd, float H) {
  const float fs = font_size_of(st);
  if (fs <= 0.0f || cmd.glyph_ids.empty()) return;
  const bool debug = raster_debug_text_enabled();
  const Transform device = compose(st.transform, page.call->base);
  const float x0 = cmd.x.to_f32(), y0 = H - cmd.y.to_f32();
  auto attempt = [&](const TextFace& face, bool fallback) -> Reason {
    const float scale = fs / static_cast<float>(face.units_per_em());
    float pen_x = x0, pen_y = y0;
    size_t filled = 0, blank = 0, missing = 0, culled = 0;
    const float glyph_scale = std::max(std::fabs(cmd.m00) + std::fabs(cmd.m10), std::fabs(cmd.m01) + std::fabs(cmd.m11));
    Path path;
    for (size_t i = 0; i < cmd.glyph_ids.size(); ++i) {
      const uint16_t gid = cmd.glyph_ids[i];
      int32_t adv = 0;
      const bool advance = has_advance(face, gid, adv);
      if (gid != 0 && outside_page(*page.call, device, pen_x, pen_y, fs * glyph_scale)) {
        ++culled;
      } else if (gid != 0) {
        GlyphPathBuilder b{&path, 0, 0, scale, Transform{cmd.m00, cmd.m10, cmd.m01, cmd.m11, pen_x, pen_y}};
        if (glyph_outline(face, gid, b)) {
          ++filled;
        } else if (!b.started) {
          (advance ? blank : missing)++;
        }
      }
      float tx, ty;
      if (i < cmd.advances.size()) {
        tx = cmd.advances[i].first.to_f32();
        ty = cmd.advances[i].second.to_f32();
      } else if (advance) {
        tx = cmd.m00 * static_cast<float>(adv) * scale;
        ty = cmd.m01 * static_cast<float>(adv) * scale;
      } else {
        tx = fs / 2.0f;
        ty = 0.0f;
      }
      if (std::isfinite(tx) && std::isfinite(ty)) {
        pen_x += tx;
        pen_y += ty;
      }
    }
    if (filled == 0 && culled == 0) return blank > 0 && missing == 0 ? Reason::None : Reason::NoOutlines;
    if (filled == 0) return Reason::None;
    fill_path(page, st, path, device, false);
    if (debug) {
      std::fprintf(stderr, "[raster-glyph] draw font='%s' fallback=%s size=%.2f clip=%s glyphs=%zu at=(%.2f,%.2f)\n",
                   st.font_name.c_str(), bool_text(fallback), double(fs), bool_text(st.clip != nullptr), filled,
                   double(x0), double(y0));
    }
    return Reason::None;
  };
  Reason first, host_reason;
  bool host_found, drawn;
  with_fonts(page, st, attempt, first, host_found, host_reason, drawn);
}

}  // namespace detail

}  // namespace vellora::raster
