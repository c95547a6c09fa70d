// Compute-time background paint: the gradient grammar with stop colours and positions resolved through the
// element's custom properties; a layer the compute-time forms cannot read goes to the plain gradient readers.
#include "style/values/custom_background.h"

#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "style/detail/text.h"
#include "style/values/custom_color.h"
#include "style/values/tokens.h"

namespace vellora::style {

namespace {

using flowable::LengthSpec;

constexpr float kEpsilon = 1.1920929e-7f;

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// A stop colour: currentcolor, a colour expression at depth 2, or plain colour text.
std::optional<ColorWithAlpha> stop_color(const ComputedStyle& style, std::string_view text, ResolveBudget& budget) {
  if (base::ascii_iequals(text, "currentcolor")) return ColorWithAlpha{style.color, 1.0f};
  if (auto c = resolve_custom_color_expr_with_alpha_inner(style, text, 2, budget)) return c;
  return parse_color_string(text);
}

// The colour part of a stop, composited over white, and the trimmed remainder after it; none for an empty stop
// or a colour that resolves to nothing.
std::optional<std::pair<GradientStop, std::string_view>> stop_color_part(const ComputedStyle& style,
                                                                          std::string_view text,
                                                                          ResolveBudget& budget) {
  std::string_view t = detail::trim(text);
  if (t.empty()) return std::nullopt;
  auto [color_text, rest] = split_gradient_stop(t);
  auto color = stop_color(style, color_text, budget);
  if (!color) return std::nullopt;
  return std::pair{GradientStop{composite_over_white(color->color, color->alpha), std::nullopt}, rest};
}

// The position a resolved length gives: a percentage, or a calc() of the percentage-only kind; else none.
std::optional<float> percent_position(const LengthSpec& l) {
  if (l.kind == LengthSpec::Kind::Percent) return clamp01(l.factor);
  if (l.kind == LengthSpec::Kind::Calc && l.calc.pt.raw() == 0 && std::fabs(l.calc.em) <= kEpsilon &&
      std::fabs(l.calc.rem) <= kEpsilon) {
    return clamp01(l.calc.percent);
  }
  return std::nullopt;
}

// A number position in 0..1.
std::optional<float> unit_number(std::optional<float> n) {
  if (n && *n >= 0.0f && *n <= 1.0f) return n;
  return std::nullopt;
}

// A conic stop: colour as for other stops, the whole remainder as position (offset, length or number); a
// position that resolves to nothing leaves the stop without one.
std::optional<GradientStop> conic_stop_with_style(const ComputedStyle& style, std::string_view text,
                                                  ResolveBudget& budget) {
  auto part = stop_color_part(style, text, budget);
  if (!part) return std::nullopt;
  auto [stop, rest] = *part;
  if (rest.empty()) return stop;
  if (auto offset = parse_conic_stop_offset(rest)) {
    stop.position = offset;
    return stop;
  }
  auto l = resolve_custom_length_from_maps(style.custom_lengths, style.custom_var_refs, rest, budget);
  if (l) stop.position = percent_position(*l);
  if (!stop.position) stop.position = unit_number(resolve_custom_number_inner(style, rest, 3, budget));
  return stop;
}

// The stops of pieces [from, end); none when one of them gives nothing.
template <class ReadStop>
std::optional<std::vector<types::ShadingStop>> stops_of(const std::vector<std::string>& pieces, size_t from,
                                                        ReadStop read) {
  std::vector<GradientStop> stops;
  for (size_t i = from; i < pieces.size(); ++i) {
    auto s = read(pieces[i]);
    if (!s) return std::nullopt;
    stops.push_back(*s);
  }
  auto out = normalize_gradient_stops(stops);
  if (out.size() < 2) return std::nullopt;
  return out;
}

// The compute-time form of one gradient function: its preamble (when the first piece is one) and every other
// piece read as a stop by `read`; one stop that gives nothing fails the form.
template <class Gradient, class Preamble, class ReadStop>
std::optional<flowable::BackgroundPaint> gradient_with_style(std::string_view layer, std::string_view name,
                                                             Preamble preamble, ReadStop read) {
  auto pieces = gradient_pieces(layer, name);
  if (!pieces) return std::nullopt;
  Gradient g;
  size_t first = preamble(g, (*pieces)[0]) ? 1 : 0;
  auto stops = stops_of(*pieces, first, read);
  if (!stops) return std::nullopt;
  g.stops = std::move(*stops);
  return flowable::BackgroundPaint{std::move(g)};
}

std::optional<flowable::BackgroundPaint> compute_time_gradient(const ComputedStyle& style, std::string_view layer,
                                                               ResolveBudget& budget) {
  auto stop = [&](const std::string& p) { return parse_gradient_stop_with_style(style, p, budget); };
  auto conic_stop = [&](const std::string& p) { return conic_stop_with_style(style, p, budget); };
  auto linear = gradient_with_style<flowable::LinearGradient>(
      layer, "linear-gradient(",
      [](flowable::LinearGradient& g, std::string_view first) {
        auto angle = parse_gradient_angle(first);
        if (angle) g.angle_deg = *angle;
        return angle.has_value();
      },
      stop);
  if (linear) return linear;
  auto radial = gradient_with_style<flowable::RadialGradient>(
      layer, "radial-gradient(",
      [](flowable::RadialGradient& g, std::string_view first) {
        auto centre = parse_radial_gradient_preamble(first);
        if (centre) std::tie(g.center_x_pct, g.center_y_pct) = *centre;
        return centre.has_value();
      },
      stop);
  if (radial) return radial;
  return gradient_with_style<flowable::ConicGradient>(
      layer, "conic-gradient(",
      [](flowable::ConicGradient& g, std::string_view first) {
        auto pre = parse_conic_gradient_preamble(first);
        if (pre) {
          g.start_angle_deg = pre->start_angle_deg;
          g.center_x_pct = pre->center_x;
          g.center_y_pct = pre->center_y;
        }
        return pre.has_value();
      },
      conic_stop);
}

bool needs_style(std::string_view layer) {
  std::string lower = base::ascii_lower(layer);
  return lower.find("var(") != std::string::npos || lower.find("currentcolor") != std::string::npos ||
         lower.find("color-mix(") != std::string::npos;
}

}  // namespace

std::optional<GradientStop> parse_gradient_stop_with_style(const ComputedStyle& style, std::string_view text,
                                                           ResolveBudget& budget) {
  auto part = stop_color_part(style, text, budget);
  if (!part) return std::nullopt;
  auto [stop, rest] = *part;
  std::string_view word = gradient_position_word(rest);
  if (word.empty()) return stop;
  if (word.back() == '%') {
    std::string_view n = word;
    while (!n.empty() && n.back() == '%') n.remove_suffix(1);
    if (auto v = detail::number(detail::trim(n))) {
      stop.position = clamp01(*v / 100.0f);
      return stop;
    }
  }
  if (auto l = resolve_custom_length_from_maps(style.custom_lengths, style.custom_var_refs, word, budget)) {
    stop.position = percent_position(*l);
    return stop;
  }
  auto n = resolve_custom_number_inner(style, word, 2, budget);
  if (!n) return std::nullopt;
  stop.position = unit_number(n);
  return stop;
}

std::optional<flowable::BackgroundPaint> parse_background_paint_with_style(const ComputedStyle& style,
                                                                           std::string_view text) {
  ResolveBudget budget;
  for (const auto& layer : split_args(text)) {
    if (needs_style(layer)) {
      if (auto p = compute_time_gradient(style, layer, budget)) return p;
    }
    if (auto p = parse_linear_gradient_str(layer)) return p;
    if (auto p = parse_radial_gradient_str(layer)) return p;
    if (auto p = parse_conic_gradient_str(layer)) return p;
  }
  return std::nullopt;
}

}  // namespace vellora::style
