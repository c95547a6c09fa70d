// Planning pages into paintables, the bounding-box pass and the plan's debug lines.
#include "jit/plan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/unicode.h"
#include "canvas/save_stack.h"
#include "debug/json.h"
#include "font/registry.h"
#include "font/standard_fonts.h"
#include "jit/limits.h"

namespace vellora::jit {

// Any value other than Background or Content, including one outside the enum, reads as "overlay".
const char* to_word(PaintLayer layer) {
  switch (layer) {
    case PaintLayer::Background:
      return "bg";
    case PaintLayer::Content:
      return "content";
    case PaintLayer::Overlay:
      break;
  }
  return "overlay";
}

namespace {

// Meta key whose value is an "x,y,w,h" box; once seen, the box pass stops measuring drawing
// commands.
constexpr std::string_view kBboxKey = "__vlr_bbox";

// [a b c d e f]: x' = a·x + c·y + e, y' = b·x + d·y + f.
struct Matrix {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  // M × this: M acts first, as PDF's cm composes.
  Matrix pre(const Matrix& m) const {
    // Composes so the new matrix acts on coordinates before the current one: after Translate(10,0)
    // then Scale(2,2), e stays 10 and a is 2, so (1,1) maps to (12,2).
    return Matrix{m.a * a + m.b * c,         m.a * b + m.b * d,         m.c * a + m.d * c,
                  m.c * b + m.d * d,         m.e * a + m.f * c + e,     m.e * b + m.f * d + f};
  }
  std::pair<float, float> map(float x, float y) const { return {a * x + c * y + e, b * x + d * y + f}; }
};

// Running minimum and maximum; NaN on either side yields the other value.
struct Extent {
  // False until the first point, which seeds both minimum and maximum so the starting zeros never
  // count.
  bool any = false;
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;

  void add(float x, float y) {
    if (!any) {
      any = true;
      min_x = max_x = x;
      min_y = max_y = y;
      return;
    }
    min_x = std::fmin(min_x, x);
    min_y = std::fmin(min_y, y);
    max_x = std::fmax(max_x, x);
    max_y = std::fmax(max_y, y);
  }
};

// Counts code points by stepping base::next_code_point until pos reaches the end of the text.
size_t scalar_count(std::string_view text) {
  size_t n = 0, pos = 0;
  while (pos < text.size()) {
    base::next_code_point(text, pos);
    ++n;
  }
  return n;
}

// Walks one page's commands tracking the current matrix, font and pending path points, and grows
// an extent in the commands' coordinate space; a box marker switches it to marker mode.
class BoxPass {
 public:
  explicit BoxPass(const font::FontRegistry* fonts) : fonts_(fonts) {}

  void run(const std::vector<canvas::Command>& commands) {
    for (const canvas::Command& cmd : commands) {
      // In marker mode only further box markers add to the extent; drawing commands and state
      // changes are skipped.
      if (marker_only_) {
        if (const auto* meta = std::get_if<canvas::Meta>(&cmd.as_variant()); meta && meta->key == kBboxKey) {
          add_marker(meta->value);
        }
        continue;
      }
      std::visit([this](const auto& c) { on(c); }, cmd.as_variant());
    }
  }

  // Width and height come from the extent; a single point gives 0, and a NaN difference also
  // becomes 0 through the comparison.
  std::optional<PaintBox> result() const {
    if (!extent_.any) return std::nullopt;
    const float w = extent_.max_x - extent_.min_x;
    const float h = extent_.max_y - extent_.min_y;
    return PaintBox{types::Pt::from_f32(extent_.min_x), types::Pt::from_f32(extent_.min_y),
                    types::Pt::from_f32(w > 0 ? w : 0.0f), types::Pt::from_f32(h > 0 ? h : 0.0f)};
  }

