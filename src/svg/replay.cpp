// Replay of compiled items as drawing commands at the picture's corner: stored values are only offset, and
// colour and line state is emitted only where it differs from the canvas's current state.
#include <cmath>

#include "canvas/canvas.h"
#include "svg/svg.h"

namespace vellora::svg {

namespace {

using types::Pt;

// x + Pt::from_f32(v) with x's milli-points taken once: from_f32 lands on whole milli-points, which to_milli
// gives back exactly below 2^40 of them, so the sum needs a single conversion.
struct Origin {
  Pt at;
  int64_t milli;

  explicit Origin(Pt p) : at(p), milli(p.to_milli()) {}

  // A non-finite v adds nothing and yields the origin. Values under 2^40 milli-points are added as
  // integers, in 128 bits so the sum cannot overflow. With an origin of 72000 milli-points and v =
  // 1.5, the result is 73500. Larger values fall back to Pt addition.
  Pt operator+(float v) const {
    if (!std::isfinite(v)) return Pt::from_milli(milli);
    const double m = std::round(static_cast<double>(v) * 1000.0);
    if (std::fabs(m) < 0x1p40) return Pt::from_milli(static_cast<__int128>(milli) + static_cast<int64_t>(m));
    return at + Pt::from_f32(v);
  }
};

// x and y are also used as floats to shift shadings. ox and oy hold their milli-point forms for
// segment offsets.
struct Replay {
  canvas::Canvas& canvas;
  Pt x, y;
  Origin ox{x}, oy{y};

  void push(canvas::Command c) { canvas.commands.push_back(std::move(c)); }

  // Each segment becomes one canvas command whose coordinates are offset by the picture's corner.
  void emit_path(const std::vector<PathSeg>& segments) {
    for (const PathSeg& s : segments) {
      switch (s.tag) {
        case PathSeg::Tag::MoveTo:
          push(canvas::MoveTo{ox + s.x, oy + s.y});
          break;
        case PathSeg::Tag::LineTo:
          push(canvas::LineTo{ox + s.x, oy + s.y});
          break;
        case PathSeg::Tag::CurveTo:
          push(canvas::CurveTo{ox + s.x1, oy + s.y1, ox + s.x2, oy + s.y2, ox + s.x, oy + s.y});
          break;
        case PathSeg::Tag::Close:
          push(canvas::ClosePath{});
          break;
      }
    }
  }

  // A NaN component always differs.
  static bool differs(const types::Color& a, const types::Color& b) {
    return !(a.r == b.r) || !(a.g == b.g) || !(a.b == b.b);
  }

  // Expects stroke.color to be set, since it is dereferenced. Each part is compared with the
  // canvas state and emitted only on change. The state is updated along the way, so it keeps
  // mirroring the commands already pushed.
  void stroke_state(const SvgStyle& style) {
    canvas::GraphicsState& st = canvas.state;
    if (differs(*style.stroke.color, st.stroke_color)) {
      st.stroke_color = *style.stroke.color;
      push(canvas::SetStrokeColor{st.stroke_color});
    }
    // Converting the width to Pt first makes the comparison with line_width use the same units.
    const Pt width = Pt::from_f32(style.stroke_width);
    if (width != st.line_width) {
      st.line_width = width;
      push(canvas::SetLineWidth{width});
    }
    if (style.line_cap != st.line_cap) {
      st.line_cap = style.line_cap;
      push(canvas::SetLineCap{style.line_cap});
    }
    if (style.line_join != st.line_join) {
      st.line_join = style.line_join;
      push(canvas::SetLineJoin{style.line_join});
    }
  }

  void image(const CompiledImage& im) {
    // Only the position is offset by the corner; the width and height are converted unchanged.
    push(canvas::DrawImage{ox + im.x, oy + im.y, Pt::from_f32(im.width),
                           Pt::from_f32(im.height), im.href});
  }

