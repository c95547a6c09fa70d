// ::before and ::after styles: which rules take part, inheritance from the element, and when there is no box.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "style/cascade/cascade_test_support.h"
#include "style/cascade/selector.h"

namespace {

using namespace vellora;
using namespace vellora::style;
using namespace vellora::style::testing;

constexpr auto kNone = PseudoElement::None;
constexpr auto kBefore = PseudoElement::Before;
constexpr auto kAfter = PseudoElement::After;

// The pseudo box of `html > p.c` for a request: its content text, or none without a box.
struct PseudoCase {
  const char* css;
  PseudoElement request;
  std::optional<std::string> content;
};

std::optional<ComputedStyle> pseudo(const StyleResolver& r, PseudoElement request,
                                    const std::string& element = "p.c") {
  ElementInfo html = el("html");
  html.is_root = true;
  const std::vector<ElementInfo> ancestors = {html};
  const ComputedStyle html_style = r.compute_style(html, r.default_style(), std::nullopt, {});
  const ElementInfo p = el(element);
  const ComputedStyle p_style = r.compute_style(p, html_style, std::nullopt, std::span(ancestors));
  return r.compute_pseudo_style(p, p_style, std::span(ancestors), request);
}

TEST(PseudoStyle, WhichBoxesExist) {
  const auto none = std::nullopt;
  const PseudoCase cases[] = {
      {"p::before { content: \"x\" } p::after { content: \"y\" }", kNone, none},
      {"p::before { content: \"x\" }", kBefore, "x"},
      {"p::before { content: \"x\" }", kAfter, none},
      {"p:before { content: \"x\" \"y\" }", kBefore, "xy"},
      {"p::before { color: red }", kBefore, none},
      {"p::before { color: red } .c::before { content: \"z\" }", kBefore, "z"},
      {"p::before { content: \"\" }", kBefore, none},
      {"p::before { content: none }", kBefore, none},
      {"p::before { content: \"a\" } p::before { content: \"b\" }", kBefore, "b"},
      {"p.c::before { content: \"a\" } p::before { content: \"b\" }", kBefore, "a"},
      {"p::before { content: \"a\" !important } p::before { content: \"b\" }", kBefore, "b"},
      {"p::before { content: \"a\" !important }", kBefore, none},
      // Only the first named pseudo-element counts, and only when the whole selector then matches.
      {"html::after p::before { content: \"x\" }", kAfter, none},
      {"html::after p::before { content: \"x\" }", kBefore, none},
      {"p::after::before { content: \"x\" }", kAfter, none},
      {"p:not(::after)::before { content: \"x\" }", kBefore, "x"},
      {"p:not(::before) { content: \"x\" }", kBefore, none},
      {"p { content: \"x\" }", kBefore, none},  // a rule without a pseudo-element styles no box
      {":root # { content: \"x\" }", kBefore, none},
      {"q::before { content: \"x\" }", kBefore, none},
  };
  for (const PseudoCase& c : cases) {
    const StyleResolver r = resolver(c.css);
    const auto box = pseudo(r, c.request);
    ASSERT_EQ(box.has_value(), c.content.has_value()) << c.css << " " << static_cast<int>(c.request);
    if (box) {
      EXPECT_EQ(box->content, c.content) << c.css;
    }
  }
}

TEST(PseudoStyle, InheritsFromTheElementOnly) {
  const StyleResolver r = resolver(
      "p { color: blue; font-size: 20pt; display: flex; margin: 5pt; --k: red; justify-content: center }"
      "p::before { content: \"x\"; color: red !important; font-size: 1.5em; width: var(--w) }"
      "p::after { content: \"y\"; color: var(--k); display: block }");
  const auto before = pseudo(r, kBefore);
  ASSERT_TRUE(before);
  EXPECT_EQ(before->color, (types::Color{0.0f, 0.0f, 1.0f}));  // the !important half never applies
  EXPECT_EQ(before->font_size.to_milli(), 30000);  // em against the element's font size
  EXPECT_EQ(before->justify_content, AlignContentMode::FlexStart);  // flex settings are not inherited
  EXPECT_EQ(before->custom_colors.count("--k"), 1u);
  EXPECT_EQ(before->display, DisplayMode::Inline);
  EXPECT_EQ(before->margin.top, flowable::LengthSpec::Points(types::Pt::zero()));
  EXPECT_EQ(before->width_var, std::optional<std::string>("var(--w)"));  // pending expressions stay pending

  const auto after = pseudo(r, kAfter);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->font_size.to_milli(), 20000);
  EXPECT_EQ(after->color, (types::Color{0.0f, 0.0f, 1.0f}));  // var() is not resolved for a box
  EXPECT_EQ(after->display, DisplayMode::Block);
}

// A pseudo-element box is styled silently: no css.match or css.computed line, even with a debug log.
TEST(PseudoStyle, WritesNoDebugLines) {
  LogCapture log;
  const StyleResolver r = resolver("p::before { content: \"x\"; width: var(--missing) }", log.logger());
  const ElementInfo p = el("p");
  const ComputedStyle p_style = r.compute_style(p, r.default_style(), std::nullopt, {});
  const std::string before = log.text();
  EXPECT_TRUE(r.compute_pseudo_style(p, p_style, {}, kBefore));
  EXPECT_FALSE(r.compute_pseudo_style(p, p_style, {}, kAfter));
  EXPECT_EQ(log.text(), before);
}

TEST(PseudoStyle, FirstPseudoElement) {
  struct Case {
    const char* selector;
    PseudoElement expected;
  };
  const Case cases[] = {
      {"p", kNone},
      {"p::before", kBefore},
      {"p:after", kAfter},
      {"li:first-child::before", kBefore},
      {"html::after p::before", kAfter},
      {"p::before::after", kBefore},
      {"p:not(::before)", kNone},
      {"p:not(::before)::after", kAfter},
  };
  for (const Case& c : cases) {
    auto pattern = parse_selector_pattern(c.selector);
    ASSERT_TRUE(pattern) << c.selector;
    EXPECT_EQ(first_pseudo_element(*pattern), c.expected) << c.selector;
  }
}

}  // namespace
