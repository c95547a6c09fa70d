// The lint of ignored asset references and the attribute placeholder test.
#include <gtest/gtest.h>

#include "html/asset_lint.h"

namespace vellora::html {
namespace {

// The warning messages are compared verbatim, so a change to the wording breaks these tests.
const char* const kStylesheetMessage =
    "HTML <link rel=\"stylesheet\"> detected. Vellora ignores external CSS in HTML; use AssetBundle and "
    "engine.register_bundle(bundle).";
const char* const kFontMessage =
    "HTML font preload detected. Vellora does not resolve font preloads in HTML; register fonts via AssetBundle.";
const char* const kScriptMessage =
    "HTML <script src=...> detected. Vellora does not execute JS; remove scripts or precompute markup.";

// The preload appears first in the source, yet the stylesheet warning comes first. Each warning
// carries the href it found as its detail.
TEST(AssetLintTest, StylesheetThenFontPreloadEachWithItsDetail) {
  auto w = scan_html_asset_warnings(
      "<head><link rel=preload as=font href='f.woff2'><link rel=stylesheet href='a.css'></head>");
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0], (HtmlAssetWarning{"stylesheet", kStylesheetMessage, {"a.css"}}));
  EXPECT_EQ(w[1], (HtmlAssetWarning{"font-preload", kFontMessage, {"f.woff2"}}));
}

TEST(AssetLintTest, LinkRules) {
  struct Case {
    const char* html;
    std::vector<std::string> kinds;
  };
  // The rel value is matched without regard to case and as a list of words, and a link without an
  // href gives no warning. A font link is recognised from a font/ type or from as=font, under rel
  // preload or prefetch, while a bare 'font' type is not. Inline scripts are ignored, and several
  // script srcs give one warning.
  const Case cases[] = {
      {"<link REL='Alternate StyleSheet' href='x.css'>", {"stylesheet"}},
      {"<link rel=stylesheet>", {}},
      {"<link href='x.css'>", {}},
      {"<link rel=preload type='font/woff2' href='f'>", {"font-preload"}},
      {"<link rel=prefetch as=FONT href='f'>", {"font-preload"}},
      {"<link rel=preload type='font' href='f'>", {}},
      {"<link rel=preload as=image href='i.png'>", {}},
      {"<script>inline()</script>", {}},
      {"<script src='app.js'></script><script src='b.js'></script>", {"script"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    auto w = scan_html_asset_warnings(c.html);
    std::vector<std::string> kinds;
    for (const auto& x : w) kinds.push_back(x.kind);
    EXPECT_EQ(kinds, c.kinds) << c.html;
  }
  // Scripts in different places still merge into one warning, with their srcs kept in source
  // order.
  auto scripts = scan_html_asset_warnings("<script src='app.js'></script><p><script src='b.js'></script>");
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0], (HtmlAssetWarning{"script", kScriptMessage, {"app.js", "b.js"}}));
}

// A style block inside svg is not counted. An @import in any counted block adds the note, and the
// warning has no details.
TEST(AssetLintTest, StyleBlocksOutsideSvgAreCountedWithImportNote) {
  auto w = scan_html_asset_warnings(
      "<style>p{}</style><body><style>@import url(x.css);</style>"
      "<svg><style>circle{}</style></svg></body>");
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].kind, "style-tag");
  EXPECT_EQ(w[0].message,
            "HTML contains 2 <style> block(s). Vellora ignores embedded CSS in HTML; use AssetBundle instead. "
            "Detected @import which will be ignored.");
  EXPECT_TRUE(w[0].details.empty());

  // Empty style blocks still count, and without an @import the message ends with no note.
  auto plain = scan_html_asset_warnings("<style>a{}</style><style></style><svg><style></style></svg>");
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].message,
            "HTML contains 2 <style> block(s). Vellora ignores embedded CSS in HTML; use AssetBundle instead.");
}

// The order of the kinds is fixed and does not follow the order of the source.
TEST(AssetLintTest, AllFourKindsInFixedOrder) {
  auto w = scan_html_asset_warnings(
      "<script src=s.js></script><style></style><link rel=preload as=font href=f><link rel=stylesheet href=c>");
  std::vector<std::string> kinds;
  for (const auto& x : w) kinds.push_back(x.kind);
  EXPECT_EQ(kinds, (std::vector<std::string>{"stylesheet", "font-preload", "style-tag", "script"}));
}

// Only placeholders inside attribute values count. {sum} with no part after a colon does not, and
// neither does text content.
TEST(PlaceholderTest, AttributeValuesOnly) {
  EXPECT_TRUE(template_uses_attribute_placeholders("<div title='Page {page}'>x</div>"));
  EXPECT_TRUE(template_uses_attribute_placeholders("<span data-x='{pages}'></span>"));
  EXPECT_TRUE(template_uses_attribute_placeholders("<span data-x='{sum:amount}'></span>"));
  EXPECT_TRUE(template_uses_attribute_placeholders("<span data-x='{total:amount}'></span>"));
  EXPECT_FALSE(template_uses_attribute_placeholders("<div>Page {page} of {pages}</div>"));
  EXPECT_FALSE(template_uses_attribute_placeholders("<div data-x='{sum}'>{pages}</div>"));
  EXPECT_FALSE(template_uses_attribute_placeholders(""));
}

}  // namespace
}  // namespace vellora::html
