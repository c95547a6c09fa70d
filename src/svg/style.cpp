// The SVG cascade: presentation attributes, then matching rules (normal, then important), then the style
// attribute; declarations read as typed CSS when the parser accepts their text, by our own splitter otherwise.
#include "svg/detail/style.h"

#include <algorithm>
#include <cmath>

#include "svg/detail/paint.h"
#include "svg/detail/paths.h"
#include "svg/detail/text.h"
#include "svg/limits.h"

namespace vellora::svg {

namespace {

// A NaN input gives 0, because fmax returns its non-NaN argument.
float clamp01(float v) { return std::fmin(std::fmax(v, 0.0f), 1.0f); }

// An odd count of dash values repeats once.
void finish_dashes(std::vector<float>& dashes) {
  if (dashes.size() % 2 == 1) {
    // The size is taken once, so the copies pushed are not reread; [5, 3, 2] becomes [5, 3, 2, 5,
    // 3, 2].
    const std::size_t n = dashes.size();
    for (std::size_t i = 0; i < n; ++i) dashes.push_back(dashes[i]);
  }
}

// One of the twelve properties in text form (attribute or split declaration); other names do nothing.
void apply_text_property(std::string_view name, std::string_view value, SvgStyle& style) {
  if (name == "fill") {
    parse_paint_into(value, style.fill);
  } else if (name == "stroke") {
    parse_paint_into(value, style.stroke);
  } else if (name == "stroke-width") {
    // Negative widths clamp to 0, and unreadable text keeps the previous width.
    if (auto v = parse_number(value)) style.stroke_width = std::fmax(*v, 0.0f);
  } else if (name == "stroke-miterlimit") {
    if (auto v = parse_number(value)) style.miter_limit = std::fmax(*v, 0.0f);
  } else if (name == "stroke-linecap") {
    const std::string_view t = detail::trim(value);
    // Keywords are compared case-sensitively here. Any other text, unknown keywords included, sets
    // 0 instead of keeping the previous value.
    style.line_cap = t == "square" ? 2 : t == "round" ? 1 : 0;
  } else if (name == "stroke-linejoin") {
    const std::string_view t = detail::trim(value);
    style.line_join = t == "round" ? 1 : t == "bevel" ? 2 : 0;
  } else if (name == "fill-rule") {
    // Any value other than "evenodd", in any case, selects the nonzero rule.
    style.fill_evenodd = base::ascii_iequals(detail::trim(value), "evenodd");
  } else if (name == "stroke-dasharray") {
    const std::string_view t = detail::trim(value);
    style.dash_array.clear();
    if (base::ascii_iequals(t, "none")) return;
    // Unreadable pieces are skipped instead of rejecting the list.
    for (std::string_view piece : detail::split_pieces(t, true)) {
      if (auto v = parse_number(piece)) style.dash_array.push_back(*v);
    }
    finish_dashes(style.dash_array);
  } else if (name == "stroke-dashoffset") {
    if (auto v = parse_number(value)) style.dash_offset = *v;
  } else if (name == "opacity") {
    // Opacities multiply rather than replace. An opacity of 0.5 followed by a fill-opacity of 0.5
    // leaves fill at 0.25, and repeated declarations compound.
    if (auto v = parse_number(value)) {
      style.fill_opacity *= clamp01(*v);
      style.stroke_opacity *= clamp01(*v);
    }
  } else if (name == "fill-opacity") {
    if (auto v = parse_number(value)) style.fill_opacity *= clamp01(*v);
  } else if (name == "stroke-opacity") {
    if (auto v = parse_number(value)) style.stroke_opacity *= clamp01(*v);
  }
}

// The names apply_presentation_attributes reads, in this order.
constexpr std::string_view kPresentationAttributes[] = {
    "fill",         "stroke",      "stroke-width",     "stroke-miterlimit", "stroke-linecap", "stroke-linejoin",
    "fill-rule",    "stroke-dasharray", "stroke-dashoffset", "opacity",     "fill-opacity",   "stroke-opacity"};

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Reads an optional tag or '*', then any run of #id and .class. The tag is lowercased; the id and
// classes keep their case. "rect.a.b" gives tag rect with classes a and b. A second id, a
// character other than '#' or '.', or a bare "*" rejects the compound.
std::optional<SvgSimpleSelector> parse_compound(std::string_view s) {
  SvgSimpleSelector out;
  std::size_t i = 0;
  if (i < s.size() && s[i] == '*') {
    ++i;
  } else if (i < s.size() && ((s[i] >= 'a' && s[i] <= 'z') || (s[i] >= 'A' && s[i] <= 'Z') || s[i] == '_')) {
    const std::size_t b = i;
    while (i < s.size() && is_name_char(s[i])) ++i;
    out.tag = base::ascii_lower(s.substr(b, i - b));
  }
  while (i < s.size()) {
    const char mark = s[i];
    if (mark != '#' && mark != '.') return std::nullopt;
    const std::size_t b = ++i;
    while (i < s.size() && is_name_char(s[i])) ++i;
    // A '#' or '.' with no name after it rejects the compound.
    if (i == b) return std::nullopt;
    std::string name(s.substr(b, i - b));
    if (mark == '#') {
      if (out.id) return std::nullopt;
      out.id = std::move(name);
    } else {
      out.classes.push_back(std::move(name));
    }
  }
  if (!out.tag && !out.id && out.classes.empty()) return std::nullopt;
  return out;
}

// Each piece is compared exactly, with case kept.
bool has_class(std::string_view class_attr, std::string_view name) {
  for (std::string_view piece : detail::split_pieces(class_attr, false)) {
    if (piece == name) return true;
  }
  return false;
}

// Recurses into @media rules without testing their condition. Each style rule takes one order
// number, even when it is empty or its selectors are rejected. The rule is serialised and re-read,
// and each comma-separated selector becomes its own entry sharing one parse of the declarations.
// Pieces that parse_svg_selector rejects are dropped.
void collect_rules(const std::vector<css::Rule>& rules, SvgStylesheet& out, uint32_t& order) {
  for (const css::Rule& rule : rules) {
    if (rule.kind == css::Rule::Kind::Media && rule.media) {
      collect_rules(rule.media->rules, out, order);
      continue;
    }
    if (rule.kind != css::Rule::Kind::Style || !rule.style) continue;
    const std::string selectors = css::serialize_selector_list(*rule.style);
    std::string declarations = css::serialize_block(rule.style->block);
    if (detail::trim(declarations).empty()) {
      // An empty block still uses up an order number, so later rules keep the same order.
      ++order;
      continue;
    }
    std::shared_ptr<ParsedDeclarations> parsed = std::make_shared<ParsedDeclarations>();
    // When re-reading fails, accepted stays false. The cascade then applies the stored declaration
    // text through the legacy splitter.
    if (auto block = css::parse_declaration_list(declarations)) {
      parsed->accepted = true;
      parsed->block = std::move(*block);
    }
    std::string_view rest = selectors;
    while (true) {
      const std::size_t comma = rest.find(',');
      const std::string_view piece = detail::trim(rest.substr(0, comma));
      if (!piece.empty()) {
        if (auto sel = parse_svg_selector(piece)) out.rules.push_back({std::move(*sel), declarations, order, parsed});
      }
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    ++order;
  }
}

}  // namespace

std::optional<SvgSelector> parse_svg_selector(std::string_view piece) {
  // Pseudo-classes, attribute selectors and every combinator but descendant reject the whole
  // piece.
  if (piece.find_first_of(":[]>+~") != std::string_view::npos) return std::nullopt;
  SvgSelector sel;
  for (std::string_view compound : detail::split_pieces(piece, false)) {
    auto c = parse_compound(compound);
    if (!c) return std::nullopt;
    // Specificity counts ids, classes and tags, each capped at 65535: "g .a#b rect" gives [1, 1,
    // 2].
    sel.specificity[0] = static_cast<uint16_t>(std::min<std::size_t>(sel.specificity[0] + (c->id ? 1 : 0), 65535));
    sel.specificity[1] = static_cast<uint16_t>(std::min<std::size_t>(sel.specificity[1] + c->classes.size(), 65535));
    sel.specificity[2] = static_cast<uint16_t>(std::min<std::size_t>(sel.specificity[2] + (c->tag ? 1 : 0), 65535));
    sel.parts.push_back(std::move(*c));
  }
  if (sel.parts.empty()) return std::nullopt;
  return sel;
}

void collect_svg_style_rules(const css::Stylesheet& sheet, SvgStylesheet& out, uint32_t& order) {
  collect_rules(sheet.rules, out, order);
}

// Files each rule under the most selective key of its rightmost compound: the id, else the first
// class, else the tag, else rest_. An element must carry that key to match, so matching() loses no
// rule by reading only its buckets. Must be rerun after rules change.
void SvgStylesheet::index() {
  by_id_.clear();
  by_class_.clear();
  by_tag_.clear();
  rest_.clear();
  for (uint32_t i = 0; i < rules.size(); ++i) {
    const SvgSimpleSelector& last = rules[i].selector.parts.back();
    if (last.id) {
      by_id_[*last.id].push_back(i);
    } else if (!last.classes.empty()) {
      by_class_[last.classes.front()].push_back(i);
    } else if (last.tag) {
      by_tag_[*last.tag].push_back(i);
    } else {
      rest_.push_back(i);
    }
  }
}

// Candidates are rest_ plus the buckets for the element's id, each of its classes and its
// lowercased local name. Each candidate gets a full match. The result is ordered by specificity
// and then collection order, ascending, so applying it in sequence lets the later rule win.
std::vector<const SvgCssRule*> SvgStylesheet::matching(const xml::Document& doc, xml::NodeId el) const {
  std::vector<uint32_t> candidates = rest_;
  auto add = [&](const std::unordered_map<std::string, std::vector<uint32_t>>& map, std::string_view key) {
    if (map.empty()) return;
    auto it = map.find(std::string(key));
    if (it != map.end()) candidates.insert(candidates.end(), it->second.begin(), it->second.end());
  };
  if (auto id = doc.attribute(el, "id")) add(by_id_, *id);
  if (auto cls = doc.attribute(el, "class")) {
    for (std::string_view piece : detail::split_pieces(*cls, false)) add(by_class_, piece);
  }
  if (!by_tag_.empty()) add(by_tag_, base::ascii_lower(doc.local_name(el)));
  // Collection order first, so that sorting by (specificity, order, index) is the stable sort.
  std::sort(candidates.begin(), candidates.end());
  // Duplicates occur when the class attribute repeats a name.
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  std::vector<const SvgCssRule*> out;
  for (uint32_t i : candidates) {
    if (svg_selector_matches(doc, el, rules[i].selector.parts)) out.push_back(&rules[i]);
  }
  std::stable_sort(out.begin(), out.end(), [](const SvgCssRule* a, const SvgCssRule* b) {
    const auto& sa = a->selector.specificity;
    const auto& sb = b->selector.specificity;
    if (sa != sb) return sa < sb;
    return a->order < b->order;
  });
  return out;
}

bool svg_simple_selector_matches(const xml::Document& doc, xml::NodeId el, const SvgSimpleSelector& s) {
  // The tag is compared ignoring case; the id and classes are compared exactly.
  if (s.tag && !base::ascii_iequals(*s.tag, doc.local_name(el))) return false;
  if (s.id) {
    auto id = doc.attribute(el, "id");
    if (!id || *id != *s.id) return false;
  }
  if (!s.classes.empty()) {
    auto cls = doc.attribute(el, "class");
    if (!cls) return false;
    for (const std::string& c : s.classes) {
      if (!has_class(*cls, c)) return false;
    }
  }
  return true;
}

bool svg_selector_matches(const xml::Document& doc, xml::NodeId el, const std::vector<SvgSimpleSelector>& parts) {
  // Matching is greedy: each earlier compound matches the nearest suitable ancestor above the
  // previous match, which is enough when descendant is the only combinator.
  if (parts.empty() || !svg_simple_selector_matches(doc, el, parts.back())) return false;
  xml::NodeId at = el;
  std::size_t walked = 0;
  // k runs from parts.size() - 2 down to 0.
  for (std::size_t k = parts.size() - 1; k-- > 0;) {
    // The nearest ancestor above the previous match; no further up than the depth cap.
    while (true) {
      at = doc.parent(at);
      // walked counts ancestor steps across all compounds together, not per compound.
      if (at == xml::kNoNode || ++walked > kMaxDepth) return false;
      if (doc.is_element(at) && svg_simple_selector_matches(doc, at, parts[k])) break;
    }
  }
  return true;
}

void apply_presentation_attributes(const xml::Document& doc, xml::NodeId el, SvgStyle& style) {
  for (std::string_view name : kPresentationAttributes) {
    // Attributes apply in table order, so the opacity attributes multiply in together with the
    // others.
    if (auto value = doc.attribute(el, name)) apply_text_property(name, *value, style);
  }
}

// Splits on ';' and then on the first ':', trims both sides and lowercases only the name; pieces
// without a colon are skipped. "fill:red; stroke : blue" sets both paints.
void apply_style_string_legacy(std::string_view text, SvgStyle& style) {
  std::string_view rest = text;
  while (true) {
    const std::size_t semi = rest.find(';');
    const std::string_view piece = detail::trim(rest.substr(0, semi));
    const std::size_t colon = piece.find(':');
    if (!piece.empty() && colon != std::string_view::npos) {
      const std::string name = base::ascii_lower(detail::trim(piece.substr(0, colon)));
      apply_text_property(name, detail::trim(piece.substr(colon + 1)), style);
    }
    if (semi == std::string_view::npos) break;
    rest.remove_prefix(semi + 1);
  }
}

void apply_svg_property_list(const std::vector<css::Declaration>& declarations, SvgStyle& style) {
  using K = css::PropertyKind;
  for (const css::Declaration& d : declarations) {
    // Declarations that are not typed, have an unknown kind or have no parts are skipped. Most
    // properties read only the first part.
    if (d.form != css::DeclarationForm::Typed || !d.kind || d.typed.parts.empty()) continue;
    const css::ValuePart& v = d.typed.parts[0];
    switch (*d.kind) {
      case K::Fill:
        // The colour's alpha multiplies into the opacity: an 8-bit alpha of 128 scales
        // fill_opacity by about 0.502.
        if (auto alpha = apply_svg_paint(d.typed, style.fill)) style.fill_opacity *= *alpha;
        break;
      case K::Stroke:
        if (auto alpha = apply_svg_paint(d.typed, style.stroke)) style.stroke_opacity *= *alpha;
        break;
      case K::FillRule:
        style.fill_evenodd = v.keyword == "evenodd";
        break;
      case K::FillOpacity:
        style.fill_opacity *= clamp01(v.number);
        break;
      case K::StrokeOpacity:
        style.stroke_opacity *= clamp01(v.number);
        break;
      case K::Opacity:
        style.fill_opacity *= clamp01(v.number);
        style.stroke_opacity *= clamp01(v.number);
        break;
      case K::StrokeWidth:
        // The text goes through parse_number, so unit suffixes are stripped without scaling.
        if (auto w = parse_number(v.text)) style.stroke_width = std::fmax(*w, 0.0f);
        break;
      case K::StrokeLinecap:
        style.line_cap = v.keyword == "round" ? 1 : v.keyword == "square" ? 2 : 0;
        break;
      case K::StrokeLinejoin:
        style.line_join = v.keyword == "round" ? 1 : v.keyword == "bevel" ? 2 : 0;
        break;
      case K::StrokeMiterlimit:
        style.miter_limit = std::fmax(v.number, 0.0f);
        break;
      case K::StrokeDasharray:
        style.dash_array.clear();
        if (v.kind == css::ValuePart::Kind::Keyword && v.keyword == "none") break;
        // Every part is tried, and parts that do not read as numbers are skipped.
        for (const css::ValuePart& p : d.typed.parts) {
          if (auto n = parse_number(p.text)) style.dash_array.push_back(*n);
        }
        finish_dashes(style.dash_array);
        break;
      case K::StrokeDashoffset:
        if (auto o = parse_number(v.text)) style.dash_offset = *o;
        break;
      default:
        break;
    }
  }
}

// Applies presentation attributes first, then the normal declarations of matching rules in
// specificity order, then the important declarations of accepted rules, then the style attribute's
// normal and important lists. Most properties overwrite, so the later stage wins, but opacities
// multiply across all stages. Results build on whatever style the caller passes in.
void cascade_element(const xml::Document& doc, xml::NodeId el, const SvgStylesheet& sheet, SvgStyle& style) {
  apply_presentation_attributes(doc, el, style);
  // An empty sheet skips matching entirely.
  if (!sheet.rules.empty()) {
    const std::vector<const SvgCssRule*> rules = sheet.matching(doc, el);
    for (const SvgCssRule* r : rules) {
      if (r->parsed->accepted) {
        apply_svg_property_list(r->parsed->block.normal, style);
      } else {
        apply_style_string_legacy(r->declarations, style);
      }
    }
    for (const SvgCssRule* r : rules) {
      // Rules read by the legacy splitter have no important pass.
      if (r->parsed->accepted) apply_svg_property_list(r->parsed->block.important, style);
    }
  }
  if (auto attr = doc.attribute(el, "style")) {
    if (auto block = css::parse_declaration_list(*attr)) {
      apply_svg_property_list(block->normal, style);
      apply_svg_property_list(block->important, style);
    } else {
      // A style attribute the CSS parser rejects goes through the legacy splitter, which does not
      // separate out important values.
      apply_style_string_legacy(*attr, style);
    }
  }
}

}  // namespace vellora::svg
