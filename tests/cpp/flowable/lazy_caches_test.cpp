// Caches made on first use and decorations kept behind a pointer: nothing is allocated for a box that is never
// measured, copies still share one cache, and what a box computes through them equals a fresh computation.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "box_test_flowables.h"
#include "canvas/canvas.h"
#include "flowable/container.h"
#include "flowable/frame_slack.h"
#include "flowable/lazy_shared.h"
#include "flowable/paragraph.h"
#include "flowable/shared_optional.h"
#include "flowable/shared_value.h"
#include "flowable/table_model.h"
#include "table_test_util.h"

namespace vellora::flowable {
namespace {

using testing::pt;
using testing::TestBox;
using types::Pt;

struct Counted {
  static inline std::atomic<int> made{0};
  Counted() { ++made; }
  int value = 7;
};

TEST(LazyShared, MadeOnceOnFirstUseAndSharedByCopiesMovesMakeNothing) {
  Counted::made = 0;
  LazyShared<Counted> a;
  EXPECT_FALSE(a.made());
  LazyShared<Counted> moved(std::move(a));  // a move hands over nothing and makes nothing
  EXPECT_FALSE(moved.made());
  EXPECT_EQ(Counted::made, 0);

  LazyShared<Counted> copy(moved);  // a copy of an unmade holder makes the object once, for both
  EXPECT_TRUE(moved.made());
  EXPECT_EQ(copy.get(), moved.get());
  EXPECT_EQ(Counted::made, 1);

  LazyShared<Counted> fresh;
  copy = fresh;  // assignment shares the other holder's object
  EXPECT_EQ(copy.get(), fresh.get());
  EXPECT_NE(copy.get(), moved.get());
  EXPECT_EQ(Counted::made, 2);
}

struct Tracked {
  static inline std::atomic<int> alive{0};
  Tracked() { ++alive; }
  ~Tracked() { --alive; }
};

// The object lives exactly as long as the last holder that shares it, however the holders were copied, moved,
// assigned or made on threads at once.
TEST(LazyShared, TheLastHolderToGoFreesTheObject) {
  {
    LazyShared<Tracked> a;
    EXPECT_EQ(Tracked::alive, 0);
    auto b = std::make_unique<LazyShared<Tracked>>(a);
    EXPECT_EQ(Tracked::alive, 1);
    LazyShared<Tracked> c(std::move(*b));
    b.reset();
    EXPECT_EQ(Tracked::alive, 1);
    LazyShared<Tracked> d;
    d.get();
    EXPECT_EQ(Tracked::alive, 2);
    d = c;  // d's own object goes; d now shares a's
    EXPECT_EQ(Tracked::alive, 1);
    d = LazyShared<Tracked>();  // a move of an unmade holder leaves d unmade
    EXPECT_FALSE(d.made());
    a = a;
    EXPECT_EQ(a.get(), c.get());
    std::vector<std::thread> threads;
    std::vector<LazyShared<Tracked>> copies(8);
    for (size_t i = 0; i < copies.size(); ++i) threads.emplace_back([&, i] { copies[i] = a; });
    for (auto& t : threads) t.join();
    for (const auto& h : copies) EXPECT_EQ(h.get(), a.get());
    EXPECT_EQ(Tracked::alive, 1);
  }
  EXPECT_EQ(Tracked::alive, 0);
}

TEST(LazyShared, ThreadsAskingTogetherGetOneObject) {
  Counted::made = 0;
  LazyShared<Counted> h;
  std::vector<const Counted*> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = h.get(); });
  for (auto& t : threads) t.join();
  for (const Counted* p : seen) EXPECT_EQ(p, h.get());
  EXPECT_EQ(h->value, 7);
  EXPECT_GE(Counted::made, 1);  // a losing thread may make one that is dropped; every thread sees the winner
}

TEST(LazyShared, ReleaseDropsOnlyThisHoldersShareAndTheNextUseMakesAFreshOne) {
  Counted::made = 0;
  LazyShared<Counted> a;
  a->value = 9;
  LazyShared<Counted> copy(a);
  a.release();
  EXPECT_FALSE(a.made());
  EXPECT_EQ(copy->value, 9);  // a copy keeps the object it shares
  EXPECT_EQ(a->value, 7);     // made again, fresh
  EXPECT_EQ(Counted::made, 2);
}

TEST(SharedValue, CopiesShareUntilOneIsEditedAndEditsNeverReachAnotherHolder) {
  const SharedValue<BoxSides> plain;
  SharedValue<BoxSides> a;
  EXPECT_TRUE(a.shares_with(plain));  // every default holder shares one record
  EXPECT_EQ(*a, BoxSides{});
  a.edit().margin.top = LengthSpec::Points(pt(3));
  EXPECT_FALSE(a.shares_with(plain));
  EXPECT_EQ(plain->margin.top, LengthSpec::Points({}));

  SharedValue<BoxSides> b = a;
  EXPECT_TRUE(b.shares_with(a));
  b.edit().padding.left = LengthSpec::Em(2.0f);
  EXPECT_EQ(a->padding.left, LengthSpec::Points({}));
  EXPECT_EQ(b->margin.top, LengthSpec::Points(pt(3)));
  BoxSides* own = &b.edit();
  EXPECT_EQ(&b.edit(), own);  // a record held alone is changed in place
}

