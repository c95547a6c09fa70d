// The debug quote of message values: escapes, unprintable characters, and the list, set and option forms.
#include "base/debug_quote.h"

#include <gtest/gtest.h>

namespace vellora::base {
namespace {

struct QuoteCase {
  const char* in;
  const char* out;
};

// Each QuoteCase gives an input and its exact expected quote, surrounding quotes included.
class DebugQuote : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(DebugQuote, Quotes) { EXPECT_EQ(debug_quote(GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(
    Cases, DebugQuote,
    ::testing::Values(QuoteCase{"", "\"\""}, QuoteCase{"wide", "\"wide\""}, QuoteCase{" 1.4", "\" 1.4\""},
                      QuoteCase{"a\"b", "\"a\\\"b\""}, QuoteCase{"a\\b", "\"a\\\\b\""}, QuoteCase{"it's", "\"it's\""},
                      QuoteCase{"\t\r\n", "\"\\t\\r\\n\""}, QuoteCase{"\x01\x7f", "\"\\u{1}\\u{7f}\""},
                      QuoteCase{"e\u0301", "\"e\\u{301}\""},          // Grapheme_Extend
                      QuoteCase{"a\u00a0b", "\"a\\u{a0}b\""},         // Zs other than U+0020
                      QuoteCase{"\u200b\u2028\u2029", "\"\\u{200b}\\u{2028}\\u{2029}\""},  // Cf, Zl, Zp
                      QuoteCase{"\U000F0000", "\"\\u{f0000}\""},      // Co
                      QuoteCase{"\u00e9\u4e2d\U0001F600", "\"\u00e9\u4e2d\U0001F600\""},
                      QuoteCase{"\xff", "\"\uFFFD\""}));

// The explicit length 3 is needed because a plain C string would end at the NUL; the NUL itself
// shows as \0.
TEST(DebugQuote, NulByte) { EXPECT_EQ(debug_quote(std::string_view("a\0b", 3)), "\"a\\0b\""); }

// A list is bracketed and a set braced, both joined by comma and space; an option prints as
// Some(...) or None.
TEST(DebugQuote, Collections) {
  EXPECT_EQ(debug_quote_list({"a", "b"}), "[\"a\", \"b\"]");
  EXPECT_EQ(debug_quote_list({}), "[]");
  EXPECT_EQ(debug_quote_set({"a", "b"}), "{\"a\", \"b\"}");
  EXPECT_EQ(debug_quote_option(std::string("a")), "Some(\"a\")");
  EXPECT_EQ(debug_quote_option(std::nullopt), "None");
}

}  // namespace
}  // namespace vellora::base