  // An item draws nothing unless a shading or fill colour paints, or a stroke colour paints with a
  // width above 0. A clip is set up inside its own save, which is restored at the very end, after
  // the painting commands.
  void path(const CompiledPath& item) {
    const SvgStyle& style = item.style;
    const bool fill_paints = style.fill_shading.has_value() || style.fill.color.has_value();
    const bool stroke_paints = style.stroke.color.has_value() && style.stroke_width > 0.0f;
    if (!fill_paints && !stroke_paints) return;
    if (item.clip) {
      canvas.save_state();
      emit_path(item.clip->segments);
      push(canvas::ClipPath{item.clip->evenodd});
    }
    if (stroke_paints) {
      // The miter limit and dash are pushed every time a stroke paints, without diffing. A
      // negative miter limit clamps to 0. An empty dash array sends an empty pattern with a
      // default phase.
      push(canvas::SetMiterLimit{std::max(Pt::from_f32(style.miter_limit), Pt::zero())});
      canvas::SetDash dash;
      for (float d : style.dash_array) dash.pattern.push_back(Pt::from_f32(d));
      if (!style.dash_array.empty()) dash.phase = Pt::from_f32(style.dash_offset);
      push(std::move(dash));
    }
    // Opacity is always pushed, with each value clamped to 0..1.
    if (style.fill_opacity < 1.0f || style.stroke_opacity < 1.0f) {
      push(canvas::SetOpacity{std::fmin(std::fmax(style.fill_opacity, 0.0f), 1.0f),
                              std::fmin(std::fmax(style.stroke_opacity, 0.0f), 1.0f)});
    } else {
      push(canvas::SetOpacity{1.0f, 1.0f});
    }
    if (style.fill_shading) {
      // The path serves as a clip for the shading inside its own save and restore. The stroke is
      // drawn after the restore, so it is not cut by the fill area.
      canvas.save_state();
      emit_path(item.segments);
      push(canvas::ClipPath{style.fill_evenodd});
      // A copy is shifted by the corner, in floats, so the compiled item stays unchanged for later
      // replays.
      types::Shading moved = *style.fill_shading;
      const float xf = x.to_f32(), yf = y.to_f32();
      std::visit(
          [&](auto& k) {
            k.x0 += xf, k.y0 += yf, k.x1 += xf, k.y1 += yf;
          },
          moved.kind);
      push(canvas::ShadingFill{std::move(moved)});
      canvas.restore_state();
      if (stroke_paints) {
        stroke_state(style);
        emit_path(item.segments);
        push(canvas::Stroke{});
      }
    } else {
      // A flat fill sets colour and stroke state only where they differ. One painting command is
      // then chosen by which paints are present and by the fill rule.
      if (style.fill.color && differs(*style.fill.color, canvas.state.fill_color)) {
        canvas.state.fill_color = *style.fill.color;
        push(canvas::SetFillColor{canvas.state.fill_color});
      }
      if (style.stroke.color) stroke_state(style);
      emit_path(item.segments);
      if (fill_paints && stroke_paints) {
        push(style.fill_evenodd ? canvas::Command(canvas::FillStrokeEvenOdd{}) : canvas::Command(canvas::FillStroke{}));
      } else if (fill_paints) {
        push(style.fill_evenodd ? canvas::Command(canvas::FillEvenOdd{}) : canvas::Command(canvas::Fill{}));
      } else {
        push(canvas::Stroke{});
      }
    }
    if (item.clip) canvas.restore_state();
  }
};

}  // namespace

void render_compiled_items(const std::vector<CompiledItem>& items, canvas::Canvas& canvas, types::Pt x,
                           types::Pt y) {
  Replay r{canvas, x, y, Origin(x), Origin(y)};
  for (const CompiledItem& item : items) {
    if (const auto* im = std::get_if<CompiledImage>(&item.kind)) {
      r.image(*im);
    } else {
      r.path(std::get<CompiledPath>(item.kind));
    }
  }
}

}  // namespace vellora::svg
