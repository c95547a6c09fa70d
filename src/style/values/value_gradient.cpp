// Gradient readers: layers, preambles, stops with their normalisation, and the angle readers.
#include "style/values/value_gradient.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/ascii.h"
#include "style/detail/text.h"
#include "style/values/tokens.h"
#include "style/values/value_color.h"

namespace vellora::style {

namespace {

// Limits v to 0..1.
float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// A number before every trailing "%", read as a fraction.
std::optional<float> percent_fraction(std::string_view word) {
  // At least one trailing "%" is required, and every trailing "%" is removed, so "50%" and "50%%"
  // both give 0.5.
  if (word.empty() || word.back() != '%') return std::nullopt;
  while (!word.empty() && word.back() == '%') word.remove_suffix(1);
  auto n = detail::number(detail::trim(word));
  if (!n) return std::nullopt;
  return *n / 100.0f;
}

}  // namespace

// depth counts open parentheses, so the blanks inside "rgb(1, 2, 3) 40%" do not split it; the
// result is ("rgb(1, 2, 3)", "40%"). A stray ")" cannot push depth below zero, and only an ASCII
// space splits.
std::pair<std::string_view, std::string_view> split_gradient_stop(std::string_view stop) {
  int depth = 0;
  for (size_t i = 0; i < stop.size(); ++i) {
    char c = stop[i];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      depth = std::max(0, depth - 1);
    } else if (c == ' ' && depth == 0) {
      return {stop.substr(0, i), detail::trim(stop.substr(i + 1))};
    }
  }
  return {stop, {}};
}

std::string_view gradient_position_word(std::string_view text) {
  auto words = detail::split_unicode_words(text);
  // Only the first word counts, so a second position in the remainder is ignored.
  return words.empty() ? std::string_view() : detail::trim(words.front());
}

namespace {

// The text after the leading "at " or after the first " at "; absent without either.
std::optional<std::string_view> position_text(std::string_view trimmed, const std::string& lower) {
  // lower is the lower-cased copy of trimmed. The match is found in lower, and the cut uses the
  // same offset in trimmed: 3 past a leading "at ", or 4 past " at ".
  if (lower.rfind("at ", 0) == 0) return detail::trim(trimmed.substr(3));
  size_t at = lower.find(" at ");
  if (at == std::string::npos) return std::nullopt;
  return detail::trim(trimmed.substr(at + 4));
}

}  // namespace

// Any layer whose arguments give fewer than two pieces is absent.
std::optional<std::vector<std::string>> gradient_pieces(std::string_view layer, std::string_view name) {
  auto args = extract_function_args(detail::trim(layer), name);
  if (!args) return std::nullopt;
  std::vector<std::string> pieces;
  for (const auto& p : split_args(*args)) pieces.emplace_back(p);
  if (pieces.size() < 2) return std::nullopt;
  return pieces;
}

namespace {

// Pieces that do not read as a stop are dropped instead of failing the whole gradient.
std::vector<GradientStop> read_stops(const std::vector<std::string>& pieces, size_t from) {
  std::vector<GradientStop> stops;
  for (size_t i = from; i < pieces.size(); ++i) {
    if (auto s = parse_gradient_stop(pieces[i])) stops.push_back(*s);
  }
  return stops;
}

std::optional<float> suffixed_number(std::string_view lower, std::string_view suffix) {
  if (!detail::ends_with(lower, suffix)) return std::nullopt;
  return detail::number(detail::trim(lower.substr(0, lower.size() - suffix.size())));
}

}  // namespace

// Trailing "deg" suffixes are all removed. Otherwise the text must start with "to ". Left and top
// count -1, right and bottom +1, so "to top right" (h 1, v -1) gives 45. Text with no side word is
// absent. Combinations outside the table, such as the h -2 from "to left left", give 180.
std::optional<float> parse_gradient_angle(std::string_view text) {
  std::string lower = detail::trim_lower(text);
  if (lower.size() < 3) return std::nullopt;
  if (detail::ends_with(lower, "deg")) {
    std::string_view rest = lower;
    while (detail::ends_with(rest, "deg")) rest.remove_suffix(3);
    return detail::number(detail::trim(rest));
  }
  if (lower.rfind("to ", 0) != 0) return std::nullopt;
  int h = 0, v = 0;
  for (std::string_view w : detail::split_unicode_words(std::string_view(lower).substr(3))) {
    if (w == "left") --h;
    if (w == "right") ++h;
    if (w == "top") --v;
    if (w == "bottom") ++v;
  }
  if (h == 0 && v == 0) return std::nullopt;
  if (h == -1) return v == -1 ? 315.0f : v == 0 ? 270.0f : v == 1 ? 225.0f : 180.0f;
  if (h == 0) return v == -1 ? 0.0f : 180.0f;
  if (h == 1) return v == -1 ? 45.0f : v == 0 ? 90.0f : v == 1 ? 135.0f : 180.0f;
  return 180.0f;
}