 private:
  void apply(const Matrix& m) { ctm_ = ctm_.pre(m); }
  void add_mapped(float x, float y) {
    auto [mx, my] = ctm_.map(x, y);
    extent_.add(mx, my);
  }
  // All four corners pass through the matrix, so a rotated or skewed rectangle yields the
  // axis-aligned box around it.
  void add_rect(types::Pt x, types::Pt y, float w, float h) {
    const float fx = x.to_f32(), fy = y.to_f32();
    add_mapped(fx, fy);
    add_mapped(fx + w, fy);
    add_mapped(fx, fy + h);
    add_mapped(fx + w, fy + h);
  }
  // Path points are mapped with the matrix current when they are added, and count only once a
  // painting operator arrives; until then they wait in pending_.
  void pend(types::Pt x, types::Pt y) { pending_.push_back(ctm_.map(x.to_f32(), y.to_f32())); }
  void paint() {
    for (auto [x, y] : pending_) extent_.add(x, y);
    pending_.clear();
  }
  // A malformed value is ignored; a valid one adds its two corners unmapped, as page coordinates,
  // keeps the extent already gathered, and turns on marker mode.
  void add_marker(const std::string& value) {
    auto box = parse_bbox_meta(value);
    if (!box) return;
    const float x = box->x.to_f32(), y = box->y.to_f32();
    extent_.add(x, y);
    extent_.add(x + box->w.to_f32(), y + box->h.to_f32());
    marker_only_ = true;
  }
  // Width comes from the registry when one is given, else from the standard-font metrics, else 0.6
  // of the font size per code point: "abc" at 12 pt gives 3 × 0.6 × 12 = 21.6. The height is the
  // font size.
  void text(types::Pt x, types::Pt y, const std::string& s) {
    float width;
    if (fonts_) {
      width = fonts_->measure_text_width(font_name_, font_size_, s).to_f32();
    } else if (auto standard = font::standard_font_text_width(font_name_, font_size_, s)) {
      width = standard->to_f32();
    } else {
      const float w = static_cast<float>(scalar_count(s)) * 0.6f * font_size_.to_f32();
      // Round-tripped through Pt so the estimate is rounded the same way as the widths the other
      // two branches return as Pt.
      width = types::Pt::from_f32(w).to_f32();
    }
    add_rect(x, y, width, font_size_.to_f32());
  }

  // Only the matrix and font are saved; pending path points are not.
  void on(const canvas::SaveState&) { saved_.save({ctm_, font_name_, font_size_}); }
  void on(const canvas::RestoreState&) {
    Saved s;
    // When saved_.restore gives nothing back, the matrix resets to identity but the current font
    // stays.
    if (!saved_.restore(s)) {
      ctm_ = Matrix{};
      return;
    }
    ctm_ = s.ctm;
    font_name_ = s.font_name;
    font_size_ = s.font_size;
  }
  void on(const canvas::Translate& c) { apply(Matrix{1, 0, 0, 1, c.tx.to_f32(), c.ty.to_f32()}); }
  void on(const canvas::Scale& c) { apply(Matrix{c.sx, 0, 0, c.sy, 0, 0}); }
  void on(const canvas::Rotate& c) {
    // The angle goes to cos and sin directly, so it is in radians.
    const float co = std::cos(c.angle), si = std::sin(c.angle);
    apply(Matrix{co, si, -si, co, 0, 0});
  }
  void on(const canvas::ConcatMatrix& c) { apply(Matrix{c.a, c.b, c.c, c.d, c.e.to_f32(), c.f.to_f32()}); }
  void on(const canvas::SetFontName& c) { font_name_ = c.name; }
  void on(const canvas::SetFontSize& c) { font_size_ = c.size; }
  void on(const canvas::MoveTo& c) { pend(c.x, c.y); }
  void on(const canvas::LineTo& c) { pend(c.x, c.y); }
  // Control points are included, so the box covers the curve's control polygon, which can reach
  // beyond the curve itself.
  void on(const canvas::CurveTo& c) {
    pend(c.x1, c.y1);
    pend(c.x2, c.y2);
    pend(c.x, c.y);
  }
  void on(const canvas::Fill&) { paint(); }
  void on(const canvas::FillEvenOdd&) { paint(); }
  void on(const canvas::Stroke&) { paint(); }
  void on(const canvas::FillStroke&) { paint(); }
  void on(const canvas::FillStrokeEvenOdd&) { paint(); }
  void on(const canvas::ShadingFill&) { paint(); }
  void on(const canvas::DrawRect& c) { add_rect(c.x, c.y, c.width.to_f32(), c.height.to_f32()); }
  void on(const canvas::DrawImage& c) { add_rect(c.x, c.y, c.width.to_f32(), c.height.to_f32()); }
  void on(const canvas::DrawForm& c) { add_rect(c.x, c.y, c.width.to_f32(), c.height.to_f32()); }
  void on(const canvas::DrawString& c) { text(c.x, c.y, c.text); }
  void on(const canvas::DrawStringTransformed& c) { text(c.x, c.y, c.text); }
  // Tracks the pen through the advances, then pads the range by the font size (at least 1) on
  // every side before mapping: x 100 with advances (10,0) twice at 12 pt spans 88 to 132.
  void on(const canvas::DrawGlyphRun& c) {
    float px = c.x.to_f32(), py = c.y.to_f32();
    float min_x = px, max_x = px, min_y = py, max_y = py;
    for (const auto& [dx, dy] : c.advances) {
      px += dx.to_f32();
      py += dy.to_f32();
      min_x = std::fmin(min_x, px);
      max_x = std::fmax(max_x, px);
      min_y = std::fmin(min_y, py);
      max_y = std::fmax(max_y, py);
    }
    const float s = std::fmax(font_size_.to_f32(), 1.0f);
    add_mapped(min_x - s, min_y - s);
    add_mapped(max_x + s, min_y - s);
    add_mapped(min_x - s, max_y + s);
    add_mapped(max_x + s, max_y + s);
  }
  // Outside marker mode a box marker is handled here; inside it, run catches markers before any
  // visit.
  void on(const canvas::Meta& c) {
    if (c.key == kBboxKey) add_marker(c.value);
  }
  // Every other command kind leaves the box untouched.
  template <class T>
  void on(const T&) {}

