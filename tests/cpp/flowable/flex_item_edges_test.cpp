// A flex container's items take their percentage margins and padding of the container's width: through the
// wrappers that carry an item's box, in wrap, draw and cut, once per width; a grid's items and rows without such
// edges keep today's layout.
#include <gtest/gtest.h>

#include <functional>

#include "box_test_flowables.h"
#include "flowable/container.h"
#include "flowable/flex.h"
#include "flowable/meta.h"
#include "flowable/positioned.h"

namespace vellora::flowable {
namespace {

using testing::pt;
using testing::TestBox;
using types::Pt;

// A block box (font size 10 pt) around one child that takes the width it is offered and asks for `asks`.
std::unique_ptr<ContainerFlowable> card(const std::string& name, const std::function<void(BoxSides&)>& edges,
                                        double height = 10, std::optional<double> asks = std::nullopt) {
  auto child = TestBox::make(name, 0, height);
  child->fill_width = true;
  if (asks) child->iw = pt(*asks);
  std::vector<BoxedFlowable> kids;
  kids.push_back(std::move(child));
  auto box = std::make_unique<ContainerFlowable>(ContainerFlowable::new_pt(std::move(kids), pt(10), pt(12)));
  edges(box->sides.edit());
  return box;
}

void padding_4_percent(BoxSides& s) {
  s.padding.left = LengthSpec::Percent(0.04f);
  s.padding.top = LengthSpec::Percent(0.03f);
}

FlexFlowable row_of(std::vector<BoxedFlowable> items, bool of_container, double gap = 10, float grow = 1.0f) {
  FlexFlowable f;
  for (auto& it : items) f.items.emplace_back(std::move(it), grow, 1.0f, std::nullopt, std::nullopt);
  f.gap = LengthSpec::Points(pt(gap));
  f.item_edges_of_container = of_container;
  return f;
}

std::vector<testing::Drawn> draws(const Flowable& f, double avail_w) {
  canvas::Canvas cv(pt(1000), pt(1000));
  f.wrap(pt(avail_w), kUnboundedHeight);
  f.draw(cv, Pt(), Pt(), pt(avail_w), kUnboundedHeight);
  return testing::drawn(cv.commands);
}

struct EdgeCase {
  const char* name;
  std::function<BoxedFlowable()> item;  // drawn as both items of a 400 pt row with a 10 pt gap
  bool of_container;
  double x, y, w;                       // where the first item's child is drawn
};

class FlexItemEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(FlexItemEdges, AreOfTheRightWidth) {
  const EdgeCase& k = GetParam();
  std::vector<BoxedFlowable> items;
  items.push_back(k.item());
  items.push_back(k.item());
  const FlexFlowable f = row_of(std::move(items), k.of_container);
  const auto d = draws(f, 400);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_NEAR(d[0].x, k.x, 0.001);
  EXPECT_NEAR(d[0].y, k.y, 0.001);
  EXPECT_NEAR(d[0].w, k.w, 0.001);
  // The second card starts 205 pt in: its text as far inside it.
  EXPECT_NEAR(d[1].x, 205 + k.x, 0.001);
}

BoxedFlowable in_meta(BoxedFlowable f) {
  return std::make_unique<MetaFlowable>(std::move(f), MetadataPairs{{"k", "v"}});
}

BoxedFlowable in_relative(BoxedFlowable f) {
  auto rel = std::make_unique<RelativePositionedFlowable>();
  rel->inner = std::move(f);
  return rel;
}

INSTANTIATE_TEST_SUITE_P(
    Items, FlexItemEdges,
    ::testing::Values(
        // Cards of 195 pt: 4% of the 400 pt row is 16 pt, 3% 12 pt; of a grid's cell 7.8 and 5.85.
        EdgeCase{"Padding", [] { return BoxedFlowable(card("c", padding_4_percent)); }, true, 16, 12, 179},
        EdgeCase{"PaddingOfAGridCell", [] { return BoxedFlowable(card("c", padding_4_percent)); }, false, 7.8,
                 5.85, 187.2},
        EdgeCase{"ThroughMetadataAndRelativePosition",
                 [] { return in_meta(in_relative(card("c", padding_4_percent))); }, true, 16, 12, 179},
        EdgeCase{"Margins",
                 [] {
                   return BoxedFlowable(card("c", [](BoxSides& s) {
                     s.margin.left = LengthSpec::Percent(0.05f);
                     s.margin.right = LengthSpec::Percent(0.05f);
                   }));
                 },
                 true, 20, 0, 155},
        EdgeCase{"CalcWithEm",
                 [] {
                   return BoxedFlowable(
                       card("c", [](BoxSides& s) { s.padding.left = LengthSpec::Calc({pt(2), 0.05f, 0.5f, 0.0f}); }));
                 },
                 true, 27, 0, 168},
        EdgeCase{"PointsOnly",
                 [] {
                   return BoxedFlowable(card("c", [](BoxSides& s) { s.padding.left = LengthSpec::Points(pt(16)); }));
                 },
                 true, 16, 0, 179}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlexItemEdges, TheItemsContentKeepsItsPercentagesOfTheItem) {
  // The card's own 10% is of the row (40 pt); a box inside it takes its 10% of the card's content (15.5 pt).
  auto inner = card("c", [](BoxSides& s) { s.padding.left = LengthSpec::Percent(0.1f); });
  std::vector<BoxedFlowable> kids;
  kids.push_back(std::move(inner));
  auto outer = std::make_unique<ContainerFlowable>(ContainerFlowable::new_pt(std::move(kids), pt(10), pt(12)));
  outer->sides.edit().padding.left = LengthSpec::Percent(0.1f);
  std::vector<BoxedFlowable> items;
  items.push_back(std::move(outer));
  items.push_back(card("d", [](BoxSides&) {}));
  const auto d = draws(row_of(std::move(items), true), 400);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_NEAR(d[0].x, 40 + 15.5, 0.001);
}

TEST(FlexItemEdges, AContentSizedItemMeasuresItsEdgesInPoints) {
  // Asking 100 pt with 10% each side: 180 pt in a 400 pt row, where of its own width it would be 125 pt.
  auto c = card(
      "c",
      [](BoxSides& s) {
        s.padding.left = LengthSpec::Percent(0.1f);
        s.padding.right = LengthSpec::Percent(0.1f);
      },
      10, 100);
  std::vector<BoxedFlowable> items;
  items.push_back(std::move(c));
  const auto d = draws(row_of(std::move(items), true, 0, 0.0f), 400);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_NEAR(d[0].x, 40, 0.001);
  EXPECT_NEAR(d[0].w, 100, 0.001);
}

TEST(FlexItemEdges, ARowWithoutThemMakesNoCopy) {
  std::vector<BoxedFlowable> with, without;
  for (int i = 0; i < 2; ++i) {
    with.push_back(card("c", [](BoxSides& s) { s.padding.left = LengthSpec::Points(pt(16)); }));
    without.push_back(card("c", [](BoxSides& s) { s.padding.left = LengthSpec::Points(pt(16)); }));
  }
  const FlexFlowable flagged = row_of(std::move(with), true);
  const FlexFlowable plain = row_of(std::move(without), false);
  canvas::Canvas a(pt(1000), pt(1000)), b(pt(1000), pt(1000));
  flagged.draw(a, Pt(), Pt(), pt(400), kUnboundedHeight);
  plain.draw(b, Pt(), Pt(), pt(400), kUnboundedHeight);
  EXPECT_EQ(a.commands, b.commands);
  EXPECT_EQ(flagged.layout_cache->percent_edges.load(), 1);
  EXPECT_EQ(flagged.layout_cache->with_edges, nullptr);
}

TEST(FlexItemEdges, TheCopyIsMadeOncePerWidthAndShared) {
  std::vector<BoxedFlowable> items;
  items.push_back(card("c", padding_4_percent));
  const FlexFlowable f = row_of(std::move(items), true);
  f.wrap(pt(400), kUnboundedHeight);
  const auto made = f.layout_cache->with_edges;
  ASSERT_NE(made, nullptr);
  f.clone_box()->wrap(pt(400), kUnboundedHeight);
  canvas::Canvas cv(pt(1000), pt(1000));
  f.draw(cv, Pt(), Pt(), pt(400), kUnboundedHeight);
  EXPECT_EQ(f.layout_cache->with_edges, made);
  // Another width, another copy.
  EXPECT_NEAR(draws(f, 200)[0].x, 8, 0.001);
  EXPECT_NE(f.layout_cache->with_edges, made);
}

// A wrapping row cut across pages: the pieces keep the edges of the whole row's width.
TEST(FlexItemEdges, PiecesOfACutRowKeepThem) {
  std::vector<BoxedFlowable> items;
  for (int i = 0; i < 6; ++i) items.push_back(card("c" + std::to_string(i), padding_4_percent, 40));
  FlexFlowable f = row_of(std::move(items), true, 0, 0.0f);
  for (size_t i = 0; i < f.items.size(); ++i) f.items[i].basis = LengthSpec::Points(pt(200));
  f.wrap_mode = style::FlexWrapMode::Wrap;
  auto parts = f.split(pt(400), pt(120));  // two lines of two 52 pt cards
  ASSERT_TRUE(parts.has_value());
  const auto head = draws(*parts->first, 400);
  const auto tail = draws(*parts->second, 400);
  ASSERT_EQ(head.size(), 4u);
  ASSERT_EQ(tail.size(), 2u);
  for (const auto& d : {head[0], head[2], tail[0]}) EXPECT_NEAR(d.x, 16, 0.001) << d.name;
  EXPECT_NEAR(tail[1].x, 216, 0.001);
}

// Many items with percentage padding: each laid out and drawn once per page of work, every one drawn.
TEST(FlexItemEdges, ManyItemsAllDrawn) {
  std::vector<BoxedFlowable> items;
  for (int i = 0; i < 10000; ++i) items.push_back(card("c", padding_4_percent));
  FlexFlowable f = row_of(std::move(items), true, 0, 0.0f);
  for (size_t i = 0; i < f.items.size(); ++i) f.items[i].basis = LengthSpec::Points(pt(40));
  f.wrap_mode = style::FlexWrapMode::Wrap;
  const auto d = draws(f, 400);
  ASSERT_EQ(d.size(), 10000u);
  EXPECT_NEAR(d[9999].x, 360 + 16, 0.001);
}

}  // namespace
}  // namespace vellora::flowable