std::optional<float> parse_angle_to_degrees(std::string_view text) {
  std::string lower = detail::trim_lower(text);
  if (lower.size() < 3) return std::nullopt;
  if (detail::ends_with(lower, "deg")) return suffixed_number(lower, "deg");
  if (detail::ends_with(lower, "turn")) {
    if (auto n = suffixed_number(lower, "turn")) return *n * 360.0f;
    return std::nullopt;
  }
  if (detail::ends_with(lower, "grad")) {
    if (auto n = suffixed_number(lower, "grad")) return *n * 0.9f;
    return std::nullopt;
  }
  if (detail::ends_with(lower, "rad")) {
    if (auto n = suffixed_number(lower, "rad")) return *n * 57.295776f;
  }
  return std::nullopt;
}

// A bare "0" is accepted before the length check. Degrees, grads and turns multiply by π/180,
// π/200 and 2π, with grad tested before rad. A non-finite product is absent.
std::optional<float> parse_angle_radians(std::string_view text) {
  std::string lower = detail::trim_lower(text);
  if (lower == "0") return 0.0f;
  if (lower.size() < 3) return std::nullopt;
  std::optional<float> r;
  if (detail::ends_with(lower, "deg")) {
    if (auto n = suffixed_number(lower, "deg")) r = *n * 0.017453292f;
  } else if (detail::ends_with(lower, "grad")) {
    if (auto n = suffixed_number(lower, "grad")) r = *n * 0.015707964f;
  } else if (detail::ends_with(lower, "rad")) {
    r = suffixed_number(lower, "rad");
  } else if (detail::ends_with(lower, "turn")) {
    if (auto n = suffixed_number(lower, "turn")) r = *n * 6.2831855f;
  }
  if (!r || !std::isfinite(*r)) return std::nullopt;
  return r;
}

// Only the first two words are read. Keywords set the x or the y default in either order, so "top
// left" works. Percentages and zeros fill values in order, first x then y, and override those
// defaults: "25%" gives (0.25, 0.5). Any other word is absent.
std::optional<std::pair<float, float>> parse_conic_position(std::string_view text) {
  auto words = split_ws_preserve_parens(text);
  if (words.empty()) return std::nullopt;
  float kx = 0.5f, ky = 0.5f;
  std::vector<float> values;
  for (size_t i = 0; i < words.size() && i < 2; ++i) {
    std::string w = detail::trim_lower(words[i]);
    if (w == "left") {
      kx = 0.0f;
    } else if (w == "right") {
      kx = 1.0f;
    } else if (w == "top") {
      ky = 0.0f;
    } else if (w == "bottom") {
      ky = 1.0f;
    } else if (w == "center") {
    } else if (auto p = percent_fraction(w)) {
      values.push_back(*p);
    } else if (auto n = detail::number(w); n && std::fabs(*n) <= 1.1920929e-7f) {
      values.push_back(0.0f);
    } else {
      return std::nullopt;
    }
  }
  float x = values.empty() ? kx : values[0];
  float y = values.size() < 2 ? ky : values[1];
  return std::pair{clamp01(x), clamp01(y)};
}

// Percentages are tested first and clamped. An angle becomes turns wrapped into 0..1: 450deg gives
// 0.25 and -90deg gives 0.75. A positive whole turn such as 720deg gives 1, so the stop closes the
// circle instead of falling back to 0. Bare numbers count only within 0..1.
std::optional<float> parse_conic_stop_offset(std::string_view text) {
  std::string_view t = detail::trim(text);
  if (auto p = percent_fraction(t)) return clamp01(*p);
  if (auto d = parse_angle_to_degrees(t)) {
    float turns = *d / 360.0f;
    float r = std::fmod(turns, 1.0f);
    if (r < 0.0f) r += 1.0f;
    if (*d > 0.0f && r == 0.0f) return 1.0f;
    return r;
  }
  if (auto n = detail::number(t); n && *n >= 0.0f && *n <= 1.0f) return *n;
  return std::nullopt;
}

