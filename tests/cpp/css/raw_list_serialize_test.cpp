// Raw lists with promotion, value and block serialisation, and round trips through the parser.
#include <gtest/gtest.h>

#include <string>

#include "css/items.h"
#include "css/stylesheet.h"

namespace vellora::css {
namespace {

// A var reference becomes one VarRef item. Its text is the custom property name as written, and
// its children are the parsed fallback items. A trailing comma with nothing after it still sets
// has_fallback, with no children, which keeps it distinct from no comma at all. The function name
// matches in any case ("VAR"), but the property name keeps its case.
TEST(RawList, VarFallbacks) {
  RawList gap = parse_raw_list("var(--gap, 10px)");
  ASSERT_EQ(gap.size(), 1u);
  EXPECT_EQ(gap[0].kind, ItemKind::VarRef);
  EXPECT_EQ(gap[0].text, "--gap");
  EXPECT_TRUE(gap[0].has_fallback);
  ASSERT_EQ(gap[0].children.size(), 1u);
  EXPECT_EQ(gap[0].children[0].kind, ItemKind::TypedLength);
  EXPECT_EQ(gap[0].children[0].unit, LengthUnit::Px);

  RawList empty = parse_raw_list("var(--gap,)");
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_TRUE(empty[0].has_fallback);
  EXPECT_TRUE(empty[0].children.empty());

  RawList none = parse_raw_list("VAR( --Gap )");
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].kind, ItemKind::VarRef);
  EXPECT_EQ(none[0].text, "--Gap");
  EXPECT_FALSE(none[0].has_fallback);

  RawList nested = parse_raw_list("var(--a, var(--b, 1px 2px))");
  ASSERT_EQ(nested[0].children.size(), 1u);
  EXPECT_EQ(nested[0].children[0].kind, ItemKind::VarRef);
  // The inner fallback "1px 2px" has three items because the whitespace between the lengths is its
  // own Token item.
  EXPECT_EQ(nested[0].children[0].children.size(), 3u);

  // Not a var reference: the first argument is not a dashed ident, or more follows it.
  EXPECT_EQ(parse_raw_list("var(gap)")[0].kind, ItemKind::Function);
  EXPECT_EQ(parse_raw_list("var(--a --b)")[0].kind, ItemKind::Function);
}

// Each case lists the item kinds in order. Whitespace between values is a separate Token item,
// which is why kinds alternate. Only recognised forms are promoted. 1fr, a plain number, a plain
// ident, a hash, a percentage, calc() and rgb() with two arguments stay Token or Function.
// Bracketed blocks flatten into one Token per bracket, word and space: 11 items for "(a) [b] {c}".
// A bad url gives an empty list.
TEST(RawList, Promotion) {
  struct Case {
    const char* text;
    std::vector<ItemKind> kinds;
  };
  using K = ItemKind;
  const Case cases[] = {
      {"env(safe-area-inset-top, 1px)", {K::EnvRef}},
      {"url(a.png) url('b.png')", {K::Url, K::Token, K::Url}},
      {"url(a b c)", {}},  // a bad url: the text does not tokenize cleanly
      {"10px 1.5EM 45deg 2s 2dppx 3x 1fr 5", {K::TypedLength, K::Token, K::TypedLength, K::Token, K::Angle,
                                              K::Token, K::Time, K::Token, K::Resolution, K::Token,
                                              K::Resolution, K::Token, K::Token, K::Token, K::Token}},
      {"--name red #fff 50%", {K::DashedIdent, K::Token, K::Token, K::Token, K::Token, K::Token, K::Token}},
      {"rgb(1,2,3) hsl(0 0% 0%) oklch(0.5 0.1 10) rgb(1,2)", {K::Color, K::Token, K::Color, K::Token, K::Color,
                                                              K::Token, K::Function}},
      {"calc(1px + 2px)", {K::Function}},
      {"(a) [b] {c}", {K::Token, K::Token, K::Token, K::Token, K::Token, K::Token, K::Token, K::Token, K::Token,
                       K::Token, K::Token}},
  };
  for (const Case& c : cases) {
    RawList list = parse_raw_list(c.text);
    std::vector<ItemKind> kinds;
    for (const Item& it : list) kinds.push_back(it.kind);
    EXPECT_EQ(kinds, c.kinds) << c.text;
  }
  // Function items keep the name's case. The four children are 1px, the comma, the space and -2px.
  RawList fn = parse_raw_list("Translate(1px, -2px)");
  EXPECT_EQ(fn[0].text, "Translate");
  EXPECT_EQ(fn[0].children.size(), 4u);
  // A Url item's text is the unquoted address, while css keeps the original spelling, including
  // the inner spaces and quotes.
  RawList url = parse_raw_list("url( 'x y' )");
  EXPECT_EQ(url[0].text, "x y");
  EXPECT_EQ(url[0].css, "url( 'x y' )");
  RawList angle = parse_raw_list("45DEG");
  EXPECT_EQ(angle[0].css, "45DEG");
}

