// Media queries: three-valued conditions, type tests with the print preference, `not`, counters, print detection.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "css/stylesheet.h"
#include "style/cascade/media.h"

namespace {

namespace fs = std::filesystem;
using namespace vellora;
using style::MediaMatch;
using types::Pt;

// Wraps the query text in an @media rule around one style rule and returns that rule's parsed
// query list, or an empty list after reporting a parse failure.
std::vector<css::MediaQuery> queries_of(const std::string& query_text) {
  auto sheet = css::parse_stylesheet("@media " + query_text + " { p { color: red } }");
  EXPECT_TRUE(sheet) << query_text;
  if (!sheet || sheet->rules.empty() || !sheet->rules[0].media) return {};
  return sheet->rules[0].media->queries;
}

// Reads a file as lines split on line feeds, without the feeds.
std::vector<std::string> lines_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The A4 page size in points, used as the viewport in most rows.
const Pt kA4Width = Pt::from_f32(595.28f);
const Pt kA4Height = Pt::from_f32(841.89f);

// One row of the media table: the query text, the viewport width and height, whether print is
// preferred, the expected answer, and the counter text the summary line must end with.
struct ListCase {
  const char* query;
  Pt width;
  Pt height;
  bool prefer_print;
  bool expected;
  const char* counts;  // the counters this one list adds, as the debug summary prints them
};

TEST(MediaQueries, ListTable) {
  const Pt w600 = Pt::from_f32(600.0f);
  const Pt w450 = Pt::from_f32(450.0f);
  const Pt w200 = Pt::from_f32(200.0f);
  // With 1px = 0.75pt, 700px is 525pt, which fits the A4 width of 595.28pt, while 800px is 600pt
  // and does not. 11in is 792pt, which is below the A4 height, so max-height fails. The "screen,
  // print" row counts one unmatched and one matched list under the print preference, but "print,
  // screen" counts only the match, which shows that evaluation stops at the first query that
  // matches.
  const ListCase cases[] = {
      // A 0 by 0 viewport matches every list and counts nothing.
      {"screen and (min-width: 9999px)", Pt::zero(), Pt::zero(), false, true, ""},
      {"print", Pt::zero(), Pt::zero(), true, true, ""},
      // Widths and heights against absolute lengths (px × 0.75 = pt).
      {"(min-width: 700px)", kA4Width, kA4Height, false, true, "\"css.media.matched\":1"},
      {"(min-width: 800px)", kA4Width, kA4Height, false, false, "\"css.media.unmatched\":1"},
      {"(max-height: 11in)", kA4Width, kA4Height, false, false, "\"css.media.unmatched\":1"},
      {"(width: 800px)", w600, kA4Height, false, true, "\"css.media.matched\":1"},
      {"(device-width >= 600pt)", w600, kA4Height, false, true, "\"css.media.matched\":1"},
      {"(width < 800px)", w600, kA4Height, false, false, "\"css.media.unmatched\":1"},
      {"(400px <= width <= 900px)", w450, kA4Height, false, true, "\"css.media.matched\":1"},
      {"(400px <= width <= 900px)", w200, kA4Height, false, false, "\"css.media.unmatched\":1"},
      {"(900px >= width > 400px)", w450, kA4Height, false, true, "\"css.media.matched\":1"},
      // Unsupported conditions never match, also under `not`.
      {"(orientation: landscape)", kA4Width, kA4Height, false, false, "\"css.media.unsupported\":1"},
      {"not all and (orientation: landscape)", kA4Width, kA4Height, false, false, "\"css.media.unsupported\":1"},
      {"(hover)", kA4Width, kA4Height, false, false, "\"css.media.unsupported\":1"},
      {"(min-width: 40em)", kA4Width, kA4Height, false, false, "\"css.media.unsupported\":1"},
      {"(min-resolution: 2dppx)", kA4Width, kA4Height, false, false, "\"css.media.unsupported\":1"},
      {"(--custom: 1px)", kA4Width, kA4Height, false, false, "\"css.media.unsupported\":1"},
      {"(width: calc(10px + 1px))", kA4Width, kA4Height, false, false, "\"css.media.unsupported\":1"},
      {"(min-width: 100px) and (color)", kA4Width, kA4Height, false, false, "\"css.media.unsupported\":1"},
      {"(min-width: 99999px) and (color)", kA4Width, kA4Height, false, false, "\"css.media.unmatched\":1"},
      {"(color) or (min-width: 1px)", kA4Width, kA4Height, false, false, "\"css.media.unsupported\":1"},
      {"(min-width: 1px) or (color)", kA4Width, kA4Height, false, true, "\"css.media.matched\":1"},
      {"not (min-width: 99999px)", kA4Width, kA4Height, false, true, "\"css.media.matched\":1"},
      {"not (color)", kA4Width, kA4Height, false, false, "\"css.media.unsupported\":1"},
      // Types: screen passes only without the print preference; `not` is never applied after a failed type test.
      {"screen", kA4Width, kA4Height, false, true, "\"css.media.matched\":1"},
      {"screen", kA4Width, kA4Height, true, false, "\"css.media.unmatched\":1"},
      {"tv", kA4Width, kA4Height, false, false, "\"css.media.unmatched\":1"},
      {"screen, print", kA4Width, kA4Height, true, true, "\"css.media.matched\":1,\"css.media.unmatched\":1"},
      {"print, screen", kA4Width, kA4Height, true, true, "\"css.media.matched\":1"},
      {"not print", kA4Width, kA4Height, true, false, "\"css.media.unmatched\":1"},
      {"not screen", kA4Width, kA4Height, true, false, "\"css.media.unmatched\":1"},
      {"not screen", kA4Width, kA4Height, false, false, "\"css.media.unmatched\":1"},
      {"not screen and (min-width: 99999px)", kA4Width, kA4Height, false, true, "\"css.media.matched\":1"},
      {"only print and (min-width: 1px)", kA4Width, kA4Height, true, true, "\"css.media.matched\":1"},
      {"(color), tv, (min-width: 1px)", kA4Width, kA4Height, false, true,
       "\"css.media.matched\":1,\"css.media.unmatched\":1,\"css.media.unsupported\":1"},
  };

  // The process id in the file name keeps test runs in separate processes from sharing a log file.
  const fs::path path = fs::temp_directory_path() / ("vellora_media_test_" + std::to_string(::getpid()) + ".log");
  {
    auto log = debug::DebugLogger::create(path.string());
    ASSERT_TRUE(log);
    for (const auto& c : cases) {
      const auto queries = queries_of(c.query);
      // Each list is evaluated twice, first with the log so its counters are recorded, then
      // without a log.
      EXPECT_EQ(style::media_list_matches(queries, c.width, c.height, c.prefer_print, &*log), c.expected)
          << c.query;
      // Without a log the answer is the same.
      EXPECT_EQ(style::media_list_matches(queries, c.width, c.height, c.prefer_print, nullptr), c.expected)
          << c.query;
      // Each summary call writes one line, labelled with the query, holding the counters added
      // since the previous summary; the nullptr evaluation adds none, so each line reflects one
      // logged evaluation.
      log->emit_summary(c.query);
    }
    // The flush must happen before the file is read below, while the logger is still alive inside
    // this scope.
    log->flush();
  }
  const auto lines = lines_of(path);
  fs::remove(path);
  // There is one summary line per case, so line i belongs to case i.
  ASSERT_EQ(lines.size(), std::size(cases));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Matching on the closing "}}" checks that the counters object is exactly the expected one and
    // ends the line.
    EXPECT_NE(lines[i].find(std::string("\"counts\":{") + cases[i].counts + "}}"), std::string::npos)
        << cases[i].query << ": " << lines[i];
  }
}

