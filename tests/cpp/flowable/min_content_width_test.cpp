// The narrowest width each kind of box lays out at without overflow: words split at breaking white space only,
// set widths kept, natural-size pictures giving way, and boxes around children adding their own edges.
#include <gtest/gtest.h>

#include <functional>

#include "flowable/container.h"
#include "flowable/flex.h"
#include "flowable/flowable_test_support.h"
#include "flowable/inline_block.h"
#include "flowable/leaf.h"
#include "flowable/list_item.h"
#include "flowable/meta.h"
#include "flowable/paragraph.h"
#include "flowable/positioned.h"

namespace {

using namespace vellora;
using flowable::BoxedFlowable;
using flowable::LengthSpec;
using flowtest::pt;
using types::Pt;

// At 10 pt every character is 6 pt wide (no registry, a family that is no standard font).
flowable::Paragraph para(std::string text, uint8_t no_wrap = 0, uint8_t preserve = 0, uint8_t cell = 0) {
  // A family with no registry and no standard font falls back to the per-character estimate, so
  // width sums below are simply characters times 6 pt.
  flowable::TextStyle s;
  s.font_name = std::make_shared<const std::string>("Estimated Sans");
  s.font_size = pt(10);
  flowable::Paragraph p = flowable::Paragraph(std::move(text)).with_style(s);
  // The three layout bytes are used as on/off flags; each case passes 0 or 1 for them, in this
  // order.
  p.no_wrap = no_wrap;
  p.preserve_spaces = preserve;
  p.cell_wrap = cell;
  return p;
}

// Moves the paragraph into an owning box, so paragraphs and the other kinds share one return type.
BoxedFlowable boxed(flowable::Paragraph p) { return std::make_unique<flowable::Paragraph>(std::move(p)); }

BoxedFlowable picture(double width, bool natural) {
  auto img = std::make_unique<flowable::ImageFlowable>();
  img->width = pt(width);
  img->height = pt(10);
  // With shrink_to_width set, a 1500 pt picture answers 0; without it, a 200 pt picture keeps its
  // 200.
  img->fit.shrink_to_width = natural;
  return img;
}

// A box that answers no width of its own.
struct NoWidth final : flowable::CloneAsCopy<NoWidth> {
  // Offers back whatever width it is given, so the cases expect it to add 0 to any minimum it
  // takes part in.
  flowable::WrapSize wrap(Pt w, Pt) const override { return {w, pt(5)}; }
  std::optional<flowable::SplitPair> split(Pt, Pt) const override { return std::nullopt; }
  void draw(canvas::Canvas&, Pt, Pt, Pt, Pt) const override {}
  flowable::PaginationSpec pagination() const override { return {}; }
  std::string_view debug_name() const override { return "NoWidth"; }
};

std::unique_ptr<flowable::ContainerFlowable> box(std::vector<BoxedFlowable> kids) {
  return std::make_unique<flowable::ContainerFlowable>(
      flowable::ContainerFlowable::new_pt(std::move(kids), pt(10), pt(10)));
}

// A fold over push_back is used because an initializer list holds const elements, and unique_ptr
// boxes cannot be copied out of one.
template <class... B>
std::vector<BoxedFlowable> list(B... b) {
  std::vector<BoxedFlowable> v;
  (v.push_back(std::move(b)), ...);
  return v;
}

BoxedFlowable flex(style::FlexDirectionMode dir, style::FlexWrapMode wrap, std::vector<BoxedFlowable> kids) {
  auto f = std::make_unique<flowable::FlexFlowable>();
  f->direction = dir;
  f->wrap_mode = wrap;
  // The 4 pt gap counts only when items sit side by side: a no-wrap row of "ab c" (12), "abc" (18)
  // and NoWidth (0) gives 12 + 4 + 18 + 4 + 0 = 38.
  f->gap = LengthSpec::Points(pt(4));
  for (auto& k : kids) f->items.emplace_back(std::move(k), 0.0f, 1.0f, std::nullopt, std::nullopt);
  return f;
}

struct MinCase {
  const char* name;
  // A factory instead of a built box, because the parameter is shared and boxes are move-only;
  // each test run builds its own.
  std::function<BoxedFlowable()> make;
  double expected;
};

class MinContentWidth : public ::testing::TestWithParam<MinCase> {};

TEST_P(MinContentWidth, Answers) {
  const BoxedFlowable f = GetParam().make();
  // The first call may compute the answer; the second must agree with it.
  EXPECT_EQ(f->min_content_width(), pt(GetParam().expected));
  // A second question is answered alike (from the memo where the kind keeps one).
  EXPECT_EQ(f->min_content_width(), pt(GetParam().expected));
}

using style::FlexDirectionMode;
using style::FlexWrapMode;

INSTANTIATE_TEST_SUITE_P(
    Kinds, MinContentWidth,
    ::testing::Values(
        MinCase{"WidestWord", [] { return boxed(para("ab cdef g\nhij")); }, 24},
        // A no-break space joins "1 234,00" into one word; a line feed and other white space end words.
        MinCase{"NoBreakSpacesJoin", [] { return boxed(para("Pay 1\u00a0234,00\u202fEUR\tnow")); }, 72},
        MinCase{"IdeographicSpaceBreaks", [] { return boxed(para("abc\u3000de")); }, 18},
        MinCase{"EmptyText", [] { return boxed(para("")); }, 0},
        MinCase{"NoWrapWidestLine", [] { return boxed(para("ab cd\nx", 1)); }, 30},
        MinCase{"PreWidestLine", [] { return boxed(para("ab  cd\nx", 1, 1)); }, 36},
        // Outside a cell pre-wrap text is drawn line by line as written; inside one it wraps by character.
        // Kept white space wraps at spaces: its widest word, in a cell or not.
        MinCase{"PreWrapOutsideACellWidestWord", [] { return boxed(para("ab cd\nx", 0, 1)); }, 12},
        MinCase{"PreWrapInACellWidestWord", [] { return boxed(para("ab  cde\nx", 0, 1, 1)); }, 18},
        MinCase{"CellWrapStillWidestWord", [] { return boxed(para("ab cdef", 0, 0, 1)); }, 24},
        MinCase{"SetWidthPicture", [] { return picture(200, false); }, 200},
        MinCase{"NaturalSizePicture", [] { return picture(1500, true); }, 0},
        MinCase{"ContainerWidestChildWithEdges",
                [] {
                  // The widest word across the children is "abcd" at 24; the side edges add 1 + 2
                  // + 3 + 5 = 11, giving 35.
                  auto c = box(list(boxed(para("abc de")), boxed(para("abcd")), BoxedFlowable(new NoWidth)));
                  auto& s = c->sides.edit();
                  s.margin.left = LengthSpec::Points(pt(1));
                  s.margin.right = LengthSpec::Points(pt(2));
                  s.border_width.left = LengthSpec::Points(pt(3));
                  s.padding.right = LengthSpec::Points(pt(5));
                  return BoxedFlowable(std::move(c));
                },
                24 + 11},
        MinCase{"ContainerOfNothingMeasurable", [] { return BoxedFlowable(box(list(BoxedFlowable(new NoWidth)))); },
                0},
        MinCase{"ContainerSetWidth",
                [] {
                  // A set width wins over the 60 pt word inside: 40 plus 5 padding plus 2 margin
                  // gives 47.
                  auto c = box(list(boxed(para("abcdefghij"))));
                  c->width = LengthSpec::Points(pt(40));
                  c->sides.edit().padding.left = LengthSpec::Points(pt(5));
                  c->sides.edit().margin.left = LengthSpec::Points(pt(2));
                  return BoxedFlowable(std::move(c));
                },
                47},
        MinCase{"ContainerBorderBoxSetWidth",
                [] {
                  auto c = box(list(boxed(para("abcdefghij"))));
                  c->width = LengthSpec::Em(4.0f);
                  // With border-box sizing, the 5 pt padding lies inside the 40 pt that 4 em
                  // answers here, so the result stays 40.
                  c->box_sizing = types::BoxSizingMode::BorderBox;
                  c->sides.edit().padding.left = LengthSpec::Points(pt(5));
                  return BoxedFlowable(std::move(c));
                },
                40},
        // A percentage width follows the width offered, so the children decide.
        MinCase{"ContainerPercentWidth",
                [] {
                  auto c = box(list(boxed(para("abc de"))));
                  // Half of an unknown width cannot be fixed in advance, so the child's "abc" (18)
                  // decides.
                  c->width = LengthSpec::Percent(0.5f);
                  return BoxedFlowable(std::move(c));
                },
                18},
        MinCase{"ContainerSkipsOutOfFlow",
                [] {
                  // The absolute box's 60 pt word is left out; only "ab" (12) counts.
                  auto abs = std::make_unique<flowable::AbsolutePositionedFlowable>();
                  abs->inner = boxed(para("abcdefghij"));
                  return BoxedFlowable(box(list(boxed(para("ab")), BoxedFlowable(std::move(abs)))));
                },
                12},
        MinCase{"ListItemMarkerGapBody",
                [] {
                  // The marker "10." is 18, the gap 4, and the body's widest word "abc" 18, giving
                  // 40.
                  return BoxedFlowable(std::make_unique<flowable::ListItemFlowable>(
                      para("10."), box(list(boxed(para("abc de")))), pt(4)));
                },
                18 + 4 + 18},
        MinCase{"ListItemWithoutBody",
                [] {
                  // With a null body, the 6 pt bullet plus the 4 pt gap still give 10.
                  return BoxedFlowable(std::make_unique<flowable::ListItemFlowable>(para("\u2022"), nullptr, pt(4)));
                },
                10},
        MinCase{"MetaWrapper",
                [] {
                  // The metadata pairs add nothing; the child's 18 passes through.
                  return BoxedFlowable(std::make_unique<flowable::MetaFlowable>(
                      flowable::MetaFlowable::create(boxed(para("abc de")), {{"k", "v"}})));
                },
                18},
        MinCase{"RelativeWrapper",
                [] {
                  auto r = std::make_unique<flowable::RelativePositionedFlowable>();
                  r->inner = boxed(para("abc de"));
                  return BoxedFlowable(std::move(r));
                },
                18},
        MinCase{"FlexRowSideBySide",
                [] {
                  return flex(FlexDirectionMode::Row, FlexWrapMode::NoWrap,
                              list(boxed(para("ab c")), boxed(para("abc")), BoxedFlowable(new NoWidth)));
                },
                12 + 4 + 18 + 4 + 0},
        MinCase{"FlexWrappingRowWidestItem",
                [] {
                  // Wrapping lets each item take a line of its own, so no gap is added, only the
                  // widest item's 18.
                  return flex(FlexDirectionMode::Row, FlexWrapMode::Wrap, list(boxed(para("ab c")), boxed(para("abc"))));
                },
                18},
        MinCase{"FlexColumnWidestItem",
                [] {
                  // A column stacks its items, so the widest one, 18, is the answer.
                  return flex(FlexDirectionMode::Column, FlexWrapMode::NoWrap,
                              list(boxed(para("ab c")), boxed(para("abc"))));
                },
                18},
        MinCase{"InlineBlockRunWidestBox",
                [] {
                  std::vector<std::pair<BoxedFlowable, flowable::VerticalAlign>> items;
                  items.emplace_back(picture(30, false), flowable::VerticalAlign::Top);
                  // Both the 30 pt picture and the word "abcde" measure 30; the 4 pt spacing is
                  // not added.
                  items.emplace_back(boxed(para("abcde f")), flowable::VerticalAlign::Top);
                  return BoxedFlowable(std::make_unique<flowable::InlineBlockLayoutFlowable>(
                      flowable::InlineBlockLayoutFlowable::new_pt(std::move(items), pt(4), std::nullopt)));
                },
                30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MinContentWidthDepth, ThousandNestedBoxesAnswerTheInnermostWord) {
  BoxedFlowable inner = boxed(para("abcd ef"));
  // Each round wraps the previous box as the only child of an edge-free container, so the depth
  // grows by one and the width stays 24.
  for (int i = 0; i < 1000; ++i) inner = box(list(std::move(inner)));
  EXPECT_EQ(inner->min_content_width(), pt(24));
}

TEST(MinContentWidthDepth, HugeTextsTakeLinearTime) {
  // 100,000 words and one 50,000-character word: each character is looked at a bounded number of times.
  std::string words;
  // One word in every thousand is "abcdefgh", at 8 × 6 = 48, the widest of all.
  for (int i = 0; i < 100000; ++i) words += i % 1000 == 0 ? "abcdefgh " : "ab ";
  EXPECT_EQ(para(words).min_content_width(), pt(48));
  // With no white space the whole run is one word: 50,000 × 6 = 300,000.
  EXPECT_EQ(para(std::string(50000, 'x')).min_content_width(), pt(300000));
  // Pre-wrap inside a cell still breaks only at spaces, so the single word keeps its full width.
  EXPECT_EQ(para(std::string(50000, 'x'), 0, 1, 1).min_content_width(), pt(300000));
  // The leading spaces are preserved but can be broken at, so only "ab" (12) is left as the
  // minimum.
  EXPECT_EQ(para(std::string(50000, ' ') + "ab", 0, 1, 1).min_content_width(), pt(12));
}

}  // namespace
