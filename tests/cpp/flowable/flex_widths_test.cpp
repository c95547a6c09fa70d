// The widths a flex or grid container answers from its items: rows side by side, columns and grids by their
// widest item, minimums by the items' minimums, none when an item has none, each answer kept once asked.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "box_test_flowables.h"
#include "flowable/flex.h"

namespace vellora::flowable {
namespace {

using testing::pt;
using testing::TestBox;
using types::Pt;

// A box that answers an intrinsic and a minimum width of its own and counts how often each is asked.
class WidthBox : public TestBox {
 public:
  std::optional<Pt> min;
  std::shared_ptr<int> asked = std::make_shared<int>(0);
  BoxedFlowable clone_box() const override { return std::make_unique<WidthBox>(*this); }
  std::optional<Pt> intrinsic_width() const override {
    ++*asked;
    return iw;
  }
  std::optional<Pt> min_content_width() const override {
    ++*asked;
    return min;
  }
};

struct Item {
  std::optional<double> wide;  // intrinsic width; none: no answer
  std::optional<double> min;   // minimum width; none: no answer
  float shrink;
  std::optional<LengthSpec> basis;
  float grow;

  Item(std::optional<double> w, std::optional<double> m, float s = 1.0f, std::optional<LengthSpec> b = {},
       float g = 0.0f)
      : wide(w), min(m), shrink(s), basis(b), grow(g) {}
};

std::unique_ptr<WidthBox> width_box(std::optional<double> wide, std::optional<double> min) {
  auto b = std::make_unique<WidthBox>();
  b->h = pt(10);
  b->fill_width = true;
  if (wide) b->iw = pt(*wide);
  if (min) b->min = pt(*min);
  return b;
}

enum class Shape { Row, WrappingRow, Column, Grid3, TableRow };

FlexFlowable container(Shape shape, double gap, const std::vector<Item>& items) {
  FlexFlowable f;
  for (const Item& it : items) {
    f.items.emplace_back(width_box(it.wide, it.min), it.grow, it.shrink, it.basis, std::nullopt);
  }
  f.gap = LengthSpec::Points(pt(gap));
  f.em_base = pt(12);
  f.rem_base = pt(12);
  f.answers_widths = shape != Shape::TableRow;
  if (shape == Shape::WrappingRow) f.wrap_mode = style::FlexWrapMode::Wrap;
  if (shape == Shape::Column) f.direction = style::FlexDirectionMode::Column;
  if (shape == Shape::Grid3) {
    f.grid_columns = 3;
    f.wrap_mode = style::FlexWrapMode::Wrap;
  }
  return f;
}

struct WidthCase {
  const char* name;
  Shape shape;
  double gap;
  std::vector<Item> items;
  std::optional<double> intrinsic;
  std::optional<double> minimum;
};

class FlexWidths : public ::testing::TestWithParam<WidthCase> {};

TEST_P(FlexWidths, TheContainerAnswersFromItsItems) {
  const WidthCase& c = GetParam();
  const FlexFlowable f = container(c.shape, c.gap, c.items);
  auto answer = [](std::optional<double> v) { return v ? std::optional<Pt>(pt(*v)) : std::nullopt; };
  EXPECT_EQ(f.intrinsic_width(), answer(c.intrinsic));
  EXPECT_EQ(f.min_content_width(), answer(c.minimum));
}

const LengthSpec k100 = LengthSpec::Points(pt(100));
const LengthSpec k0 = LengthSpec::Points(pt(0));

INSTANTIATE_TEST_SUITE_P(
    Cases, FlexWidths,
    ::testing::Values(
        WidthCase{"row_sums_items_and_gaps", Shape::Row, 10, {{50, 20}, {30, 10}}, 90, 40},
        // A length basis is the item's width; at its narrowest only while the item cannot shrink.
        WidthCase{"row_basis_in_points", Shape::Row, 10, {{50, 20, 1.0f, k100}, {30, 10}}, 140, 40},
        WidthCase{"row_basis_that_cannot_shrink", Shape::Row, 10, {{50, 20, 0.0f, k100}, {30, 10}}, 140, 120},
        WidthCase{"row_basis_in_em", Shape::Row, 0, {{50, 20, 0.0f, LengthSpec::Em(2.0f)}}, 24, 24},
        // An item that grows is at least as wide as its content (`flex: 1` is a basis of 0), its basis alone when
        // the content answers nothing.
        WidthCase{"growing_item_with_basis_0_counts_its_content", Shape::Row, 10,
                  {{50, 20, 1.0f, k0, 1.0f}, {30, 10}}, 90, 40},
        WidthCase{"growing_item_that_cannot_shrink_counts_its_minimum", Shape::Row, 10,
                  {{50, 20, 0.0f, k0, 1.0f}, {30, 10}}, 90, 40},
        WidthCase{"growing_item_wider_basis_than_content", Shape::Row, 10,
                  {{50, 20, 0.0f, k100, 1.0f}, {30, 10}}, 140, 120},
        WidthCase{"growing_item_content_wider_than_basis", Shape::Row, 0,
                  {{150, 120, 0.0f, k100, 2.0f}}, 150, 120},
        WidthCase{"growing_item_without_answers_keeps_its_basis", Shape::Row, 10,
                  {{std::nullopt, std::nullopt, 0.0f, k100, 1.0f}, {30, 10}}, 140, 120},
        WidthCase{"row_percentage_basis_takes_the_content", Shape::Row, 0,
                  {{50, 20, 0.0f, LengthSpec::Percent(0.5f)}}, 50, 20},
        WidthCase{"wrapping_row_narrows_to_its_widest_item", Shape::WrappingRow, 10, {{50, 20}, {30, 25}}, 90, 25},
        WidthCase{"column_takes_its_widest_item", Shape::Column, 10, {{50, 20}, {30, 25}, {10, 5}}, 50, 25},
        WidthCase{"grid_columns_times_the_widest_item", Shape::Grid3, 10, {{50, 20}, {30, 25}}, 170, 95},
        WidthCase{"item_without_intrinsic", Shape::Row, 10, {{50, 20}, {std::nullopt, 10}}, std::nullopt, 40},
        WidthCase{"item_without_minimum", Shape::Column, 10, {{50, 20}, {30, std::nullopt}}, 50, std::nullopt},
        WidthCase{"no_items", Shape::Row, 10, {}, 0, 0},
        // A row of table cells answers no intrinsic width and keeps its old minimum: an unknown one counts 0.
        WidthCase{"table_row_answers_no_intrinsic", Shape::TableRow, 10, {{50, 20}, {30, std::nullopt}}, std::nullopt,
                  30}),
    [](const ::testing::TestParamInfo<WidthCase>& i) { return std::string(i.param.name); });

TEST(FlexWidthsKept, NestedRowsAskEachItemOnce) {
  // Rows nested 1,000 deep, each an item of the one above beside a box of its own: answering every level's widths,
  // from the top down and again from the bottom up, asks each box once per kind of width.
  constexpr int kDepth = 1000;
  std::vector<std::shared_ptr<int>> asked;
  BoxedFlowable inner;
  std::vector<const Flowable*> levels;
  for (int d = 0; d < kDepth; ++d) {
    auto box = width_box(10, 4);
    asked.push_back(box->asked);
    FlexFlowable f;
    f.answers_widths = true;
    f.gap = LengthSpec::Points(pt(1));
    f.items.emplace_back(std::move(box), 0.0f, 1.0f, std::nullopt, std::nullopt);
    if (inner) f.items.emplace_back(std::move(inner), 0.0f, 1.0f, std::nullopt, std::nullopt);
    inner = std::make_unique<FlexFlowable>(std::move(f));
  }
  const FlexFlowable& top = dynamic_cast<const FlexFlowable&>(*inner);
  EXPECT_EQ(top.intrinsic_width(), pt(kDepth * 11 - 1));
  EXPECT_EQ(top.min_content_width(), pt(kDepth * 5 - 1));
  for (const Flowable* level = &top; level != nullptr;) {
    const auto& row = dynamic_cast<const FlexFlowable&>(*level);
    EXPECT_TRUE(row.intrinsic_width().has_value());
    EXPECT_TRUE(row.min_content_width().has_value());
    level = row.items.size() > 1 ? row.items[1].flowable.get() : nullptr;
  }
  // A copy shares the answers.
  EXPECT_EQ(top.clone_box()->intrinsic_width(), pt(kDepth * 11 - 1));
  for (const auto& n : asked) ASSERT_EQ(*n, 2);
}

}  // namespace
}  // namespace vellora::flowable