  // The matrix and the font follow save and restore, as in the PDF written from the same commands.
  struct Saved {
    Matrix ctm;
    std::string_view font_name;
    types::Pt font_size;
  };

  const font::FontRegistry* fonts_;
  Matrix ctm_;
  canvas::SaveStack<Saved> saved_;
  // Points into the command list being walked, which outlives the pass.
  std::string_view font_name_ = "Helvetica";
  types::Pt font_size_ = types::Pt::from_milli(12000);
  std::vector<std::pair<float, float>> pending_;
  Extent extent_;
  // Set by the first valid box marker and never cleared for the rest of the pass.
  bool marker_only_ = false;
};

// Accepts an optional sign and ASCII digits only; blanks, an empty string or overflow give none.
std::optional<int64_t> parse_i64(std::string_view s) {
  if (s.empty()) return std::nullopt;
  bool neg = false;
  if (s.front() == '+' || s.front() == '-') {
    neg = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // Accumulate negatively so that the minimum value parses.
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    // The builtins report overflow instead of wrapping, so an out-of-range number fails rather
    // than parsing to a wrong value.
    if (__builtin_mul_overflow(v, 10, &v) || __builtin_sub_overflow(v, c - '0', &v)) return std::nullopt;
  }
  if (neg) return v;
  // "9223372036854775808" accumulates to the minimum, which has no positive counterpart, so it is
  // rejected here.
  if (v == std::numeric_limits<int64_t>::min()) return std::nullopt;
  return -v;
}

// Writes an x/y/w/h object with three decimals per value.
void append_box(std::string& out, float x, float y, float w, float h) {
  out += "{\"x\":";
  debug::append_json_fixed(out, x, 3);
  out += ",\"y\":";
  debug::append_json_fixed(out, y, 3);
  out += ",\"w\":";
  debug::append_json_fixed(out, w, 3);
  out += ",\"h\":";
  debug::append_json_fixed(out, h, 3);
  out += '}';
}

void append_string(std::string& out, std::string_view s) {
  out += '"';
  debug::append_json_escaped(out, s);
  out += '"';
}

// Every lists are cut at kDocplanEveryLimit: 250 values show the first 200, then "truncated":true
// and "total":250.
void append_value(std::string& out, const page_data::PageDataValue& v) {
  switch (v.kind) {
    case page_data::PageDataOp::Kind::Every: {
      out += "{\"every\":[";
      const size_t shown = std::min(v.every.size(), kDocplanEveryLimit);
      for (size_t i = 0; i < shown; ++i) {
        if (i) out += ',';
        append_string(out, v.every[i]);
      }
      out += ']';
      if (v.every.size() > kDocplanEveryLimit) {
        out += ",\"truncated\":true,\"total\":";
        out += std::to_string(v.every.size());
      }
      out += '}';
      break;
    }
    case page_data::PageDataOp::Kind::Count:
      out += "{\"count\":" + std::to_string(v.count) + "}";
      break;
    case page_data::PageDataOp::Kind::Sum:
      out += "{\"sum\":" + std::to_string(v.sum) + ",\"scale\":" + std::to_string(v.scale) + "}";
      break;
  }
}

}  // namespace

// Runs a fresh pass over the commands; none when nothing drawn or marked has extent.
std::optional<PaintBox> commands_bbox(const std::vector<canvas::Command>& commands, const font::FontRegistry* fonts) {
  BoxPass pass(fonts);
  pass.run(commands);
  return pass.result();
}

// Needs four comma-separated integers; each piece is trimmed, then parsed.
std::optional<PaintBox> parse_bbox_meta(std::string_view value) {
  int64_t v[4];
  size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    // After the last comma pos is set past the end, so a missing piece fails here: "1,2,3" (size
    // 5) reaches the fourth round with pos 6. "1,2,3," instead yields an empty fourth piece, which
    // parse_i64 rejects.
    if (pos > value.size()) return std::nullopt;
    const size_t comma = value.find(',', pos);
    const std::string_view piece = value.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
    auto n = parse_i64(base::trim_unicode_white_space(piece));
    if (!n) return std::nullopt;
    v[i] = *n;
    pos = comma == std::string_view::npos ? value.size() + 1 : comma + 1;
  }
  return PaintBox{types::Pt::from_milli(v[0]), types::Pt::from_milli(v[1]), types::Pt::from_milli(v[2]),
                  types::Pt::from_milli(v[3])};
}

