// Pieces cut from a block box share its children: they lay out and draw exactly as boxes built afresh from copies
// of the same children, hold the very children of the box they were cut from, and paging through a long box
// measures each child a bounded number of times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "box_test_flowables.h"
#include "canvas/canvas.h"
#include "flowable/container.h"
#include "flowable/paragraph.h"

namespace vellora::flowable {
namespace {

using testing::pt;
using testing::TestBox;
using types::Pt;

const ContainerFlowable& as_box(const Flowable& f) { return dynamic_cast<const ContainerFlowable&>(f); }

// The box with the same fields as `piece`, its children copied one by one into a list of its own, and an empty
// cache: what a cut that copies its children would give.
ContainerFlowable rebuilt(const ContainerFlowable& piece) {
  std::vector<BoxedFlowable> kids;
  for (const Flowable* k : piece.children) kids.push_back(k->clone_box());
  ContainerFlowable c = piece;
  c.children = ChildList(std::move(kids));
  c.layout_cache = LazyShared<ContainerLayoutCache>();
  return c;
}

std::vector<canvas::Command> drawn(const Flowable& f, Pt w, Pt h) {
  canvas::Canvas c(w, h);
  f.draw(c, pt(7), pt(3), w, h);
  return c.commands;
}

// The content height of the box's children at (w, unbounded), stacked one child at a time.
Pt stacked_by_hand(const ContainerFlowable& c, Pt w) {
  Pt total;
  int breaks = 0;
  bool any = false, after = false;
  for (const Flowable* k : c.children) {
    if (k->out_of_flow()) continue;
    const PaginationSpec p = k->pagination();
    if (any) breaks += int{after} + int{p.break_before != BreakAfter::Auto};
    after = p.break_after != BreakAfter::Auto;
    any = true;
    total = total + k->wrap(w, kUnboundedHeight).second;
  }
  for (int i = 0; i < breaks; ++i) total = total + pt(792);
  return total;
}

void expect_same_layout(const ContainerFlowable& piece, Pt w, Pt page_h, const std::string& what) {
  const ContainerFlowable fresh = rebuilt(piece);
  ASSERT_EQ(piece.children.size(), fresh.children.size()) << what;
  for (Pt h : {page_h, kUnboundedHeight, pt(33.3)}) {
    EXPECT_EQ(piece.wrap(w, h), fresh.wrap(w, h)) << what;
    EXPECT_EQ(drawn(piece, w, h), drawn(fresh, w, h)) << what;
  }
  const ResolvedBox b = piece.resolve_box(w);
  EXPECT_EQ(piece.cached_layout(w, kUnboundedHeight).content_height, stacked_by_hand(piece, b.content_width)) << what;
  for (size_t i = 0; i < piece.children.size(); ++i) {
    EXPECT_EQ(piece.cached_layout(w, page_h).placements[i], fresh.cached_layout(w, page_h).placements[i]) << what;
  }
}

BoxedFlowable paragraph(int i, int lines) {
  std::string text = "p" + std::to_string(i);
  for (int l = 1; l < lines; ++l) text += "\nline " + std::to_string(l);
  return std::make_unique<Paragraph>(text);
}

// In-flow boxes of many heights (some cut at any height), paragraphs, nested boxes, forced breaks before and
// after, and out-of-flow boxes in between.
std::vector<BoxedFlowable> mixed_children(int n) {
  std::vector<BoxedFlowable> out;
  for (int i = 0; i < n; ++i) {
    if (i % 17 == 5) {
      auto o = TestBox::make("o" + std::to_string(i), 5, 8);
      o->oof = true;
      o->z = i % 3 - 1;
      out.push_back(std::move(o));
    } else if (i % 7 == 3) {
      out.push_back(paragraph(i, 2 + i % 5));
    } else if (i % 11 == 4) {
      std::vector<BoxedFlowable> inner;
      for (int k = 0; k < 6; ++k) inner.push_back(paragraph(i * 100 + k, 1 + k % 3));
      auto box = std::make_unique<ContainerFlowable>(ContainerFlowable::new_pt(std::move(inner), pt(12), pt(12)));
      box->sides.edit().padding.top = LengthSpec::Points(pt(4));
      out.push_back(std::move(box));
    } else {
      auto b = TestBox::make("b" + std::to_string(i), 20, 10 + (i * 13) % 40);
      b->splittable = i % 5 == 0;
      if (i % 23 == 0) b->pag.break_before = BreakAfter::Page;
      if (i % 19 == 0) b->pag.break_after = BreakAfter::Page;
      out.push_back(std::move(b));
    }
  }
  return out;
}

std::optional<SplitPair> cut(const Flowable& f, Pt w, Pt h) {
  std::optional<SplitPair> parts = f.split(w, h);
  if (!parts) parts = f.forced_split(w, h);
  return parts;
}

// The box cut at (w, h) and the copying cut of the same box give the same halves, and each half lays out as a box
// built afresh. Answers the shared cut.
std::optional<SplitPair> expect_same_cut(const ContainerFlowable& box, Pt w, Pt h, const std::string& what) {
  std::optional<SplitPair> parts = cut(box, w, h);
  const ContainerFlowable fresh = rebuilt(box);
  std::optional<SplitPair> fresh_parts = cut(fresh, w, h);
  EXPECT_EQ(parts.has_value(), fresh_parts.has_value()) << what;
  if (!parts || !fresh_parts) return parts;
  EXPECT_EQ(drawn(*parts->first, w, h), drawn(*fresh_parts->first, w, h)) << what;
  EXPECT_EQ(drawn(*parts->second, w, kUnboundedHeight), drawn(*fresh_parts->second, w, kUnboundedHeight)) << what;
  expect_same_layout(as_box(*parts->first), w, h, what + " head");
  expect_same_layout(as_box(*parts->second), w, h, what + " tail");
  return parts;
}

TEST(ContainerSharing, EveryPieceLaysOutAndDrawsAsABoxBuiltAfreshFromCopies) {
  auto box = std::make_unique<ContainerFlowable>(ContainerFlowable::new_pt(mixed_children(120), pt(12), pt(12)));
  box->sides.edit().margin.top = LengthSpec::Points(pt(3));
  box->sides.edit().margin.bottom = LengthSpec::Points(pt(5));
  box->sides.edit().border_width.top = LengthSpec::Points(pt(1));
  box->sides.edit().padding.bottom = LengthSpec::Points(pt(2));
  const Pt w = pt(200), page_h = pt(120);
  BoxedFlowable f = std::move(box);
  int pages = 0, heads_cut_again = 0;
  for (; f && pages < 500; ++pages) {
    const std::string page = "page " + std::to_string(pages + 1);
    expect_same_layout(as_box(*f), w, page_h, page + " rest");
    if (f->wrap(w, page_h).second <= page_h) break;
    std::optional<SplitPair> parts = expect_same_cut(as_box(*f), w, page_h, page);
    ASSERT_TRUE(parts) << page;
    // A head cut again, and the head of that cut cut once more: pieces whose last child is itself a cut piece.
    std::optional<SplitPair> again = expect_same_cut(as_box(*parts->first), w, pt(61), page + " again");
    if (again) {
      ++heads_cut_again;
      expect_same_cut(as_box(*again->first), w, pt(29), page + " once more");
      expect_same_cut(as_box(*again->second), w, pt(17), page + " rest of again");
    }
    f = std::move(parts->second);
  }
  EXPECT_GT(pages, 20);
  EXPECT_LT(pages, 500);
  EXPECT_GT(heads_cut_again, 10);
}

TEST(ContainerSharing, PiecesHoldTheChildrenOfTheBoxTheyWereCutFrom) {
  std::vector<BoxedFlowable> kids;
  for (int i = 0; i < 30; ++i) kids.push_back(TestBox::make("b" + std::to_string(i), 10, 10));
  const ContainerFlowable c = ContainerFlowable::new_pt(std::move(kids), pt(12), pt(12));
  auto parts = c.split(pt(100), pt(95));  // nine whole children
  ASSERT_TRUE(parts);
  const ContainerFlowable& head = as_box(*parts->first);
  const ContainerFlowable& tail = as_box(*parts->second);
  ASSERT_EQ(head.children.size(), 9u);
  ASSERT_EQ(tail.children.size(), 21u);
  EXPECT_EQ(head.children[0], c.children[0]);
  EXPECT_EQ(tail.children[0], c.children[9]);
  EXPECT_EQ(tail.children.at(20), c.children[29]);
  EXPECT_THROW(tail.children.at(21), std::out_of_range);
  // A copy shares them too.
  EXPECT_EQ(as_box(*tail.clone_box()).children[3], c.children[12]);
}

TEST(ContainerSharing, PagingThroughALongBoxMeasuresEachChildABoundedNumberOfTimes) {
  constexpr int kChildren = 3000;
  auto wraps = std::make_shared<int>(0);
  std::vector<BoxedFlowable> kids;
  for (int i = 0; i < kChildren; ++i) {
    auto b = TestBox::make("b", 10, 10);
    b->wraps = wraps;
    if (i % 500 == 4) b->pag.break_after = BreakAfter::Page;
    kids.push_back(std::move(b));
  }
  BoxedFlowable f = std::make_unique<ContainerFlowable>(ContainerFlowable::new_pt(std::move(kids), pt(12), pt(12)));
  const Pt w = pt(100), page_h = pt(100);
  int pages = 0;
  while (f && pages < 1000) {
    ++pages;
    if (f->wrap(w, page_h).second <= page_h) break;
    std::optional<SplitPair> parts = f->split(w, page_h);
    ASSERT_TRUE(parts);
    ASSERT_LE(parts->first->wrap(w, page_h).second, page_h);
    canvas::Canvas c(w, page_h);
    parts->first->draw(c, Pt(), Pt(), w, page_h);
    f = std::move(parts->second);
  }
  EXPECT_EQ(pages, 1 + 6 * 50);  // ten children a page, five on the first, which a forced break ends
  // Once when the box is first measured, then only the few children each page walks.
  EXPECT_LT(*wraps, 3 * kChildren);
}

}  // namespace
}  // namespace vellora::flowable
