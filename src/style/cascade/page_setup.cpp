// Reading page size and margins from @page rules: named and explicit sizes, orientation, margin shorthands.
#include "style/cascade/page_setup.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "base/ascii.h"
#include "base/unicode.h"
#include "layout_values/length.h"
#include "style/cascade/media.h"
#include "style/values/tokens.h"
#include "style/values/value_length.h"
#include "types/limits.h"

namespace vellora::style {

namespace {

using types::Pt;
using K = css::PropertyKind;

// Portrait sizes in milli-points; the ISO sizes are millimetres x 72 / 25.4.
struct NamedPageSize {
  std::string_view name;
  int64_t width_milli;
  int64_t height_milli;
};
// ledger and tabloid carry the same size; parse_page_size_from_str compares these names
// case-insensitively.
constexpr std::array<NamedPageSize, 7> kNamedPageSizes = {{
    {"a3", 841890, 1190551},
    {"a4", 595276, 841890},
    {"a5", 419528, 595276},
    {"letter", 612000, 792000},
    {"legal", 612000, 1008000},
    {"ledger", 792000, 1224000},
    {"tabloid", 792000, 1224000},
}};

// Only these five ASCII characters split words here; other Unicode whitespace stays inside a word.
bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_ascii_space(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !is_ascii_space(text[i])) ++i;
    // Empty words from leading, trailing or repeated whitespace are dropped.
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// A length that is a plain point length, as absolute units give.
std::optional<Pt> plain_points(const std::optional<flowable::LengthSpec>& length) {
  // An absent length or any kind other than Points yields none.
  if (length && length->kind == flowable::LengthSpec::Kind::Points) return length->pt;
  return std::nullopt;
}

// A page margin never reaches outside the page: a negative one counts as 0.
std::optional<Pt> page_margin(std::optional<Pt> length) {
  // An absent length stays absent, so a missing margin is not turned into 0.
  if (length && *length < Pt::zero()) return Pt::zero();
  return length;
}

// A page side a viewer can show: beyond PDF's limit it is clamped to the limit, below one point raised to it.
Pt page_side(Pt side) {
  constexpr int64_t kMilliPerPt = 1000;
  // Both limits are whole points scaled to milli-points before clamping; callers clamp only after
  // rejecting non-positive sides.
  return std::clamp(side, Pt::from_milli(types::kMinPageSidePt * kMilliPerPt),
                    Pt::from_milli(types::kMaxPageSidePt * kMilliPerPt));
}

// One typed margin edge: an absolute length in points; auto, percentages, em, rem and calc() give none.
std::optional<Pt> typed_margin_edge(const css::ValuePart& part) {
  // A percentage passes this kind check but still gives none unless its conversion is a plain
  // point length.
  if (part.kind != css::ValuePart::Kind::Length && part.kind != css::ValuePart::Kind::Percentage) {
    return std::nullopt;
  }
  return page_margin(plain_points(length_spec_from_lp(part.lp)));
}

// Returns null for any other name, which the by-name path uses to ignore the declaration.
std::optional<Pt>* margin_side(CssPageSetup& setup, std::string_view lower_name) {
  if (lower_name == "margin-top") return &setup.margin_top;
  if (lower_name == "margin-right") return &setup.margin_right;
  if (lower_name == "margin-bottom") return &setup.margin_bottom;
  if (lower_name == "margin-left") return &setup.margin_left;
  return nullptr;
}

// A declaration the parser kept as raw tokens or as a custom property, by its lower-cased name.
void apply_page_property_by_name(std::string_view lower_name, const css::RawList& raw, CssPageSetup& setup) {
  // Raw tokens are rendered back to text and parsed with the string helpers below.
  const std::string text = tokens_debug_string(raw);
  if (lower_name == "size") {
    // An unparsable size keeps the earlier size, whereas a margin side that gives no absolute
    // length is reset to none.
    if (auto size = parse_page_size_from_str(text)) setup.size = size;
  } else if (lower_name == "margin") {
    apply_margin_shorthand_str(setup, text);
  } else if (auto* side = margin_side(setup, lower_name)) {
    *side = page_margin(parse_absolute_pt_from_str(text));
  }
}

// Whether an @page rule is a plain one: no selector, or one selector without page name and pseudo-class.
bool is_plain_page_rule(const css::PageRule& rule) {
  // One plain selector among several is enough; an unparsed selector never counts as plain.
  if (rule.selectors.empty()) return true;
  return std::any_of(rule.selectors.begin(), rule.selectors.end(), [](const css::PageSelector& s) {
    return !s.unparsed && !s.name && s.pseudo_classes.empty();
  });
}

}  // namespace

std::optional<Pt> parse_absolute_pt_from_str(std::string_view text) {
  return plain_points(length_spec_from_string(text));
}

void apply_margin_shorthand_str(CssPageSetup& setup, std::string_view text) {
  // Words that give no absolute length are dropped before counting and negative ones become 0; the
  // remaining values expand as in CSS, so "10pt 20pt" gives top 10, right 20, bottom 10, left 20.
  std::vector<Pt> v;
  for (const flowable::LengthSpec& l : length_specs_from_words(text)) {
    if (auto p = page_margin(plain_points(l))) v.push_back(*p);
  }
  // With no usable value the setup is left unchanged, and past four values only the first four are
  // used.
  if (v.empty()) return;
  if (v.size() == 1) v = {v[0], v[0], v[0], v[0]};
  if (v.size() == 2) v = {v[0], v[1], v[0], v[1]};
  if (v.size() == 3) v = {v[0], v[1], v[2], v[1]};
  setup.margin_top = v[0];
  setup.margin_right = v[1];
  setup.margin_bottom = v[2];
  setup.margin_left = v[3];
}

std::optional<types::Size> parse_page_size_from_str(std::string_view text) {
  std::string flat(text);
  // Commas and line breaks become spaces, so "a4,landscape" splits into two words.
  std::replace_if(flat.begin(), flat.end(), [](char c) { return c == ',' || c == '\n' || c == '\r'; }, ' ');
  enum class Orientation { None, Portrait, Landscape } orientation = Orientation::None;
  std::vector<std::string_view> words;
  for (std::string_view w : split_words(flat)) {
    // Orientation words may stand anywhere and the last one wins; they are removed before the size
    // words are counted.
    if (base::ascii_iequals(w, "portrait")) {
      orientation = Orientation::Portrait;
    } else if (base::ascii_iequals(w, "landscape")) {
      orientation = Orientation::Landscape;
    } else {
      words.push_back(w);
    }
  }
  std::optional<types::Size> size;
  // One word must be a named size and two are width then height; any other count, an orientation
  // alone included, gives no size.
  if (words.size() == 1) {
    for (const NamedPageSize& n : kNamedPageSizes) {
      if (base::ascii_iequals(words[0], n.name)) {
        size = types::Size{Pt::from_milli(n.width_milli), Pt::from_milli(n.height_milli)};
      }
    }
  } else if (words.size() == 2) {
    auto w = parse_absolute_pt_from_str(words[0]);
    auto h = parse_absolute_pt_from_str(words[1]);
    if (w && h) size = types::Size{*w, *h};
  }
  // A page of no area (or one made from an overflowing length) cannot be laid out: such a size is ignored.
  if (!size || size->width <= Pt::zero() || size->height <= Pt::zero()) return std::nullopt;
  *size = types::Size{page_side(size->width), page_side(size->height)};
  // Orientation reorders the clamped sides: "a4 landscape" gives width 841.890 pt and height
  // 595.276 pt, while without an orientation the sides stay as written.
  const Pt small = std::min(size->width, size->height);
  const Pt large = std::max(size->width, size->height);
  if (orientation == Orientation::Portrait) *size = {small, large};
  if (orientation == Orientation::Landscape) *size = {large, small};
  return size;
}

void apply_page_property(const css::Declaration& declaration, CssPageSetup& setup) {
  const std::string lower_name = base::ascii_lower(declaration.name);
  // Custom properties and declarations of unknown kind go by their lower-cased name.
  if (declaration.form == css::DeclarationForm::Custom || !declaration.kind) {
    apply_page_property_by_name(lower_name, declaration.raw, setup);
    return;
  }
  const K kind = *declaration.kind;
  if (kind != K::Margin && kind != K::MarginTop && kind != K::MarginRight && kind != K::MarginBottom &&
      kind != K::MarginLeft) {
    return;  // the logical margins and everything else
  }
  const std::string_view name = css::property_name(kind);
  // Raw margin declarations go by the canonical property name, so they reach the same string
  // parsing.
  if (declaration.form == css::DeclarationForm::Raw) {
    apply_page_property_by_name(name, declaration.raw, setup);
    return;
  }
  const auto& parts = declaration.typed.parts;
  if (kind == K::Margin) {
    // The typed shorthand is read only with exactly four parts; any other count leaves all four
    // sides untouched. Each side is replaced even when its edge gives none, so `auto` clears an
    // earlier margin.
    if (parts.size() != 4) return;
    setup.margin_top = typed_margin_edge(parts[0]);
    setup.margin_right = typed_margin_edge(parts[1]);
    setup.margin_bottom = typed_margin_edge(parts[2]);
    setup.margin_left = typed_margin_edge(parts[3]);
  } else if (!parts.empty()) {
    *margin_side(setup, name) = typed_margin_edge(parts[0]);
  }
}

void extract_css_page_setup_from_rules(const std::vector<css::Rule>& rules, CssPageSetup& setup,
                                       types::Pt viewport_width, types::Pt viewport_height, bool prefer_print,
                                       const debug::DebugLogger* log) {
  for (const css::Rule& rule : rules) {
    if (rule.kind == css::Rule::Kind::Media && rule.media) {
      // Rules inside a matching @media are read in place, in document order, at any depth of
      // nesting.
      if (media_list_matches(rule.media->queries, viewport_width, viewport_height, prefer_print, log)) {
        extract_css_page_setup_from_rules(rule.media->rules, setup, viewport_width, viewport_height, prefer_print,
                                          log);
      }
    } else if (rule.kind == css::Rule::Kind::Page && rule.page && is_plain_page_rule(*rule.page)) {
      // Later declarations overwrite earlier ones; important ones run after the normal ones of the
      // same rule, so they win within it.
      for (const css::Declaration& d : rule.page->block.normal) apply_page_property(d, setup);
      for (const css::Declaration& d : rule.page->block.important) apply_page_property(d, setup);
    }
  }
}

CssPageSetup extract_css_page_setup(std::string_view css, const debug::DebugLogger* log,
                                    std::optional<types::Size> viewport) {
  CssPageSetup setup;
  // Empty or whitespace-only text and a sheet that fails to parse both give the default setup.
  if (base::trim_unicode_white_space(css).empty()) return setup;
  auto sheet = css::parse_stylesheet(css);
  if (!sheet.ok()) return setup;
  // Without a viewport both sides are 0, which makes every @media list apply.
  const types::Size vp = viewport.value_or(types::Size{});
  // The print preference comes from the whole sheet before any rule is applied, so a print query
  // late in the sheet also affects earlier @media rules.
  const bool prefer_print = stylesheet_has_print_media(sheet->rules);
  extract_css_page_setup_from_rules(sheet->rules, setup, vp.width, vp.height, prefer_print, log);
  return setup;
}

}  // namespace vellora::style
