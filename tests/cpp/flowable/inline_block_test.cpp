// Inline-block runs: line filling, intrinsic width, wrap, vertical alignment in a line, pieces of a cut run.
#include "flowable/inline_block.h"

#include <gtest/gtest.h>

#include "box_test_flowables.h"
#include "flowable_test_support.h"

namespace vellora::flowable {
namespace {

using testing::pt;
using testing::TestBox;
using types::Pt;

InlineBlockLayoutFlowable run(std::vector<std::pair<double, double>> sizes, double gap,
                              std::optional<double> min_line = std::nullopt,
                              VerticalAlign align = VerticalAlign::Top) {
  std::vector<std::pair<BoxedFlowable, VerticalAlign>> items;
  int n = 0;
  for (auto [w, h] : sizes) items.emplace_back(TestBox::make("i" + std::to_string(n++), w, h), align);
  std::optional<Pt> floor;
  if (min_line) floor = pt(*min_line);
  return InlineBlockLayoutFlowable::new_pt(std::move(items), pt(gap), floor);
}

TEST(InlineLayout, FillsLinesLeftToRight) {
  const InlineLayoutCache c = run({{50, 10}, {50, 10}, {50, 10}}, 10).cached_layout(pt(120));
  ASSERT_EQ(c.lines.size(), 2u);
  EXPECT_EQ(c.lines[0].items[1].x, pt(60));
  EXPECT_EQ(c.lines[1].items[0].x, Pt());
  EXPECT_EQ(c.lines[1].items[0].index, 2u);
  EXPECT_EQ(c.width, pt(110));
  EXPECT_EQ(c.height, pt(20));
  EXPECT_EQ(c.key_width, 120000);
  EXPECT_EQ(run({{50, 10}, {50, 10}, {50, 10}}, 0).cached_layout(pt(120)).lines.size(), 2u);

  // Too wide: alone on its line, and wrap reports at most the available width.
  InlineBlockLayoutFlowable wide = run({{10, 5}, {300, 10}, {10, 5}}, 0);
  EXPECT_EQ(wide.cached_layout(pt(100)).lines.size(), 3u);
  EXPECT_EQ(wide.wrap(pt(100), pt(1)), (WrapSize{pt(100), pt(20)}));
  // All on one line: the sum of the widths, not the available width.
  EXPECT_EQ(run({{10, 5}, {20, 10}}, 3).wrap(pt(100), pt(1)), (WrapSize{pt(33), pt(10)}));
  EXPECT_EQ(run({}, 3).wrap(pt(100), pt(1)), (WrapSize{}));
}

struct FloorCase {
  const char* name;
  std::vector<std::pair<double, double>> sizes;
  std::vector<double> line_heights;  // at 100 pt wide, with a 40 pt floor
};

class InlineFloor : public ::testing::TestWithParam<FloorCase> {};

// The floor is the height of the box a run fills: one line takes it; the lines of a run that wraps keep their
// own heights.
TEST_P(InlineFloor, RaisesOnlyASingleLine) {
  const FloorCase& k = GetParam();
  const InlineLayoutCache c = run(k.sizes, 0, 40.0).cached_layout(pt(100));
  std::vector<double> heights;
  double total = 0;
  for (const InlineLineLayout& line : c.lines) {
    heights.push_back(line.height.to_milli() / 1000.0);
    total += heights.back();
  }
  EXPECT_EQ(heights, k.line_heights);
  EXPECT_EQ(c.height, pt(total));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InlineFloor,
    ::testing::Values(FloorCase{"one_line", {{50, 20}, {40, 10}}, {40}},
                      FloorCase{"one_line_taller_than_the_floor", {{50, 20}, {40, 60}}, {60}},
                      FloorCase{"wrapping_lines", {{50, 20}, {50, 20}, {50, 60}}, {20, 60}},
                      FloorCase{"one_box_per_line", {{100, 10}, {100, 10}, {100, 10}}, {10, 10, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InlineFloor, PiecesOfACutRunTakeNone) {
  InlineBlockLayoutFlowable r = run({{60, 20}, {60, 20}, {60, 20}}, 0, 40.0);
  auto parts = r.forced_split(pt(100), pt(30));
  ASSERT_TRUE(parts.has_value());
  for (const BoxedFlowable* piece : {&parts->first, &parts->second}) {
    auto* line = dynamic_cast<const InlineBlockLayoutFlowable*>(piece->get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->min_line_height, std::nullopt);
  }
  EXPECT_EQ(parts->first->wrap(pt(100), pt(100)).second, pt(20));  // its one line, not the floor
}

TEST(InlineLayout, CacheIgnoresTheHeight) {
  InlineBlockLayoutFlowable r = run({{10, 5}}, 0);
  auto counter = dynamic_cast<TestBox&>(*r.items[0].first).wraps;
  r.wrap(pt(100), pt(10));
  r.wrap(pt(100), pt(500));
  r.clone_box()->wrap(pt(100), pt(7));
  EXPECT_EQ(*counter, 1);
  r.wrap(pt(90), pt(10));
  EXPECT_EQ(*counter, 2);
}

TEST(InlineDraw, VerticalAlignment) {
  for (auto [align, shift] : {std::pair{VerticalAlign::Top, 0.0}, std::pair{VerticalAlign::Middle, 10.0},
                              std::pair{VerticalAlign::Bottom, 20.0}, std::pair{static_cast<VerticalAlign>(7), 20.0}}) {
    InlineBlockLayoutFlowable r = run({{10, 10}, {10, 30}}, 0, std::nullopt, align);
    canvas::Canvas cv(pt(600), pt(800));
    r.draw(cv, pt(5), pt(100), pt(200), pt(25));
    const auto d = testing::drawn(cv.commands);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_DOUBLE_EQ(d[0].y, 100 + shift);
    EXPECT_DOUBLE_EQ(d[1].y, 100);
    EXPECT_DOUBLE_EQ(d[1].x, 15);
    EXPECT_DOUBLE_EQ(d[1].h, 25);  // at most the available height
    EXPECT_DOUBLE_EQ(d[0].w, 10);
  }
}

TEST(InlineDraw, BoxesAlignWithinTheFloorOfOneLine) {
  for (auto [align, shift] : {std::pair{VerticalAlign::Top, 0.0}, std::pair{VerticalAlign::Middle, 15.0},
                              std::pair{VerticalAlign::Bottom, 30.0}}) {
    InlineBlockLayoutFlowable r = run({{10, 10}}, 0, 40.0, align);
    canvas::Canvas cv(pt(600), pt(800));
    r.draw(cv, pt(5), pt(100), pt(200), pt(200));
    const auto d = testing::drawn(cv.commands);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_DOUBLE_EQ(d[0].y, 100 + shift);
  }
}

TEST(InlineIntrinsicWidth, SumsInFlowBoxes) {
  std::vector<std::pair<BoxedFlowable, VerticalAlign>> items;
  for (double w : {10.0, 20.0, -5.0}) {
    auto b = TestBox::make("b", w, 1);
    b->iw = pt(w);
    items.emplace_back(std::move(b), VerticalAlign::Top);
  }
  auto oof = TestBox::make("o", 1, 1);
  oof->oof = true;  // no intrinsic width, but out of flow
  items.emplace_back(std::move(oof), VerticalAlign::Top);
  InlineBlockLayoutFlowable r = InlineBlockLayoutFlowable::new_pt(std::move(items), pt(4), std::nullopt);
  EXPECT_EQ(r.intrinsic_width(), pt(10 + 20 + 0 + 2 * 4));
  r.items.emplace_back(TestBox::make("none", 1, 1), VerticalAlign::Top);
  EXPECT_EQ(r.intrinsic_width(), std::nullopt);
  EXPECT_EQ(run({}, 4).intrinsic_width(), Pt());
  EXPECT_FALSE(r.split(pt(1), pt(1)));
}

TEST(InlinePerf, WrapCountsAndSpans) {
  flowtest::PerfCapture perf;
  InlineBlockLayoutFlowable r = run({{10, 5}, {10, 5}}, 0);
  canvas::Canvas cv(pt(600), pt(800));
  r.wrap(pt(100), pt(10));
  r.draw(cv, Pt(), Pt(), pt(100), pt(10));
  EXPECT_EQ(perf.counts("layout.inline.counts"), (std::vector<std::string>{"{\"items\":2}"}));
  EXPECT_EQ(perf.spans("layout.inline.wrap"), 1u);
  EXPECT_EQ(perf.spans("layout.inline.draw"), 1u);
}

// The pieces of a run cut page after page: each draws as a fresh run of the boxes it holds would, whether later
// pages are as wide as the cut or not, and none of them lays the run's boxes out again at the width of the cut.
TEST(InlineTallLine, GoesAloneWhenNoBoxCanBeCutAndTheLaterLinesStartTheNextPage) {
  // A 500 pt box and two short ones on the first line, then 28 short boxes three to a line, on 100 pt pages.
  std::vector<std::pair<double, double>> sizes{{40, 500}};
  for (int i = 0; i < 30; ++i) sizes.emplace_back(20, 10);
  const InlineBlockLayoutFlowable r = run(sizes, 10);
  std::optional<SplitPair> parts = r.forced_split(pt(100), pt(100));
  ASSERT_TRUE(parts.has_value());
  const auto& head = dynamic_cast<const InlineBlockLayoutFlowable&>(*parts->first);
  const auto& rest = dynamic_cast<const InlineBlockLayoutFlowable&>(*parts->second);
  EXPECT_EQ(head.box_count(), 3u);
  EXPECT_EQ(parts->first->wrap(pt(100), pt(100)).second, pt(500));
  EXPECT_EQ(rest.box_count(), 28u);
  EXPECT_EQ(parts->second->wrap(pt(100), pt(100)), (WrapSize{pt(80), pt(100)}));
  // Every box is drawn once, in order: the tall line over the page's foot, the later lines from the next top.
  std::vector<std::string> names;
  for (const BoxedFlowable* page : {&parts->first, &parts->second}) {
    canvas::Canvas cv(pt(100), pt(100));
    (*page)->draw(cv, Pt(), Pt(), pt(100), pt(100));
    const auto d = testing::drawn(cv.commands);
    for (const auto& b : d) names.push_back(b.name);
    EXPECT_EQ(d.front().y, 0.0);
  }
  ASSERT_EQ(names.size(), 31u);
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], "i" + std::to_string(i));
  // A run that is its tall line alone has nothing to hand on: it is forced whole.
  EXPECT_FALSE(run({{40, 500}, {20, 10}}, 10).forced_split(pt(100), pt(100)).has_value());
}

struct CutCase {
  const char* name;
  double width, later_width, page_h;
  uint8_t text_align;
  bool spaces;
};

class InlinePieces : public ::testing::TestWithParam<CutCase> {};

// Boxes of varied sizes, all counting their wraps on one counter.
std::vector<std::pair<BoxedFlowable, VerticalAlign>> varied_boxes(size_t n, const std::shared_ptr<int>& wraps) {
  std::vector<std::pair<BoxedFlowable, VerticalAlign>> items;
  for (size_t i = 0; i < n; ++i) {
    const double w = 12 + static_cast<double>(i * 7 % 30), h = 6 + static_cast<double>(i % 5) * 3;
    auto b = TestBox::make("b" + std::to_string(i), w, h);
    b->iw = b->w;
    b->wraps = wraps;
    items.emplace_back(std::move(b), static_cast<VerticalAlign>(i % 3));
  }
  return items;
}

InlineBlockLayoutFlowable varied_run(const CutCase& k, size_t from, size_t to, const std::shared_ptr<int>& wraps) {
  auto all = varied_boxes(to, wraps);
  all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(from));
  InlineBlockLayoutFlowable r = InlineBlockLayoutFlowable::new_pt(std::move(all), pt(2), std::nullopt);
  r.text_align = k.text_align;
  if (k.spaces) {
    for (size_t i = from; i < to; ++i) r.spaces.push_back(i == from ? Pt() : pt(static_cast<double>(i % 4)));
  }
  return r;
}

std::string drawing(const Flowable& f, double w, double h) {
  canvas::Canvas cv(pt(600), pt(800));
  f.draw(cv, pt(3), pt(5), pt(w), pt(h));
  std::string out;
  for (const auto& d : testing::drawn(cv.commands)) {
    out += d.name + "@" + std::to_string(d.x) + "," + std::to_string(d.y) + "," + std::to_string(d.w) + " ";
  }
  return out;
}

TEST_P(InlinePieces, DrawAsFreshRunsOfTheirBoxes) {
  const CutCase& k = GetParam();
  constexpr size_t kBoxes = 120;
  const auto wraps = std::make_shared<int>(0);
  BoxedFlowable rest = varied_run(k, 0, kBoxes, wraps).clone_box();
  const auto unused = std::make_shared<int>(0);
  size_t from = 0, pages = 0;
  double w = k.width;
  while (rest) {
    std::optional<SplitPair> parts = rest->forced_split(pt(w), pt(k.page_h));
    BoxedFlowable page = parts ? std::move(parts->first) : std::move(rest);
    const auto& piece = dynamic_cast<const InlineBlockLayoutFlowable&>(*page);
    const size_t held = piece.box_count();
    ASSERT_GT(held, 0u);
    EXPECT_EQ(dynamic_cast<const TestBox&>(*piece.box(0)).name, "b" + std::to_string(from)) << k.name;
    const InlineBlockLayoutFlowable fresh = varied_run(k, from, from + held, unused);
    EXPECT_EQ(page->wrap(pt(w), pt(k.page_h)), fresh.wrap(pt(w), pt(k.page_h))) << k.name << " page " << pages;
    EXPECT_EQ(page->intrinsic_width(), fresh.intrinsic_width()) << k.name;
    EXPECT_EQ(drawing(*page, w, k.page_h), drawing(fresh, w, k.page_h)) << k.name << " page " << pages;
    from += held;
    ++pages;
    rest = parts ? std::move(parts->second) : nullptr;
    w = k.later_width;
  }
  EXPECT_EQ(from, kBoxes) << k.name;
  EXPECT_GT(pages, 3u) << k.name;
  if (k.later_width == k.width) {
    EXPECT_EQ(*wraps, static_cast<int>(kBoxes)) << k.name;  // one layout for all pages
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, InlinePieces,
                         ::testing::Values(CutCase{"same_width", 200, 200, 60, 0, false},
                                           CutCase{"same_width_spaces_centred", 200, 200, 60, 1, true},
                                           CutCase{"narrower_later", 200, 130, 60, 2, true},
                                           CutCase{"wider_later", 130, 260, 45, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellora::flowable
