// Rule entries share compact declarations: the compact form keeps exactly the slots a block sets, entries of one
// rule share one copy, and sheets of many selectors or many rules build a resolver in bounded memory with the
// same styles and debug lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/peak_memory.h"
#include "css/stylesheet.h"
#include "style/cascade/cascade_test_support.h"
#include "style/cascade/style_debug.h"
#include "style/declarations/apply_delta.h"
#include "style/declarations/compact_delta.h"
#include "style/declarations/declarations.h"

namespace {

using namespace vellora;
using namespace vellora::style;
using namespace vellora::style::testing;

// Parses a declaration block and returns its normal and !important deltas, in that order; a failed
// parse is reported with the block text as the failure message.
std::pair<StyleDelta, StyleDelta> deltas_of(const std::string& block) {
  auto parsed = css::parse_declaration_list(block);
  EXPECT_TRUE(parsed.ok()) << block;
  return style_from_declarations(*parsed);
}

// Blocks that set, between them, every kind of slot: plain values, keyword marks, edges and their var()
// references, border-style flags, pending var() texts and custom-property maps.
const char* const kBlocks[] = {
    "",
    "color: red",
    "font: italic bold 12px/1.5 serif; text-decoration: underline; text-transform: uppercase; letter-spacing: 1px",
    "margin: 1px 2px 3px 4px; padding: inherit; border: 2px solid blue; border-left-style: none",
    "margin-left: var(--m); width: var(--w); color: var(--c); background: var(--b); font-family: var(--f)",
    "--len: 4px; --col: #ff000080; --ref: var(--len); --raw: 1px 2px; --stack: 'A', serif",
    "display: flex; flex-direction: column; flex-wrap: wrap; justify-content: center; align-items: end; "
    "align-self: start; align-content: space-between; flex: 2 3 10%; gap: 4px; order: 3",
    "position: absolute; left: 1px; top: 2px; right: 3px; bottom: 4px; z-index: 5; overflow: hidden; "
    "box-sizing: border-box; min-width: 1px; max-width: 2px; min-height: 3px; max-height: 4px; height: auto",
    "transform: rotate(10deg) scale(2); translate: 1px 2px; rotate: 3deg; scale: 2; transform-origin: 0 0; "
    "clip-path: inset(1px); filter: saturate(2); backdrop-filter: saturate(3); mix-blend-mode: multiply; "
    "box-shadow: 1px 1px 2px red; border-radius: 3px; background: linear-gradient(red, blue)",
    "break-before: page; break-after: avoid; break-inside: avoid; orphans: 3; widows: 4; "
    "grid-template-columns: 1fr 1fr; grid-column-start: 2; table-layout: fixed; border-collapse: collapse; "
    "border-spacing: 2px; caption-side: bottom; content: 'x'; white-space: pre; word-break: break-all; "
    "text-align: center; vertical-align: middle; list-style-type: square; text-overflow: ellipsis",
    "color: inherit !important; margin: initial !important; font-size: 150% !important; line-height: normal",
};

// Each delta is compacted from a copy and expanded again: the round trip must give back an equal
// delta, and emptiness must agree. The largest slot count over all of kBlocks must reach 15, so at
// least one block must produce a compact form that holds many slots.
TEST(CompactDelta, KeepsExactlyTheSetSlots) {
  size_t largest = 0;
  for (const char* block : kBlocks) {
    auto [normal, important] = deltas_of(block);
    for (const StyleDelta& d : {normal, important}) {
      // CompactDelta takes its delta by move, so the copy is consumed and d stays whole for the
      // comparisons.
      StyleDelta copy = d;
      const CompactDelta compact(std::move(copy));
      EXPECT_EQ(compact.expand(), d) << block;
      EXPECT_EQ(compact.empty(), d.is_empty()) << block;
      largest = std::max(largest, compact.slot_count());
    }
  }
  EXPECT_GE(largest, 15u);
  // A default StyleDelta sets no slot, so its compact form is empty.
  EXPECT_TRUE(CompactDelta(StyleDelta{}).empty());
}

// Both forms are applied to copies of the default style, with that style as parent and the same
// two trailing lengths of 800000 and 600000 milli-points (800pt and 600pt). The results must match
// in debug text and in the var and custom-property parts.
TEST(CompactDelta, AppliesAsTheWholeDeltaWould) {
  const StyleResolver r = resolver("");
  const ComputedStyle parent = r.default_style();
  for (const char* block : kBlocks) {
    auto [normal, important] = deltas_of(block);
    for (const StyleDelta& d : {normal, important}) {
      ComputedStyle whole = parent, compact = parent;
      apply_delta(whole, d, parent, parent.font_size, parent.line_height, parent.root_font_size,
                  types::Pt::from_milli(800000), types::Pt::from_milli(600000));
      StyleDelta copy = d;
      apply_compact_delta(compact, CompactDelta(std::move(copy)), parent, parent.font_size, parent.line_height,
                          parent.root_font_size, types::Pt::from_milli(800000), types::Pt::from_milli(600000));
      EXPECT_EQ(debug_style_json(compact), debug_style_json(whole)) << block;
      // The casts compare the PendingVarSlots and CustomPropertyMaps parts of ComputedStyle
      // directly, beside the debug text.
      EXPECT_TRUE(static_cast<const PendingVarSlots&>(compact) == static_cast<const PendingVarSlots&>(whole));
      EXPECT_TRUE(static_cast<const CustomPropertyMaps&>(compact) == static_cast<const CustomPropertyMaps&>(whole));
    }
  }
}

TEST(CompactDelta, EntriesOfOneRuleShareOneCopy) {
  // Of the four selectors, ':root #' does not parse, so the first rule yields three entries per
  // list: a, 'b > c' and d. The second rule has a later source order and is filtered out.
  const StyleResolver r = resolver(":root #, a, b > c, d { color: red !important; margin: 0 } e { color: blue }");
  const uint64_t first = first_author_order();
  std::vector<const RuleEntry*> normal, important;
  for (const RuleEntry& e : r.normal_rules()) {
    if (e.source_order == first) normal.push_back(&e);
  }
  for (const RuleEntry& e : r.important_rules()) {
    if (e.source_order == first) important.push_back(&e);
  }
  ASSERT_EQ(normal.size(), 3u);
  ASSERT_EQ(important.size(), 3u);
  // Entries of one rule point to the same delta object: one object for the normal list and a
  // different one for the important list.
  for (const auto* e : normal) EXPECT_EQ(e->delta.get(), normal[0]->delta.get());
  for (const auto* e : important) EXPECT_EQ(e->delta.get(), important[0]->delta.get());
  EXPECT_NE(normal[0]->delta.get(), important[0]->delta.get());
  // The resolver's root_normal_deltas list holds that same shared pointer once.
  ASSERT_EQ(r.root_normal_deltas().size(), 1u);
  EXPECT_EQ(r.root_normal_deltas()[0].get(), normal[0]->delta.get());
  EXPECT_EQ(normal[0]->delta->slot_count(), 1u);  // the margin edges
  // color: red !important fills one slot of the important delta.
  EXPECT_EQ(important[0]->delta->slot_count(), 1u);
}

// One rule of 200,000 selectors (about 400 KB) and 50,000 one-line rules (about 1 MB): the resolver costs under
// 100 MB above the baseline, and elements get the styles a one-rule sheet gives them.
TEST(CompactDelta, LargeSheetsBuildInBoundedMemory) {
  // 100 MB in decimal units, compared against the peak resident size above the baseline.
  constexpr uint64_t kLimit = 100ull * 1000 * 1000;
  const char tags[] = "abipqsu";
  std::string many_selectors;
  // 200,000 one-letter selectors cycle through seven tags, each followed by a comma, for 400,000
  // bytes. The last comma then becomes the opening brace, which gives 400,010 bytes once the
  // declaration is added.
  for (int i = 0; i < 200000; ++i) {
    many_selectors += tags[i % 7];
    many_selectors += ',';
  }
  many_selectors.back() = '{';
  many_selectors += "color:red}";
  std::string many_rules;
  // Rule i has class c<i> and the three-digit colour 100 + i % 900; for i = 4321 that is #821. The
  // total is 988,910 bytes: 15 fixed bytes per rule plus 238,910 bytes of index digits.
  for (int i = 0; i < 50000; ++i) many_rules += ".c" + std::to_string(i) + "{color:#" + std::to_string(100 + i % 900) + "}\n";
  EXPECT_NEAR(static_cast<double>(many_selectors.size()), 400e3, 20e3);
  EXPECT_NEAR(static_cast<double>(many_rules.size()), 1.1e6, 0.2e6);

  struct Case {
    const std::string* css;
    size_t entries;
    ElementInfo element;
    std::string alone;  // the one rule that styles the element
  };
  // In the selector sheet q is tag index 5, so the big rule matches it; in the class sheet only
  // .c4321 matches the div.
  const Case cases[] = {
      {&many_selectors, 200000, el("q"), "q{color:red}"},
      {&many_rules, 50000, el("div.c4321"), ".c4321{color:#821}"},
  };
  for (const Case& c : cases) {
    std::optional<StyleResolver> r;
    // The resolver is built inside the measured callback, and the optional lets it outlive that
    // callback. An empty peak result skips the memory bound and the printout.
    const auto peak = vellora::testing::peak_rss_above_baseline([&] { r.emplace(resolver(*c.css)); });
    ASSERT_TRUE(r);
    // builtin_entry_count() adds the entries the resolver holds besides those of the author sheet.
    EXPECT_EQ(r->normal_rules().size(), c.entries + builtin_entry_count());
    if (peak) {
      EXPECT_LT(*peak, kLimit) << c.entries;
      std::printf("[ memory ] %zu entries from %zu bytes of CSS: peak %.1f MB above baseline (%.0f bytes per rule "
                  "entry)\n",
                  c.entries, c.css->size(), static_cast<double>(*peak) / 1e6,
                  static_cast<double>(*peak) / static_cast<double>(c.entries));
    }
    // The element under html must get the same computed style from the large sheet as from a sheet
    // that holds only its matching rule.
    const StyleResolver alone = resolver(c.alone);
    EXPECT_EQ(debug_style_json(style_chain(*r, {el("html"), c.element})),
              debug_style_json(style_chain(alone, {el("html"), c.element})));
  }
}

// The construction lines of a many-selector rule are unchanged: one css.rule line per selector, in order.
TEST(CompactDelta, RuleLinesOfSharedEntries) {
  // The selector list has irregular spacing. The logged selectors are trimmed, and ':root #' is
  // logged with parsed false after the two selectors that parse.
  LogCapture log;
  const StyleResolver r = resolver("a, b ,:root # { color: red; --v: 1px }", log.logger());
  const std::string rules = log.lines_of_type("css.rule");
  const std::string tail = "{\"type\":\"css.rule\",\"selector\":\"a\",\"parsed\":true}\n"
                           "{\"type\":\"css.rule\",\"selector\":\"b\",\"parsed\":true}\n"
                           "{\"type\":\"css.rule\",\"selector\":\":root #\",\"parsed\":false}\n";
  // Only the last three css.rule lines are compared, so lines logged earlier for other rules do
  // not affect the check.
  ASSERT_GE(rules.size(), tail.size());
  EXPECT_EQ(rules.substr(rules.size() - tail.size()), tail);
  const std::string custom = log.lines_of_type("css.custom");
  // --v: 1px is logged in points, 0.750pt, for both the value and the tokens.
  EXPECT_NE(custom.find("{\"type\":\"css.custom\",\"name\":\"--v\",\"value\":\"0.750pt\",\"tokens\":\"0.750pt\"}\n"),
            std::string::npos)
      << custom;
  EXPECT_EQ(r.root_normal_deltas().size(), 1u);
  // The author rule is the last normal entry, and the single root delta is its shared delta.
  EXPECT_EQ(r.root_normal_deltas()[0].get(), r.normal_rules().back().delta.get());
}

}  // namespace
