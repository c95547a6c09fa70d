// Random, mutated and truncated inputs: every text either parses or is rejected, never crashes or hangs.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "css/stylesheet.h"
#include "css/tokenizer.h"

namespace vellora::css {
namespace {

// Bases for truncation and mutation. Together they reach strings, urls, escapes, var fallbacks,
// media ranges, page margins and CDO/CDC tokens.
const char* const kSeeds[] = {
    "a { color: red; width: calc(100% - 2 * var(--x, 3px)) !important }",
    "@media screen and (400px <= width <= 900px), not print { b { margin: 0 auto } }",
    "@page :first { margin: 1in; @top-left { content: 'x' } } @import url(a.css);",
    "p { background: url(a.png) no-repeat center / cover, linear-gradient(red, rgba(0,0,0,.5)) #fff }",
    "x { --v: { a; b }; font: 12px/1.2 \"A\\\"B\", serif; transform: matrix3d(1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1) }",
    "<!-- s { fill: url(#g) red; stroke-dasharray: 1,2 3 } --> \\31 a { } #\\@x { } u+0-7f { }",
};

// Feeds one text through every entry point; each returns without crashing.
void exercise(const std::string& text) {
  // Beyond not crashing, any style block from a sheet that parsed must parse again after
  // serialisation.
  auto sheet = parse_stylesheet(text);
  if (sheet.ok()) {
    for (const Rule& r : sheet->rules) {
      if (r.kind == Rule::Kind::Style) {
        (void)serialize_selector_list(*r.style);
        // A serialised block always parses again.
        std::string block = serialize_block(r.style->block);
        EXPECT_TRUE(parse_declaration_list(block).ok()) << block;
      }
    }
  }
  (void)parse_declaration_list(text);
  (void)parse_color(text);
  (void)parse_length_percentage(text);
  (void)parse_raw_list(text);
}

// The fixed seed makes every run generate the same 3000 strings of 0 to 63 characters. About one
// character in four (rng() % 4 == 0) is an arbitrary byte, and the rest come from the alphabet.
// sizeof - 1 leaves out the terminating NUL.
TEST(Robustness, RandomBytes) {
  std::mt19937 rng(1234);
  static const char kAlphabet[] = "{}()[];:,!@#'\"\\/*-+.%<>=~ \n\tabcpxe0159urlvar";
  for (int i = 0; i < 3000; ++i) {
    std::string s;
    std::size_t len = rng() % 64;
    for (std::size_t k = 0; k < len; ++k) {
      s.push_back(rng() % 4 == 0 ? static_cast<char>(rng() % 256) : kAlphabet[rng() % (sizeof(kAlphabet) - 1)]);
    }
    exercise(s);
  }
}

TEST(Robustness, MutatedAndTruncatedSeeds) {
  std::mt19937 rng(99);
  for (const char* seed : kSeeds) {
    std::string base = seed;
    // Every prefix is tried, from empty up to the full seed.
    for (std::size_t cut = 0; cut <= base.size(); ++cut) exercise(base.substr(0, cut));
    for (int i = 0; i < 500; ++i) {
      std::string s = base;
      int edits = 1 + static_cast<int>(rng() % 4);
      // Each mutant gets one to four edits: overwrite a byte with a random one, erase one to three
      // characters, or insert a character copied from the seed. The empty check stops the loop
      // before rng() % s.size() could divide by zero.
      for (int e = 0; e < edits && !s.empty(); ++e) {
        std::size_t at = rng() % s.size();
        switch (rng() % 3) {
          case 0: s[at] = static_cast<char>(rng() % 256); break;
          case 1: s.erase(at, 1 + rng() % 3); break;
          default: s.insert(at, 1, base[rng() % base.size()]); break;
        }
      }
      exercise(s);
    }
  }
}

// Each unit is repeated until the text reaches 400000 bytes, then tokenized and run through every
// entry point. The token count may never exceed the preprocessed size, since each token consumes
// at least one byte.
TEST(Robustness, TokenizerIsLinear) {
  // Long runs of every shape finish promptly (a quadratic scan would take far longer).
  for (const char* unit : {"/*", "'", "url(", "\\", "a", "1", "-", "#", "@", "<!--", "(", "{"}) {
    std::string s;
    while (s.size() < 400000) s += unit;
    std::string src = preprocess_css(s);
    Tokenizer tz(src);
    std::size_t n = tokenize_all(tz).size();
    EXPECT_LE(n, src.size());
    exercise(s);
  }
}

}  // namespace
}  // namespace vellora::css
