// Flowable boxes, overlap counts and owner credits of one page.
#include "traces/page_diagnostics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "traces/order.h"

namespace vellora::traces {
namespace {

struct BboxCase {
  const char* text;
  std::optional<TraceFlowableRect> want;
};

class BboxMeta : public ::testing::TestWithParam<BboxCase> {};

// parse_bbox_meta reads four comma-separated integers in thousandths of a point, so 1000 becomes 1
// and 72500 becomes 72.5; anything it cannot read gives nullopt, not a partial rect.
TEST_P(BboxMeta, ParsesFourMilliPointIntegers) {
  EXPECT_EQ(parse_bbox_meta(GetParam().text), GetParam().want) << GetParam().text;
}

// Text after the fourth field is ignored, even "junk", but the fourth field itself must end at a
// comma or the end ("4x" fails). A leading plus is accepted, while spaces, empty fields, a bare
// sign and a value one past the largest 64-bit signed integer are all rejected.
INSTANTIATE_TEST_SUITE_P(
    Cases, BboxMeta,
    ::testing::Values(BboxCase{"1000,-2000,+3000,4000", TraceFlowableRect{1, -2, 3, 4}},
                      BboxCase{"1,2,3,4,5", TraceFlowableRect{0.001f, 0.002f, 0.003f, 0.004f}},
                      BboxCase{"1,2,3,4,junk", TraceFlowableRect{0.001f, 0.002f, 0.003f, 0.004f}},
                      BboxCase{"36000,72500,523280,0", TraceFlowableRect{36, 72.5f, 523.28f, 0}},
                      BboxCase{"1,2,3", std::nullopt}, BboxCase{"1,2,,4", std::nullopt},
                      BboxCase{"1,2,3,4x", std::nullopt}, BboxCase{"1, 2,3,4", std::nullopt},
                      BboxCase{" 1,2,3,4", std::nullopt}, BboxCase{"1,2,3,", std::nullopt},
                      BboxCase{"", std::nullopt}, BboxCase{"1,2,3,-", std::nullopt},
                      BboxCase{"1,2,3,9223372036854775808", std::nullopt}));

struct OverlapCase {
  const char* name;
  std::vector<TraceFlowableRect> rects;
  uint64_t want;
};

class RectOverlaps : public ::testing::TestWithParam<OverlapCase> {};

// Rects are x, y, w, h. A pair counts only when the shared part is at least one point on each axis
// and at least four square points: 0.9 by 100 fails the first rule, 1.5 by 2 (area 3) fails the
// second, and 2 by 2 (area 4) passes.
TEST_P(RectOverlaps, CountsPairsOfAtLeastOnePointEachWayAndFourSquarePoints) {
  EXPECT_EQ(count_rect_overlaps(GetParam().rects), GetParam().want) << GetParam().name;
}

// A zero-height rect never overlaps anything, and three identical rects give all three of their
// pairs.
INSTANTIATE_TEST_SUITE_P(
    Cases, RectOverlaps,
    ::testing::Values(OverlapCase{"0.9 wide", {{0, 0, 10, 100}, {9.1f, 0, 10, 100}}, 0},
                      OverlapCase{"1.5 x 2", {{0, 0, 10, 10}, {8.5f, 8, 10, 10}}, 0},
                      OverlapCase{"2 x 2", {{0, 0, 10, 10}, {8, 8, 10, 10}}, 1},
                      OverlapCase{"zero height takes no part", {{0, 0, 10, 0}, {0, 0, 10, 10}}, 0},
                      OverlapCase{"three stacked", {{0, 0, 10, 10}, {0, 0, 10, 10}, {0, 0, 10, 10}}, 3},
                      OverlapCase{"apart", {{0, 0, 10, 10}, {20, 20, 10, 10}}, 0}));

// command_index is set to twice the index so a test can tell which of the two fields a sample
// carries.
TraceTextBlockRow row(uint64_t index, TraceBox box, std::string text) {
  TraceTextBlockRow r;
  r.index = index;
  r.command_index = index * 2;
  r.bbox = box;
  r.text = std::move(text);
  return r;
}

// Four identical blocks make 4 * 3 / 2 = 6 pairs; only the first four pairs are kept as samples,
// in the order (0,1), (0,2), (0,3), (1,2).
TEST(TextOverlaps, CountsAllSamplesTheFirstFour) {
  // Four stacked blocks: six pairs.
  std::vector<TraceTextBlockRow> rows;
  for (uint64_t i = 0; i < 4; ++i) rows.push_back(row(i, {0, 0, 10, 10}, "t" + std::to_string(i)));
  // Set on one block only, to show that a sample copies the row's fields and not just its index.
  rows[1].top_role = "P";
  // A far-off block adds no pair, so the count stays at six.
  rows.push_back(row(4, {100, 100, 110, 110}, "apart"));
  TraceTextOverlaps o = collect_text_overlap_samples(rows);
  EXPECT_EQ(o.count, 6u);
  ASSERT_EQ(o.samples.size(), 4u);
  EXPECT_EQ(o.samples[0].a.index, 0u);
  EXPECT_EQ(o.samples[0].b.index, 1u);
  EXPECT_EQ(o.samples[0].b.top_role, "P");
  EXPECT_EQ(o.samples[0].b.command_index, 2u);
  EXPECT_EQ(o.samples[3].a.index, 1u);
  EXPECT_EQ(o.samples[3].b.index, 2u);
  EXPECT_EQ(o.samples[3].a.text, "t1");
  // The overlap box of two identical blocks is the block itself.
  EXPECT_EQ((std::array<float, 4>{o.samples[0].x, o.samples[0].y, o.samples[0].w, o.samples[0].h}),
            (std::array<float, 4>{0, 0, 10, 10}));
}

// Text blocks use the same thresholds as rects: a 2 by 2 overlap counts and a 1.5 by 2 overlap
// does not. A block with NaN coordinates never overlaps.
TEST(TextOverlaps, ThresholdsAndNaNBoxes) {
  EXPECT_EQ(collect_text_overlap_samples({row(0, {0, 0, 10, 10}, "a"), row(1, {8, 8, 20, 20}, "b")}).count, 1u);
  EXPECT_EQ(collect_text_overlap_samples({row(0, {0, 0, 10, 10}, "a"), row(1, {8.5f, 8, 20, 20}, "b")}).count, 0u);
  EXPECT_EQ(collect_text_overlap_samples({row(0, {NAN, NAN, NAN, NAN}, "a"), row(1, {0, 0, 10, 10}, "b")}).count,
            0u);
  EXPECT_EQ(collect_text_overlap_samples({row(0, {0, 0, 10, 10}, "a"), row(1, {NAN, 0, NAN, 10}, "b")}).count, 0u);
}

// A rect's credit is its area but never below 1: 3 * 4 gives 12, and 0.25, a negative width or NaN
// all give 1.
TEST(OwnerCredits, AreasCharactersAndRatios) {
  EXPECT_EQ(trace_rect_credit({0, 0, 3, 4}), 12.0);
  EXPECT_EQ(trace_rect_credit({0, 0, 0.5f, 0.5f}), 1.0);
  EXPECT_EQ(trace_rect_credit({0, 0, -3, 4}), 1.0);
  EXPECT_EQ(trace_rect_credit({0, 0, NAN, 4}), 1.0);
  // A block without area is credited by its characters, leaving spaces out: "  ab " gives 2, ""
  // gives the floor of 1, and "été" gives 3 characters rather than its UTF-8 bytes.
  EXPECT_EQ(trace_text_block_credit(row(0, {0, 0, 0, 0}, "  ab ")), 2.0);
  EXPECT_EQ(trace_text_block_credit(row(0, {0, 0, 0, 0}, "")), 1.0);
  EXPECT_EQ(trace_text_block_credit(row(0, {0, 0, 0, 0}, "\u00e9t\u00e9")), 3.0);
  // A block with area is credited by that area, not its text: 2 * 3 gives 6, and a 0.25 area gives
  // 1 even with three characters.
  EXPECT_EQ(trace_text_block_credit(row(0, {0, 0, 2, 3}, "x")), 6.0);
  EXPECT_EQ(trace_text_block_credit(row(0, {0, 0, 0.5f, 0.5f}, "xyz")), 1.0);

  // The ratio sums box areas, so overlapping boxes count twice: (100 + 100) / 1000 = 0.2. It is
  // capped at 1, is 0 for a zero page area, and a zero-height box adds nothing.
  EXPECT_EQ(trace_occupied_area_ratio({{0, 0, 10, 10}, {0, 0, 10, 10}}, 1000.0), 0.2);
  EXPECT_EQ(trace_occupied_area_ratio({{0, 0, 100, 100}}, 1000.0), 1.0);
  EXPECT_EQ(trace_occupied_area_ratio({{0, 0, 10, 10}}, 0.0), 0.0);
  EXPECT_EQ(trace_occupied_area_ratio({{0, 0, 10, 0}}, 1000.0), 0.0);
}

// Both comparators place NaN after every number, even -infinity, and treat two NaNs as equal.
// less(1, NaN) and greater(1, NaN) are therefore both true, while less(NaN, 1) and greater(NaN, 1)
// are both false.
TEST(TraceOrder, NaNSortsLastAndEqual) {
  struct Case {
    double a, b;
    bool less, greater;
  };
  const Case cases[] = {{1, 2, true, false},      {2, 1, false, true},     {1, 1, false, false},
                        {NAN, 1, false, false},   {1, NAN, true, true},    {NAN, NAN, false, false},
                        {-INFINITY, NAN, true, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(trace_double_less(c.a, c.b), c.less) << c.a << " " << c.b;
    EXPECT_EQ(trace_double_greater(c.a, c.b), c.greater) << c.a << " " << c.b;
    // The float comparator must agree with the double one on every case.
    EXPECT_EQ(trace_float_less(static_cast<float>(c.a), static_cast<float>(c.b)), c.less);
  }
}

}  // namespace
}  // namespace vellora::traces