TEST(SharedValue, InternedEqualValuesShareOneRecordEqualToAFreshOne) {
  BoxSides one;
  one.margin.bottom = LengthSpec::Em(1.0f);
  one.border_color[2] = types::Color{1.0f, 0.0f, 0.0f};
  BoxSides other = one;
  other.padding.top = LengthSpec::Percent(0.25f);

  auto first = SharedValue<BoxSides>::interned(one);
  // Other values in between: the record of `one` is still among the recent ones.
  for (int i = 0; i < 5; ++i) {
    BoxSides v = other;
    v.margin.left = LengthSpec::Points(pt(i));
    EXPECT_EQ(*SharedValue<BoxSides>::interned(v), v);
  }
  auto again = SharedValue<BoxSides>::interned(one);
  EXPECT_TRUE(again.shares_with(first));
  EXPECT_EQ(*again, one);
  EXPECT_FALSE(SharedValue<BoxSides>::interned(other).shares_with(first));

  again.edit().margin.bottom = LengthSpec::Points({});  // copies: the interned record is held by the list too
  EXPECT_EQ(*first, one);
  EXPECT_EQ(*SharedValue<BoxSides>::interned(one), one);

  // Past the recent ones a value gets a record of its own, still equal.
  for (size_t i = 0; i < 3 * kMaxInternedValues; ++i) {
    BoxSides v = other;
    v.margin.right = LengthSpec::Points(pt(static_cast<double>(i) + 100));
    SharedValue<BoxSides>::interned(v);
  }
  auto late = SharedValue<BoxSides>::interned(one);
  EXPECT_EQ(*late, one);
  EXPECT_EQ(late, first);
}

TEST(SharedOptional, ReadsLikeAnOptionalAndCopiesShareTheValue) {
  SharedOptional<std::string> none;
  EXPECT_FALSE(none);
  EXPECT_TRUE(none == SharedOptional<std::string>(std::nullopt));
  SharedOptional<std::string> a = std::optional<std::string>("clip");
  SharedOptional<std::string> b = a;
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(&*a, &*b);
  EXPECT_EQ(b->size(), 4u);
  EXPECT_TRUE(a == SharedOptional<std::string>(std::string("clip")));  // equal values, separate storage
  EXPECT_FALSE(a == none);
  b.reset();
  EXPECT_FALSE(b);
  EXPECT_TRUE(a);
}

std::vector<canvas::Command> drawn(const Flowable& f, Pt w, Pt h) {
  canvas::Canvas c(w, h);
  f.draw(c, pt(5), pt(9), w, h);
  return c.commands;
}

ContainerFlowable sample_box() {
  std::vector<BoxedFlowable> kids;
  kids.push_back(TestBox::make("a", 40, 30));
  kids.push_back(std::make_unique<Paragraph>(Paragraph("lazy caches hold the same lines as fresh ones do")));
  kids.push_back(TestBox::make("b", 60, 25));
  ContainerFlowable c = ContainerFlowable::new_pt(std::move(kids), pt(12), pt(12));
  c.sides.edit().padding.top = LengthSpec::Points(pt(4));
  c.sides.edit().margin.left = LengthSpec::Points(pt(6));
  return c;
}

TEST(LazyCaches, BoxLaidOutThroughAMemoMadeOnFirstUseMatchesAFreshBox) {
  const ContainerFlowable box = sample_box();
  EXPECT_FALSE(box.layout_cache.made());  // nothing allocated before the first layout
  const ContainerFlowable early_copy = box;  // copied before first use: still one memo for both
  EXPECT_EQ(early_copy.layout_cache.get(), box.layout_cache.get());

  for (Pt w : {pt(80), pt(300)}) {
    for (Pt h : {pt(50), kUnboundedHeight}) {
      const ContainerFlowable fresh = sample_box();
      EXPECT_EQ(box.wrap(w, h), fresh.wrap(w, h));
      EXPECT_EQ(early_copy.wrap(w, h), fresh.wrap(w, h));  // served from the shared memo
      EXPECT_EQ(drawn(box, w, h), drawn(fresh, w, h));
      auto cut = box.split(w, pt(50));
      auto fresh_cut = fresh.split(w, pt(50));
      ASSERT_EQ(cut.has_value(), fresh_cut.has_value());
      if (cut) {
        EXPECT_FALSE(dynamic_cast<const ContainerFlowable&>(*cut->second).layout_cache.made());
        EXPECT_EQ(drawn(*cut->first, w, h), drawn(*fresh_cut->first, w, h));
        EXPECT_EQ(drawn(*cut->second, w, h), drawn(*fresh_cut->second, w, h));
      }
    }
  }
}

