// Flex flowable: line breaking, flexing, cached layout, drawing with distribution and alignment, splitting.
#include "flowable/flex.h"

#include <gtest/gtest.h>

#include <chrono>

#include "box_test_flowables.h"
#include "flowable_test_support.h"

namespace vellora::flowable {
namespace {

using testing::pt;
using testing::TestBox;
using types::Pt;

// An item whose box reports a fixed height and, unless it fills, a fixed width.
FlexItem item(const char* name, double w, double h, float grow = 0.0f, std::optional<double> basis = std::nullopt,
              bool fill = false) {
  auto b = TestBox::make(name, w, h);
  b->fill_width = fill;
  std::optional<LengthSpec> bs;
  if (basis) bs = LengthSpec::Points(pt(*basis));
  return FlexItem(std::move(b), grow, 1.0f, bs, std::nullopt);
}

FlexFlowable row(std::vector<FlexItem> items, double gap, bool wrap = false) {
  FlexFlowable f;
  f.items = std::move(items);
  f.gap = LengthSpec::Points(pt(gap));
  f.em_base = pt(12);
  f.rem_base = pt(12);
  f.wrap_mode = wrap ? style::FlexWrapMode::Wrap : style::FlexWrapMode::NoWrap;
  f.align_items = AlignItems::FlexStart;
  return f;
}

std::vector<double> mains(const FlexRowLayout& r) {
  std::vector<double> out;
  for (Pt p : r.main_sizes) out.push_back(p.to_milli() / 1000.0);
  return out;
}

TEST(FlexLayout, GrowSharesTheFreeSpace) {
  std::vector<FlexItem> items;
  items.push_back(item("a", 50, 10));
  items.push_back(item("b", 0, 10, 1.0f, std::nullopt, true));
  items.push_back(item("c", 0, 10, 3.0f, std::nullopt, true));
  items[0].flowable = [] {
    auto b = TestBox::make("a", 999, 10);
    b->iw = pt(50);  // the content width comes from the intrinsic width
    return b;
  }();
  FlexFlowable f = row(std::move(items), 10);
  const auto c = f.cached_layout(pt(300), kUnboundedHeight);
  EXPECT_EQ(c.line_count, std::optional<size_t>(1));
  const auto& r = std::get<FlexRowLayout>(c.layout);
  EXPECT_EQ(mains(r), (std::vector<double>{50, 57.5, 172.5}));
  EXPECT_EQ(r.base_sizes, r.main_sizes);
  EXPECT_EQ(r.item_sizes[1], (types::Size{pt(57.5), pt(10)}));  // flexible items wrapped at their main size

  // With B's basis 40: used 90, free 190.
  std::vector<FlexItem> again;
  again.push_back(item("a", 50, 10));
  again.push_back(item("b", 0, 10, 1.0f, 40.0, true));
  again.push_back(item("c", 0, 10, 3.0f, std::nullopt, true));
  const auto c2 = row(std::move(again), 10).cached_layout(pt(300), kUnboundedHeight);
  EXPECT_EQ(mains(std::get<FlexRowLayout>(c2.layout)), (std::vector<double>{50, 87.5, 142.5}));
}

TEST(FlexLayout, ItemsWithoutAKnownMinimumKeepTheirBasesAndBasesAreNotCapped) {
  std::vector<FlexItem> items;
  items.push_back(item("a", 200, 10));
  items.push_back(item("b", 0, 10, 1.0f, 30.0));
  items.push_back(item("c", 0, 10, 0.0f, 500.0));
  items.push_back(item("d", 900, 10));  // content sized: capped at the available width
  const auto c = row(std::move(items), 0).cached_layout(pt(300), kUnboundedHeight);
  EXPECT_EQ(mains(std::get<FlexRowLayout>(c.layout)), (std::vector<double>{200, 30, 500, 300}));
}

// A box that fills the width it is offered and answers a narrowest width of its own.
class ShrinkBox : public TestBox {
 public:
  std::optional<Pt> min;
  BoxedFlowable clone_box() const override { return std::make_unique<ShrinkBox>(*this); }
  std::optional<Pt> min_content_width() const override { return min; }
};

struct ShrinkSpec {
  double wide;                // the content width
  std::optional<double> min;  // none: no known minimum
  float shrink;
  float grow;
  std::optional<double> basis;