// A list with no queries matches, even when print is preferred.
TEST(MediaQueries, EmptyListMatches) {
  EXPECT_TRUE(style::media_list_matches({}, kA4Width, kA4Height, true, nullptr));
}

// The fifth argument is compared against width and the sixth against height: width equal to 800px
// matches 600pt, and a height of zero is below 800px. A false second argument, an unknown feature
// name, or a plain number for a length feature each give Unsupported.
TEST(MediaQueries, ConditionsAndFeatures) {
  css::MediaValue px800;
  px800.kind = css::MediaValue::Kind::Length;
  px800.length.value = 800.0f;
  const Pt w600 = Pt::from_f32(600.0f);
  EXPECT_EQ(style::media_feature_compare("width", true, css::MediaOp::Eq, px800, w600, Pt::zero()), MediaMatch::Yes);
  EXPECT_EQ(style::media_feature_compare("height", true, css::MediaOp::Lt, px800, w600, Pt::zero()),
            MediaMatch::Yes);
  EXPECT_EQ(style::media_feature_compare("width", false, css::MediaOp::Eq, px800, w600, Pt::zero()),
            MediaMatch::Unsupported);
  EXPECT_EQ(style::media_feature_compare("aspect-ratio", true, css::MediaOp::Eq, px800, w600, Pt::zero()),
            MediaMatch::Unsupported);
  css::MediaValue number;
  number.kind = css::MediaValue::Kind::Number;
  number.number = 800.0f;
  EXPECT_EQ(style::media_feature_compare("width", true, css::MediaOp::Eq, number, w600, Pt::zero()),
            MediaMatch::Unsupported);
  // The overflowing length becomes 0pt, so it equals the zero width passed in and the comparison
  // answers Yes.
  css::MediaValue huge = px800;
  huge.length.value = 1e37f;  // 96 pixels per inch overflows to infinity, which counts as 0 pt
  huge.length.unit = css::LengthUnit::In;
  EXPECT_EQ(style::media_feature_compare("width", true, css::MediaOp::Eq, huge, Pt::zero(), Pt::zero()),
            MediaMatch::Yes);

  // A condition kept as raw tokens cannot be evaluated and is Unsupported, while an Or with no
  // children has no true branch and gives No.
  css::MediaCondition raw;
  raw.kind = css::MediaCondition::Kind::Raw;
  EXPECT_EQ(style::media_condition_matches(raw, w600, w600), MediaMatch::Unsupported);
  css::MediaCondition empty_or;
  empty_or.kind = css::MediaCondition::Kind::Or;
  EXPECT_EQ(style::media_condition_matches(empty_or, w600, w600), MediaMatch::No);
}