// A split that cut nothing is kept for its size and frame slack: asked again there it still cuts nothing, and at
// another size or slack it cuts as a box never asked before.
TEST(LazyCaches, ARefusedSplitIsAskedAfreshAtAnotherSizeOrSlack) {
  const ContainerFlowable box = sample_box();
  ASSERT_FALSE(box.split(pt(300), pt(10)).has_value());
  ASSERT_FALSE(box.split(pt(300), pt(10)).has_value());
  {
    FrameSlackScope slack({pt(5), pt(5)});
    EXPECT_EQ(box.split(pt(300), pt(10)).has_value(), sample_box().split(pt(300), pt(10)).has_value());
  }
  auto cut = box.split(pt(300), pt(50));
  auto fresh_cut = sample_box().split(pt(300), pt(50));
  ASSERT_TRUE(cut.has_value());
  ASSERT_TRUE(fresh_cut.has_value());
  EXPECT_EQ(drawn(*cut->first, pt(300), pt(50)), drawn(*fresh_cut->first, pt(300), pt(50)));
  EXPECT_EQ(drawn(*cut->second, pt(300), pt(50)), drawn(*fresh_cut->second, pt(300), pt(50)));
  EXPECT_FALSE(box.split(pt(300), pt(10)).has_value());
}

// Cells of several lines, a spanning cell and a header, so that rows differ in height and lines.
TableFlowable sample_table() {
  using table_test::cell;
  using table_test::TableRow;
  std::vector<TableRow> rows;
  for (int r = 0; r < 12; ++r) {
    TableRow row;
    row.push_back(cell("row " + std::to_string(r) + " has words that wrap in narrow columns"));
    row.push_back(cell(std::string(static_cast<size_t>(r % 5 + 1), 'w') + " end", 2.0));
    if (r % 4 == 0) {
      row.push_back(cell("spans two", 1.0, 2));
    } else {
      row.push_back(cell("c"));
      row.push_back(cell("d e f"));
    }
    rows.push_back(std::move(row));
  }
  std::vector<TableRow> header{{cell("head one"), cell("head two"), cell("three"), cell("four")}};
  return TableFlowable::create(std::move(rows)).with_header(std::move(header));
}

bool any_cell_cache_made(const TableFlowable& t) {
  for (const auto* rows : {&t.data->header_rows, &t.data->body_rows}) {
    for (const TableRow& row : *rows) {
      for (const TableCell& c : row) {
        if (c.width_cache.made() || c.lines_cache.made()) return true;
      }
    }
  }
  return false;
}

TEST(LazyCaches, TableLetsItsCellCachesGoOnceLaidOutAndStillMatchesAFreshTable) {
  const TableFlowable t = sample_table();
  const Pt first_w = pt(60);
  t.wrap(first_w, kUnboundedHeight);
  ASSERT_NE(t.data->built_layout_cache(), nullptr);
  EXPECT_FALSE(any_cell_cache_made(t));  // the rows' lines live in the table's cache only

  // Later layouts (the first width, other widths, split pieces) measure again where they need to and give what
  // a new table measured straight at that width gives.
  for (Pt w : {first_w, pt(35), pt(140)}) {
    for (Pt h : {pt(9), pt(30), kUnboundedHeight}) {
      const TableFlowable fresh = sample_table();
      EXPECT_EQ(t.wrap(w, h), fresh.wrap(w, h));
      EXPECT_EQ(drawn(t, w, h), drawn(fresh, w, h));
      auto cut = t.split(w, h);
      auto fresh_cut = fresh.split(w, h);
      ASSERT_EQ(cut.has_value(), fresh_cut.has_value());
      if (cut) {
        EXPECT_EQ(drawn(*cut->first, w, h), drawn(*fresh_cut->first, w, h));
        EXPECT_EQ(drawn(*cut->second, w, h), drawn(*fresh_cut->second, w, h));
      }
    }
  }
}

TEST(LazyCaches, ParagraphCachesAreMadeWhenMeasuredAndSharedWithCopies) {
  Paragraph p("words to break into lines at two widths");
  EXPECT_FALSE(p.width_cache.made());
  EXPECT_FALSE(p.lines_cache.made());
  const Paragraph copy = p;
  EXPECT_EQ(copy.lines_cache.get(), p.lines_cache.get());
  for (Pt w : {pt(40), pt(120)}) {
    const Paragraph fresh("words to break into lines at two widths");
    EXPECT_EQ(*p.layout_lines(w), *fresh.layout_lines(w));
    EXPECT_EQ(*copy.layout_lines(w), *fresh.layout_lines(w));
  }
  EXPECT_EQ(p.lines_cache->cache.size(), 2u);
}

}  // namespace
}  // namespace vellora::flowable
