// Forced splits of boxes that would rather move whole: a list item taller than a page is cut through its body,
// block boxes pass the cut on to a first child that refuses an ordinary split (or put one that cannot be cut at
// all alone in the head), wrappers forward it, and kinds that cannot be cut still answer nothing.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "flowable_test_support.h"
#include "forced_pages.h"
#include "flowable/container.h"
#include "flowable/frame_slack.h"
#include "flowable/leaf.h"
#include "flowable/list_item.h"
#include "flowable/meta.h"
#include "flowable/paragraph.h"
#include "flowable/positioned.h"

namespace vellora::flowable {
namespace {

using forced_pages::paginate;
using flowtest::pt;
using forced_pages::strings;
using forced_pages::texts;
using types::Pt;

constexpr double kLine = 14.4;  // a paragraph line without a font registry

BoxedFlowable block(std::vector<BoxedFlowable> kids) {
  return std::make_unique<ContainerFlowable>(ContainerFlowable::new_pt(std::move(kids), pt(12), pt(12)));
}

// A list item whose body holds `n` one-line paragraphs "item 0" ... "item n-1".
ListItemFlowable item(int n, const std::string& marker = "1.") {
  std::vector<BoxedFlowable> kids;
  for (int i = 0; i < n; ++i) kids.push_back(std::make_unique<Paragraph>("item " + std::to_string(i)));
  return ListItemFlowable(Paragraph(marker), block(std::move(kids)), pt(6));
}

std::vector<std::string> expected_items(int n, const std::string& marker = "1.") {
  std::vector<std::string> out{marker};
  for (int i = 0; i < n; ++i) out.push_back("item " + std::to_string(i));
  return out;
}

TEST(ListItemForcedSplit, KeepsEveryItemInOrderWithTheMarkerOnTheFirstPieceOnly) {
  const ListItemFlowable li = item(300);
  EXPECT_FALSE(li.split(pt(300), pt(100)).has_value());  // it still prefers to move whole
  const auto pages = paginate(li.clone_box(), pt(300), pt(100));
  EXPECT_EQ(texts(pages), expected_items(300));
  EXPECT_EQ(pages.size(), 50u);  // six 14.4 pt lines per 100 pt page, the marker beside the first
  // Every piece's body stays indented by the marker's width and the gap.
  const Pt body_x = strings(pages[0]).at(1).x;
  for (const auto& p : pages) {
    for (const canvas::DrawString& s : strings(p)) {
      if (s.text != "1.") {
        EXPECT_EQ(s.x, body_x) << s.text;
      }
    }
  }
}

TEST(ListItemForcedSplit, PiecesTakeTheBodyHeightAndTheSplitPaginationRecords) {
  ListItemFlowable li = item(10);
  li.pagination_spec.break_before = BreakAfter::Page;
  li.pagination_spec.break_after = BreakAfter::Page;
  li.pagination_spec.break_inside = BreakInside::Avoid;
  auto parts = li.forced_split(pt(300), pt(50));
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->first->wrap(pt(300), pt(50)).second, pt(3 * kLine));
  // The rest has no marker, so a body shorter than the marker is not raised to the marker's height.
  auto small = item(2, "1.\n2.\n3.").forced_split(pt(300), pt(kLine * 1.5));
  ASSERT_TRUE(small.has_value());
  EXPECT_EQ(small->second->wrap(pt(300), pt(500)).second, pt(kLine));
  const PaginationSpec head = parts->first->pagination(), tail = parts->second->pagination();
  EXPECT_EQ(head.break_before, BreakAfter::Auto);
  EXPECT_EQ(head.break_after, BreakAfter::Auto);
  EXPECT_EQ(tail.break_before, BreakAfter::Auto);
  EXPECT_EQ(tail.break_after, BreakAfter::Page);
  EXPECT_EQ(head.break_inside, BreakInside::Avoid);
  EXPECT_EQ(tail.break_inside, BreakInside::Avoid);
  // An item with a body that cannot be cut, or without a body, still answers nothing.
  ListItemFlowable image(Paragraph("1."), std::make_unique<Spacer>(pt(500)), pt(6));
  EXPECT_FALSE(image.forced_split(pt(300), pt(100)).has_value());
  ListItemFlowable empty(Paragraph("1."), nullptr, pt(6));
  EXPECT_FALSE(empty.forced_split(pt(300), pt(100)).has_value());
}

// A list whose one item is taller than a page, reached through the wrappers the HTML layer puts around it.
struct Wrapping {
  const char* name;
  BoxedFlowable (*wrap)(BoxedFlowable);
};

BoxedFlowable in_list(BoxedFlowable li) {
  std::vector<BoxedFlowable> kids;
  kids.push_back(std::move(li));
  return block(std::move(kids));
}

BoxedFlowable in_meta(BoxedFlowable li) {
  return std::make_unique<MetaFlowable>(in_list(std::move(li)), MetadataPairs{{"vlr.owner.id", "list"}});
}

BoxedFlowable in_relative(BoxedFlowable li) {
  auto r = std::make_unique<RelativePositionedFlowable>();
  r->inner = in_list(std::move(li));
  return r;
}

class ForcedThroughWrappers : public ::testing::TestWithParam<Wrapping> {};

TEST_P(ForcedThroughWrappers, OnlyTheForcedSplitCutsTheItem) {
  BoxedFlowable list = GetParam().wrap(item(40).clone_box());
  EXPECT_FALSE(list->split(pt(300), pt(100)).has_value());
  EXPECT_EQ(texts(paginate(std::move(list), pt(300), pt(100))), expected_items(40));
}

INSTANTIATE_TEST_SUITE_P(Wrappers, ForcedThroughWrappers,
                         ::testing::Values(Wrapping{"Block", in_list}, Wrapping{"Meta", in_meta},
                                           Wrapping{"Relative", in_relative}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ContainerForcedSplit, OnlyAFirstChildThatRefusesIsCut) {
  // A paragraph before the item taller than a page: the ordinary split cuts the item where it stands.
  std::vector<BoxedFlowable> kids;
  kids.push_back(std::make_unique<Paragraph>("before"));
  kids.push_back(item(20).clone_box());
  ContainerFlowable list = ContainerFlowable::new_pt(std::move(kids), pt(12), pt(12));
  auto plain = list.split(pt(300), pt(100));
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->first->wrap(pt(300), pt(100)).second, pt(6 * kLine));
  // The forced split cuts the same way when an ordinary cut exists.
  auto forced = list.forced_split(pt(300), pt(100));
  ASSERT_TRUE(forced.has_value());
  EXPECT_EQ(forced->first->wrap(pt(300), pt(100)).second, pt(6 * kLine));
  // On the next page the item comes first and only the forced split cuts it.
  EXPECT_FALSE(plain->second->split(pt(300), pt(100)).has_value());
  auto next = plain->second->forced_split(pt(300), pt(100));
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->first->wrap(pt(300), pt(100)).second, pt(6 * kLine));
  // An item that fits a page is never cut: everything fits or it moves whole.
  EXPECT_FALSE(in_list(item(3).clone_box())->forced_split(pt(300), pt(100)).has_value());
  // A first child that cannot be cut at all goes alone into the head, taller than the room; what follows it
  // makes the rest.
  std::vector<BoxedFlowable> tall;
  tall.push_back(std::make_unique<Spacer>(pt(500)));
  tall.push_back(std::make_unique<Paragraph>("after"));
  auto picture = block(std::move(tall))->forced_split(pt(300), pt(100));
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->first->wrap(pt(300), pt(100)).second, pt(500));
  EXPECT_EQ(picture->second->wrap(pt(300), pt(100)).second, pt(kLine));
  // Alone in its box, it leaves nothing to cut.
  std::vector<BoxedFlowable> lone;
  lone.push_back(std::make_unique<Spacer>(pt(500)));
  EXPECT_FALSE(block(std::move(lone))->forced_split(pt(300), pt(100)).has_value());
}

