// Boxes as wide as their content: a box's unwrapped width with percentage edges of its own width, boxes without
// content, inline-block boxes wrapped at their content's width with the source's white space between them, and
// flex items and absolute boxes that keep the room their edges take.
#include <gtest/gtest.h>

#include <functional>

#include "box_test_flowables.h"
#include "flowable/container.h"
#include "flowable/flex.h"
#include "flowable/inline_block.h"
#include "flowable/leaf.h"
#include "flowable/meta.h"
#include "flowable/positioned.h"

namespace vellora::flowable {
namespace {

using testing::pt;
using testing::TestBox;
using types::Pt;

// A child that asks for `iw` unwrapped and takes what it is offered.
std::unique_ptr<TestBox> content(double iw, double h = 10) {
  auto b = TestBox::make("c", 0, h);
  b->fill_width = true;
  b->iw = pt(iw);
  return b;
}

std::unique_ptr<ContainerFlowable> box_around(BoxedFlowable child) {
  std::vector<BoxedFlowable> kids;
  if (child) kids.push_back(std::move(child));
  return std::make_unique<ContainerFlowable>(ContainerFlowable::new_pt(std::move(kids), pt(10), pt(12)));
}

struct OwnWidthCase {
  const char* name;
  std::function<void(BoxSides&)> edges;
  double content;
};

class ContainerOwnWidth : public ::testing::TestWithParam<OwnWidthCase> {};

// The answer is the least width at which the box, laid out, leaves its content the width it asked for.
TEST_P(ContainerOwnWidth, IsTheLeastWidthThatHoldsTheContent) {
  const OwnWidthCase& k = GetParam();
  auto c = box_around(content(k.content));
  k.edges(c->sides.edit());
  const std::optional<Pt> w = c->intrinsic_width();
  ASSERT_TRUE(w);
  EXPECT_GE(c->resolve_box(*w).content_width, pt(k.content));
  EXPECT_LT(c->resolve_box(*w - Pt::from_milli(1)).content_width, pt(k.content));
}

INSTANTIATE_TEST_SUITE_P(
    Edges, ContainerOwnWidth,
    ::testing::Values(
        OwnWidthCase{"PaddingFivePercent",
                     [](BoxSides& s) {
                       s.padding.left = LengthSpec::Percent(0.05f);
                       s.padding.right = LengthSpec::Percent(0.05f);
                     },
                     70.035},
        OwnWidthCase{"PercentMarginWithPointsBorderAndEm",
                     [](BoxSides& s) {
                       s.margin.left = LengthSpec::Percent(0.1f);
                       s.border_width.right = LengthSpec::Points(pt(1.5));
                       s.padding.right = LengthSpec::Em(0.4f);
                     },
                     123.457},
        OwnWidthCase{"CalcPadding",
                     [](BoxSides& s) { s.padding.left = LengthSpec::Calc({pt(2), 0.07f, 0.0f, 0.5f}); }, 333.333}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ContainerOwnWidth, EdgesWithoutPercentagesAddUpAsBefore) {
  auto c = box_around(content(100));
  BoxSides& s = c->sides.edit();
  s.padding.left = LengthSpec::Points(pt(4));
  s.padding.right = LengthSpec::Em(0.4f);
  s.border_width.left = LengthSpec::Points(pt(1));
  s.margin.right = LengthSpec::Rem(0.5f);
  EXPECT_EQ(c->intrinsic_width(), pt(100 + 4 + 4 + 1 + 6));
}

TEST(ContainerOwnWidth, EdgesOfAHundredPercentOrMoreKeepTheirShareOfTheContent) {
  // No width holds the content then; the edges are taken of the content width, as they always were.
  auto c = box_around(content(100));
  c->sides.edit().padding.left = LengthSpec::Percent(0.6f);
  c->sides.edit().padding.right = LengthSpec::Percent(0.4f);
  EXPECT_EQ(c->intrinsic_width(), pt(200));
}

TEST(BoxWithoutContent, AsksForNoWidth) {
  auto c = box_around(nullptr);
  c->sides.edit().padding.left = LengthSpec::Points(pt(5));
  c->sides.edit().border_width.right = LengthSpec::Points(pt(1));
  c->sides.edit().margin.left = LengthSpec::Percent(0.1f);
  EXPECT_EQ(c->intrinsic_width(), Pt());
  EXPECT_EQ(c->min_content_width(), Pt());
  // Its edges still take room when it is laid out.
  EXPECT_EQ(c->wrap(Pt(), pt(100)).first, pt(6));
  // A set width keeps its minimum: the box keeps that width wherever it stands.
  c->width = LengthSpec::Points(pt(9));
  EXPECT_EQ(c->intrinsic_width(), std::nullopt);
  EXPECT_EQ(c->min_content_width(), pt(15));
}

// Flex rows and absolute boxes give a box without content the room its edges take, as they did.
TEST(BoxWithoutContent, KeepsItsEdgesInAFlexRowAndAnAbsoluteBox) {
  auto swatch = [] {
    auto c = box_around(nullptr);
    c->sides.edit().padding.left = LengthSpec::Points(pt(5));
    c->sides.edit().padding.right = LengthSpec::Points(pt(5));
    return c;
  };
  FlexFlowable row;
  row.items.emplace_back(swatch(), 0.0f, 1.0f, std::nullopt, std::nullopt);
  row.items.emplace_back(TestBox::make("label", 30, 10), 0.0f, 1.0f, std::nullopt, std::nullopt);
  const FlexLineLayout line = row.row_line_layout({0, 1}, pt(200), kUnboundedHeight);
  EXPECT_EQ(line.main_sizes[0], pt(10));

  canvas::Canvas canvas(pt(300), pt(300));
  canvas.containing_blocks.push_back(canvas::BlockRect{pt(100), pt(0), pt(200), pt(300)});
  AbsolutePositionedFlowable abs;
  abs.right = LengthSpec::Points(pt(0));
  abs.top = LengthSpec::Points(pt(0));
  auto drawn = swatch();
  drawn->background_color = types::Color{1, 0, 0};
  abs.inner = std::move(drawn);
  abs.draw(canvas, Pt(), Pt(), pt(300), pt(300));
  // Against the block's right edge with its 10 pt of padding, not past it.
  std::optional<canvas::DrawRect> rect;
  for (const auto& cmd : canvas.commands) {
    if (const auto* r = std::get_if<canvas::DrawRect>(&cmd.as_variant())) rect = *r;
  }
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->x, pt(290));
  EXPECT_EQ(rect->width, pt(10));
}

// A picture sized as a share of its offer asks for no width of its own: what holds it is wrapped at its offer.
TEST(PercentPicture, HasNoUnwrappedWidth) {
  ImageFlowable img;
  img.width = pt(150);
  img.height = pt(100);
  img.fit = PictureFit::of_fraction(0.5f);
  EXPECT_EQ(img.intrinsic_width(), std::nullopt);
  EXPECT_EQ(img.min_content_width(), Pt());
  auto holder = box_around(std::make_unique<ImageFlowable>(img));
  EXPECT_EQ(holder->intrinsic_width(), std::nullopt);
  img.fit = PictureFit{};
  EXPECT_EQ(img.intrinsic_width(), pt(150));
}

using Items = std::vector<std::pair<BoxedFlowable, VerticalAlign>>;

InlineBlockLayoutFlowable run_of(Items items, std::vector<double> spaces = {}) {
  InlineBlockLayoutFlowable r = InlineBlockLayoutFlowable::new_pt(std::move(items), Pt(), std::nullopt);
  for (double s : spaces) r.spaces.push_back(pt(s));
  return r;
}

// A box asking `iw` (min `min`) with 4 pt of padding on each side.
BoxedFlowable badge(double iw, std::optional<double> min = std::nullopt) {
  struct Word final : TestBox {
    std::optional<Pt> least;
    BoxedFlowable clone_box() const override { return std::make_unique<Word>(*this); }
    std::optional<Pt> min_content_width() const override { return least ? least : iw; }
  };
  auto w = std::make_unique<Word>();
  w->fill_width = true;
  w->h = pt(10);
  w->iw = pt(iw);
  if (min) w->least = pt(*min);
  auto c = box_around(std::move(w));
  c->sides.edit().padding.left = LengthSpec::Points(pt(4));
  c->sides.edit().padding.right = LengthSpec::Points(pt(4));
  return c;
}

BoxedFlowable whole_width() {
  auto b = TestBox::make("wide", 0, 10);
  b->fill_width = true;
  return b;
}

BoxedFlowable picture(double w) {
  ImageFlowable img;
  img.width = pt(w);
  img.height = pt(10);
  return std::make_unique<ImageFlowable>(std::move(img));
}

struct RunCase {
  const char* name;
  std::function<Items()> items;
  std::vector<double> spaces;
  // At 200 pt: per line, the x and width of each box.
  std::vector<std::vector<std::pair<double, double>>> lines;
};

class ContentSizedRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(ContentSizedRun, PlacesBoxes) {
  const RunCase& k = GetParam();
  const InlineLayoutCache c = run_of(k.items(), k.spaces).cached_layout(pt(200));
  std::vector<std::vector<std::pair<double, double>>> got;
  for (const InlineLineLayout& line : c.lines) {
    got.emplace_back();
    for (const InlinePlacement& p : line.items) {
      got.back().emplace_back(p.x.to_milli() / 1000.0, p.width.to_milli() / 1000.0);
    }
  }
  EXPECT_EQ(got, k.lines);
}

Items items_of(std::vector<BoxedFlowable> boxes) {
  Items out;
  for (auto& b : boxes) out.emplace_back(std::move(b), VerticalAlign::Top);
  return out;
}

template <class... B>
std::function<Items()> make(std::function<B()>... makers) {
  return [=] {
    std::vector<BoxedFlowable> v;
    (v.push_back(makers()), ...);
    return items_of(std::move(v));
  };
}

std::function<BoxedFlowable()> B(double iw, std::optional<double> min = std::nullopt) {
  return [=] { return badge(iw, min); };
}
std::function<BoxedFlowable()> Wide() { return [] { return whole_width(); }; }
std::function<BoxedFlowable()> Pic(double w) { return [=] { return picture(w); }; }

INSTANTIATE_TEST_SUITE_P(
    Runs, ContentSizedRun,
    ::testing::Values(
        RunCase{"BadgesSideBySide", make(B(20), B(24)), {}, {{{0, 28}, {28, 32}}}},
        RunCase{"SpaceBetweenBadges", make(B(20), B(24)), {0, 2.78}, {{{0, 28}, {30.78, 32}}}},
        // The content's minimum wins over a smaller unwrapped width; both stop at the width offered.
        RunCase{"MinimumOverUnwrapped", make(B(20, 50)), {}, {{{0, 58}}}},
        RunCase{"LongContentWrapsAtTheWidth", make(B(20), B(400)), {}, {{{0, 28}}, {{0, 200}}}},
        // A box without an unwrapped width takes the line, as it did.
        RunCase{"WholeWidthBox", make(B(20), Wide(), B(20)), {0, 3, 3}, {{{0, 28}}, {{0, 200}}, {{0, 28}}}},
        // Pictures keep their width and, between themselves, no space; beside a badge the space stands.
        RunCase{"PicturesTakeNoSpace", make(Pic(50), Pic(50), B(20)), {0, 3, 3}, {{{0, 50}, {50, 50}, {103, 28}}}},
        RunCase{"SpaceCountsWhenFilling", make(B(92), B(92)), {0, 3}, {{{0, 100}}, {{0, 100}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ContentSizedRun, UnwrappedWidthHoldsTheSpaces) {
  Items items;
  items.emplace_back(badge(20), VerticalAlign::Top);
  items.emplace_back(picture(30), VerticalAlign::Top);
  items.emplace_back(picture(30), VerticalAlign::Top);
  const InlineBlockLayoutFlowable r = run_of(std::move(items), {0, 2, 2});
  // 28 + 2 + 30 + 30: no space between the two pictures.
  EXPECT_EQ(r.intrinsic_width(), pt(90));
  EXPECT_EQ(r.wrap(pt(500), pt(100)).first, pt(90));
}

TEST(ContentSizedRun, NestedRunsStandSideBySide) {
  auto inner = [] {
    Items items;
    items.emplace_back(badge(10), VerticalAlign::Top);
    items.emplace_back(badge(10), VerticalAlign::Top);
    auto r = std::make_unique<InlineBlockLayoutFlowable>(run_of(std::move(items), {0, 3}));
    return box_around(std::move(r));
  };
  Items outer;
  outer.emplace_back(inner(), VerticalAlign::Top);
  outer.emplace_back(inner(), VerticalAlign::Top);
  const InlineLayoutCache c = run_of(std::move(outer), {0, 3}).cached_layout(pt(200));
  ASSERT_EQ(c.lines.size(), 1u);
  EXPECT_EQ(c.lines[0].items[0].width, pt(39));
  EXPECT_EQ(c.lines[0].items[1].x, pt(42));
}

TEST(ContentSizedRun, AFirstLineTallerThanThePageIsCutWithItsBoxesInPlace) {
  Items items;
  items.emplace_back(badge(20), VerticalAlign::Top);
  auto tall = TestBox::make("tall", 50, 500);
  tall->splittable = true;
  items.emplace_back(std::move(tall), VerticalAlign::Top);
  const InlineBlockLayoutFlowable r = run_of(std::move(items), {0, 3});
  const auto parts = r.forced_split(pt(200), pt(100));
  ASSERT_TRUE(parts);
  canvas::Canvas canvas(pt(300), pt(300));
  parts->first->draw(canvas, Pt(), Pt(), pt(200), pt(100));
  std::optional<double> x;
  for (const testing::Drawn& d : testing::drawn(canvas.commands)) {
    if (d.name == "tall.head") x = d.x;
  }
  EXPECT_EQ(x, 31.0);  // after the 28 pt badge and the 3 pt space, as on the line
}

TEST(ContentSizedRun, MetadataAroundAPictureKeepsItAPicture) {
  Items items;
  items.emplace_back(std::make_unique<MetaFlowable>(picture(40), MetadataPairs{{"k", "v"}}), VerticalAlign::Top);
  items.emplace_back(picture(40), VerticalAlign::Top);
  const InlineLayoutCache c = run_of(std::move(items), {0, 3}).cached_layout(pt(200));
  EXPECT_EQ(c.lines[0].items[1].x, pt(40));
}

}  // namespace
}  // namespace vellora::flowable