// Only a percentage in the first word after the colour sets the position; a length such as "10px"
// leaves it empty. A colour that cannot be read makes the stop absent.
std::optional<GradientStop> parse_gradient_stop(std::string_view text) {
  std::string_view t = detail::trim(text);
  if (t.empty()) return std::nullopt;
  auto [color_text, rest] = split_gradient_stop(t);
  auto color = parse_color_string(color_text);
  if (!color) return std::nullopt;
  GradientStop stop{color->color, std::nullopt};
  if (auto p = percent_fraction(gradient_position_word(rest))) stop.position = clamp01(*p);
  return stop;
}

// With no positions at all, stops are spaced evenly, so three stops get 0, 0.5 and 1. Otherwise
// missing ends default to 0 and 1, and each run of missing inner positions is interpolated between
// its known neighbours p and q.
std::vector<types::ShadingStop> normalize_gradient_stops(const std::vector<GradientStop>& stops) {
  const size_t n = stops.size();
  if (n < 2) return {};
  std::vector<std::optional<float>> pos;
  bool any = false;
  for (const auto& s : stops) {
    pos.push_back(s.position);
    any = any || s.position.has_value();
  }
  if (!any) {
    for (size_t i = 0; i < n; ++i) pos[i] = static_cast<float>(i) / static_cast<float>(n - 1);
  } else {
    if (!pos.front()) pos.front() = 0.0f;
    if (!pos.back()) pos.back() = 1.0f;
    for (size_t k = 1; k + 1 < n; ++k) {
      if (pos[k]) continue;
      size_t p = k - 1;
      size_t q = k + 1;
      while (!pos[q]) ++q;
      const float a = *pos[p];
      const float b = *pos[q];
      for (size_t j = k; j < q; ++j) {
        // std::max(a, b) makes a run before a smaller position stay at a instead of descending.
        // Positions 0.2, -, -, 0.8 give 0.4 and 0.6.
        pos[j] = a + (std::max(a, b) - a) * static_cast<float>(j - p) / static_cast<float>(q - p);
      }
      // Skips past the filled run, so the next k follows q.
      k = q - 1;
    }
  }
  std::vector<types::ShadingStop> out;
  // The running maximum clamps each offset and keeps them non-decreasing, so 0.5 then 0.3 gives
  // 0.5 then 0.5.
  float m = 0.0f;
  for (size_t i = 0; i < n; ++i) {
    m = std::max(m, clamp01(*pos[i]));
    out.push_back({m, stops[i].color});
  }
  return out;
}

std::optional<flowable::BackgroundPaint> parse_linear_gradient_str(std::string_view layer) {
  auto pieces = gradient_pieces(layer, "linear-gradient(");
  if (!pieces) return std::nullopt;
  flowable::LinearGradient g;
  size_t first_stop = 0;
  // A first piece that is not an angle is read as a stop instead.
  if (auto angle = parse_gradient_angle((*pieces)[0])) {
    g.angle_deg = *angle;
    first_stop = 1;
  }
  g.stops = normalize_gradient_stops(read_stops(*pieces, first_stop));
  // Fewer than two usable stops make the layer absent.
  if (g.stops.size() < 2) return std::nullopt;
  return flowable::BackgroundPaint{std::move(g)};
}

std::optional<flowable::BackgroundPaint> parse_radial_gradient_str(std::string_view layer) {
  auto pieces = gradient_pieces(layer, "radial-gradient(");
  if (!pieces) return std::nullopt;
  flowable::RadialGradient g;
  size_t first_stop = 0;
  // A first piece that is not a preamble is read as a stop instead.
  if (auto centre = parse_radial_gradient_preamble((*pieces)[0])) {
    g.center_x_pct = centre->first;
    g.center_y_pct = centre->second;
    first_stop = 1;
  }
  g.stops = normalize_gradient_stops(read_stops(*pieces, first_stop));
  if (g.stops.size() < 2) return std::nullopt;
  return flowable::BackgroundPaint{std::move(g)};
}