// A box's ordinary split, 100 pt offered, reaching a child that only a forced split cuts: below content, a child
// taller than an empty frame is cut where it stands when its first piece fits; any other moves whole.
struct BelowContentCase {
  const char* what;
  bool line_above;   // a paragraph line stands above the child
  double spacer;     // else a spacer this tall, or nothing when negative
  BoxedFlowable (*child)();
  double slack;      // what an empty frame gives beyond the room (the frame slack, both fields)
  double head;       // the head's height; -1: no split
};

BoxedFlowable item_of(int n) { return item(n).clone_box(); }

// An item whose body starts with 90 pt that cannot be cut: its forced cut's first piece is taller than the room.
BoxedFlowable item_opening_with_a_picture() {
  std::vector<BoxedFlowable> body;
  body.push_back(std::make_unique<Spacer>(pt(90)));
  for (int i = 0; i < 20; ++i) body.push_back(std::make_unique<Paragraph>("item " + std::to_string(i)));
  return ListItemFlowable(Paragraph("1."), block(std::move(body)), pt(6)).clone_box();
}

const BelowContentCase kBelowContent[] = {
    {"tall item after a line is cut there", true, -1, [] { return item_of(20); }, 0, 6 * kLine},
    {"item fitting an empty frame moves whole", true, -1, [] { return item_of(6); }, 0, kLine},
    {"first child is left to the forced cut", false, -1, [] { return item_of(20); }, 0, -1},
    {"nothing taller than 0 above leaves it whole", false, 0, [] { return item_of(20); }, 0, 0},
    {"a spacer above counts as content", false, 30, [] { return item_of(20); }, 0, 30 + 4 * kLine},
    {"first piece taller than the room moves whole", true, -1, item_opening_with_a_picture, 0, kLine},
    {"a slack that lets it fit an empty frame moves it whole", true, -1, [] { return item_of(8); }, 20, kLine},
    {"the same item without that slack is cut", true, -1, [] { return item_of(8); }, 0, 6 * kLine},
};

