// Tokenizer cases from CSS Syntax Level 3: escapes, numbers and dimensions, url(), strings, comments, spans.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "css/tokenizer.h"

namespace vellora::css {
namespace {

// One token in a compact printable form: kind, value and number facts.
std::string describe(const Tokenizer& tz, const Token& t) {
  // kNames is indexed by the TokenKind value, so its order must match the enum's declaration
  // order.
  static const char* const kNames[] = {"ident", "function", "at", "hash", "string", "bad-string", "url",
                                       "bad-url", "delim", "number", "percentage", "dimension", "ws", "cdo",
                                       "cdc", "colon", "semicolon", "comma", "(", ")", "[", "]", "{", "}", "eof"};
  std::string out = kNames[static_cast<int>(t.kind)];
  // Only kinds that carry a payload get a parenthesised suffix. Whitespace, punctuation and
  // brackets print as their bare name.
  switch (t.kind) {
    case TokenKind::Ident:
    case TokenKind::Function:
    case TokenKind::AtKeyword:
    case TokenKind::String:
    case TokenKind::Url:
      out += "(" + std::string(tz.value(t)) + ")";
      break;
    case TokenKind::Hash:
      out += "(" + std::string(tz.value(t)) + (t.id_hash ? ",id" : "") + ")";
      break;
    case TokenKind::Delim:
      out += "(" + std::string(1, static_cast<char>(t.delim)) + ")";
      break;
    case TokenKind::Number:
    case TokenKind::Percentage:
    case TokenKind::Dimension: {
      // std::to_string prints six decimals, hence "2.000000" in the expectations. ",i" appears
      // only when the token has an integer value.
      out += "(" + std::to_string(t.number);
      if (t.has_integer) out += ",i" + std::to_string(t.integer);
      if (t.kind == TokenKind::Dimension) out += "," + std::string(tz.value(t));
      out += ")";
      break;
    }
    default:
      break;
  }
  return out;
}

// The text is preprocessed before tokenizing. src must outlive tz because token values can be
// spans into it. No "eof" entry appears in the expected lists.
std::vector<std::string> tokens_of(std::string_view text) {
  std::string src = preprocess_css(text);
  Tokenizer tz(src);
  std::vector<std::string> out;
  for (const Token& t : tokenize_all(tz)) out.push_back(describe(tz, t));
  return out;
}

struct TokenCase {
  const char* input;
  std::vector<std::string> expected;
};

class TokenizerTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenizerTest, Tokens) {
  EXPECT_EQ(tokens_of(GetParam().input), GetParam().expected) << GetParam().input;
}

// A trailing "e" without digits becomes a dimension unit. number keeps a rounded value
// (99999999999 prints as 99999997952), while integer saturates at 2147483647 or -2147483648. A
// percentage stores the fraction 0.5. An escape can spell a unit ("3\\70 x" gives px). An
// unescaped newline ends a string as bad-string, and the final quote then opens an empty
// unterminated string. A quoted url( is a function followed by a string, and a space or "(" inside
// an unquoted url makes it bad-url.
INSTANTIATE_TEST_SUITE_P(
    Syntax, TokenizerTest,
    ::testing::Values(
        // Numbers carry their sign; integers only without "." or exponent; saturation to 32 bits.
        TokenCase{"-2", {"number(-2.000000,i-2)"}},
        TokenCase{"+.5", {"number(0.500000)"}},
        TokenCase{"1e3", {"number(1000.000000)"}},
        TokenCase{"1e", {"dimension(1.000000,i1,e)"}},
        TokenCase{"99999999999", {"number(99999997952.000000,i2147483647)"}},
        TokenCase{"-99999999999", {"number(-99999997952.000000,i-2147483648)"}},
        // Percentages hold fractions; dimensions keep the unit as written.
        TokenCase{"50%", {"percentage(0.500000)"}},
        TokenCase{"1.5EM", {"dimension(1.500000,EM)"}},
        TokenCase{"10px-", {"dimension(10.000000,i10,px-)"}},
        TokenCase{"3\\70 x", {"dimension(3.000000,i3,px)"}},
        // Escapes in identifiers, hashes and strings.
        TokenCase{"\\31 23", {"ident(123)"}},
        TokenCase{"a\\:b", {"ident(a:b)"}},
        TokenCase{"\\0", {"ident(\xEF\xBF\xBD)"}},
        TokenCase{"#\\31 a", {"hash(1a,id)"}},
        TokenCase{"#123", {"hash(123)"}},
        TokenCase{"#-a", {"hash(-a,id)"}},
        TokenCase{"'a\\'b'", {"string(a'b)"}},
        TokenCase{"\"a\\\nb\"", {"string(ab)"}},
        TokenCase{"'\\41 '", {"string(A)"}},
        TokenCase{"'a\nb'", {"bad-string", "ws", "ident(b)", "string()"}},
        // url(): unquoted is a url token, quoted is a function.
        TokenCase{"url( a.png )", {"url(a.png)"}},
        TokenCase{"URL(x\\)y)", {"url(x)y)"}},
        TokenCase{"url(\"a b\")", {"function(url)", "string(a b)", ")"}},
        TokenCase{"'x' \\url(a.css) u\\72l(b)", {"string(x)", "ws", "url(a.css)", "ws", "url(b)"}},
        TokenCase{"url(a b)", {"bad-url"}},
        TokenCase{"url(a(b)", {"bad-url"}},
        // Comments vanish; CDO/CDC; delims; functions and at-keywords.
        TokenCase{"a/**/b", {"ident(a)", "ident(b)"}},
        TokenCase{"a /* x */ b", {"ident(a)", "ws", "ws", "ident(b)"}},
        TokenCase{"<!-- -->", {"cdo", "ws", "cdc"}},
        TokenCase{"~=", {"delim(~)", "delim(=)"}},
        TokenCase{"@media", {"at(media)"}},
        TokenCase{"rgb(", {"function(rgb)"}},
        TokenCase{"--x", {"ident(--x)"}},
        TokenCase{"-", {"delim(-)"}},
        TokenCase{"a:b;c,d", {"ident(a)", "colon", "ident(b)", "semicolon", "ident(c)", "comma", "ident(d)"}}));

TEST(Tokenizer, PreprocessingNormalisesInput) {
  // The leading three-byte sequence is dropped, and each of \r\n, \r and \f becomes a single \n.
  EXPECT_EQ(preprocess_css("\xEF\xBB\xBF" "a\r\nb\rc\fd"), "a\nb\nc\nd");
  // NUL and the invalid byte 0xFF are both replaced by the three bytes EF BF BD. Text needing no
  // change comes back unchanged.
  EXPECT_EQ(preprocess_css(std::string("a\0b", 3)), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(preprocess_css("a\xFF"), "a\xEF\xBF\xBD");
  EXPECT_EQ(preprocess_css("plain"), "plain");
}

TEST(Tokenizer, SpansPointIntoTheSource) {
  std::string src = "a { width: 10px }";
  Tokenizer tz(src);
  auto tokens = tokenize_all(tz);
  // The ten tokens are a, ws, {, ws, width, colon, ws, 10px, ws, }. Spans are half-open byte
  // ranges, so 10px covers {11, 15}.
  ASSERT_EQ(tokens.size(), 10u);
  EXPECT_EQ(tz.text(tokens[7].span), "10px");
  EXPECT_EQ(tokens[7].span, (Span{11, 15}));
  // Unescaped names are spans of the source, not copies.
  EXPECT_EQ(tz.value(tokens[4]).data(), src.data() + 4);
}

TEST(Tokenizer, UnterminatedStringAndUrlAreFlagged) {
  std::string src = "'abc";
  Tokenizer tz(src);
  // An unterminated string or url keeps its normal kind with the unterminated flag set, rather
  // than becoming a bad token. Policy tests expect such input to reject the sheet.
  Token t = tz.next();
  EXPECT_EQ(t.kind, TokenKind::String);
  EXPECT_TRUE(t.unterminated);
  std::string src2 = "url(abc";
  Tokenizer tz2(src2);
  Token u = tz2.next();
  EXPECT_EQ(u.kind, TokenKind::Url);
  EXPECT_TRUE(u.unterminated);
}

}  // namespace
}  // namespace vellora::css