std::optional<flowable::BackgroundPaint> parse_conic_gradient_str(std::string_view layer) {
  auto pieces = gradient_pieces(layer, "conic-gradient(");
  if (!pieces) return std::nullopt;
  flowable::ConicGradient g;
  size_t first_stop = 0;
  if (auto pre = parse_conic_gradient_preamble((*pieces)[0])) {
    g.start_angle_deg = pre->start_angle_deg;
    g.center_x_pct = pre->center_x;
    g.center_y_pct = pre->center_y;
    first_stop = 1;
  }
  // Stops are read here, not through parse_gradient_stop, because conic positions are angles or
  // fractions of a turn. A position that cannot be read stays empty and is filled by
  // normalisation.
  std::vector<GradientStop> stops;
  for (size_t i = first_stop; i < pieces->size(); ++i) {
    std::string_view t = detail::trim((*pieces)[i]);
    if (t.empty()) continue;
    auto [color_text, rest] = split_gradient_stop(t);
    auto color = parse_color_string(color_text);
    if (!color) continue;
    std::string_view word = gradient_position_word(rest);
    stops.push_back({color->color, word.empty() ? std::nullopt : parse_conic_stop_offset(word)});
  }
  g.stops = normalize_gradient_stops(stops);
  if (g.stops.size() < 2) return std::nullopt;
  return flowable::BackgroundPaint{std::move(g)};
}

// An "at" position, once found, decides the result alone, even when it cannot be read. Otherwise
// the whole text is tried as a position, and then a shape or size keyword gives the centre. Absent
// means the first piece is treated as a stop.
std::optional<std::pair<float, float>> parse_radial_gradient_preamble(std::string_view text) {
  std::string_view t = detail::trim(text);
  if (t.empty()) return std::nullopt;
  std::string lower = base::ascii_lower(t);
  if (auto pos = position_text(t, lower)) return parse_conic_position(*pos);
  if (auto centre = parse_conic_position(t)) return centre;
  const bool shape = lower.rfind("circle", 0) == 0 || lower.rfind("ellipse", 0) == 0 ||
                     lower.find("closest-side") != std::string::npos ||
                     lower.find("closest-corner") != std::string::npos ||
                     lower.find("farthest-side") != std::string::npos ||
                     lower.find("farthest-corner") != std::string::npos;
  if (shape) return std::pair{0.5f, 0.5f};
  return std::nullopt;
}

// Needs "from " or an "at" position. The word after "from " must be an angle, or the whole
// preamble is absent. Parts not named keep 0 degrees and the centre, so "from 90deg at left" gives
// 90 with (0, 0.5).
std::optional<ConicPreamble> parse_conic_gradient_preamble(std::string_view text) {
  std::string_view t = detail::trim(text);
  std::string lower = base::ascii_lower(t);
  size_t from = lower.find("from ");
  auto pos = position_text(t, lower);
  if (from == std::string::npos && !pos) return std::nullopt;
  ConicPreamble out;
  if (from != std::string::npos) {
    std::string_view word = gradient_position_word(t.substr(from + 5));
    auto deg = word.empty() ? std::nullopt : parse_angle_to_degrees(word);
    if (!deg) return std::nullopt;
    out.start_angle_deg = *deg;
  }
  if (pos) {
    auto centre = parse_conic_position(*pos);
    if (!centre) return std::nullopt;
    out.center_x = centre->first;
    out.center_y = centre->second;
  }
  return out;
}

std::optional<flowable::BackgroundPaint> parse_background_paint_str(std::string_view text) {
  // Layers are tried in order, each as linear, radial, then conic; the first readable one wins.
  for (const auto& layer : split_args(text)) {
    if (auto p = parse_linear_gradient_str(layer)) return p;
    if (auto p = parse_radial_gradient_str(layer)) return p;
    if (auto p = parse_conic_gradient_str(layer)) return p;
  }
  return std::nullopt;
}

bool has_conic_gradient_function(std::string_view text) {
  // A plain substring test on the lower-cased text; the arguments are not checked.
  return base::ascii_lower(text).find("conic-gradient(") != std::string::npos;
}

}  // namespace vellora::style