class BelowContent : public ::testing::TestWithParam<BelowContentCase> {};

TEST_P(BelowContent, CutsOnlyATallChildWhoseFirstPieceFits) {
  const BelowContentCase& c = GetParam();
  std::vector<BoxedFlowable> kids;
  if (c.line_above) {
    kids.push_back(std::make_unique<Paragraph>("before"));
  } else if (c.spacer >= 0) {
    kids.push_back(std::make_unique<Spacer>(pt(c.spacer)));
  }
  kids.push_back(c.child());
  const bool child_first = kids.size() == 1;
  if (child_first) kids.push_back(item_of(20));  // something after it, so only the first child's cut is in question
  const BoxedFlowable box = block(std::move(kids));
  FrameSlackScope scope({pt(c.slack), pt(c.slack)});
  auto parts = box->split(pt(300), pt(100));
  if (c.head < 0) {
    EXPECT_FALSE(parts.has_value());
    return;
  }
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->first->wrap(pt(300), pt(100)).second, pt(c.head));
  // Nothing is lost: the head and the tail together hold every line.
  const Pt whole = box->wrap(pt(300), kUnboundedHeight).second;
  EXPECT_EQ(parts->first->wrap(pt(300), pt(100)).second + parts->second->wrap(pt(300), kUnboundedHeight).second,
            whole);
}

INSTANTIATE_TEST_SUITE_P(Cases, BelowContent, ::testing::ValuesIn(kBelowContent),
                         [](const auto& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p) {
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

TEST(ForcedSplitDefault, KindsThatCannotBeCutAnswerNothing) {
  ImageFlowable image;
  image.width = pt(100);
  image.height = pt(900);
  EXPECT_FALSE(image.forced_split(pt(300), pt(100)).has_value());
  EXPECT_FALSE(Spacer(pt(900)).forced_split(pt(300), pt(100)).has_value());
}

// A paragraph's forced split: its split when it has one, else after a first line taller than the room, else, when
// orphans and widows refuse every cut on an empty frame, after the lines that fit.
struct ParagraphForcedCase {
  const char* what;
  const char* text;
  uint64_t orphans, widows;
  double line_height;  // 0: the default line
  double room;
  double slack;  // what an empty frame gives beyond the room
  int head_lines;  // 0: no cut
};

class ParagraphForced : public ::testing::TestWithParam<ParagraphForcedCase> {};

TEST_P(ParagraphForced, CutsWhereNoLineIsLost) {
  const ParagraphForcedCase& c = GetParam();
  Paragraph p(c.text);
  p.pagination_spec.orphans = c.orphans;
  p.pagination_spec.widows = c.widows;
  if (c.line_height > 0) {
    p.style.line_height = pt(c.line_height);
    p.style.line_height_normal = false;
  }
  FrameSlackScope scope({pt(c.slack), pt(c.slack)});
  const auto parts = p.forced_split(pt(300), pt(c.room));
  if (c.head_lines == 0) {
    EXPECT_FALSE(parts.has_value());
    return;
  }
  ASSERT_TRUE(parts.has_value());
  const Pt line = p.used_line_height();
  const Pt whole = p.wrap(pt(300), kUnboundedHeight).second;
  EXPECT_EQ(parts->first->wrap(pt(300), pt(c.room)).second, line * c.head_lines);
  EXPECT_EQ(parts->second->wrap(pt(300), pt(c.room)).second, whole - line * c.head_lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParagraphForced,
    ::testing::Values(
        ParagraphForcedCase{"ordinary_cut", "a\nb\nc\nd", 2, 2, 0, 2 * kLine + 1, 0, 2},
        ParagraphForcedCase{"first_line_taller_than_the_room", "a\nb\nc", 2, 2, 400, 260, 0, 1},
        ParagraphForcedCase{"first_line_taller_below_content", "a\nb\nc", 2, 2, 400, 100, 160, 1},
        ParagraphForcedCase{"one_line_is_never_cut", "a", 2, 2, 400, 260, 0, 0},
        ParagraphForcedCase{"fits", "a\nb", 2, 2, 0, 100, 0, 0},
        ParagraphForcedCase{"rules_refuse_on_an_empty_frame", "a\nb\nc\nd", 3, 5, 0, 3 * kLine + 1, 0, 3},
        ParagraphForcedCase{"rules_refuse_even_with_more_room", "a\nb\nc\nd\ne\nf", 3, 9, 0, 2 * kLine + 1,
                            2 * kLine, 2},
        ParagraphForcedCase{"an_empty_frame_holds_it_whole", "a\nb\nc\nd", 3, 5, 0, 3 * kLine + 1, 2 * kLine, 0}),
    [](const ::testing::TestParamInfo<ParagraphForcedCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace vellora::flowable
