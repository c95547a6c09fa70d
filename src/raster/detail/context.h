// The interpreter's state: graphics state, current path, clip list, the call's form table and image cache.
// Internal to the raster module (Cairo appears only here and in the module's .cpp files).
#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "canvas/command.h"
#include "raster/raster.h"

namespace vellora::font {
struct LoadedFace;
}

namespace vellora::raster::detail {

// One path step in page space (bottom-up points), untransformed.
struct PathSeg {
  enum class Op : uint8_t { Move, Line, Quad, Cubic, Close } op;
  float p[6] = {0, 0, 0, 0, 0, 0};
};

struct Path {
  std::vector<PathSeg> segs;
  // Whether any segment draws (a lone move-to does not).
  bool drawable() const;
  void move_to(float x, float y) { segs.push_back({PathSeg::Op::Move, {x, y}}); }
  void line_to(float x, float y) { segs.push_back({PathSeg::Op::Line, {x, y}}); }
  void quad_to(float x1, float y1, float x, float y) { segs.push_back({PathSeg::Op::Quad, {x1, y1, x, y}}); }
  void cubic_to(float x1, float y1, float x2, float y2, float x, float y) {
    segs.push_back({PathSeg::Op::Cubic, {x1, y1, x2, y2, x, y}});
  }
  void close() { segs.push_back({PathSeg::Op::Close, {}}); }
  // A rectangle from its lower-left corner; false when a value is not finite or a side is negative.
  bool rect(float x, float y, float w, float h);
};

// The clip: an immutable chain of paths intersected, shared by every saved state that holds it.
struct ClipNode {
  std::shared_ptr<const ClipNode> parent;
  Path path;
  bool evenodd = false;
  Transform device;
};

struct RasterState {
  Transform transform;
  types::Color fill_color{0, 0, 0};
  types::Color stroke_color{0, 0, 0};
  float fill_alpha = 1;
  float stroke_alpha = 1;
  types::MixBlendMode blend_mode = types::MixBlendMode::Normal;
  types::Pt line_width = types::Pt::one();
  types::Pt miter_limit = types::Pt::one() * int64_t(4);
  uint8_t line_cap = 0;
  uint8_t line_join = 0;
  std::vector<types::Pt> dash_pattern;
  types::Pt dash_phase;
  std::string font_name = "Helvetica";
  types::Pt font_size = types::Pt::one() * int64_t(12);
  std::shared_ptr<const ClipNode> clip;
};

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::shared_ptr<cairo_surface_t>;

// Decoded images of one call within a byte budget; failures are kept for good.
class ImageCache {
 public:
  // The drawable surface of an id, decoding it on first use (or after eviction); null for a failure.
  SurfacePtr get(std::string_view id);

 private:
  struct Slot {
    SurfacePtr surface;  // null: failed
    uint64_t bytes = 0;
    std::list<std::string_view>::iterator use;
    bool in_lru = false;
  };
  std::unordered_map<std::string_view, Slot> slots_;
  std::list<std::string_view> lru_;  // decoded ids, most recently drawn first
  uint64_t total_ = 0;
};

// Everything one call shares between its pages and forms.
struct CallContext {
  std::unordered_map<std::string_view, const canvas::DefineForm*> forms;
  ImageCache images;
  const font::FontRegistry* fonts = nullptr;
  bool shape_text = true;
  Transform base;
  // Parsed host fonts by buffer (each face keeps its buffer alive, so an address is never reused meanwhile).
  std::unordered_map<const std::string*, std::shared_ptr<const font::LoadedFace>> host_faces;
  uint32_t width_px = 0, height_px = 0;
};

// The gradients of one page, one Cairo pattern per distinct shading, stop list and opacity.
class ShadingPatterns {
 public:
  ShadingPatterns() = default;
  ShadingPatterns(const ShadingPatterns&) = delete;
  ShadingPatterns& operator=(const ShadingPatterns&) = delete;
  ~ShadingPatterns();

  // The pattern of a shading whose coordinates are already in page space (`coords`: x0, y0, x1, y1 for an axial
  // one; x0, y0, x1, y1, radius for a radial one); null when Cairo refuses it. Owned by this cache.
  cairo_pattern_t* get(const types::Shading& shading, const std::array<float, 5>& coords, float alpha);

 private:
  struct Key {
    const types::Shading* shading;  // the command's, alive for the whole call
    std::array<float, 5> coords;
    float alpha;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  struct KeyEq {
    bool operator()(const Key& a, const Key& b) const;
  };
  std::unordered_map<Key, cairo_pattern_t*, KeyHash, KeyEq> patterns_;
};

// One page: the Cairo context over the page image, and what the page has spent of its budgets.
struct PageContext {
  CallContext* call;
  cairo_surface_t* surface;
  cairo_t* cr;
  uint32_t form_draws = 0;
  uint64_t path_segments = 0;
  // A failure of a Cairo context other than `cr` (the backdrop mask's); fails the page like one of `cr`.
  cairo_status_t failure = CAIRO_STATUS_SUCCESS;
  ShadingPatterns shadings{};
};

// Interprets commands onto the page. H and W are the page's (or form's) height and width in points. Fails only
// when Cairo does (out of memory), with Cairo's status text.
base::Result<void> render_commands(PageContext& page, const std::vector<canvas::Command>& commands,
                                   RasterState& state, float H, float W, int depth);

// Takes `n` path segments from the page's budget; false, taking nothing, when they do not fit.
bool spend_path_segments(PageContext& page, uint64_t n);

// The stops Cairo is given for a shading: clamped, non-decreasing, at the fill opacity, resampled to at most
// kMaxGradientStops evenly spaced stops.
struct GradientStop {
  double offset, r, g, b, a;
};
std::vector<GradientStop> gradient_stops(const std::vector<types::ShadingStop>& stops, float fill_alpha);

// Painting helpers shared by the text and backdrop code.
bool set_matrix(cairo_t* cr, const Transform& t);
void append_path(cairo_t* cr, const Path& path);
// Applies the state's clip chain to the context (inside a save/restore of the caller).
void apply_clip(cairo_t* cr, const ClipNode* clip);
void set_fill_source(cairo_t* cr, types::Color c, types::MixBlendMode mode, float alpha);
// Fills a page-space path under `device`, with the state's clip, in the fill paint.
void fill_path(PageContext& page, const RasterState& state, const Path& path, const Transform& device,
               bool evenodd);

// The three text commands and the backdrop filter.
void draw_string(PageContext& page, const RasterState& state, const canvas::DrawString& cmd, float H);
void draw_string_transformed(PageContext& page, const RasterState& state, const canvas::DrawStringTransformed& cmd);
void draw_glyph_run(PageContext& page, const RasterState& state, const canvas::DrawGlyphRun& cmd, float H);
void apply_backdrop_filter(PageContext& page, const RasterState& state, const canvas::ApplyBackdropFilter& cmd,
                           float H);

// Decode attempts on this thread, for tests of the cache.
uint64_t& decode_attempts();

}  // namespace vellora::raster::detail