// Conditions nested beyond the cap are unsupported, however they were built; parsed ones arrive as raw tokens.
TEST(MediaQueries, DeepNestingIsUnsupported) {
  // Wraps a parsed feature in 1000 Not nodes by hand, going past the nesting cap without the
  // parser being involved.
  auto feature = queries_of("(min-width: 1px)");
  ASSERT_EQ(feature.size(), 1u);
  css::MediaCondition chain = *feature[0].condition;
  for (int i = 0; i < 1000; ++i) {
    css::MediaCondition outer;
    outer.kind = css::MediaCondition::Kind::Not;
    outer.children.push_back(std::move(chain));
    chain = std::move(outer);
  }
  // The answer is Unsupported even though an even number of negations would otherwise leave the
  // feature's own answer.
  EXPECT_EQ(style::media_condition_matches(chain, kA4Width, kA4Height), MediaMatch::Unsupported);

  // One thousand parentheses arrive as raw tokens, so the list fails. Two levels of `not` stay
  // within the cap and evaluate normally: 1px is within the A4 width, so the list matches.
  std::string deep = std::string(1000, '(') + "min-width: 1px" + std::string(1000, ')');
  EXPECT_FALSE(style::media_list_matches(queries_of(deep), kA4Width, kA4Height, false, nullptr));
  std::string shallow = "not (not (min-width: 1px))";
  EXPECT_TRUE(style::media_list_matches(queries_of(shallow), kA4Width, kA4Height, false, nullptr));
}

// Print media is found when any @media list names the print type, in any letter case and also
// under `not`, including inside another @media. Per these rows, it is not found inside @supports
// or inside a style rule.
TEST(MediaQueries, StylesheetHasPrintMedia) {
  struct Case {
    const char* css;
    bool expected;
  };
  const Case cases[] = {
      {"", false},
      {"p { color: red }", false},
      {"@media screen { p { color: red } }", false},
      {"@media print { p { color: red } }", true},
      {"@media not print { p { color: red } }", true},
      {"@media screen, PRINT and (min-width: 1px) { }", true},
      {"@media screen { @media print { p { color: red } } }", true},
      {"@supports (display: grid) { @media print { p { color: red } } }", false},
      {"p { @media print { a { color: red } } }", false},
  };
  for (const auto& c : cases) {
    auto sheet = css::parse_stylesheet(c.css);
    ASSERT_TRUE(sheet) << c.css;
    EXPECT_EQ(style::stylesheet_has_print_media(sheet->rules), c.expected) << c.css;
  }
}

}  // namespace
