// Inline-block runs placed by their parent's text-align: each line shifted as a paragraph's line is, and the
// forced cut of a first line taller than the room keeps the shift.
#include <gtest/gtest.h>

#include "box_test_flowables.h"
#include "flowable/inline_block.h"

namespace vellora::flowable {
namespace {

using testing::pt;
using testing::TestBox;
using types::Pt;

InlineBlockLayoutFlowable aligned_run(const std::vector<double>& widths, uint8_t align, double height = 10) {
  std::vector<std::pair<BoxedFlowable, VerticalAlign>> items;
  for (size_t i = 0; i < widths.size(); ++i) {
    items.emplace_back(TestBox::make("b" + std::to_string(i), widths[i], height), VerticalAlign::Top);
  }
  InlineBlockLayoutFlowable r = InlineBlockLayoutFlowable::new_pt(std::move(items), Pt(), std::nullopt);
  r.text_align = align;
  return r;
}

std::vector<double> xs(const std::vector<testing::Drawn>& d) {
  std::vector<double> out;
  for (const auto& b : d) out.push_back(b.x);
  return out;
}

struct AlignCase {
  const char* name;
  std::vector<double> widths;
  uint8_t align;
  double avail;
  std::vector<double> x;  // of each box, drawn at x = 10
};

class AlignedRun : public ::testing::TestWithParam<AlignCase> {};

TEST_P(AlignedRun, ShiftsEachLine) {
  const AlignCase& k = GetParam();
  InlineBlockLayoutFlowable r = aligned_run(k.widths, k.align);
  const WrapSize before = r.wrap(pt(k.avail), pt(1000));
  canvas::Canvas cv(pt(600), pt(800));
  r.draw(cv, pt(10), pt(20), pt(k.avail), pt(1000));
  EXPECT_EQ(xs(testing::drawn(cv.commands)), k.x);
  // Only drawing moves: the run reports the size it reported before.
  EXPECT_EQ(aligned_run(k.widths, 0).wrap(pt(k.avail), pt(1000)), before);
}

INSTANTIATE_TEST_SUITE_P(
    Aligns, AlignedRun,
    ::testing::Values(AlignCase{"Left", {40, 30}, 0, 200, {10, 50}},
                      AlignCase{"Centre", {40, 30}, 1, 200, {75, 115}},
                      // The free space 100.001 halves to 50.001: halves round up, as a paragraph's lines do.
                      AlignCase{"CentreRoundsHalvesUp", {40, 59.999}, 1, 200, {60.001, 100.001}},
                      AlignCase{"Right", {40, 30}, 2, 200, {140, 180}},
                      AlignCase{"AnyOtherByteIsRight", {40, 30}, 7, 200, {140, 180}},
                      // Three 120 pt boxes in 300 pt: two lines, each ending at the right edge.
                      AlignCase{"RightWrapped", {120, 120, 120}, 2, 300, {70, 190, 190}},
                      AlignCase{"CentreWrapped", {120, 120, 120}, 1, 300, {40, 160, 100}},
                      // A box wider than the room stands at the left edge, never before it.
                      AlignCase{"TooWide", {250}, 1, 200, {10}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AlignedRun, CopiesAndPiecesKeepTheAlignment) {
  InlineBlockLayoutFlowable r = aligned_run({120, 120, 120}, 2, 40);
  const BoxedFlowable copy = r.clone_box();
  canvas::Canvas cv(pt(600), pt(800));
  copy->draw(cv, Pt(), Pt(), pt(300), pt(1000));
  EXPECT_EQ(xs(testing::drawn(cv.commands)), (std::vector<double>{60, 180, 180}));
  // Cut between the lines: the rest is a run of its own, still right-aligned.
  auto parts = r.forced_split(pt(300), pt(50));
  ASSERT_TRUE(parts.has_value());
  canvas::Canvas tail(pt(600), pt(800));
  parts->second->draw(tail, Pt(), Pt(), pt(300), pt(1000));
  EXPECT_EQ(xs(testing::drawn(tail.commands)), (std::vector<double>{180}));
}

TEST(AlignedRun, ACutThroughATallFirstLineKeepsItsShift) {
  std::vector<std::pair<BoxedFlowable, VerticalAlign>> items;
  auto tall = TestBox::make("tall", 60, 300);
  tall->splittable = true;
  items.emplace_back(std::move(tall), VerticalAlign::Top);
  items.emplace_back(TestBox::make("small", 40, 10), VerticalAlign::Top);
  for (const auto& [align, x] : {std::pair{uint8_t{1}, 50.0}, std::pair{uint8_t{2}, 100.0}}) {
    std::vector<std::pair<BoxedFlowable, VerticalAlign>> copy;
    for (const auto& [f, a] : items) copy.emplace_back(f->clone_box(), a);
    InlineBlockLayoutFlowable r = InlineBlockLayoutFlowable::new_pt(std::move(copy), Pt(), std::nullopt);
    r.text_align = align;
    auto parts = r.forced_split(pt(200), pt(100));
    ASSERT_TRUE(parts.has_value());
    for (const BoxedFlowable* piece : {&parts->first, &parts->second}) {
      canvas::Canvas cv(pt(600), pt(800));
      (*piece)->draw(cv, Pt(), Pt(), pt(200), pt(1000));
      const auto d = testing::drawn(cv.commands);
      ASSERT_FALSE(d.empty());
      EXPECT_EQ(d[0].x, x) << d[0].name;
    }
  }
}

// Many boxes in a centred parent: one line shift each, every box drawn once.
TEST(AlignedRun, ManyBoxesDrawOnceEach) {
  InlineBlockLayoutFlowable r = aligned_run(std::vector<double>(10000, 7), 1);
  canvas::Canvas cv(pt(600), pt(800));
  r.draw(cv, Pt(), Pt(), pt(100), kUnboundedHeight);
  const auto d = testing::drawn(cv.commands);
  ASSERT_EQ(d.size(), 10000u);
  // Fourteen boxes (98 pt) to a line: each full line starts 1 pt in; the last holds four (28 pt), 36 pt in.
  EXPECT_EQ(d[0].x, 1);
  EXPECT_EQ(d[14].x, 1);
  EXPECT_EQ(d.back().x, 36 + 3 * 7);
}

}  // namespace
}  // namespace vellora::flowable
