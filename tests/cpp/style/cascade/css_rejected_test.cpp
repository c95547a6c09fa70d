// A style sheet or `style` attribute the parser refuses is reported: a css.rejected debug line where it is
// parsed, and the standard-error line the render entry point writes; the styles stay those of an empty sheet.
#include <gtest/gtest.h>

#include <string>

#include "base/unicode.h"
#include "css/stylesheet.h"
#include "debug/json.h"
#include "style/cascade/cascade_test_support.h"
#include "style/cascade/style_debug.h"

namespace {

using namespace vellora;
using namespace vellora::style;
using namespace vellora::style::testing;

CssRejection parser_says(const std::string& css) {
  auto parsed = css::parse_stylesheet(css);
  EXPECT_FALSE(parsed.ok()) << css;
  return parsed.ok() ? CssRejection{} : CssRejection{parsed.error().offset, parsed.error().reason};
}

TEST(CssRejected, AuthorSheetRefusedWholeIsReportedOnce) {
  for (const std::string css : {"p { color red }", "p { color: red", "  a{}\n}}"}) {
    const CssRejection expected = parser_says(std::string(base::trim_unicode_white_space(css)));
    ASSERT_FALSE(expected.reason.empty());
    LogCapture log;
    const StyleResolver r = resolver(css, log.logger());
    EXPECT_EQ(log.lines_of_type("css.rejected"),
              "{\"type\":\"css.rejected\",\"source\":\"author\",\"offset\":" + std::to_string(expected.offset) +
                  ",\"reason\":\"" + debug::json_escape(expected.reason) + "\"}\n")
        << css;
    ASSERT_TRUE(r.author_css_rejection());
    EXPECT_EQ(*r.author_css_rejection(), expected);
    // Nothing else changes: the built-in rules only, and an element styled as with an empty sheet.
    EXPECT_EQ(r.normal_rules().size(), resolver("").normal_rules().size());
    EXPECT_EQ(debug_style_json(style_chain(r, {el("html"), el("body"), el("p")})),
              debug_style_json(style_chain(resolver(""), {el("html"), el("body"), el("p")})));
  }
}

TEST(CssRejected, AcceptedOrEmptySheetsWriteNoLine) {
  for (const char* css : {"p { color: red }", "", "   \n", "@media print { p { color: red } }"}) {
    LogCapture log;
    const StyleResolver r = resolver(css, log.logger());
    EXPECT_EQ(log.lines_of_type("css.rejected"), "") << css;
    EXPECT_FALSE(r.author_css_rejection()) << css;
  }
  // Without a debug log the refusal is still recorded for the render entry point.
  EXPECT_TRUE(resolver("p { color red }").author_css_rejection());
}

TEST(CssRejected, RefusedStyleAttributeNamesItsNode) {
  const std::string attribute = "color: red; }";
  auto refused = css::parse_declaration_list(attribute);
  ASSERT_FALSE(refused.ok());
  LogCapture log;
  const StyleResolver r = resolver("p { margin: 1px }", log.logger());
  const ComputedStyle refused_style =
      style_chain(r, {el("html"), el("body"), el("p.note", {}, 2, 3)}, attribute);
  EXPECT_EQ(log.lines_of_type("css.rejected"),
            "{\"type\":\"css.rejected\",\"source\":\"@inline html:nth-child(1) > body:nth-child(1) > p.note:nth-child(2)\",\"offset\":" +
                std::to_string(refused.error().offset) + ",\"reason\":\"" +
                debug::json_escape(refused.error().reason) + "\"}\n");
  // The attribute contributes nothing; the rules still apply.
  EXPECT_EQ(debug_style_json(refused_style),
            debug_style_json(style_chain(r, {el("html"), el("body"), el("p.note", {}, 2, 3)})));
  // An attribute that parses writes no such line.
  LogCapture quiet;
  const StyleResolver q = resolver("", quiet.logger());
  style_chain(q, {el("html"), el("p")}, std::string("color: red"));
  EXPECT_EQ(quiet.lines_of_type("css.rejected"), "");
}

TEST(CssRejected, LineTexts) {
  EXPECT_EQ(css_rejected_json("author", {7, "a \"quoted\"\nreason\x01"}),
            "{\"type\":\"css.rejected\",\"source\":\"author\",\"offset\":7,\"reason\":\"a \\\"quoted\\\"\\nreason\\u0001\"}");
  const CssRejection rejection{12, "expected ':'"};
  EXPECT_EQ(author_css_rejected_message(3, rejection),
            "[vellora][css] doc 3: author CSS rejected at byte 12: expected ':'; no author rules applied");
  ::testing::internal::CaptureStderr();
  report_author_css_rejected(0, rejection);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[vellora][css] doc 0: author CSS rejected at byte 12: expected ':'; no author rules applied\n");
}

}  // namespace
