// The cascade: origins and importance, inheritance of the starting style, rem bases, var() resolution, the
// css.match and css.computed lines, shared read-only use and long sibling runs.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "style/cascade/cascade_test_support.h"
#include "style/cascade/style_debug.h"

namespace {

using namespace vellora;
using namespace vellora::style;
using namespace vellora::style::testing;
using types::Color;
using types::Pt;

const Color kRed{1.0f, 0.0f, 0.0f};
const Color kBlue{0.0f, 0.0f, 1.0f};
// The CSS keyword green has a green channel of 128/255, not full intensity.
const Color kGreen{0.0f, 128.0f / 255.0f, 0.0f};
const Color kBlack{0.0f, 0.0f, 0.0f};

struct ColorCase {
  const char* css;
  // An empty string is still an attribute that is present, while a null pointer means there is no
  // attribute at all.
  const char* inline_style;  // nullptr: no style attribute
  bool root;                 // style the root html element instead of html > p#i.c
  Color expected;
};

TEST(Cascade, OriginsAndImportance) {
  const ColorCase cases[] = {
      {"p { color: red } p { color: blue }", nullptr, false, kBlue},
      {"p { color: blue !important } p { color: red }", nullptr, false, kBlue},
      {"#i { color: red } p { color: blue }", nullptr, false, kRed},
      {"p.c { color: red } .c { color: blue }", nullptr, false, kRed},
      {"p { color: red !important }", "color: blue", false, kRed},
      {"p { color: red !important }", "color: blue !important", false, kBlue},
      {"#i.c { color: red !important } p { color: green }", "color: blue !important", false, kBlue},
      {"#i { color: red }", "color: blue", false, kBlue},
      {"p { color: red }", "color: blue; }", false, kRed},  // a refused attribute adds nothing
      {"p { color: red }", "", false, kRed},
      // Root deltas: before every normal rule, and between the attribute's normal half and !important rules.
      {":root # { color: red } html { color: blue }", nullptr, true, kBlue},
      {":root # { color: red }", nullptr, true, kRed},
      {"html { color: blue } :root # { color: red }", nullptr, false, kBlue},  // p only inherits
      {":root # { color: red !important }", "color: blue", true, kRed},
      {":root # { color: red !important } html { color: blue !important }", nullptr, true, kBlue},
      {":root # { color: red !important }", "color: blue !important", true, kBlue},
      {":root { color: red }", nullptr, true, kRed},
  };
  // With root false the chain is html > p#i.c, and the inline attribute applies to the last
  // element of the chain.
  for (const ColorCase& c : cases) {
    const StyleResolver r = resolver(c.css);
    std::optional<std::string> attr;
    if (c.inline_style) attr = c.inline_style;
    std::vector<ElementInfo> chain = {el("html")};
    if (!c.root) chain.push_back(el("p#i.c"));
    // The stream adds the css and inline text to a failure message, so the failing case can be
    // identified.
    EXPECT_EQ(style_chain(r, chain, attr).color, c.expected)
        << c.css << " / " << (c.inline_style ? c.inline_style : "");
  }
}

TEST(Cascade, BuiltinRulesCompeteBySpecificity) {
  struct Case {
    const char* css;
    int64_t h1_font_milli;
  };
  // The sheet's px values convert at 0.75 pt per px, so 30px is 22.5pt, or 22500 thousandths.
  const Case cases[] = {
      {"", 24000},                        // the built-in 2em of the parent's 12pt
      {"h1 { font-size: 30px }", 22500},  // equal specificity, later source order
      {"* { font-size: 30px }", 45000},   // loses to the built-in h1 rule: 2em of the html's 22.5pt
      {"* { font-size: 30px !important }", 22500},
  };
  for (const Case& c : cases) {
    const StyleResolver r = resolver(c.css);
    // h1 sits under html, so any em size is taken from the html's computed font size.
    EXPECT_EQ(style_chain(r, {el("html"), el("h1")}).font_size.to_milli(), c.h1_font_milli) << c.css;
  }
  const StyleResolver r = resolver("");
  EXPECT_EQ(style_chain(r, {el("html"), el("div")}).display, DisplayMode::Block);
  EXPECT_EQ(style_chain(r, {el("html"), el("img")}).display, DisplayMode::InlineBlock);
  EXPECT_EQ(style_chain(r, {el("html"), el("pre")}).white_space, WhiteSpaceMode::Pre);
  EXPECT_EQ(style_chain(r, {el("html"), el("table")}).pagination.break_inside, flowable::BreakInside::Avoid);
  EXPECT_EQ(style_chain(r, {el("html"), el("body")}).font_size.to_milli(), 12000);
}

// The tags a browser shows as blocks get a div's style and nothing of a browser's margins, borders or padding;
// the author's display still wins, and a dialog keeps the starting style.
TEST(Cascade, BrowserBlockTagsAreStyledAsDivs) {
  const StyleResolver r = resolver("");
  // The whole debug JSON of a div is the reference, so any property that differs for one of the
  // tags fails the comparison.
  const std::string div = debug_style_json(style_chain(r, {el("html"), el("div")}));
  for (const char* tag : {"address", "center", "details", "fieldset", "figcaption", "figure", "form", "hgroup",
                          "legend", "search", "summary"}) {
    EXPECT_EQ(debug_style_json(style_chain(r, {el("html"), el(tag)})), div) << tag;
  }
  // dialog is not in the list of block tags, so it keeps the initial inline display.
  EXPECT_EQ(style_chain(r, {el("html"), el("dialog")}).display, DisplayMode::Inline);
  const StyleResolver author = resolver("figure { display: inline } legend { display: flex } .c { display: contents }");
  EXPECT_EQ(style_chain(author, {el("html"), el("figure")}).display, DisplayMode::Inline);
  EXPECT_EQ(style_chain(author, {el("html"), el("legend")}).display, DisplayMode::Flex);
  EXPECT_EQ(style_chain(author, {el("html"), el("form.c")}).display, DisplayMode::Contents);
}

TEST(Cascade, StartingStyleInheritsTextAndFontButNoFlexSettings) {
  const StyleResolver r = resolver(
      "div { justify-content: center; flex-basis: 100pt; gap: 3pt; order: 2; flex-grow: 2; border-collapse: collapse;"
      " display: flex; margin: 4pt; color: blue; font-weight: 700; letter-spacing: 1pt; text-align: center;"
      " vertical-align: middle; text-decoration: underline; align-self: center; --k: 5pt; position: relative;"
      " text-overflow: ellipsis }");
  // The span has no rules of its own, so everything it shows comes from inheritance from the div
  // or from initial values.
  const ComputedStyle s = style_chain(r, {el("html"), el("div"), el("span")});
  EXPECT_EQ(s.color, kBlue);
  EXPECT_EQ(s.font_weight, 700);
  EXPECT_EQ(s.letter_spacing.to_milli(), 1000);
  EXPECT_EQ(s.text_align, TextAlignMode::Center);
  EXPECT_EQ(s.vertical_align, VerticalAlignMode::Middle);
  EXPECT_TRUE(s.text_decoration.underline);
  // The custom property --k is inherited like text properties.
  EXPECT_EQ(s.custom_lengths.count("--k"), 1u);
  // Not inherited: each starts at its initial value, the flex settings too (a nested row keeps its own).
  EXPECT_EQ(s.justify_content, AlignContentMode::FlexStart);
  EXPECT_EQ(s.flex_basis, flowable::LengthSpec::Auto());
  EXPECT_EQ(s.gap, flowable::LengthSpec::Points(Pt::zero()));
  EXPECT_EQ(s.order, 0);
  EXPECT_EQ(s.flex_grow, 0.0f);
  EXPECT_EQ(s.border_collapse, flowable::BorderCollapseMode::Separate);
  EXPECT_EQ(s.display, DisplayMode::Inline);
  EXPECT_EQ(s.margin.top, flowable::LengthSpec::Points(Pt::zero()));
  EXPECT_EQ(s.align_self, AlignSelfMode::Auto);
  EXPECT_EQ(s.position, PositionMode::Static);
  EXPECT_EQ(s.text_overflow, TextOverflowMode::Clip);
}

TEST(Cascade, InheritReadsTheParentsGapOnlyAmongFlexSettings) {
  const StyleResolver r = resolver(
      "div { display: flex; gap: 3pt; justify-content: center; flex-basis: 10pt; flex-grow: 2; order: 2;"
      " flex-direction: column; align-items: center }"
      " span { gap: inherit; justify-content: inherit; flex-basis: inherit; flex-grow: inherit; order: inherit;"
      " flex-direction: inherit; align-items: inherit }");
  // Even with an explicit inherit, only gap takes the div's 3pt; every other flex setting stays at
  // its initial value.
  const ComputedStyle s = style_chain(r, {el("html"), el("div"), el("span")});
  EXPECT_EQ(s.gap, flowable::LengthSpec::Points(Pt::from_milli(3000)));
  EXPECT_EQ(s.justify_content, AlignContentMode::FlexStart);
  EXPECT_EQ(s.flex_basis, flowable::LengthSpec::Auto());
  EXPECT_EQ(s.flex_grow, 0.0f);
  EXPECT_EQ(s.order, 0);
  EXPECT_EQ(s.flex_direction, FlexDirectionMode::Row);
  EXPECT_EQ(s.align_items, AlignItemsMode::Stretch);
}

TEST(Cascade, UnstyledElementGetsTheStartingStyle) {
  const StyleResolver r = resolver("q { color: red }");
  const ComputedStyle parent = r.default_style();
  // The parent is the starting style, with no inline style and no ancestors; q does not match zz,
  // so nothing applies.
  const ComputedStyle s = r.compute_style(el("zz"), parent, std::nullopt, {});
  EXPECT_EQ(debug_style_json(s), debug_style_json(parent));
  EXPECT_EQ(s.font_stack, parent.font_stack);  // the names are shared, not copied
}

TEST(Cascade, RootFontSizeIsTheRemBaseOfDescendants) {
  const StyleResolver r = resolver("html { font-size: 2rem } body { font-size: 2rem } p { font-size: 20pt }");
  ComputedStyle html = style_chain(r, {el("html")});
  // The root's 2rem is 2 × 12pt = 24pt, and that result becomes the rem base of its descendants.
  EXPECT_EQ(html.font_size.to_milli(), 24000);  // the root's own rem base is the initial 12pt
  EXPECT_EQ(html.root_font_size.to_milli(), 24000);
  ComputedStyle body = style_chain(r, {el("html"), el("body")});
  // body's 2rem uses the root's 24pt base, so it gets 48pt and not 2 × 12pt.
  EXPECT_EQ(body.font_size.to_milli(), 48000);
  EXPECT_EQ(body.root_font_size.to_milli(), 24000);
  // Only the root sets the base.
  EXPECT_EQ(style_chain(r, {el("html"), el("p")}).root_font_size.to_milli(), 24000);
}

TEST(Cascade, PendingVarResolution) {
  const StyleResolver r = resolver(
      "p { --k: red; --w: 7pt; --t: 10pt; --f: \"Foo\", serif; --b: #00f }"
      ".half { color: rgba(var(--k), 0.5) }"
      ".opaque { color: var(--k) }"
      ".sides { border-color: var(--k); border-left-color: var(--b); border-style: solid; border-width: 1pt }"
      ".width { width: 10pt } .width { width: var(--missing); height: var(--w) }"
      ".move { translate: var(--t); transform: scale(2) }"
      ".font { font-family: var(--f) }"
      ".bg { background: var(--b) } .clear { background: red; background: rgba(var(--k), 0) }"
      ".current { color: var(--k); background: linear-gradient(currentcolor, var(--b)) }"
      ".shadow { box-shadow: 1pt 1pt rgba(var(--k), 0.5) } .lost { box-shadow: 1pt 1pt var(--nope) }");
  // Each case styles html > p with one class, so the p rule's custom properties are in scope.
  auto p = [&](const char* cls) { return style_chain(r, {el("html"), el(std::string("p.") + cls)}); };

  // Red at alpha 0.5 over white: each channel is 0.5·c + 0.5·1, so red stays 1 while green and
  // blue become 0.5.
  EXPECT_EQ(p("half").color, (Color{1.0f, 0.5f, 0.5f}));  // blended half-way with white
  EXPECT_EQ(p("opaque").color, kRed);

  const ComputedStyle sides = p("sides");
  EXPECT_EQ(sides.border_top_color, kRed);
  EXPECT_EQ(sides.border_right_color, kRed);
  EXPECT_EQ(sides.border_bottom_color, kRed);
  EXPECT_EQ(sides.border_left_color, kBlue);

  const ComputedStyle width = p("width");
  // The later width rule's var() has no value, so the earlier 10pt stays, while height resolves
  // --w to 7pt.
  EXPECT_EQ(width.width, flowable::LengthSpec::Points(Pt::from_milli(10000)));  // unresolved: keeps its value
  EXPECT_EQ(width.height, flowable::LengthSpec::Points(Pt::from_milli(7000)));
  EXPECT_FALSE(width.width_var);  // slots are emptied whether or not they resolve
  EXPECT_FALSE(width.height_var);

  const ComputedStyle move = p("move");
  ASSERT_EQ(move.transform.size(), 2u);  // rebuilt: translate before transform operations
  EXPECT_TRUE(std::holds_alternative<TransformOp::Translate>(move.transform[0].op));
  EXPECT_TRUE(std::holds_alternative<TransformOp::Scale>(move.transform[1].op));

  // The stack holds the two resolved family names, and font_name points at the first of them.
  const ComputedStyle font = p("font");
  ASSERT_EQ(font.font_stack.size(), 2u);
  EXPECT_EQ(*font.font_name, "Foo");
  EXPECT_EQ(font.font_name, font.font_stack[0]);

  EXPECT_EQ(p("bg").background, kBlue);
  EXPECT_FALSE(p("clear").background);  // a background resolving to alpha 0 paints nothing
  const ComputedStyle current = p("current");  // currentcolor sees the colour resolved before it
  ASSERT_TRUE(current.background_paint);
  ASSERT_EQ(current.background_paint->stops().size(), 2u);
  EXPECT_EQ(current.background_paint->stops()[0].color, kRed);
  EXPECT_EQ(current.background_paint->stops()[1].color, kBlue);

  const ComputedStyle shadow = p("shadow");
  ASSERT_TRUE(shadow.box_shadow);
  EXPECT_EQ(shadow.box_shadow->color, kRed);
  EXPECT_EQ(shadow.box_shadow->alpha, 0.5f);
  EXPECT_FALSE(shadow.box_shadow->color_var);
  // When the shadow's colour variable is undefined, the shadow stays with alpha 0 and keeps its
  // pending colour marker.
  const ComputedStyle lost = p("lost");
  ASSERT_TRUE(lost.box_shadow);
  EXPECT_EQ(lost.box_shadow->alpha, 0.0f);
  EXPECT_TRUE(lost.box_shadow->color_var);
}

TEST(Cascade, DebugLinesOfOneElement) {
  LogCapture log;
  const StyleResolver r = resolver(
      ".x { color: red } p { width: var(--missing) } p { margin: 1pt } p[title=\"x\"] { color: var(--nope) }",
      log.logger());
  const std::string before = log.text();
  ElementInfo html = el("html");
  html.is_root = true;
  ElementInfo body = el("body");
  // The id contains a quote; the element is child 2 of 3, which the nth-child(2) in the node path
  // reflects.
  ElementInfo p = el("p#i\"d.x", {}, 2, 3);
  p.attributes["title"] = "x";
  const std::vector<ElementInfo> ancestors = {html, body};
  const ComputedStyle s =
      r.compute_style(p, r.default_style(), std::string_view("opacity: 0.5"), std::span(ancestors));
  const std::string node = "html:nth-child(1) > body:nth-child(1) > p#i\\\"d.x:nth-child(2)";
  // The selector list runs from the lowest specificity to the highest, so .x follows the three p
  // entries even though it comes first in the sheet.
  EXPECT_EQ(log.text().substr(before.size()),
            "{\"type\":\"css.match\",\"node\":\"" + node +
                "\",\"selectors\":[\"p\",\"p\",\"p\",\".x\",\"p[title=\\\"x\\\"]\"]}\n"
            "{\"type\":\"jit.known_loss\",\"code\":\"FILTERS_EFFECTS_FALLBACK\",\"property\":\"opacity\","
            "\"fallback\":\"effect-ignored\",\"selector\":\"@inline " + node + "\"}\n"
            "{\"type\":\"css.computed\",\"node\":\"" + node + "\",\"style\":" + debug_style_json(s) +
            ",\"vars_unresolved\":[\"var(--missing)\",\"var(--nope)\"]}\n");

  // No match: only css.computed, with an empty list; a refused attribute writes no known-loss line, only the
  // line saying where and why it was refused.
  const std::string mark = log.text();
  // The stray closing brace sits at offset 14 of "opacity: 0.5; }", counted from 0, so the whole
  // attribute is refused.
  const ComputedStyle q = r.compute_style(el("q"), r.default_style(), std::string_view("opacity: 0.5; }"), {});
  EXPECT_EQ(log.text().substr(mark.size()),
            "{\"type\":\"css.rejected\",\"source\":\"@inline q:nth-child(1)\",\"offset\":14,"
            "\"reason\":\"unbalanced closing bracket\"}\n"
            "{\"type\":\"css.computed\",\"node\":\"q:nth-child(1)\",\"style\":" +
                debug_style_json(q) + ",\"vars_unresolved\":[]}\n");
}

TEST(Cascade, NoDebugLogWritesNothing) {
  LogCapture log;
  const StyleResolver with_log = resolver("p { color: red; width: var(--x) }", log.logger());
  const StyleResolver without = resolver("p { color: red; width: var(--x) }");
  const std::string before = log.text();
  // The same sheet and attribute are styled with and without a logger; logging must not change the
  // result.
  const ComputedStyle a = style_chain(without, {el("html"), el("p")}, std::string("opacity: 0.5"));
  EXPECT_EQ(log.text(), before);
  const ComputedStyle b = style_chain(with_log, {el("html"), el("p")}, std::string("opacity: 0.5"));
  EXPECT_NE(log.text(), before);
  EXPECT_EQ(debug_style_json(a), debug_style_json(b));
}

// One resolver styles the same document from several threads at once with identical results.
TEST(Cascade, SharedResolverAcrossThreads) {
  const StyleResolver r = resolver(
      "p { color: red; --w: 3pt; width: var(--w) } .c2 { color: blue } li:nth-child(odd) { font-weight: 700 }"
      "h1 + p { margin-top: 2pt } div p { letter-spacing: 1pt }");
  std::vector<ElementInfo> chains;
  // Each of the 200 elements is li or p with one of four classes, placed at position 1 to 7 of
  // seven siblings, so nth-child(odd), the class rule and the descendant rule all take effect.
  auto style_all = [&r]() {
    std::string out;
    for (int i = 0; i < 200; ++i) {
      const std::string spec = (i % 3 == 0 ? "li" : "p") + std::string(".c") + std::to_string(i % 4);
      out += debug_style_json(
          style_chain(r, {el("html"), el("div"), el(spec, {}, static_cast<uint64_t>(i % 7) + 1, 7)}));
    }
    return out;
  };
  // A single-threaded run gives the reference, and four threads then repeat it on the same
  // resolver.
  const std::string expected = style_all();
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  // Each thread writes only its own slot of results, and t is captured by value.
  for (std::size_t t = 0; t < results.size(); ++t) threads.emplace_back([&, t] { results[t] = style_all(); });
  for (auto& t : threads) t.join();
  for (const std::string& res : results) EXPECT_EQ(res, expected);
}

// 20,000 rows sharing one list of sibling records: `tr + tr` styles every row but the first, in linear time.
TEST(Cascade, LongSiblingRunsStayLinear) {
  const StyleResolver r = resolver("tr + tr { color: red } tr:first-child { color: blue }");
  ASSERT_TRUE(r.has_sibling_selectors());
  constexpr std::size_t kRows = 20000;
  auto siblings = std::make_shared<std::vector<ElementInfo>>();
  siblings->reserve(kRows);
  // Row i is record i of the shared list, placed at position i + 1 of kRows.
  for (std::size_t i = 0; i < kRows; ++i) siblings->push_back(el("tr", {}, i + 1, kRows));
  std::shared_ptr<const std::vector<ElementInfo>> shared = siblings;
  ElementInfo table = el("table");
  table.is_root = true;
  const ComputedStyle table_style = r.compute_style(table, r.default_style(), std::nullopt, {});
  const std::vector<ElementInfo> ancestors = {table};
  std::size_t red = 0;
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < kRows; ++i) {
    ElementInfo row = (*shared)[i];
    // Each row gets the shared list and its own index, rather than a copy of the rows before it.
    row.preceding_siblings = PrecedingSiblings(shared, i);
    const ComputedStyle s = r.compute_style(row, table_style, std::nullopt, std::span(ancestors));
    if (s.color == kRed) ++red;
    // The first row has no preceding tr, so tr + tr misses it and tr:first-child makes it blue.
    if (i == 0) {
      EXPECT_EQ(s.color, kBlue);
    }
  }
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(red, kRows - 1);
  // A ten-second bound for 20,000 rows catches work that grows with the square of the run length.
  EXPECT_LT(seconds, 10.0);
}

}  // namespace
