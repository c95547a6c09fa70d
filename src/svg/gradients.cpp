// Gradient elements, their stops and stop colours (attribute, rules normal then important, style attribute),
// and the link pass that lends stops to gradients that have none.
#include "svg/detail/gradients.h"

#include <cmath>

#include "svg/detail/paint.h"
#include "svg/detail/text.h"

namespace vellora::svg {

namespace {

// Calls f(name, value) for each "name: value" piece of declaration text, both trimmed.
template <class F>
void for_each_declaration(std::string_view text, F f) {
  // Example: "a: 1; ;b" calls f("a", "1") once; the empty piece and "b", which has no colon, are
  // skipped.
  while (true) {
    const std::size_t semi = text.find(';');
    const std::string_view piece = detail::trim(text.substr(0, semi));
    const std::size_t colon = piece.find(':');
    if (!piece.empty() && colon != std::string_view::npos) {
      f(detail::trim(piece.substr(0, colon)), detail::trim(piece.substr(colon + 1)));
    }
    if (semi == std::string_view::npos) return;
    text.remove_prefix(semi + 1);
  }
}

// "50%" reads as 0.5 and "0.5" as 0.5; the caller clamps the result into 0 to 1.
std::optional<float> stop_offset(std::string_view text) {
  const std::string_view t = detail::trim(text);
  if (!t.empty() && t.back() == '%') {
    auto v = parse_float_text(detail::trim(t.substr(0, t.size() - 1)));
    if (!v) return std::nullopt;
    return *v / 100.0f;
  }
  return parse_float_text(t);
}

// Sources apply in rising precedence: the attribute, then matching rules without importance, then
// important ones, then the style attribute. Each later source replaces the colour.
std::optional<types::Color> stop_color(const xml::Document& doc, xml::NodeId stop, const SvgStylesheet& sheet) {
  std::optional<types::Color> color;
  if (auto attr = doc.attribute(stop, "stop-color")) color = parse_color(*attr);
  if (!sheet.rules.empty()) {
    const std::vector<const SvgCssRule*> rules = sheet.matching(doc, stop);
    // The rules come sorted by specificity and then order, so within each pass the last readable
    // declaration wins.
    for (bool important : {false, true}) {
      for (const SvgCssRule* r : rules) {
        if (auto c = parse_named_stop_color_decl(r->declarations, important)) color = c;
      }
    }
  }
  if (auto style = doc.attribute(stop, "style")) {
    for_each_declaration(*style, [&](std::string_view name, std::string_view value) {
      if (base::ascii_iequals(name, "stop-color")) color = parse_color(value);
    });
  }
  return color;
}

}  // namespace

// Importance is found by searching the lower-cased value anywhere. With important set, "red
// !important" is cut to "red" before parse_color; values without it are skipped in that pass.
std::optional<types::Color> parse_named_stop_color_decl(std::string_view text, bool important) {
  std::optional<types::Color> result;
  for_each_declaration(text, [&](std::string_view name, std::string_view value) {
    if (!base::ascii_iequals(name, "stop-color")) return;
    const bool is_important = base::ascii_lower(value).find("!important") != std::string::npos;
    if (is_important != important) return;
    if (is_important) {
      const std::size_t cut = value.rfind("!important");
      if (cut != std::string_view::npos) value = detail::trim(value.substr(0, cut));
    }
    if (auto c = parse_color(value)) result = c;
  });
  return result;
}

// Two passes: every gradient is read first, then the collected href links lend stops, so a link
// may point forward in the document.
GradientTable build_gradient_table(const xml::Document& doc, const SvgStylesheet& sheet) {
  GradientTable table;
  std::vector<std::pair<std::string, std::string>> links;
  for (xml::NodeId n = 0; n < doc.size(); ++n) {
    if (!doc.is_element(n)) continue;
    const std::string_view name = doc.local_name(n);
    const bool linear = name == "linearGradient";
    if (!linear && name != "radialGradient") continue;
    auto id = doc.attribute(n, "id");
    if (!id) continue;
    auto href = doc.attribute(n, "href");
    if (!href) href = doc.attribute(n, xml::kXLinkNamespace, "href");
    if (href) {
      if (auto target = detail::local_fragment(*href)) links.emplace_back(std::string(*id), std::string(*target));
    }
    GradientDef g;
    g.radial = !linear;
    // Only the exact text userSpaceOnUse selects user space; any other value, or none, means
    // bounding-box units.
    g.user_space = doc.attribute(n, "gradientUnits") == std::optional<std::string_view>("userSpaceOnUse");
    if (auto t = doc.attribute(n, "gradientTransform")) g.transform = parse_transform(*t);
    for (xml::NodeId c = doc.first_child(n); c != xml::kNoNode; c = doc.next_sibling(c)) {
      if (!doc.is_element(c) || doc.local_name(c) != "stop") continue;
      auto offset_text = doc.attribute(c, "offset");
      // A stop without a readable offset or colour is dropped rather than defaulted.
      if (!offset_text) continue;
      auto offset = stop_offset(*offset_text);
      if (!offset) continue;
      auto color = stop_color(doc, c, sheet);
      if (!color) continue;
      // Offsets are clamped into 0 to 1 and stored in document order, not sorted.
      g.stops.push_back({std::fmin(std::fmax(*offset, 0.0f), 1.0f), *color});
    }
    if (linear) {
      g.x1 = parse_coord(doc.attribute(n, "x1"), 0.0f);
      g.y1 = parse_coord(doc.attribute(n, "y1"), 0.0f);
      g.x2 = parse_coord(doc.attribute(n, "x2"), 1.0f);
      g.y2 = parse_coord(doc.attribute(n, "y2"), 0.0f);
    } else {
      g.cx = parse_coord(doc.attribute(n, "cx"), 0.5f);
      g.cy = parse_coord(doc.attribute(n, "cy"), 0.5f);
      g.r = parse_coord(doc.attribute(n, "r"), 0.5f);
    }
    // A later gradient with the same id replaces the earlier one.
    table.insert_or_assign(std::string(*id), std::move(g));
  }
  // Links are applied in document order and copy stops as they stand at that moment, so in a chain
  // A to B to C, A receives C's stops only if B's link was applied first.
  for (const auto& [from, to] : links) {
    auto target = table.find(to);
    if (target == table.end()) continue;
    auto self = table.find(from);
    // Only stops are borrowed; coordinates, units and transform stay the gradient's own.
    if (self != table.end() && self->second.stops.empty()) self->second.stops = target->second.stops;
  }
  return table;
}

}  // namespace vellora::svg
