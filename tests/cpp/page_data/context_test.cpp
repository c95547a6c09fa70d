// Page data: gathering over a laid-out document, reading and formatting sums, placeholder substitution.
#include <gtest/gtest.h>

#include <limits>

#include "page_data/context.h"

namespace {

using namespace vellora;
using page_data::PageDataOp;
using page_data::PageDataValue;
using types::Pt;

// Tests page data. read_scaled_value turns marker text into an integer at a given decimal scale,
// and format_scaled_int turns it back into text. compute_page_data_context reads the Meta markers
// of each page against a spec naming a sum, every or count operation per key, giving one map per
// page plus totals. substitute_placeholders then fills {page}, {pages} and operation placeholders
// from that context. page_with builds a page of Meta commands in the given order, and
// amount_tag_spec declares a sum at scale 2, an every list and a count.
canvas::Page page_with(std::vector<std::pair<std::string, std::string>> metas) {
  canvas::Page p;
  for (auto& [k, v] : metas) p.commands.emplace_back(canvas::Meta{k, v});
  return p;
}

page_data::PaginatedContextSpec amount_tag_spec() {
  page_data::PaginatedContextSpec spec;
  spec.ops["amount"] = PageDataOp::sum(2);
  spec.ops["tag"] = PageDataOp::every();
  spec.ops["n"] = PageDataOp::count();
  return spec;
}

// Non-digits such as "$", "," and spaces are skipped, and a trailing minus makes the value
// negative. Digits past the scale are cut off toward zero: "-0.015" keeps 0.01 and gives -1. Text
// with no digits gives no value.
TEST(PageDataRead, SumValuesAtScaleTwo) {
  struct Case {
    const char* text;
    std::optional<int64_t> want;
  } cases[] = {
      {"$1,234.50", 123450}, {"5-", -500}, {"12.5", 1250}, {"-0.015", -1}, {"1.239", 123},
      {"abc", std::nullopt}, {"USD 1 234.50", 123450}, {"1.2.3", 123}, {"+-7", 700}, {".5", 50},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(page_data::read_scaled_value(c.text, 2), c.want) << c.text;
}

// Too many digits or too large a scale clamps to the largest int64, and the negative side clamps
// to its negation rather than to the minimum.
TEST(PageDataRead, SaturatesInsteadOfOverflowing) {
  EXPECT_EQ(page_data::read_scaled_value("99999999999999999999999", 0), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(page_data::read_scaled_value("-99999999999999999999999", 2), -std::numeric_limits<int64_t>::max());
  EXPECT_EQ(page_data::read_scaled_value("1", 19), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(page_data::read_scaled_value("0.5", 400), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(page_data::read_scaled_value("7", 0), 7);
}

TEST(PageDataFormat, ScaledIntegers) {
  EXPECT_EQ(page_data::format_scaled_int(12345, 2), "123.45");
  EXPECT_EQ(page_data::format_scaled_int(-5, 2), "-0.05");
  EXPECT_EQ(page_data::format_scaled_int(0, 3), "0.000");
  EXPECT_EQ(page_data::format_scaled_int(7, 0), "7");
  EXPECT_EQ(page_data::format_scaled_int(-42, 0), "-42");
  // The int64 minimum, which cannot be negated, still formats exactly.
  EXPECT_EQ(page_data::format_scaled_int(std::numeric_limits<int64_t>::min(), 2), "-92233720368547758.08");
  EXPECT_EQ(page_data::format_scaled_int(5, 20).size(), 1u + 1u + 20u);  // "0." and 20 padded digits
}

// Page 1 has markers for every key, page 2 has none of the spec's keys, and page 3 mixes a
// negative sum with unreadable text.
TEST(PageDataGather, PerPageAndTotalsWithEveryKeyPresent) {
  canvas::Document doc;
  doc.pages.push_back(page_with({{"amount", "$1,234.50"}, {"tag", "a"}, {"tag", "b"}, {"n", "x"}, {"tag", "a"}}));
  doc.pages.push_back(page_with({{"other", "1"}}));
  canvas::Page third = page_with({{"amount", "5-"}, {"amount", "abc"}});
  // A marker inside a form body is not gathered.
  third.commands.emplace_back(canvas::DefineForm{"f", Pt(), Pt(), {canvas::Meta{"amount", "100"}}});
  doc.pages.push_back(std::move(third));

  const auto ctx = page_data::compute_page_data_context(doc, amount_tag_spec());
  ASSERT_EQ(ctx.pages.size(), 3u);
  EXPECT_EQ(ctx.page_count, 3u);
  EXPECT_EQ(ctx.pages[0].at("amount"), PageDataValue::of_sum(123450, 2));
  EXPECT_EQ(ctx.pages[0].at("tag"), PageDataValue::of_every({"a", "b", "a"}));
  EXPECT_EQ(ctx.pages[0].at("n"), PageDataValue::of_count(1));
  // A page without markers still gets an entry for every spec key: a zero sum, an empty list and a
  // count of 0.
  EXPECT_EQ(ctx.pages[1].size(), 3u);
  EXPECT_EQ(ctx.pages[1].at("amount"), PageDataValue::of_sum(0, 2));
  EXPECT_EQ(ctx.pages[1].at("tag"), PageDataValue::of_every({}));
  EXPECT_EQ(ctx.pages[2].at("amount"), PageDataValue::of_sum(-500, 2));
  // 123450 plus -500 gives 122950; "abc" and the marker inside the form add nothing.
  EXPECT_EQ(ctx.totals.at("amount"), PageDataValue::of_sum(122950, 2));
  // Every lists keep marker order and duplicates.
  EXPECT_EQ(ctx.totals.at("tag"), PageDataValue::of_every({"a", "b", "a"}));
  EXPECT_EQ(ctx.totals.at("n"), PageDataValue::of_count(1));
}

TEST(PageDataGather, EmptySpecStillGivesOneMapPerPage) {
  canvas::Document doc;
  doc.pages.resize(2);
  // With an empty spec, each page still gets a map and there are no totals.
  const auto ctx = page_data::compute_page_data_context(doc, {});
  EXPECT_EQ(ctx.pages.size(), 2u);
  EXPECT_TRUE(ctx.totals.empty());
}

// Page 2 has no markers, and the third argument gives 2 pages.
TEST(PageDataSubstitute, Placeholders) {
  canvas::Document doc;
  doc.pages.push_back(page_with({{"tag", "a"}, {"tag", "b"}, {"tag", "a"}, {"amount", "12.5"}}));
  doc.pages.push_back(page_with({}));
  const auto ctx = page_data::compute_page_data_context(doc, amount_tag_spec());
  struct Case {
    const char* text;
    uint64_t page;
    const char* want;
  } cases[] = {
      {"Page {page} of {pages}", 2, "Page 2 of 2"},
      {"{pagesX}", 1, "{pagesX}"},
      {"{amount}", 1, "{amount}"},
      {"{ sum : amount }", 1, "12.50"},
      {"{SUM:amount}", 1, "{SUM:amount}"},
      {"{sum:amount}", 2, "0.00"},
      {"{every:tag}", 1, "a,b,a"},
      {"[{every:tag}]", 2, "[]"},
      {"{count:amount}", 1, "{count:amount}"},
      {"{total:amount} {total_every:tag} {total_count:n}", 2, "12.50 a,b,a 0"},
      {"{sum:}", 1, "{sum:}"},
      {"a {sum:amount", 1, "a {sum:amount"},
      {"{sum:missing}", 1, "{sum:missing}"},
      {"{sum:amount}", 0, "{sum:amount}"},
      {"{sum:amount}", 3, "{sum:amount}"},
      {"{{sum:amount}}", 1, "{{sum:amount}}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(page_data::substitute_placeholders(c.text, c.page, 2, &ctx), c.want) << c.text << " page " << c.page;
  }
}

TEST(PageDataSubstitute, WithoutContext) {
  // Without a context only {page} and {pages} are filled; data placeholders stay as written.
  EXPECT_EQ(page_data::substitute_placeholders("Page {page} of {pages}", 2, 5, nullptr), "Page 2 of 5");
  EXPECT_EQ(page_data::substitute_placeholders("{total:amount}", 1, 1, nullptr), "{total:amount}");
}

}  // namespace
