// Flex flowable: line breaking, flexing, cached layout, drawing with distribution and alignment, splitting.
#include "flowable/flex.h"

#include <gtest/gtest.h>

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

TEST(FlexLayout, NothingShrinksAndBasesAreNotCapped) {
  std::vector<FlexItem> items;
  items.push_back(item("a", 200, 10));
  items.push_back(item("b", 0, 10, 1.0f, 30.0));
  items.push_back(item("c", 0, 10, 0.0f, 500.0));
  items.push_back(item("d", 900, 10));  // content sized: capped at the available width
  const auto c = row(std::move(items), 0).cached_layout(pt(300), kUnboundedHeight);
  EXPECT_EQ(mains(std::get<FlexRowLayout>(c.layout)), (std::vector<double>{200, 30, 500, 300}));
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