// serialize_value reduces each run of whitespace and comments between tokens to one space and
// trims the ends. It keeps quoted strings, url contents and letter case unchanged. Numbers are the
// exception: 700.0 is written as 700.
TEST(Serialize, ValuesStayAsWritten) {
  struct Case {
    const char* declaration;
    const char* value;
  };
  const Case cases[] = {
      {"fill: blue", "blue"},
      {"color: rgba(0,0,0,0.5)", "rgba(0,0,0,0.5)"},
      {"stroke-width: 2px", "2px"},
      {"stroke-width: 3", "3"},
      {"margin: 1px /* c */  2px\n3px", "1px 2px 3px"},
      {"text-transform:  uppercase   full-width", "uppercase full-width"},
      {"text-decoration: underline\toverline", "underline overline"},
      {"font-family: 'A  B',  serif", "'A  B', serif"},
      {"background: url(a/*b*/c.png)", "url(a/*b*/c.png)"},
      {"--x:  a  \\  b  ", "a \\  b"},
      {"font-weight: 700.0", "700"},
      {"width: bogus  value", "bogus value"},
      {"color: RED", "RED"},
  };
  for (const Case& c : cases) {
    auto r = parse_declaration_list(c.declaration);
    ASSERT_TRUE(r.ok()) << c.declaration;
    ASSERT_EQ(r->normal.size(), 1u) << c.declaration;
    EXPECT_EQ(serialize_value(r->normal[0]), c.value) << c.declaration;
  }
}

// Normal declarations are written first, in source order, then important ones, each with a
// lowercase " !important". An empty block serialises to "". Escaped names are stored unescaped
// ("a-\\a b" becomes "a-\nb"), and the serialiser writes the escapes back.
TEST(Serialize, BlockOrderAndImportance) {
  auto r = parse_declaration_list("a: 1 !important; fill: red; --x: {y}; b: 2 ! IMPORTANT; stroke: none");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(serialize_block(*r), "fill: red; --x: {y}; stroke: none; a: 1 !important; b: 2 !important");
  EXPECT_EQ(serialize_block(DeclarationBlock{}), "");
  auto escaped = parse_declaration_list("a-\\a b: 1; \\31 x: 2; c\\:d: 3");
  ASSERT_TRUE(escaped.ok());
  EXPECT_EQ(escaped->normal[0].name, "a-\nb");
  EXPECT_EQ(serialize_block(*escaped), "a-\\a b: 1; \\31 x: 2; c\\:d: 3");
}

// Name, form, importance and value text of every declaration, for comparisons.
std::vector<std::string> summary(const DeclarationBlock& block) {
  std::vector<std::string> out;
  // Walks normal then important, the same order serialize_block uses. The form enum is cast to int
  // so it can join the string.
  for (const auto* list : {&block.normal, &block.important}) {
    for (const Declaration& d : *list) {
      out.push_back(d.name + "|" + std::to_string(static_cast<int>(d.form)) + "|" + (d.important ? "!" : "") +
                    "|" + serialize_value(d));
    }
  }
  return out;
}

// Each block is parsed, serialised and parsed again. Both parses must agree on name, form,
// importance and value, and serialising the second parse must reproduce the first output exactly.
// The texts stress semicolons inside strings and urls, escaped names and newlines, a non-ASCII
// name, and the empty block.
TEST(Serialize, BlockRoundTrips) {
  const char* blocks[] = {
      "fill: rgb(255,0,0); stroke: bogus",
      "width: calc(100% - 10px) !important; color: red; --v: var(--w, 1px); margin: 0 auto",
      "font-family: \"A;B\", serif; content: 'x;y'; background: url(a;b.png)",
      "--empty: ; --block: { a: b; c } ; x: y !important",
      "transform: rotate(1deg) /* spin */ scale(2); font-weight: bold",
      "a-\\a b: 1; \\31 x: 2; c\\:d: 3; -\\-e: 4",
      "a: b\\\n; c: \\\\; d: e\\\n !important",
      "a: 1; \xEF\xBB\xBF: 2",
      "",
  };
  for (const char* text : blocks) {
    auto first = parse_declaration_list(text);
    ASSERT_TRUE(first.ok()) << text;
    std::string serialised = serialize_block(*first);
    auto second = parse_declaration_list(serialised);
    ASSERT_TRUE(second.ok()) << serialised;
    EXPECT_EQ(summary(*first), summary(*second)) << text;
    EXPECT_EQ(serialize_block(*second), serialised);
  }
}

}  // namespace
}  // namespace vellora::css
