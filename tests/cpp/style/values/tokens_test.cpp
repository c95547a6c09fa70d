// Printing raw token lists and the five splitters, with the cases the value readers rely on.
#include "style/values/tokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "css/items.h"

namespace vellora::style {
namespace {

using css::Item;
using css::ItemKind;
using css::TokenKind;

// Builds a plain Token item; text and number default to empty and zero, so punctuation cases only
// need to name the kind.
Item token(TokenKind kind, std::string text = "", float number = 0.0f) {
  Item it;
  it.kind = ItemKind::Token;
  it.token = kind;
  it.text = std::move(text);
  it.number = number;
  return it;
}

// Builds a TypedLength item; the printer turns absolute units into points, so 16px reads back as
// 12.000pt, while em and rem keep their own unit.
Item length(float v, css::LengthUnit unit) {
  Item it;
  it.kind = ItemKind::TypedLength;
  it.number = v;
  it.unit = unit;
  return it;
}

// Builds a Color item from 8-bit channels; the alpha byte matters because the printer composites
// the colour over white.
Item color(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  Item it;
  it.kind = ItemKind::Color;
  it.color = css::Color::from_rgba8(r, g, b, a);
  return it;
}

TEST(TokensDebugString, HandBuiltLists) {
  struct Case {
    css::RawList list;
    const char* expected;
  };
  // VarRef items: var_fallback adds one 10px child, printed as 7.500pt after a comma, while
  // var_empty sets the fallback flag with no children and prints exactly like var_gap.
  Item var_gap;
  var_gap.kind = ItemKind::VarRef;
  var_gap.text = "--gap";
  Item var_fallback = var_gap;
  var_fallback.has_fallback = true;
  var_fallback.children = {length(10, css::LengthUnit::Px)};
  Item var_empty = var_gap;
  var_empty.has_fallback = true;
  Item env;
  env.kind = ItemKind::EnvRef;
  env.text = "x";
  env.has_fallback = true;
  Item unresolved;
  unresolved.kind = ItemKind::UnresolvedColor;
  Item url;
  url.kind = ItemKind::Url;
  // A colour taken from the parsed currentcolor keyword prints as the bare word color, as the
  // unresolved colour does, not as a hex code.
  Item lab;
  lab.kind = ItemKind::Color;
  lab.color = *css::parse_color("currentcolor");
  // Worked cases: alpha 127 gives 255 × (1 − 127/255) = 128, hex 80, and alpha 128 gives 127, hex
  // 7f; the numbers -0 and 1e-7 print as -0 and 0.0000001 with no separator between them.
  const Case cases[] = {
      {{}, ""},
      {{token(TokenKind::Ident, "a"), token(TokenKind::Whitespace), token(TokenKind::Ident, "b")}, "a b"},
      {{token(TokenKind::Number, "", 10), token(TokenKind::Comma), token(TokenKind::Whitespace),
        token(TokenKind::Number, "", 20)},
       "10, 20"},
      {{token(TokenKind::Percentage, "", 0.5f)}, "50%"},
      {{token(TokenKind::Dimension, "EM", 1.5f)}, "1.5EM"},
      {{token(TokenKind::String, "x y")}, "x y"},
      {{token(TokenKind::Colon)}, "token"},
      {{token(TokenKind::Hash, "fff")}, "#fff"},
      {{token(TokenKind::Number, "", -0.0f), token(TokenKind::Number, "", 1e-7f)}, "-00.0000001"},
      {{var_fallback}, "var(--gap, 7.500pt)"},
      {{var_gap}, "var(--gap)"},
      {{var_empty}, "var(--gap)"},
      {{env}, "env(x)"},
      {{length(16, css::LengthUnit::Px)}, "12.000pt"},
      {{length(1, css::LengthUnit::In)}, "72.000pt"},
      {{length(2, css::LengthUnit::Vw)}, "length"},
      {{length(2, css::LengthUnit::Em)}, "2em"},
      {{length(0.5f, css::LengthUnit::Rem)}, "0.5rem"},
      {{color(255, 0, 0, 255)}, "#ff0000"},
      {{color(0, 0, 0, 127)}, "#808080"},
      {{color(0, 0, 0, 128)}, "#7f7f7f"},
      {{lab}, "color"},
      {{unresolved}, "color"},
      {{url}, "url"},
  };
  for (const Case& c : cases) EXPECT_EQ(tokens_debug_string(c.list), c.expected) << c.expected;
}

// Parsed text prints back unchanged except where the parser makes typed items: absolute lengths
// become points, rgba() becomes a hex colour, and colon and brackets each print as the word token.
TEST(TokensDebugString, ParsedLists) {
  struct Case {
    const char* css;
    const char* expected;
  };
  const Case cases[] = {
      {"var(--gap, 10px)", "var(--gap, 7.500pt)"},
      {"var(--gap,)", "var(--gap)"},
      {"rgb(var(--r), 0, 0)", "rgb(var(--r), 0, 0)"},
      {"rgba(0,0,0,0.5)", "#7f7f7f"},  // alpha 0.5 is stored as the byte 128
      {"calc(100% - 2em)", "calc(100% - 2em)"},
      {"url( a.png ) 45DEG 2s 96dpi --name", "url( a.png ) 45DEG 2s 96dpi --name"},
      {"a:b [c]", "atokenb tokenctoken"},
      {"'q' 1e3 #abc", "q 1000 #abc"},
      {"translate(1in,2pt)", "translate(72.000pt,2.000pt)"},
  };
  for (const Case& c : cases) EXPECT_EQ(tokens_debug_string(css::parse_raw_list(c.css)), c.expected) << c.css;
}

using Pieces = std::vector<std::string>;

// split_args drops every empty piece, while split_top_level_delimited keeps leading and interior
// empties but drops a single trailing one.
TEST(Splitters, Table) {
  EXPECT_EQ(split_args("a, b(c, d), , e"), (Pieces{"a", "b(c, d)", "e"}));
  EXPECT_EQ(split_top_level_delimited("a, b(c, d), , e"), (Pieces{"a", "b(c, d)", "", "e"}));
  EXPECT_EQ(split_top_level_delimited("a,"), (Pieces{"a"}));
  EXPECT_EQ(split_top_level_delimited(",a"), (Pieces{"", "a"}));
  EXPECT_EQ(split_args(""), Pieces{});
  EXPECT_EQ(split_top_level_delimited(""), Pieces{});
  // A stray closing parenthesis does not stop later top-level commas from splitting, and quotes
  // give no protection to a comma inside them.
  EXPECT_EQ(split_args(") a, b"), (Pieces{") a", "b"}));
  EXPECT_EQ(split_args("'a,b'"), (Pieces{"'a", "b'"}));
  EXPECT_EQ(split_top_level_whitespace("1px  calc(2px + 3px)\t4px"), (Pieces{"1px", "calc(2px + 3px)", "4px"}));
  // split_top_level_whitespace breaks on spaces and tabs but not on a no-break space or a vertical
  // tab; split_ws_preserve_parens does break on the no-break space.
  EXPECT_EQ(split_top_level_whitespace("a\xC2\xA0" "b"), (Pieces{"a\xC2\xA0" "b"}));
  EXPECT_EQ(split_ws_preserve_parens("a\xC2\xA0" "b"), (Pieces{"a", "b"}));
  EXPECT_EQ(split_top_level_whitespace("a\vb"), (Pieces{"a\vb"}));
  EXPECT_EQ(split_ws_preserve_parens("0 0 4px rgba(0, 0, 0, 0.5)"), (Pieces{"0", "0", "4px", "rgba(0, 0, 0, 0.5)"}));
  // Square brackets and parentheses share one nesting count, so the mismatched "[a (b] c)" still
  // stays a single piece.
  EXPECT_EQ(split_top_level_whitespace_tokens("[a b] 1fr"), (Pieces{"[a b]", "1fr"}));
  EXPECT_EQ(split_top_level_whitespace_tokens("[a (b] c) d"), (Pieces{"[a (b] c)", "d"}));
  EXPECT_EQ(split_top_level_whitespace("  "), Pieces{});
}

// The name is matched without regard to case, the trimmed text between the first match and its
// balancing parenthesis is returned, and nullopt comes back when the name is absent or the call
// never closes.
TEST(Splitters, ExtractFunctionArgs) {
  EXPECT_EQ(extract_function_args("drop-shadow(1px 2px) BLUR( 3px (x) )", "blur("), "3px (x)");
  EXPECT_EQ(extract_function_args("blur(2px", "blur("), std::nullopt);
  EXPECT_EQ(extract_function_args("BLUR( 2px )", "blur("), "2px");
  EXPECT_EQ(extract_function_args("saturate(2)", "blur("), std::nullopt);
  EXPECT_EQ(extract_function_args("blur(1px) blur(2px)", "blur("), "1px");
  EXPECT_EQ(extract_function_args("x linear-gradient(red, rgb(1,2,3)) y", "linear-gradient("), "red, rgb(1,2,3)");
  EXPECT_EQ(extract_function_args("", "blur("), std::nullopt);
}

}  // namespace
}  // namespace vellora::style