  ShrinkSpec(double w, std::optional<double> m, float s = 1.0f, float g = 0.0f, std::optional<double> b = {})
      : wide(w), min(m), shrink(s), grow(g), basis(b) {}
};

FlexItem shrink_item(const ShrinkSpec& s, int k) {
  auto b = std::make_unique<ShrinkBox>();
  b->name = "i" + std::to_string(k);
  b->w = pt(s.wide);
  b->h = pt(10);
  b->fill_width = true;
  b->iw = pt(s.wide);
  if (s.min) b->min = pt(*s.min);
  std::optional<LengthSpec> basis;
  if (s.basis) basis = LengthSpec::Points(pt(*s.basis));
  return FlexItem(std::move(b), s.grow, s.shrink, basis, std::nullopt);
}

struct ShrinkCase {
  const char* name;
  double avail;
  double gap;
  std::vector<ShrinkSpec> items;
  std::vector<double> want;
};

class FlexShrink : public ::testing::TestWithParam<ShrinkCase> {};

TEST_P(FlexShrink, ItemsGiveUpWidthByShrinkTimesSizeDownToTheirMinimum) {
  const ShrinkCase& c = GetParam();
  std::vector<FlexItem> items;
  for (size_t k = 0; k < c.items.size(); ++k) items.push_back(shrink_item(c.items[k], static_cast<int>(k)));
  FlexFlowable f = row(std::move(items), c.gap);
  std::vector<std::shared_ptr<int>> wraps;
  for (const FlexItem& it : f.items) wraps.push_back(dynamic_cast<TestBox&>(*it.flowable).wraps);
  const auto layout = f.cached_layout(pt(c.avail), kUnboundedHeight);
  const auto& r = std::get<FlexRowLayout>(layout.layout);
  EXPECT_EQ(mains(r), c.want);
  EXPECT_EQ(r.base_sizes, r.main_sizes);
  for (size_t k = 0; k < c.want.size(); ++k) {
    EXPECT_EQ(r.item_sizes[k].width, pt(c.want[k])) << k;  // wrapped at the final size ...
    EXPECT_EQ(*wraps[k], 1) << k;                           // ... and only there
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlexShrink,
    ::testing::Values(
        // Two long texts, each capped at the row: they share it.
        ShrinkCase{"two_long_texts", 300, 0, {{400, 50}, {400, 50}}, {150, 150}},
        ShrinkCase{"gaps_are_kept", 300, 20, {{200, 0}, {200, 0}}, {140, 140}},
        // In proportion to shrink x size: 0 keeps its size, 2 gives twice what 1 gives.
        ShrinkCase{"shrink_0_1_2", 300, 0, {{200, 0, 0.0f}, {200, 0, 1.0f}, {200, 0, 2.0f}}, {200, 100, 0}},
        ShrinkCase{"sizes_weigh_too", 300, 0, {{300, 0}, {100, 0}}, {225, 75}},
        // The third would go below its minimum: it stops there and the second gives the rest.
        ShrinkCase{"frozen_at_the_minimum", 300, 0, {{200, 0, 0.0f}, {200, 20, 1.0f}, {200, 20, 2.0f}},
                   {200, 80, 20}},
        // A growing item with nothing to grow into still gets its minimum; the long text makes room.
        ShrinkCase{"growing_item_gets_its_minimum", 300, 0, {{400, 50}, {400, 80, 1.0f, 1.0f}}, {220, 80}},
        // A set width (a basis) shrinks with the text beside it, not below its widest word.
        ShrinkCase{"basis_shrinks_with_the_text", 300, 0, {{999, 60, 1.0f, 0.0f, 200.0}, {1000, 90}}, {120, 180}},
        ShrinkCase{"basis_stops_at_its_minimum", 150, 0, {{999, 60, 1.0f, 0.0f, 200.0}, {1000, 90}}, {60, 90}},
        // The minimums alone are too wide: every item at its minimum, the line overflows.
        ShrinkCase{"minimums_overflow", 300, 0, {{200, 150}, {200, 150}, {200, 150}}, {150, 150, 150}},
        // No known minimum: the item keeps its size and the others give what they can.
        ShrinkCase{"unknown_minimum_keeps_its_base", 300, 0, {{400, std::nullopt}, {200, 50}}, {300, 50}},
        // A minimum wider than the row counts as the row.
        ShrinkCase{"minimum_capped_at_the_row", 300, 0, {{999, 400, 1.0f, 0.0f, 500.0}}, {300}},
        // Rows that fit are left alone, even with an item below its minimum.
        ShrinkCase{"fitting_row_unchanged", 300, 0, {{999, 100, 1.0f, 0.0f, 50.0}, {100, 100}}, {50, 100}},
        ShrinkCase{"growing_row_unchanged", 300, 0, {{100, 100}, {0, 50, 1.0f, 1.0f}}, {100, 200}},
        // Thirds rounded up to whole milli-points overfill the row by 0.001 pt: no overflow.
        ShrinkCase{"rounded_shares_unchanged", 523.28, 0,
                   {{0, 10, 1.0f, 1.0f}, {0, 10, 1.0f, 1.0f}, {0, 10, 1.0f, 1.0f}}, {174.427, 174.427, 174.427}}),
    [](const ::testing::TestParamInfo<ShrinkCase>& i) { return std::string(i.param.name); });

TEST(FlexShrinkLines, EachWrappedLineShrinksOnItsOwn) {
  std::vector<FlexItem> items;
  items.push_back(shrink_item({200, 20}, 0));
  items.push_back(shrink_item({999, 100, 1.0f, 0.0f, 400.0}, 1));  // a line of its own, 100 too wide
  items.push_back(shrink_item({50, 20}, 2));
  FlexFlowable f = row(std::move(items), 0, true);
  const auto c = f.cached_layout(pt(300), kUnboundedHeight);
  const auto& lines = std::get<FlexLinesLayout>(c.layout).lines;
  ASSERT_EQ(lines.size(), 3u);  // line breaking is unchanged: 200 + 400, then 400 + 50 do not fit
  EXPECT_EQ(lines[0].main_sizes, (std::vector<Pt>{pt(200)}));
  EXPECT_EQ(lines[1].main_sizes, (std::vector<Pt>{pt(300)}));
  EXPECT_EQ(lines[2].main_sizes, (std::vector<Pt>{pt(50)}));
}

// Many items reaching their minimums one after another cost a sort, not a pass over the line per item frozen
// (some 30,000 of these 100,000 freeze); the widths still add up to the row.
TEST(FlexShrinkLines, ManyItemsShareTheRowInTime) {
  constexpr int kItems = 100000;
  std::vector<FlexItem> items;
  for (int k = 0; k < kItems; ++k) items.push_back(shrink_item({100, 0.001 * k}, k));
  FlexFlowable f = row(std::move(items), 0);
  const auto start = std::chrono::steady_clock::now();
  const auto c = f.cached_layout(pt(7500000), kUnboundedHeight);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  const auto& r = std::get<FlexRowLayout>(c.layout);
  Pt sum;
  for (size_t k = 0; k < r.main_sizes.size(); ++k) {
    sum = sum + r.main_sizes[k];
    ASSERT_GE(r.main_sizes[k], pt(0.001 * static_cast<double>(k))) << k;
  }
  EXPECT_EQ(sum, pt(7500000));
  EXPECT_LT(r.main_sizes.front(), r.main_sizes.back());  // the late items froze at their larger minimums

  // Minimums alone wider than the row: every item at its minimum.
  std::vector<FlexItem> wide;
  for (int k = 0; k < kItems; ++k) wide.push_back(shrink_item({100, 60}, k));
  const auto o = row(std::move(wide), 0).cached_layout(pt(500), kUnboundedHeight);
  for (Pt p : std::get<FlexRowLayout>(o.layout).main_sizes) ASSERT_EQ(p, pt(60));
}

TEST(FlexLayout, WrappedLines) {
  std::vector<FlexItem> items;
  for (const char* n : {"a", "b", "c", "d"}) items.push_back(item(n, 45, 10));
  FlexFlowable f = row(std::move(items), 10, true);
  EXPECT_EQ(f.row_lines(pt(100), kUnboundedHeight), (std::vector<std::vector<size_t>>{{0, 1}, {2, 3}}));
  const auto c = f.cached_layout(pt(100), kUnboundedHeight);
  EXPECT_EQ(c.line_count, std::optional<size_t>(2));
  EXPECT_EQ(std::get<FlexLinesLayout>(c.layout).height, pt(20));  // no gap between lines

  // A growing item without a basis counts 0, so only the gap: three fit in 100.
  std::vector<FlexItem> g;
  g.push_back(item("a", 45, 10));
  g.push_back(item("b", 45, 10, 1.0f));
  g.push_back(item("c", 35, 10));
  EXPECT_EQ(row(std::move(g), 10, true).row_lines(pt(100), kUnboundedHeight).size(), 1u);
  // A first item wider than the line is still taken.
  std::vector<FlexItem> w;
  w.push_back(item("a", 10, 10, 0.0f, 150.0));
  w.push_back(item("b", 10, 10));
  EXPECT_EQ(row(std::move(w), 0, true).row_lines(pt(100), kUnboundedHeight),
            (std::vector<std::vector<size_t>>{{0}, {1}}));
  EXPECT_TRUE(row({}, 0, true).row_lines(pt(100), kUnboundedHeight).empty());
}

TEST(FlexLayout, ColumnHeightsAndDefiniteHeight) {
  FlexFlowable f = row({}, 5);
  f.direction = style::FlexDirectionMode::Column;
  f.items.push_back(item("a", 10, 10));
  f.items.push_back(item("b", 10, 20));
  f.items.push_back(item("c", 10, 30));
  EXPECT_EQ(f.wrap(pt(100), kUnboundedHeight), (WrapSize{pt(100), pt(70)}));
  EXPECT_EQ(f.wrap(pt(100), pt(500)), (WrapSize{pt(100), pt(500)}));
  EXPECT_FALSE(f.cached_layout(pt(100), pt(500)).line_count);

  FlexFlowable r = row({}, 0);
  r.items.push_back(item("a", 10, 10));
  r.items.push_back(item("b", 10, 35));
  EXPECT_EQ(r.wrap(pt(100), kUnboundedHeight).second, pt(35));
  EXPECT_EQ(r.wrap(pt(100), pt(200)).second, pt(200));
  EXPECT_EQ(row({}, 0).wrap(pt(100), pt(200)), (WrapSize{}));
}

TEST(FlexLayout, CacheIsSharedAndKeyed) {
  FlexFlowable f = row({}, 0);
  f.items.push_back(item("a", 10, 10));
  auto counter = dynamic_cast<TestBox&>(*f.items[0].flowable).wraps;
  f.wrap(pt(100), kUnboundedHeight);
  const int once = *counter;
  f.wrap(pt(100), kUnboundedHeight);
  f.clone_box()->wrap(pt(100), kUnboundedHeight);
  EXPECT_EQ(*counter, once);
  f.wrap(pt(100), pt(50));
  EXPECT_GT(*counter, once);
  EXPECT_NE(f.with_items({}, true).layout_cache, f.layout_cache);
}

TEST(FlexPerf, CountsAndSpans) {
  flowtest::PerfCapture perf;
  FlexFlowable f = row({}, 0, true);
  f.items.push_back(item("a", 10, 10));
  f.items.push_back(item("b", 10, 10));
  canvas::Canvas cv(pt(600), pt(800));
  f.wrap(pt(100), kUnboundedHeight);
  f.draw(cv, Pt(), Pt(), pt(100), kUnboundedHeight);
  FlexFlowable col = row({}, 0);
  col.direction = style::FlexDirectionMode::Column;
  col.items.push_back(item("a", 10, 10));
  col.wrap(pt(100), kUnboundedHeight);
  row({}, 0).wrap(pt(100), kUnboundedHeight);
  EXPECT_EQ(perf.counts("layout.flex.counts"), (std::vector<std::string>{"{\"items\":2,\"lines\":1}", "{\"items\":1}"}));
  EXPECT_EQ(perf.spans("layout.flex.wrap"), 3u);
  EXPECT_EQ(perf.spans("layout.flex.draw"), 1u);
}

std::vector<testing::Drawn> draw_flex(const FlexFlowable& f, double w, double h = 1e9) {
  canvas::Canvas cv(pt(600), pt(800));
  f.draw(cv, pt(10), pt(20), pt(w), h >= 1e9 ? kUnboundedHeight : pt(h));
  return testing::drawn(cv.commands);
}

TEST(FlexDraw, RowJustifyAndAlign) {
  struct Case {
    style::AlignContentMode mode;
    float grow;
    double xs[3];
  } cases[] = {
      {style::AlignContentMode::FlexStart, 0, {10, 40, 70}},
      {style::AlignContentMode::FlexEnd, 0, {40, 70, 100}},
      {style::AlignContentMode::Center, 0, {25, 55, 85}},
      {style::AlignContentMode::SpaceBetween, 0, {10, 55, 100}},
      {style::AlignContentMode::SpaceAround, 0, {15, 55, 95}},
      {style::AlignContentMode::SpaceEvenly, 0, {17.5, 55, 92.5}},
      {style::AlignContentMode::SpaceBetween, -1.0f, {10, 40, 70}},  // grow sum not 0: as FlexStart
  };
  for (const Case& k : cases) {
    FlexFlowable f = row({}, 10);
    f.items.push_back(item("a", 20, 10));
    f.items.push_back(item("b", 20, 30, k.grow, 20.0));
    f.items.push_back(item("c", 20, 20));
    f.items[0].align_self = AlignItems::FlexEnd;
    f.items[2].align_self = AlignItems::Center;
    f.justify_content = k.mode;
    const auto d = draw_flex(f, 110);
    ASSERT_EQ(d.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(d[i].x, k.xs[i]) << static_cast<int>(k.mode) << " " << i;
    EXPECT_DOUBLE_EQ(d[0].y, 40);  // flex-end against the 30 pt row
    EXPECT_DOUBLE_EQ(d[1].y, 20);
    EXPECT_DOUBLE_EQ(d[2].y, 25);
    EXPECT_DOUBLE_EQ(d[0].w, 20);  // the main size
    EXPECT_DOUBLE_EQ(d[0].h, 30);  // the row's cross size
  }
}

TEST(FlexDraw, LinesHaveNoGapButAlignContentSpreadsThem) {
  FlexFlowable f = row({}, 10, true);
  for (const char* n : {"a", "b", "c", "d"}) f.items.push_back(item(n, 45, 10));
  auto d = draw_flex(f, 100);
  ASSERT_EQ(d.size(), 4u);
  EXPECT_DOUBLE_EQ(d[2].y, 30);  // straight below the first line
  EXPECT_DOUBLE_EQ(d[1].x, 65);
  f.align_content = style::AlignContentMode::SpaceBetween;
  d = draw_flex(f, 100, 60);
  EXPECT_DOUBLE_EQ(d[2].y, 20 + 50);  // the free 40 pt between the two lines
  f.align_content = style::AlignContentMode::Center;
  f.justify_content = style::AlignContentMode::FlexEnd;
  d = draw_flex(f, 120, 60);
  EXPECT_DOUBLE_EQ(d[0].y, 40);
  EXPECT_DOUBLE_EQ(d[0].x, 30);
}

TEST(FlexDraw, ColumnPlacement) {
  FlexFlowable f = row({}, 5);
  f.direction = style::FlexDirectionMode::Column;
  f.items.push_back(item("a", 10, 10));
  f.items.push_back(item("b", 30, 20));
  f.items[1].align_self = AlignItems::Center;
  f.justify_content = style::AlignContentMode::SpaceBetween;
  const auto d = draw_flex(f, 100, 100);
  EXPECT_DOUBLE_EQ(d[0].y, 20);
  EXPECT_DOUBLE_EQ(d[1].y, 20 + 100 - 20);
  EXPECT_DOUBLE_EQ(d[1].x, 10 + 35);
  EXPECT_DOUBLE_EQ(d[1].w, 100);
  EXPECT_DOUBLE_EQ(d[1].h, 20);
  EXPECT_TRUE(draw_flex(row({}, 5), 100).empty());
}

std::vector<std::string> item_names(const BoxedFlowable& f) {
  std::vector<std::string> out;
  for (const auto& it : dynamic_cast<const FlexFlowable&>(*f).items) {
    out.push_back(dynamic_cast<const TestBox&>(*it.flowable).name);
  }
  return out;
}

// A line holds items while their widths summed before rounding, with the gaps, stay within the row, plus one
// milli-point and half a milli-point for each calc item (whose length part was rounded when parsed).
LengthSpec points(double p) { return LengthSpec::Points(pt(p)); }
LengthSpec percent(float k) { return LengthSpec::Percent(k); }
LengthSpec calc(float k, double p) { return LengthSpec::Calc({pt(p), k, 0.0f, 0.0f}); }

struct FillCase {
  const char* name;
  double gap;
  std::vector<LengthSpec> bases;
  std::vector<std::vector<size_t>> lines;
};

class FlexFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(FlexFill, ItemsThatFillTheRowStayOnIt) {
  const FillCase& c = GetParam();
  std::vector<FlexItem> items;
  for (const LengthSpec& b : c.bases) {
    items.push_back(FlexItem(TestBox::make("i", 10, 10), 0.0f, 1.0f, b, std::nullopt));
  }
  const FlexFlowable f = row(std::move(items), c.gap, true);
  EXPECT_EQ(f.row_lines(pt(300), kUnboundedHeight), c.lines);
  // A cut walks the same lines: a row three times as tall as the room leaves all but its first line.
  const auto parts = f.split(pt(300), pt(10));
  ASSERT_EQ(parts.has_value(), c.lines.size() > 1);
  if (parts) {
    EXPECT_EQ(item_names(parts->first).size(), c.lines[0].size());
  }
}

// Thirds of (300 pt less two 10 pt gaps): a third as a float and the length part rounded to -6.667 pt.
const LengthSpec kThird = calc(1.0f / 3.0f, -20.0 / 3.0);

INSTANTIATE_TEST_SUITE_P(
    Cases, FlexFill,
    ::testing::Values(FillCase{"exact", 0, {points(150), points(150)}, {{0, 1}}},
                      FillCase{"one_milli_point_over", 0, {points(150.001), points(150)}, {{0, 1}}},
                      FillCase{"two_milli_points_over", 0, {points(150.001), points(150.001)}, {{0}, {1}}},
                      FillCase{"a_tenth_of_a_point_over", 0, {points(150.05), points(150.05)}, {{0}, {1}}},
                      FillCase{"halves", 0, {percent(0.5f), percent(0.5f), percent(0.5f)}, {{0, 1}, {2}}},
                      FillCase{"thirds_with_gaps", 10, {kThird, kThird, kThird, kThird}, {{0, 1, 2}, {3}}},
                      FillCase{"thirds_and_a_tenth", 10, {calc(1.0f / 3.0f, -6.567), kThird, kThird}, {{0, 1}, {2}}},
                      FillCase{"sevenths", 0, std::vector<LengthSpec>(14, percent(1.0f / 7.0f)),
                               {{0, 1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12, 13}}},
                      FillCase{"ems", 0, {LengthSpec::Em(12.5f), LengthSpec::Em(12.5f), points(0.002)},
                               {{0, 1}, {2}}}),
    [](const ::testing::TestParamInfo<FillCase>& i) { return std::string(i.param.name); });

// Many small items: their rounded widths add up, and a grid's line stops at its column count although the
// allowance of its calc items would take one more.
struct CountCase {
  const char* name;
  LengthSpec basis;
  size_t items;
  uint64_t columns;
  std::vector<size_t> line_sizes;
};

class FlexLineCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(FlexLineCounts, InA260PointRow) {
  const CountCase& c = GetParam();
  std::vector<FlexItem> items;
  for (size_t i = 0; i < c.items; ++i) {
    items.push_back(FlexItem(TestBox::make("i", 0, 1), 0.0f, 0.0f, c.basis, std::nullopt));
  }
  FlexFlowable f = row(std::move(items), 0, true);
  f.grid_columns = c.columns;
  std::vector<size_t> sizes;
  for (const auto& line : f.row_lines(pt(260), kUnboundedHeight)) sizes.push_back(line.size());
  EXPECT_EQ(sizes, c.line_sizes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlexLineCounts,
    ::testing::Values(CountCase{"quarter_points", points(0.2609), 1000, 0, {996, 4}},
                      CountCase{"tenths_over", points(2.601), 100, 0, {99, 1}},
                      CountCase{"tenths_exact", points(2.6), 100, 0, {100}},
                      CountCase{"grid_600", calc(1.0f / 600.0f, 0), 1200, 600, {600, 600}},
                      CountCase{"grid_2000", calc(1.0f / 2000.0f, 0), 4001, 2000, {2000, 2000, 1}},
                      CountCase{"grid_3_gapless", percent(1.0f / 3.0f), 7, 3, {3, 3, 1}}),
    [](const ::testing::TestParamInfo<CountCase>& i) { return std::string(i.param.name); });

TEST(FlexSplit, WrappedRowsReserveAGapBetweenLines) {
  FlexFlowable f = row({}, 10, true);
  for (const char* n : {"a", "b", "c", "d", "e", "f"}) f.items.push_back(item(n, 45, 10));
  f.pagination_spec.break_after = BreakAfter::Page;
  f.pagination_spec.break_before = BreakAfter::Page;
  // Lines of 10 pt: 10 + gap 10 + 10 = 30 for two lines; drawing would need only 20.
  auto parts = f.split(pt(100), pt(29));
  ASSERT_TRUE(parts);
  EXPECT_EQ(item_names(parts->first), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(item_names(parts->second), (std::vector<std::string>{"c", "d", "e", "f"}));
  EXPECT_EQ(parts->first->pagination().break_after, BreakAfter::Auto);
  EXPECT_EQ(parts->first->pagination().break_before, BreakAfter::Auto);
  EXPECT_EQ(parts->second->pagination().break_after, BreakAfter::Page);
  EXPECT_EQ(parts->second->pagination().break_before, BreakAfter::Auto);
  parts = f.split(pt(100), pt(30));
  ASSERT_TRUE(parts);
  EXPECT_EQ(item_names(parts->first), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_FALSE(f.split(pt(100), pt(1000)));  // everything fits
  EXPECT_FALSE(f.split(pt(100), pt(5)));      // a first line of two items cannot be cut
  EXPECT_FALSE(f.split(pt(100), Pt()));
}

TEST(FlexSplit, OneItemLinesAndRowsAndColumns) {
  FlexFlowable f = row({}, 10, true);
  f.items.push_back(item("big", 100, 50));
  f.items.push_back(item("x", 100, 10));
  dynamic_cast<TestBox&>(*f.items[0].flowable).splittable = true;
  f.items[0].grow = 0.0f;
  auto parts = f.split(pt(100), pt(20));
  ASSERT_TRUE(parts);
  EXPECT_EQ(item_names(parts->first), (std::vector<std::string>{"big.head"}));
  EXPECT_EQ(item_names(parts->second), (std::vector<std::string>{"big.tail", "x"}));

  FlexFlowable one = row({}, 0);
  one.items.push_back(item("big", 100, 50));
  dynamic_cast<TestBox&>(*one.items[0].flowable).splittable = true;
  EXPECT_TRUE(one.split(pt(100), pt(20)));
  one.items.push_back(item("x", 10, 10));
  EXPECT_FALSE(one.split(pt(100), pt(20)));  // a row of two never splits

  FlexFlowable col = row({}, 5);
  col.direction = style::FlexDirectionMode::Column;
  col.items.push_back(item("a", 10, 10));
  col.items.push_back(item("b", 10, 30));
  col.items.push_back(item("c", 10, 10));
  parts = col.split(pt(100), pt(40));  // a, gap, then 25 left for b (30): b moves
  ASSERT_TRUE(parts);
  EXPECT_EQ(item_names(parts->first), (std::vector<std::string>{"a"}));
  EXPECT_EQ(item_names(parts->second), (std::vector<std::string>{"b", "c"}));
  dynamic_cast<TestBox&>(*col.items[1].flowable).splittable = true;
  parts = col.split(pt(100), pt(40));
  ASSERT_TRUE(parts);
  EXPECT_EQ(item_names(parts->first), (std::vector<std::string>{"a", "b.head"}));
  EXPECT_EQ(item_names(parts->second), (std::vector<std::string>{"b.tail", "c"}));
  col.items[0] = item("tall", 10, 100);
  EXPECT_FALSE(col.split(pt(100), pt(40)));  // a first item that cannot be cut
}

}  // namespace
}  // namespace vellora::flowable