// Plans one page per page of document; background and overlay pages beyond that count, and
// page_data entries beyond it, are never used.
DocPlan plan_document_with_overlay(uint64_t doc_id, const canvas::Document& document,
                                   const canvas::Document* background, const canvas::Document* overlay,
                                   std::optional<page_data::PageDataContext> page_data,
                                   std::optional<debug::DebugLogger> debug, const font::FontRegistry* fonts) {
  DocPlan plan;
  const size_t count = document.pages.size();
  // Used as a paintable's box when its commands have no extent: the whole page.
  const PaintBox fallback{types::Pt::zero(), types::Pt::zero(), document.page_size.width,
                          document.page_size.height};
  plan.pages.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    PagePlan page;
    if (page_data && i < page_data->pages.size()) page.data = page_data->pages[i];
    auto add = [&](const canvas::Document* src, PaintLayer layer) {
      // Missing sources, missing pages and empty command lists add no paintable.
      if (!src || i >= src->pages.size() || src->pages[i].commands.empty()) return;
      const std::vector<canvas::Command>& cmds = src->pages[i].commands;
      Paintable p;
      p.bbox = commands_bbox(cmds, fonts).value_or(fallback);
      // Ids follow the order of the add calls below (content, background, overlay), so a page's
      // ids are not in layer order.
      p.id = plan.commands.size();
      p.layer = layer;
      // Each list is copied into the plan; the sources are left as they were.
      plan.commands.push_back(cmds);
      page.placements.push_back(std::move(p));
    };
    add(&document, PaintLayer::Content);
    add(background, PaintLayer::Background);
    add(overlay, PaintLayer::Overlay);
    // Stable sort puts background first, content second and overlay last, the order paint_page
    // also enforces.
    std::stable_sort(page.placements.begin(), page.placements.end(),
                     [](const Paintable& a, const Paintable& b) { return a.layer < b.layer; });
    page.n = i + 1;
    page.page_count = count;
    plan.pages.push_back(std::move(page));
  }
  // Moved only after the loop, which still reads page_data for every page.
  plan.page_data = std::move(page_data);
  plan.doc_id = doc_id;
  plan.page_size = document.page_size;
  plan.page_count = count;
  // Logged after every field is set, since both lines read doc_id, page_data and the page counts.
  if (debug) {
    debug->log_json(plan_json(plan, background, overlay));
    debug->log_json(docplan_json(plan));
  }
  return plan;
}

