// Typed grammars of the known properties (CSS Display, Box, Backgrounds and Borders, Flexbox, Box Alignment,
// Grid, Fonts, Text) and the dispatch by property kind: a value is typed only when it matches whole.
#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>

#include "base/number_text.h"
#include "css/detail/grammar.h"

namespace vellora::css::detail {
namespace grammar {
namespace {

// ---- display ----

std::optional<TypedValue> display(const Reader& r) {
  using O = DisplayValue::Outer;
  using I = DisplayValue::Inner;
  // Holds the parsed display. A keyword from kKeywords sets only its keyword field. Every other
  // accepted form sets outer and inner, and list_item is set only where a form names list-item.
  DisplayValue d;
  // A single word is either a standalone keyword or one precomposed value that expands to an outer
  // and inner pair. One word never goes through the multi-keyword branch below.
  if (r.size() == 1) {
    std::string w = r.ident(0);
    // A component that gives no identifier text is rejected here, before either table is searched.
    if (w.empty()) return std::nullopt;
    static const Keywords kKeywords = {"none", "contents", "table-row-group", "table-header-group",
                                       "table-footer-group", "table-row", "table-cell", "table-column-group",
                                       "table-column", "table-caption", "ruby-base", "ruby-text",
                                       "ruby-base-container", "ruby-text-container"};
    // One row of the precomposed table: the word, the outer and inner display it expands to, and
    // whether it also makes the box a list item.
    struct Pair {
      std::string_view word;
      O outer;
      I inner;
      bool li;
    };
    // For example, "inline-flex" reads as Inline outer with Flex inner, and "-webkit-box" as Block
    // with LegacyBox. "list-item" is the only row whose last field is true.
    static const Pair kPairs[] = {
        {"block", O::Block, I::Flow, false},          {"inline", O::Inline, I::Flow, false},
        {"run-in", O::RunIn, I::Flow, false},         {"flow", O::Block, I::Flow, false},
        {"flow-root", O::Block, I::FlowRoot, false},  {"table", O::Block, I::Table, false},
        {"flex", O::Block, I::Flex, false},           {"grid", O::Block, I::Grid, false},
        {"ruby", O::Inline, I::Ruby, false},          {"list-item", O::Block, I::Flow, true},
        {"inline-block", O::Inline, I::FlowRoot, false}, {"inline-table", O::Inline, I::Table, false},
        {"inline-flex", O::Inline, I::Flex, false},   {"inline-grid", O::Inline, I::Grid, false},
        {"-webkit-box", O::Block, I::LegacyBox, false}, {"-moz-box", O::Block, I::LegacyBox, false},
        {"-webkit-inline-box", O::Inline, I::LegacyBox, false},
        {"-moz-inline-box", O::Inline, I::LegacyBox, false},
        {"-webkit-flex", O::Block, I::Flex, false},   {"-webkit-inline-flex", O::Inline, I::Flex, false},
    };
    // The standalone keywords are looked up before the pair table, and their outer and inner
    // fields are left untouched.
    if (in(w, kKeywords)) {
      d.keyword = w;
    } else {
      // Linear search over the pair table; a word found in neither table makes the whole value
      // untyped.
      const Pair* p = std::find_if(std::begin(kPairs), std::end(kPairs), [&](const Pair& x) { return x.word == w; });
      if (p == std::end(kPairs)) return std::nullopt;
      d.outer = p->outer;
      d.inner = p->inner;
      d.list_item = p->li;
    }
  } else if (r.size() <= 3) {
    // Two or three words fill up to three slots (outer, inner, list-item) in any order, each at
    // most once. "block block" fails because the second "block" matches no open slot and reaches
    // the rejection branch.
    bool has_outer = false, has_inner = false;
    for (std::size_t k = 0; k < r.size(); ++k) {
      std::string w = r.ident(k);
      if (!has_outer && (w == "block" || w == "inline" || w == "run-in")) {
        has_outer = true;
        // Maps the outer word to its enum: block, inline, or run-in as the only remaining case.
        d.outer = w == "block" ? O::Block : w == "inline" ? O::Inline : O::RunIn;
      } else if (!has_inner && (w == "flow" || w == "flow-root" || w == "table" || w == "flex" || w == "grid" ||
                                w == "ruby")) {
        has_inner = true;
        d.inner = w == "flow"        ? I::Flow
                  : w == "flow-root" ? I::FlowRoot
                  : w == "table"     ? I::Table
                  : w == "flex"      ? I::Flex
                  : w == "grid"      ? I::Grid
                                     : I::Ruby;
      } else if (!d.list_item && w == "list-item") {
        // "list-item" may come before, after or between the other two words, as in "list-item
        // inline flow".
        d.list_item = true;
      } else {
        return std::nullopt;
      }
    }
    // A list item may only use flow or flow-root inside, so "list-item table" and "inline
    // list-item grid" are rejected.
    if (d.list_item && d.inner != I::Flow && d.inner != I::FlowRoot) return std::nullopt;
    // A missing outer word is derived from the inner one: "ruby" alone gives Inline, and
    // "flow-root list-item" gives Block.
    if (!has_outer) d.outer = d.inner == I::Ruby ? O::Inline : O::Block;
  } else {
    // Four or more components can never be a display value.
    return std::nullopt;
  }
  // The typed value carries one Keyword part with the whole source span as both keyword and text.
  // The structured reading travels separately in v.display.
  TypedValue v;
  ValuePart p;
  p.kind = PK::Keyword;
  p.keyword = r.text(0, r.size());
  p.text = p.keyword;
  v.parts.push_back(std::move(p));
  v.display = d;
  return v;
}

// ---- box ----

Part size_part(const Reader& r, std::size_t k, bool max) {
  // Intrinsic sizing keywords are tried first, so the bare word "fit-content" is taken here and
  // never reaches the function check below.
  if (Part p = r.kw(k, {"min-content", "max-content", "fit-content", "stretch", "contain"})) return p;
  // The max flag swaps the one extra keyword: "none" for the max-* properties and "auto" for every
  // other size property in the dispatch.
  if (Part p = r.kw(k, {max ? "none" : "auto"})) return p;
  if (Part p = r.lp(k, true, true)) return p;
  // fit-content() is accepted only with exactly one argument made of one component that reads as a
  // length-percentage. Any other argument shape falls through to the rejection.
  if (Part p = r.function(k, {"fit-content"})) {
    auto a = r.args(k);
    if (a.size() == 1 && a[0].size() == 1 && a[0].lp(0, true, true)) return p;
  }
  return std::nullopt;
}

// Shared by the insets and margins: "auto" or a length-percentage read with a different last flag
// than the padding and size readers use.
Part inset_part(const Reader& r, std::size_t k) {
  if (Part p = r.kw(k, {"auto"})) return p;
  return r.lp(k, true, false);
}

// ---- borders ----

const Keywords kLineStyles = {"none", "hidden", "dotted", "dashed", "solid", "double", "groove", "ridge", "inset",
                              "outset"};

// Border widths take the three named thicknesses or a length; percentages are not tried here.
Part border_width_part(const Reader& r, std::size_t k) {
  if (Part p = r.kw(k, {"thin", "medium", "thick"})) return p;
  return r.length(k, true);
}

std::optional<TypedValue> border_shorthand(const Reader& r) {
  std::vector<int> slots;
  auto parts = any_order(0, r.size(),
                         {[&](std::size_t k) { return border_width_part(r, k); },
                          [&](std::size_t k) { return r.kw(k, kLineStyles); },
                          [&](std::size_t k) { return r.color(k); }},
                         &slots);
  if (!parts) return std::nullopt;
  // The result always has three parts in width, style, color order, seeded with medium, none and
  // currentcolor. The loop below overwrites only the pieces that were written, so "red 2px" ends
  // as 2px, none, red.
  std::vector<ValuePart> full(3);
  full[0].keyword = full[0].text = "medium";
  full[1].keyword = full[1].text = "none";
  full[2].kind = PK::Color;
  full[2].color.kind = Color::Kind::CurrentColor;
  full[2].text = "currentcolor";
  for (std::size_t i = 0; i < slots.size(); ++i) full[static_cast<std::size_t>(slots[i])] = (*parts)[i];
  return typed(std::move(full));
}

// Reads one to four horizontal radii, then optionally a slash and one to four vertical radii.
// "10px 5% / 20px" ends with before = 2 and after = 1.
std::optional<TypedValue> border_radius(const Reader& r) {
  std::vector<ValuePart> parts;
  std::size_t before = 0, after = 0;
  bool slash = false;
  for (std::size_t k = 0; k < r.size(); ++k) {
    if (r.is_delim(k, '/')) {
      // A second slash, or a slash before any radius as in "/ 5px", is rejected at once.
      if (slash || before == 0) return std::nullopt;
      slash = true;
      // The slash itself is kept as a separator part, so consumers can tell the horizontal radii
      // from the vertical ones.
      parts.push_back(*r.separator(k));
      continue;
    }
    Part p = r.lp(k, true, true);
    if (!p) return std::nullopt;
    parts.push_back(std::move(*p));
    (slash ? after : before)++;
  }
  // A trailing slash leaves after at 0, and a fifth radius on either side exceeds 4; both make the
  // value untyped.
  if (before < 1 || before > 4 || (slash && (after < 1 || after > 4))) return std::nullopt;
  return typed(std::move(parts));
}

// ---- flex and alignment ----

std::optional<TypedValue> flex(const Reader& r) {
  // num builds a number part; it fills the grow and shrink slots that the shorthand leaves out.
  auto num = number_part;
  // The basis used when only numbers are written: a Length part whose text is "0px".
  auto zero_basis = [] {
    ValuePart p;
    p.kind = PK::Length;
    p.text = "0px";
    return p;
  };
  auto auto_kw = [] {
    ValuePart p;
    p.keyword = p.text = "auto";
    return p;
  };
  // The two keyword forms expand fully: "none" gives 0 0 auto and "auto" gives 1 1 auto. Neither
  // keyword is accepted inside a longer value.
  if (r.size() == 1) {
    std::string w = r.ident(0);
    if (w == "none") return typed({num(0), num(0), auto_kw()});
    if (w == "auto") return typed({num(1), num(1), auto_kw()});
  }
  auto factor = [&](std::size_t k) { return r.number(k, true); };
  auto basis = [&](std::size_t k) -> Part {
    if (Part p = r.kw(k, {"auto"})) return p;
    return r.lp(k, true, true);
  };
  // Every accepted form yields exactly three parts in grow, shrink, basis order.
  auto result = [](ValuePart g, ValuePart s, ValuePart b) { return typed({std::move(g), std::move(s), std::move(b)}); };
  // A number wins over a unitless-zero basis wherever both could be read.
  switch (r.size()) {
    case 1:
      // "flex: 2" gives 2 1 0px, and "flex: 10px" gives 1 1 10px. Because the number is tried
      // first, "flex: 0" is grow 0, not a zero basis.
      if (Part g = factor(0)) return result(std::move(*g), num(1), zero_basis());
      if (Part b = basis(0)) return result(num(1), num(1), std::move(*b));
      return std::nullopt;
    case 2: {
      // With a leading number, the second piece is a shrink ("2 3" gives 2 3 0px) or a basis ("2
      // 10px" gives 2 1 10px). Otherwise the first piece must be a basis followed by a grow ("10px
      // 2" gives 2 1 10px).
      Part g = factor(0);
      if (g) {
        if (Part s = factor(1)) return result(std::move(*g), std::move(*s), zero_basis());
        if (Part b = basis(1)) return result(std::move(*g), num(1), std::move(*b));
        return std::nullopt;
      }
      Part b = basis(0);
      Part g2 = factor(1);
      if (b && g2) return result(std::move(*g2), num(1), std::move(*b));
      return std::nullopt;
    }
    case 3: {
      // Three pieces are grow shrink basis ("1 0 auto") or basis grow shrink ("auto 1 0"). The
      // first order is checked first.
      Part g = factor(0), s = factor(1), b = basis(2);
      if (g && s && b) return result(std::move(*g), std::move(*s), std::move(*b));
      Part b0 = basis(0), g1 = factor(1), s2 = factor(2);
      if (b0 && g1 && s2) return result(std::move(*g1), std::move(*s2), std::move(*b0));
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

// One Box Alignment value: [first|last]? baseline, [safe|unsafe]? position, or a single special keyword.
std::optional<TypedValue> alignment(const Reader& r, Keywords specials, Keywords positions, bool baseline) {
  // Only one or two components are ever accepted; three or more fall through to the final
  // rejection.
  std::vector<ValuePart> parts;
  std::size_t n = r.size();
  // Order of tries for one word: specials, then "baseline" when allowed, then positions. So
  // "baseline" is rejected for justify-content, whose baseline flag is false.
  if (n == 1) {
    if (Part p = r.kw(0, specials)) return typed(std::move(*p));
    if (baseline) {
      if (Part p = r.kw(0, {"baseline"})) return typed(std::move(*p));
    }
    if (Part p = r.kw(0, positions)) return typed(std::move(*p));
    return std::nullopt;
  }
  // Two words are "first|last baseline" (only when baseline is allowed) or "safe|unsafe" plus a
  // position. "first center" and "safe stretch" are both rejected, since specials take no
  // modifier.
  if (n == 2) {
    if (baseline) {
      Part a = r.kw(0, {"first", "last"});
      Part b = r.kw(1, {"baseline"});
      if (a && b) return typed({std::move(*a), std::move(*b)});
    }
    Part a = r.kw(0, {"safe", "unsafe"});
    Part b = r.kw(1, positions);
    if (a && b) return typed({std::move(*a), std::move(*b)});
  }
  return std::nullopt;
}

// The justify sets below add left and right, and the self sets add self-start and self-end.
const Keywords kContentPositions = {"center", "start", "end", "flex-start", "flex-end"};
const Keywords kJustifyContentPositions = {"center", "start", "end", "flex-start", "flex-end", "left", "right"};
const Keywords kDistribution = {"normal", "stretch", "space-between", "space-around", "space-evenly"};
const Keywords kSelfPositions = {"center", "start", "end", "self-start", "self-end", "flex-start", "flex-end"};
const Keywords kJustifySelfPositions = {"center", "start", "end", "self-start", "self-end", "flex-start",
                                        "flex-end", "left", "right"};

// The first value is always read by a and the optional second by b, and the returned parts are a's
// followed by b's.
std::optional<TypedValue> place_pair(const Reader& r, const std::function<std::optional<TypedValue>(const Reader&)>& a,
                                     const std::function<std::optional<TypedValue>(const Reader&)>& b) {
  // Try every split of the components into a first value and an optional second one.
  for (std::size_t cut = 1; cut <= r.size(); ++cut) {
    Reader first(r.ctx(), std::vector<uint32_t>(r.comps.begin(), r.comps.begin() + static_cast<long>(cut)));
    // Cuts grow from 1, so the shortest prefix that both halves accept wins. For "first baseline
    // center", cut 1 fails on "first", and cut 2 gives "first baseline" to a and "center" to b.
    auto x = a(first);
    if (!x) continue;
    // When a accepts everything, a's result is returned alone and no second value is added. An
    // empty reader never enters the loop and yields nullopt.
    if (cut == r.size()) return x;
    Reader second(r.ctx(), std::vector<uint32_t>(r.comps.begin() + static_cast<long>(cut), r.comps.end()));
    auto y = b(second);
    // If the rest does not fit b, a longer prefix is tried instead.
    if (!y) continue;
    for (auto& p : y->parts) x->parts.push_back(std::move(p));
    return x;
  }
  return std::nullopt;
}

std::optional<TypedValue> align_content(const Reader& r) {
  // Content alignment allows baseline forms; justify-content below does not, and it also adds left
  // and right.
  return alignment(r, kDistribution, kContentPositions, true);
}
std::optional<TypedValue> justify_content(const Reader& r) {
  return alignment(r, kDistribution, kJustifyContentPositions, false);
}
std::optional<TypedValue> align_self(const Reader& r) {
  // The self properties also accept "auto", while the items properties (align_items,
  // justify_items) do not.
  return alignment(r, {"auto", "normal", "stretch"}, kSelfPositions, true);
}
std::optional<TypedValue> align_items(const Reader& r) {
  return alignment(r, {"normal", "stretch"}, kSelfPositions, true);
}
std::optional<TypedValue> justify_self(const Reader& r) {
  return alignment(r, {"auto", "normal", "stretch"}, kJustifySelfPositions, true);
}
std::optional<TypedValue> justify_items(const Reader& r) {
  // The legacy forms are checked before the ordinary grammar. Only "legacy" alone or "legacy"
  // followed by left, right or center is accepted, so "left legacy" reaches alignment() and is
  // rejected there.
  if (r.size() == 1 && r.ident(0) == "legacy") return typed(*r.kw(0, {"legacy"}));
  if (r.size() == 2 && r.ident(0) == "legacy" && r.kw(1, {"left", "right", "center"})) {
    return typed({*r.kw(0, {"legacy"}), *r.kw(1, {"left", "right", "center"})});
  }
  return alignment(r, {"normal", "stretch"}, kJustifySelfPositions, true);
}

// ---- grid ----

bool track_component(const Reader& r, std::size_t k) {
  // Checks one track-list component without storing it: a sizing keyword, a length-percentage, an
  // fr dimension, any bracketed line-name block, or a minmax, fit-content or repeat function whose
  // arguments are not examined here.
  if (r.kw(k, {"auto", "min-content", "max-content"}) || r.lp(k, true, true)) return true;
  // The "fr" unit is compared case-insensitively, and its value must be non-negative: "0fr" and
  // "2fr" pass, "-1fr" fails.
  if (r.kind(k) == TokenKind::Dimension && base::ascii_iequals(r.ctx().value(r.at(k)), "fr")) {
    return r.ctx().tokens[r.at(k)].number >= 0;
  }
  if (r.kind(k) == TokenKind::OpenSquare) return true;
  return bool(r.function(k, {"minmax", "fit-content", "repeat"}));
}

std::optional<TypedValue> grid_template(const Reader& r) {
  // "none" is accepted only on its own.
  if (r.size() == 1 && r.ident(0) == "none") return typed(*r.kw(0, {"none"}));
  std::vector<ValuePart> parts;
  std::size_t start = 0;
  // After "subgrid", only bracketed line names or repeat() may follow. Only the subgrid keyword
  // itself is stored as a part.
  if (r.ident(0) == "subgrid") {
    parts.push_back(*r.kw(0, {"subgrid"}));
    start = 1;
    for (std::size_t k = 1; k < r.size(); ++k) {
      if (r.kind(k) != TokenKind::OpenSquare && !r.function(k, {"repeat"})) return std::nullopt;
    }
    return typed(std::move(parts));
  }
  if (r.size() == 0) return std::nullopt;
  // Each track component becomes one Keyword part holding its source text, so "minmax(10px, 1fr)"
  // stays a single opaque part.
  for (std::size_t k = start; k < r.size(); ++k) {
    if (!track_component(r, k)) return std::nullopt;
    ValuePart p;
    p.kind = PK::Keyword;
    p.text = r.text(k);
    parts.push_back(std::move(p));
  }
  return typed(std::move(parts));
}

// auto | span? Integer? ident? between separators [b, e).
bool grid_line(const Reader& r, std::size_t b, std::size_t e) {
  // "auto" counts only when it stands alone. Elsewhere it is refused by the name branch, which
  // excludes both "auto" and "span".
  if (e - b == 1 && r.ident(b) == "auto") return true;
  bool span = false, integer = false, name = false;
  int32_t line = 0;
  // span, a non-zero integer and a name may each appear once, in any order: "span 2 foo" and "foo
  // -1" pass, while "0", "span span" and "2 3" fail.
  for (std::size_t k = b; k < e; ++k) {
    std::string w = r.ident(k);
    if (w == "span" && !span) {
      span = true;
    } else if (!integer && r.kind(k) == TokenKind::Number && r.ctx().tokens[r.at(k)].has_integer &&
               r.ctx().tokens[r.at(k)].integer != 0) {
      integer = true;
      line = r.ctx().tokens[r.at(k)].integer;
    } else if (!name && !w.empty() && w != "auto" && w != "span") {
      name = true;
    } else {
      return false;
    }
  }
  // Even "span" plus a name needs no integer, but "span" alone fails the final check because it
  // has neither an integer nor a name.
  if (span && integer && line < 0) return false;  // a span counts lines, so it is positive
  return integer || name;
}

// Splits the value on '/' into at most max_groups lines. Each line becomes a Keyword part with raw
// text and a lower-cased keyword, with the slash separators kept between them.
std::optional<TypedValue> grid_placement(const Reader& r, std::size_t max_groups) {
  std::vector<ValuePart> parts;
  std::size_t b = 0, groups = 0;
  // k runs one past the end, so the last group is closed without needing a trailing slash.
  for (std::size_t k = 0; k <= r.size(); ++k) {
    if (k == r.size() || r.is_delim(k, '/')) {
      // Empty groups (leading, trailing or doubled slashes) hit k == b. A fifth group in
      // grid-area, as in "1 / 2 / 3 / 4 / 5", exceeds max_groups = 4.
      if (k == b || !grid_line(r, b, k) || ++groups > max_groups) return std::nullopt;
      ValuePart p;
      p.kind = PK::Keyword;
      p.text = r.text(b, k);
      p.keyword = base::ascii_lower(p.text);
      parts.push_back(std::move(p));
      if (k < r.size()) parts.push_back(*r.separator(k));
      b = k + 1;
    }
  }
  return typed(std::move(parts));
}

// ---- font ----

const Keywords kGenericFamilies = {"serif", "sans-serif", "monospace", "cursive", "fantasy", "system-ui",
                                   "ui-serif", "ui-sans-serif", "ui-monospace", "ui-rounded", "math", "emoji",
                                   "fangsong", "inherit", "initial", "unset", "revert", "revert-layer", "default"};

// Reads comma-separated family entries, each a single string or a run of identifiers. An empty
// reader or an empty entry (leading, trailing or doubled comma) is rejected.
std::optional<TypedValue> font_family(const Reader& r) {
  std::vector<ValuePart> parts;
  std::size_t b = 0;
  for (std::size_t k = 0; k <= r.size(); ++k) {
    if (k < r.size() && !r.is_comma(k)) continue;
    if (k == b) return std::nullopt;
    ValuePart p;
    // A string counts only when it is the whole entry; mixing a string with identifiers, as in
    // "Foo" bar, fails the identifier-only loop below.
    if (k - b == 1 && r.kind(b) == TokenKind::String) {
      p = *r.string(b);
    } else {
      std::string joined;
      for (std::size_t j = b; j < k; ++j) {
        if (r.kind(j) != TokenKind::Ident) return std::nullopt;
        if (!joined.empty()) joined.push_back(' ');
        // Words are joined with single spaces from their source values, so "Times  New Roman"
        // becomes "Times New Roman" in text, with a lower-cased copy in keyword.
        joined.append(r.ctx().value(r.at(j)));
      }
      p.kind = PK::Keyword;
      p.text = joined;
      p.keyword = base::ascii_lower(joined);
      // Only a one-word unquoted entry can be generic, so "serif" is generic while a quoted
      // "serif" and "sans serif" are not.
      p.generic = k - b == 1 && in(p.keyword, kGenericFamilies);
    }
    parts.push_back(std::move(p));
    if (k < r.size()) parts.push_back(*r.separator(k));
    b = k + 1;
  }
  return typed(std::move(parts));
}

std::optional<TypedValue> font_weight(const Reader& r) {
  // Weight is always a single component.
  if (r.size() != 1) return std::nullopt;
  if (Part p = r.kw(0, {"normal", "bold", "bolder", "lighter"})) return typed(std::move(*p));
  Part n = r.number(0, true);
  // Numbers are accepted only from 1 to 1000 inclusive; 0 and 1001 make the value untyped.
  if (!n || n->number < 1.0f || n->number > 1000.0f) return std::nullopt;
  TypedValue v = typed(std::move(*n));
  // Both the value text and the part text are rewritten from the parsed number with
  // format_shortest, so the stored text follows that formatting rather than the source spelling.
  v.text = base::format_shortest(v.parts[0].number);
  v.parts[0].text = v.text;
  return v;
}

// ---- text ----

std::optional<TypedValue> text_decoration_line(const Reader& r) {
  // "none" is accepted only alone; it is not among the readers below, so "none underline" is
  // rejected.
  if (r.size() == 1 && r.ident(0) == "none") return typed(*r.kw(0, {"none"}));
  std::vector<std::function<Part(std::size_t)>> readers;
  for (std::string_view w : {"underline", "overline", "line-through", "blink", "spelling-error", "grammar-error"}) {
    // w is captured by value; it views a string literal, which outlives the loop.
    readers.push_back([&r, w](std::size_t k) { return r.kw(k, {w}); });
  }
  auto parts = any_order(0, r.size(), readers);
  if (!parts) return std::nullopt;
  return typed(std::move(*parts));
}


}  // namespace
}  // namespace grammar

using namespace grammar;

// Builds a Reader over the components [b, e) of ctx and picks the grammar by property kind. Any
// kind without a case returns nullopt.
std::optional<TypedValue> match_grammar(const Context& ctx, PropertyKind kind, uint32_t b, uint32_t e) {
  Reader r(ctx, b, e);
  // Shared readers: lp_or_auto serves the inset and margin cases, and padding serves every padding
  // case.
  auto lp_or_auto = [&](std::size_t k) { return inset_part(r, k); };
  auto padding = [&](std::size_t k) { return r.lp(k, true, true); };
  switch (kind) {
    case Kind::Display: return display(r);
    case Kind::Width: case Kind::Height: case Kind::MinWidth: case Kind::MinHeight: case Kind::InlineSize:
    case Kind::BlockSize: case Kind::MinInlineSize: case Kind::MinBlockSize:
      // The size properties share size_part with max = false, so they accept "auto"; the max-*
      // cases below pass true and accept "none" instead.
      return single(r, [&](std::size_t k) { return size_part(r, k, false); });
    case Kind::MaxWidth: case Kind::MaxHeight: case Kind::MaxInlineSize: case Kind::MaxBlockSize:
      return single(r, [&](std::size_t k) { return size_part(r, k, true); });
    case Kind::BoxSizing: return kw1(r, {"content-box", "border-box"});
    case Kind::Overflow: {
      static const Keywords kOverflow = {"visible", "hidden", "clip", "scroll", "auto"};
      // Overflow reuses four_sides with the extra argument 2, as the block and inline pair
      // shorthands do below.
      return four_sides(r, [&](std::size_t k) { return r.kw(k, kOverflow); }, 2);
    }
    case Kind::OverflowX: case Kind::OverflowY: return kw1(r, {"visible", "hidden", "clip", "scroll", "auto"});
    case Kind::Position: return kw1(r, {"static", "relative", "absolute", "fixed", "sticky", "-webkit-sticky"});
    case Kind::ZIndex:
      return single(r, [&](std::size_t k) -> Part {
        if (Part p = r.kw(k, {"auto"})) return p;
        // z-index and order share the same number call, whose flags differ from the flex factor
        // reader.
        return r.number(k, false, true);
      });
    case Kind::Top: case Kind::Right: case Kind::Bottom: case Kind::Left: case Kind::InsetBlockStart:
    case Kind::InsetBlockEnd: case Kind::InsetInlineStart: case Kind::InsetInlineEnd: case Kind::MarginTop:
    case Kind::MarginRight: case Kind::MarginBottom: case Kind::MarginLeft: case Kind::MarginBlockStart:
    case Kind::MarginBlockEnd: case Kind::MarginInlineStart: case Kind::MarginInlineEnd:
      return single(r, lp_or_auto);
    case Kind::InsetBlock: case Kind::InsetInline: case Kind::MarginBlock: case Kind::MarginInline:
      return four_sides(r, lp_or_auto, 2);
    case Kind::Inset: case Kind::Margin: return four_sides(r, lp_or_auto);
    case Kind::PaddingTop: case Kind::PaddingRight: case Kind::PaddingBottom: case Kind::PaddingLeft:
    case Kind::PaddingBlockStart: case Kind::PaddingBlockEnd: case Kind::PaddingInlineStart:
    case Kind::PaddingInlineEnd:
      return single(r, padding);
    case Kind::PaddingBlock: case Kind::PaddingInline: return four_sides(r, padding, 2);
    case Kind::Padding: return four_sides(r, padding);
    case Kind::BorderSpacing: return four_sides(r, [&](std::size_t k) { return r.length(k, true); }, 2);
    case Kind::BorderTopColor: case Kind::BorderRightColor: case Kind::BorderBottomColor:
    case Kind::BorderLeftColor: case Kind::BorderBlockStartColor: case Kind::BorderBlockEndColor:
    case Kind::BorderInlineStartColor: case Kind::BorderInlineEndColor: case Kind::Color:
    case Kind::BackgroundColor: case Kind::StopColor: case Kind::FloodColor: case Kind::LightingColor:
      return single(r, [&](std::size_t k) { return r.color(k); });
    case Kind::BorderColor: return four_sides(r, [&](std::size_t k) { return r.color(k); });
    case Kind::BorderTopStyle: case Kind::BorderRightStyle: case Kind::BorderBottomStyle:
    case Kind::BorderLeftStyle: case Kind::BorderBlockStartStyle: case Kind::BorderBlockEndStyle:
    case Kind::BorderInlineStartStyle: case Kind::BorderInlineEndStyle:
      // The per-side border styles use the same kLineStyles set as the border shorthand.
      return kw1(r, kLineStyles);
    case Kind::BorderStyle: return four_sides(r, [&](std::size_t k) { return r.kw(k, kLineStyles); });
    case Kind::BorderTopWidth: case Kind::BorderRightWidth: case Kind::BorderBottomWidth:
    case Kind::BorderLeftWidth: case Kind::BorderBlockStartWidth: case Kind::BorderBlockEndWidth:
    case Kind::BorderInlineStartWidth: case Kind::BorderInlineEndWidth:
      return single(r, [&](std::size_t k) { return border_width_part(r, k); });
    case Kind::BorderWidth: return four_sides(r, [&](std::size_t k) { return border_width_part(r, k); });
    case Kind::BorderRadius: return border_radius(r);
    case Kind::Border: case Kind::BorderTop: case Kind::BorderRight: case Kind::BorderBottom:
    case Kind::BorderLeft: case Kind::BorderBlockStart: case Kind::BorderBlockEnd: case Kind::BorderInlineStart:
    case Kind::BorderInlineEnd:
      // All border side shorthands share one grammar and always yield width, style, color.
      return border_shorthand(r);
    case Kind::FlexDirection: return kw1(r, {"row", "row-reverse", "column", "column-reverse"});
    case Kind::FlexWrap: return kw1(r, {"nowrap", "wrap", "wrap-reverse"});
    case Kind::FlexFlow: {
      // flex-flow takes a direction and a wrap keyword in any order.
      auto parts = any_order(0, r.size(),
                             {[&](std::size_t k) { return r.kw(k, {"row", "row-reverse", "column", "column-reverse"}); },
                              [&](std::size_t k) { return r.kw(k, {"nowrap", "wrap", "wrap-reverse"}); }});
      if (!parts) return std::nullopt;
      return typed(std::move(*parts));
    }
    case Kind::FlexGrow: case Kind::FlexShrink:
      // The same number reader as the grow and shrink factors inside flex().
      return single(r, [&](std::size_t k) { return r.number(k, true); });
    case Kind::FlexBasis:
      return single(r, [&](std::size_t k) -> Part {
        if (Part p = r.kw(k, {"auto"})) return p;
        return r.lp(k, true, true);
      });
    case Kind::Flex: return flex(r);
    case Kind::Order: return single(r, [&](std::size_t k) { return r.number(k, false, true); });
    case Kind::AlignContent: return align_content(r);
    case Kind::JustifyContent: return justify_content(r);
    // Each place-* shorthand reads its align property first and its justify property second.
    // "center" alone yields only the align part.
    case Kind::PlaceContent: return place_pair(r, align_content, justify_content);
    case Kind::AlignSelf: return align_self(r);
    case Kind::JustifySelf: return justify_self(r);
    case Kind::PlaceSelf: return place_pair(r, align_self, justify_self);
    case Kind::AlignItems: return align_items(r);
    case Kind::JustifyItems: return justify_items(r);
    // Because justify_items is the second reader, "stretch legacy left" splits after "stretch".
    case Kind::PlaceItems: return place_pair(r, align_items, justify_items);
    case Kind::RowGap: case Kind::ColumnGap:
      return single(r, [&](std::size_t k) -> Part {
        if (Part p = r.kw(k, {"normal"})) return p;
        return r.lp(k, true, true);
      });
    case Kind::Gap:
      return four_sides(r, [&](std::size_t k) -> Part {
        if (Part p = r.kw(k, {"normal"})) return p;
        return r.lp(k, true, true);
      }, 2);
    case Kind::GridTemplateColumns: case Kind::GridTemplateRows: return grid_template(r);
    case Kind::GridRowStart: case Kind::GridColumnStart: case Kind::GridRowEnd: case Kind::GridColumnEnd:
      // Start and end take one line, row and column up to two, and grid-area up to four.
      return grid_placement(r, 1);
    case Kind::GridRow: case Kind::GridColumn: return grid_placement(r, 2);
    case Kind::GridArea: return grid_placement(r, 4);
    case Kind::FontWeight: return font_weight(r);
    case Kind::FontSize:
      return single(r, [&](std::size_t k) -> Part {
        if (Part p = r.kw(k, {"xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large", "xxx-large",
                              "smaller", "larger"})) {
          return p;
        }
        return r.lp(k, true, true);
      });
    case Kind::FontFamily: return font_family(r);
    case Kind::FontStyle: {
      // font-style is a single keyword, or "oblique" followed by one angle. "italic 10deg" reaches
      // the final rejection.
      if (r.size() == 1) return kw1(r, {"normal", "italic", "oblique"});
      if (r.size() == 2 && r.ident(0) == "oblique") {
        Part a = r.angle(1, true);
        if (a) return typed({*r.kw(0, {"oblique"}), std::move(*a)});
      }
      return std::nullopt;
    }
    case Kind::LineHeight:
      return single(r, [&](std::size_t k) -> Part {
        if (Part p = r.kw(k, {"normal"})) return p;
        // The number is tried before the length, so a unitless value such as "1.5" is stored as a
        // number part.
        if (Part p = r.number(k, true)) return p;
        return r.lp(k, true, true);
      });
    case Kind::VerticalAlign:
      return single(r, [&](std::size_t k) -> Part {
        if (Part p = r.kw(k, {"baseline", "sub", "super", "text-top", "text-bottom", "middle", "top", "bottom"})) {
          return p;
        }
        return r.lp(k, true, false);
      });
    case Kind::TextTransform: {
      // text-transform is "none" alone, or at most one word from each of the three groups in any
      // order.
      if (r.size() == 1 && r.ident(0) == "none") return typed(*r.kw(0, {"none"}));
      auto parts = any_order(0, r.size(),
                             {[&](std::size_t k) { return r.kw(k, {"capitalize", "uppercase", "lowercase"}); },
                              [&](std::size_t k) { return r.kw(k, {"full-width"}); },
                              [&](std::size_t k) { return r.kw(k, {"full-size-kana"}); }});
      if (!parts) return std::nullopt;
      return typed(std::move(*parts));
    }
    case Kind::WhiteSpace: return kw1(r, {"normal", "pre", "nowrap", "pre-wrap", "pre-line", "break-spaces"});
    case Kind::WordBreak: return kw1(r, {"normal", "break-all", "keep-all", "break-word", "auto-phrase"});
    case Kind::OverflowWrap: case Kind::WordWrap: return kw1(r, {"normal", "break-word", "anywhere"});
    case Kind::TextAlign:
      return kw1(r, {"start", "end", "left", "right", "center", "justify", "match-parent", "justify-all"});
    case Kind::TextOverflow: return kw1(r, {"clip", "ellipsis"});
    case Kind::LetterSpacing:
      return single(r, [&](std::size_t k) -> Part {
        if (Part p = r.kw(k, {"normal"})) return p;
        return r.lp(k, true, false);
      });
    case Kind::TextDecorationLine: return text_decoration_line(r);
    case Kind::TextDecoration: {
      // line || style || color || thickness, where line itself may be several keywords.
      std::vector<ValuePart> parts;
      // Each flag lets its category appear once. Line keywords have no flag; instead a repeat of
      // an earlier keyword is rejected by scanning the parts read so far.
      bool style = false, color = false, thickness = false, line = false;
      for (std::size_t k = 0; k < r.size(); ++k) {
        static const Keywords kLines = {"underline", "overline", "line-through", "blink", "spelling-error",
                                        "grammar-error"};
        Part p;
        // Each test calls the reader once to decide and again to keep the part.
        if (!line && r.kw(k, {"none"})) {
          line = true;
          p = r.kw(k, {"none"});
        } else if (r.kw(k, kLines)) {
          p = r.kw(k, kLines);
          for (const auto& q : parts) {
            if (q.keyword == p->keyword) return std::nullopt;
          }
        } else if (!style && r.kw(k, {"solid", "double", "dotted", "dashed", "wavy"})) {
          style = true;
          p = r.kw(k, {"solid", "double", "dotted", "dashed", "wavy"});
        } else if (!thickness && (r.kw(k, {"auto", "from-font"}) || r.lp(k, true, false))) {
          thickness = true;
          p = r.kw(k, {"auto", "from-font"});
          if (!p) p = r.lp(k, true, false);
        } else if (!color && r.color(k)) {
          color = true;
          p = r.color(k);
        } else {
          return std::nullopt;
        }
        parts.push_back(std::move(*p));
      }
      // An empty value reaches here with no parts and is rejected.
      if (parts.empty()) return std::nullopt;
      return typed(std::move(parts));
    }
    case Kind::ListStyleType:
      // Any identifier is accepted as the type without a keyword list, with a lower-cased or raw
      // spelling as ident returns it and the source text kept.
      return single(r, [&](std::size_t k) -> Part {
        if (Part p = r.string(k)) return p;
        if (r.kind(k) == TokenKind::Ident) {
          ValuePart p;
          p.kind = PK::Keyword;
          p.keyword = r.ident(k);
          p.text = r.text(k);
          return p;
        }
        return std::nullopt;
      });
    case Kind::ListStyle: {
      auto position = [&](std::size_t k) { return r.kw(k, {"inside", "outside"}); };
      auto image = [&](std::size_t k) { return image_part(r, k); };
      auto type = [&](std::size_t k) -> Part {
        if (Part p = r.string(k)) return p;
        if (r.kind(k) != TokenKind::Ident) return std::nullopt;
        ValuePart p;
        p.kind = PK::Keyword;
        p.keyword = r.ident(k);
        p.text = r.text(k);
        return p;
      };
      // "none" fits both the image and the type: when giving it to the image first leaves a piece unread
      // ("none url(a.png)"), the type takes it instead.
      auto parts = any_order(0, r.size(), {position, image, type});
      // Position stays first in both attempts; only image and type swap places.
      if (!parts) parts = any_order(0, r.size(), {position, type, image});
      if (!parts) return std::nullopt;
      return typed(std::move(*parts));
    }
    // These kinds delegate whole-value matching to dedicated grammar functions.
    case Kind::Background: return background(r);
    case Kind::BoxShadow: return box_shadow(r);
    case Kind::ClipPath: return clip_path(r);
    case Kind::Filter: case Kind::BackdropFilter: return filter(r);
    case Kind::Transform: return transform(r);
    case Kind::Translate: return translate(r);
    case Kind::Rotate: return rotate(r);
    case Kind::Scale: return scale(r);
    case Kind::TransformOrigin: return transform_origin(r);
    case Kind::Fill: case Kind::Stroke: return paint(r);
    case Kind::FillRule: case Kind::ClipRule: return kw1(r, {"nonzero", "evenodd"});
    case Kind::FillOpacity: case Kind::StrokeOpacity: case Kind::Opacity: case Kind::StopOpacity:
    case Kind::FloodOpacity:
      // The opacity properties take a number or a percentage through the shared number_or_percent
      // reader.
      return single(r, [&](std::size_t k) { return number_or_percent(r, k); });
    case Kind::StrokeWidth: case Kind::StrokeDashoffset:
      return single(r, [&](std::size_t k) -> Part {
        // A length-percentage is kept unless the token is a bare Number, which goes to r.number
        // instead, so "2" becomes a number part. Both calls pass a flag that is true only for
        // stroke-width.
        if (Part p = r.lp(k, true, kind == Kind::StrokeWidth)) {
          if (r.kind(k) != TokenKind::Number) return p;
        }
        return r.number(k, kind == Kind::StrokeWidth);
      });
    case Kind::StrokeLinecap: return kw1(r, {"butt", "round", "square"});
    case Kind::StrokeLinejoin: return kw1(r, {"miter", "miter-clip", "round", "bevel", "arcs"});
    case Kind::StrokeMiterlimit: return single(r, [&](std::size_t k) { return r.number(k, true); });
    case Kind::StrokeDasharray: return dash_array(r);
    // Kinds without a grammar stay untyped.
    default: return std::nullopt;
  }
}

}  // namespace vellora::css::detail
