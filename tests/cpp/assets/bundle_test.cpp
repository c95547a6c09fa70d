// Asset kinds, the bundle's style-sheet text and the font-path test.
#include <gtest/gtest.h>

#include "assets/bundle.h"

namespace {

using namespace vellora::assets;

// The cases show that matching ignores letter case and surrounding whitespace. Inner spaces,
// unknown words and empty text give no kind, and asset_kind_word gives the lower-case word back.
TEST(AssetKind, FromWord) {
  struct Case {
    const char* text;
    std::optional<AssetKind> kind;
  } cases[] = {
      {"css", AssetKind::Css},     {"Font", AssetKind::Font},  {"IMAGE", AssetKind::Image},
      {"pdf", AssetKind::Pdf},     {"  SVG\t", AssetKind::Svg}, {"other", AssetKind::Other},
      {"jpeg", std::nullopt},      {"", std::nullopt},          {"s v g", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(asset_kind_from_str(c.text), c.kind) << c.text;
  EXPECT_EQ(asset_kind_word(AssetKind::Svg), "svg");
}

TEST(AssetBundle, CssTextJoinsStyleSheetsInOrder) {
  // Every style sheet made here has the same name, so each case's result depends only on the
  // order, kind and text of its assets.
  auto css = [](std::string data) { return Asset{"x.css", std::move(data), std::nullopt, false, AssetKind::Css}; };
  Asset image{"a.css", "not css", std::nullopt, false, AssetKind::Image};
  struct Case {
    const char* what;
    std::vector<Asset> assets;
    std::string text;
  } cases[] = {
      {"none", {}, ""},
      // The separator goes before every style sheet once the text is non-empty, so an empty middle one
      // leaves two separators.
      {"middle one empty", {css("a{}"), css(""), css("b{}")}, "a{}\n\n\n\nb{}"},
      {"first one empty", {css(""), css("b{}")}, "b{}"},
      {"other kinds ignored", {css("a{}"), image, css("c{}")}, "a{}\n\nc{}"},
      {"invalid UTF-8", {css("a\xFF{}")}, "a\xEF\xBF\xBD{}"},
  };
  // Each case builds a fresh bundle. The separator is "\n\n", and the invalid byte 0xFF comes out
  // as U+FFFD, encoded as EF BF BD.
  for (const Case& c : cases) EXPECT_EQ(AssetBundle{c.assets}.css_text(), c.text) << c.what;
}

// The cases accept .ttf and .otf in any letter case and "dir.ttf/" with its trailing slash. They
// reject .ttc, .woff2, a bare "ttf", a name that is only ".ttf", and an extension followed by more
// text.
TEST(AssetBundle, SupportedFontPaths) {
  struct Case {
    const char* path;
    bool ok;
  } cases[] = {
      {"a.ttf", true},        {"dir/A.OTF", true}, {"x.Ttf", true},    {"a.ttc", false},
      {"a.woff2", false},     {"ttf", false},      {".ttf", false},    {"dir.ttf/", true},
      {"a.ttf.bak", false},   {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_supported_font_path(c.path), c.ok) << c.path;
}

}  // namespace