// page_bounds is the union of each page's placement boxes, or null for a page with no placements;
// overlay_pages and background_pages count whole source documents.
std::string plan_json(const DocPlan& plan, const canvas::Document* background, const canvas::Document* overlay) {
  std::string out = "{\"type\":\"jit.plan\",\"doc_id\":" + std::to_string(plan.doc_id);
  out += ",\"pages\":" + std::to_string(plan.pages.size());
  out += ",\"paintables\":" + std::to_string(plan.commands.size());
  out += ",\"overlay_pages\":" + std::to_string(overlay ? overlay->pages.size() : 0);
  out += ",\"background_pages\":" + std::to_string(background ? background->pages.size() : 0);
  out += ",\"page_data\":";
  out += plan.page_data ? "true" : "false";
  out += ",\"page_bounds\":[";
  for (size_t i = 0; i < plan.pages.size(); ++i) {
    if (i) out += ',';
    Extent e;
    for (const Paintable& p : plan.pages[i].placements) {
      if (!p.bbox) continue;
      const float x = p.bbox->x.to_f32(), y = p.bbox->y.to_f32();
      e.add(x, y);
      e.add(x + p.bbox->w.to_f32(), y + p.bbox->h.to_f32());
    }
    if (!e.any) {
      out += "null";
      continue;
    }
    const float w = e.max_x - e.min_x, h = e.max_y - e.min_y;
    append_box(out, e.min_x, e.min_y, w > 0 ? w : 0.0f, h > 0 ? h : 0.0f);
  }
  out += "]}";
  return out;
}

// Writes placements in their stored order and each page's data with its keys sorted, so the line
// does not depend on the map's iteration order.
std::string docplan_json(const DocPlan& plan) {
  std::string out = "{\"type\":\"jit.docplan\",\"doc_id\":" + std::to_string(plan.doc_id);
  out += ",\"page_size\":{\"w\":";
  debug::append_json_fixed(out, plan.page_size.width.to_f32(), 3);
  out += ",\"h\":";
  debug::append_json_fixed(out, plan.page_size.height.to_f32(), 3);
  out += "},\"page_count\":" + std::to_string(plan.page_count);
  out += ",\"font_use\":" + std::to_string(plan.font_use.size());
  out += ",\"pages\":[";
  for (size_t i = 0; i < plan.pages.size(); ++i) {
    const PagePlan& page = plan.pages[i];
    if (i) out += ',';
    out += "{\"n\":" + std::to_string(page.n) + ",\"page_count\":" + std::to_string(page.page_count);
    out += ",\"placements\":[";
    for (size_t j = 0; j < page.placements.size(); ++j) {
      const Paintable& p = page.placements[j];
      if (j) out += ',';
      out += "{\"id\":" + std::to_string(p.id) + ",\"layer\":\"" + to_word(p.layer) + "\"";
      if (p.bbox) {
        out += ",\"bbox\":";
        append_box(out, p.bbox->x.to_f32(), p.bbox->y.to_f32(), p.bbox->w.to_f32(), p.bbox->h.to_f32());
      }
      if (p.tx) {
        out += ",\"tx\":[";
        for (size_t k = 0; k < 6; ++k) {
          if (k) out += ',';
          debug::append_json_fixed(out, (*p.tx)[k], 6);
        }
        out += ']';
      }
      out += '}';
    }
    out += ']';
    if (page.data) {
      std::vector<const std::string*> keys;
      keys.reserve(page.data->size());
      for (const auto& kv : *page.data) keys.push_back(&kv.first);
      // Sorting pointers to the keys avoids copying the strings; each value is then looked up
      // again by its key.
      std::sort(keys.begin(), keys.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
      out += ",\"data\":{";
      for (size_t k = 0; k < keys.size(); ++k) {
        if (k) out += ',';
        append_string(out, *keys[k]);
        out += ':';
        append_value(out, page.data->at(*keys[k]));
      }
      out += '}';
    }
    out += '}';
  }
  out += "]}";
  return out;
}

}  // namespace vellora::jit
