// Selector text to selector records: accepted, refused and silently dropped forms, the an+b reader, nesting caps.
#include <gtest/gtest.h>

#include <string>

#include "style/cascade/selector.h"

namespace {

using namespace vellora::style;
using Kind = PseudoClass::Kind;

// Declared ahead because printing a :not pseudo-class has to print the compound it negates, and
// that compound's printer in turn prints pseudo-classes.
std::string describe(const SimpleSelector& s);

// Gives each pseudo-class kind a short fixed text, so table rows can tell an index from a formula:
// ":nth(2)" carries only p.index, while ":nth(2,1)" carries the a and b of an an+b formula. For
// :not it recurses into the negated compound through its pointer.
std::string describe(const PseudoClass& p) {
  switch (p.kind) {
    case Kind::Root: return ":root";
    case Kind::FirstChild: return ":first-child";
    case Kind::LastChild: return ":last-child";
    case Kind::NthEven: return ":even";
    case Kind::NthOdd: return ":odd";
    case Kind::NthIndex: return ":nth(" + std::to_string(p.index) + ")";
    case Kind::NthFormula: return ":nth(" + std::to_string(p.a) + "," + std::to_string(p.b) + ")";
    case Kind::Hover: return ":hover";
    case Kind::Before: return "::before";
    case Kind::After: return "::after";
    case Kind::Unsupported: return ":unsupported";
    case Kind::Not: return ":not(" + describe(*p.negated) + ")";
  }
  // Reached only for a kind value that matches none of the listed cases.
  return "?";
}

// A canonical text of a compound: tag, #id, .classes, [name op 'value'], pseudos.
std::string describe(const SimpleSelector& s) {
  // Indexed by the integer value of the attribute operator, so slot 0, the empty text, is what a
  // bare [name] test prints; the rest must keep the operator enum's order.
  static const char* const kOps[] = {"", "=", "~=", "|=", "^=", "$=", "*="};
  // A missing tag prints nothing, so "#a" and ".a" print no leading tag.
  std::string out = s.tag.value_or("");
  if (s.id) out += "#" + *s.id;
  for (const auto& c : s.classes) out += "." + c;
  for (const auto& a : s.attrs) {
    out += "[" + a.name + kOps[static_cast<int>(a.op)];
    // The value is printed in single quotes whatever quoting the source used, which keeps [a=] (no
    // value) apart from [a=''] (an empty value).
    if (a.value) out += "'" + *a.value + "'";
    out += "]";
  }
  for (const auto& p : s.pseudos) out += describe(p);
  return out;
}

std::string describe(const std::optional<SelectorPattern>& p) {
  if (!p) return "<none>";
  // Slot order follows the combinator enum: descendant, child, next sibling, later sibling.
  static const char* const kCombinators[] = {" ", " > ", " + ", " ~ "};
  std::string out;
  for (std::size_t i = 0; i < p->compounds.size(); ++i) {
    if (i > 0) out += kCombinators[static_cast<int>(p->combinators.at(i - 1))];
    out += describe(p->compounds[i]);
  }
  return out;
}

// One row: the selector text to parse and its expected canonical text from describe.
struct ParseCase {
  const char* text;
  const char* expected;
};

TEST(SelectorParse, Table) {
  const ParseCase cases[] = {
      // Tag, id and classes, lower-cased; duplicates kept, a later id wins, empty pieces dropped.
      {"div#Main.Note.note", "div#main.note.note"},
      {"*", "*"},
      {"*.a", "*.a"},
      {"#a#b", "#b"},
      {"a..b", "a.b"},
      {"div#", "div"},
      {"svg|rect", "svg|rect"},
      {"a\\.b", "a\\.b"},
      // Combinators: whitespace after a combinator is not a descendant step; stray ones are ignored.
      {"DIV > P", "div > p"},
      {"a>b", "a > b"},
      {"a >b", "a > b"},
      {"a> b", "a > b"},
      {"> a", "a"},
      {"+a", "a"},
      {"a >", "a"},
      {"a + > b", "a > b"},
      {"a  b\tc", "a b c"},
      {"a ~ b + c", "a ~ b + c"},
      {"a\xc2\xa0" "b", "a b"},
      // Quotes open nothing at the top level, but do inside parentheses and brackets.
      {"a\"b c\"", "a\"b c\""},
      {"[data-x=\"a > b\"]", "[data-x='a']"},
      {"p:not([title=\")\"]) em", "p:not([title=')']) em"},
      {"li:nth-child(2n + 1)", "li:nth(2,1)"},
      // Attribute tests.
      {"a[href^=\"tel:\"]", "a[href^='tel:']"},
      {"[lang|=en]", "[lang|='en']"},
      {"[class~='x']", "[class~='x']"},
      {"[a$=x][b*=y]", "[a$='x'][b*='y']"},
      {"[a=]", "[a=]"},
      {"[a='']", "[a='']"},
      {"[=x]", "[='x']"},
      {"[a~b=c]", "[a~b='c']"},
      {"[DATA-X=Val]", "[data-x='Val']"},
      {"[type=\"text\" i]", "[type='text']"},
      {"[title=\"a b\"]", "[title='a']"},
      {"[x=\"'q'\"]", "[x='q']"},
      {"[a=\"b]\"]", "[a='b]']"},
      {"[open", "[open]"},
      {"p[]", "p"},
      // Pseudo pieces: everything after the first top-level colon.
      {"p::BEFORE", "p::before"},
      {"p:before", "p::before"},
      {"p:after:", "p::after"},
      {"p:NOT(.x)", "p:unsupported"},
      {"a:hover.b", "a:unsupported"},
      {"a:Hover", "a:hover"},
      {":ROOT", ":root"},
      {"li:first-child:last-child", "li:first-child:last-child"},
      {"li::marker", "li:unsupported"},
      {"li:nth-last-child(2)", "li:unsupported"},
      {"li:nth-child( 2n + 1 )", "li:nth(2,1)"},
      {"li:nth-child(+3)", "li:nth(3)"},
      {"li:nth-child(007)", "li:nth(7)"},
      {"li:nth-child(0)", "li:nth(0,0)"},
      {"li:nth-child(-2)", "li:nth(0,-2)"},
      {"li:nth-child(18446744073709551616)", "li"},
      {"li:nth-of-type(ODD)", "li:odd"},
      {"li:nth-child(even)", "li:even"},
      {"li:NTH-CHILD(2)", "li:unsupported"},
      {":not(:nth-child(2))", ":not(:nth(2))"},
      {"a:not(.b.c)", "a:not(.b.c)"},
      {"a:not(.b .c)", "a:not(.b .c)"},
      {":not(a", ":not(a)"},
      {"b)", "b)"},
      // Splitting at commas is the caller's job: here the comma is part of a tag.
      {"a, b", "a, b"},
      // Dropped without a trace.
      {"li:nth-child(x)", "li"},
      {"li:not()", "li"},
      {"li:not(#)", "li"},
  };
  // Streaming the input text into the failure message shows which row failed.
  for (const auto& c : cases) EXPECT_EQ(describe(parse_selector_pattern(c.text)), c.expected) << c.text;
}

// A refused pattern is an empty optional. A compound that is only an empty piece, as in "#" or "a
// > #", refuses the whole pattern, while a lone trailing combinator in "a >" is just ignored.
TEST(SelectorParse, RefusedForms) {
  const char* const refused[] = {"", "   ", ">", "> + ~", "#", ".", "[]", "[ ]", ":", "::", ":not()",
                                 ":nth-child(x)", "a > #"};
  for (const char* text : refused) {
    EXPECT_FALSE(parse_selector_pattern(text)) << "'" << text << "'";
  }
  // parse_simple_selector reads one compound; its result is lower-cased, as "A.B" turning into
  // "a.b" shows.
  EXPECT_FALSE(parse_simple_selector(" "));
  EXPECT_EQ(describe(*parse_simple_selector("A.B")), "a.b");
}

// Stray leading or trailing combinators are dropped rather than stored, so "> a > b >" still holds
// two compounds and one combinator.
TEST(SelectorParse, StoresOneFewerCombinatorThanCompounds) {
  for (const char* text : {"a", "a b", "> a > b >", "a + b ~ c d"}) {
    auto p = parse_selector_pattern(text);
    ASSERT_TRUE(p) << text;
    EXPECT_EQ(p->combinators.size() + 1, p->compounds.size()) << text;
  }
}

// Each row maps an an+b text to (a, b). A bare number sets only b ("-2" gives (0,-2)), and a bare
// "n" means a is 1. Spaces are skipped but a tab is not, so "2\tn" is refused. "2147483648" is one
// past INT32_MAX and is refused, while "-2147483648" fits as INT32_MIN.
TEST(SelectorParse, NthFormulaTable) {
  struct Case {
    const char* text;
    std::optional<std::pair<int32_t, int32_t>> expected;
  };
  const Case cases[] = {
      {"2n+1", std::pair{2, 1}},   {"2N + 1", std::pair{2, 1}}, {"-n+3", std::pair{-1, 3}},
      {"n", std::pair{1, 0}},      {"+n", std::pair{1, 0}},     {"3n-2", std::pair{3, -2}},
      {"-2", std::pair{0, -2}},    {"0", std::pair{0, 0}},      {"2n3", std::pair{2, 3}},
      {"nn+1", std::pair{1, 1}},   {"2n+", std::nullopt},       {"n+x", std::nullopt},
      {"abc", std::nullopt},       {"", std::nullopt},          {"-", std::nullopt},
      {"2\tn", std::nullopt},      {"2147483648", std::nullopt}, {"-2147483648", std::pair{0, INT32_MIN}},
      {"+-3", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_nth_formula(c.text), c.expected) << c.text;
}

// flush_selector_part moves the piece into the compound according to the mode and leaves the piece
// empty. An empty piece in Id mode adds no id, which is why the result has no "#".
TEST(SelectorParse, FlushSelectorPart) {
  SimpleSelector s;
  std::string piece = "Div";
  flush_selector_part(SelectorPartMode::Tag, piece, s);
  EXPECT_TRUE(piece.empty());
  piece = "";
  flush_selector_part(SelectorPartMode::Id, piece, s);
  piece = "x";
  flush_selector_part(SelectorPartMode::Class, piece, s);
  EXPECT_EQ(describe(s), "Div.x");  // lower-casing happens once the compound is complete
}

// With depth 2 this builds "a:not(:not(.b))": depth opening ":not(" texts around ".b", closed by
// as many ')'.
std::string nested_not(std::size_t depth) {
  std::string s = "a";
  for (std::size_t i = 0; i < depth; ++i) s += ":not(";
  s += ".b";
  s += std::string(depth, ')');
  return s;
}

// Counts :not levels by following the first :not pseudo of each compound down through its negated
// compound.
std::size_t not_depth(const SimpleSelector& s) {
  for (const auto& p : s.pseudos) {
    if (p.kind == Kind::Not) return 1 + not_depth(*p.negated);
  }
  return 0;
}

// kMaxNotDepth levels are kept in full. Past the cap, every level is dropped back to the bare tag
// "a".
TEST(SelectorParse, NotNestingIsCapped) {
  auto at_cap = parse_selector_pattern(nested_not(kMaxNotDepth));
  ASSERT_TRUE(at_cap);
  EXPECT_EQ(not_depth(at_cap->compounds[0]), kMaxNotDepth);
  // One level more makes the innermost argument unreadable; the empty compounds above it drop their pieces too.
  EXPECT_EQ(describe(parse_selector_pattern(nested_not(kMaxNotDepth + 1))), "a");
  EXPECT_EQ(describe(parse_selector_pattern(nested_not(1000))), "a");
  // substr(1) removes the leading "a", so once the :not pieces are dropped nothing is left and the
  // pattern is refused.
  EXPECT_FALSE(parse_selector_pattern(nested_not(1000).substr(1)));
}

// Random selector-like texts never crash the parser or the matcher, and parsed patterns keep their invariants.
TEST(SelectorParse, RandomTextsAreSafe) {
  // Tokens, not single characters: whole "not(" and "nth-child(" openers, a no-break space in
  // UTF-8, a lone 0xff byte that is not valid UTF-8, and a comma.
  const std::string alphabet[] = {"[", "]", "(", ")", "\"", "'", ":", ".", "#", ">", "+", "~", " ", "*", "a", "n",
                                  "-", "=", "^", "|", "$", "not(", "nth-child(", "\xc2\xa0", "\xff", ","};
  // A fixed seed makes each run parse the same 20000 texts, so a failing text can be reproduced.
  uint64_t state = 12345;
  ElementInfo element;
  element.tag = "a";
  element.classes = {"a"};
  element.attributes = {{"a", "a-n"}};
  // Three equal ancestors give the descendant and sibling combinators something to walk when
  // matching.
  const std::vector<ElementInfo> ancestors(3, element);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    // A 64-bit linear congruential step. Only the high bits (state >> 33) are used, as a length of
    // 0 to 23 tokens and then as token indices.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const int length = static_cast<int>((state >> 33) % 24);
    for (int k = 0; k < length; ++k) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      text += alphabet[(state >> 33) % std::size(alphabet)];
    }
    auto pattern = parse_selector_pattern(text);
    if (!pattern) continue;
    ASSERT_EQ(pattern->combinators.size() + 1, pattern->compounds.size()) << text;
    for (auto request : {PseudoElement::None, PseudoElement::Before}) {
      (void)pattern->matches_with_pseudo(element, ancestors, request);
    }
    for (const auto& compound : pattern->compounds) (void)compound.specificity();
  }
}

// The default copy and clone() must compare equal to the source yet own separate negated
// compounds, so changing the clone's inner class leaves the source's text as it was.
TEST(SelectorParse, CopiesAreDeep) {
  auto p = parse_selector_pattern("a:not(.b:not(.c))");
  ASSERT_TRUE(p);
  SelectorPattern copy = *p;
  SimpleSelector clone = p->compounds[0].clone();
  EXPECT_EQ(copy, *p);
  EXPECT_EQ(clone, p->compounds[0]);
  EXPECT_NE(clone.pseudos[0].negated.get(), p->compounds[0].pseudos[0].negated.get());
  clone.pseudos[0].negated->classes[0] = "z";
  EXPECT_EQ(describe(p), "a:not(.b:not(.c))");
}

}  // namespace
