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
#include "flowable/lazy_shared.h"
#include "flowable/paragraph.h"
#include "flowable/shared_optional.h"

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
  c.padding.top = LengthSpec::Points(pt(4));
  c.margin.left = LengthSpec::Points(pt(6));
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
