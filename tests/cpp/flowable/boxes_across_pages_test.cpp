// Boxes cut across pages: each out-of-flow child goes with the in-flow child after it and is drawn once, children
// positioned against the page are drawn with every piece, and a box that starts a page after an unforced break
// loses the top margins that adjoin the break; forced onto an empty page, also those inside its top border and
// padding, its table's first row and its flex box's first line.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "canvas/canvas.h"
#include "flowable/container.h"
#include "flowable/flex.h"
#include "flowable/list_item.h"
#include "flowable/meta.h"
#include "flowable/paragraph.h"
#include "flowable/positioned.h"
#include "flowable/table_model.h"
#include "frame/test_flowables.h"
#include "table_test_util.h"

namespace vellora::flowable {
namespace {

using layouttest::box;
using layouttest::lines;
using layouttest::metas;
using layouttest::pt;
using layouttest::Traits;
using types::Pt;

const Pt kWidth = pt(200);

BoxedFlowable absolute(const std::string& label) {
  Traits t;
  t.out_of_flow = true;
  return box(10, 10, label, t);
}

BoxedFlowable fixed(const std::string& label) {
  Traits t;
  t.out_of_flow = true;
  t.fixed = true;
  return box(10, 10, label, t);
}

std::unique_ptr<ContainerFlowable> holding(std::vector<BoxedFlowable> kids, double margin_top = 0) {
  auto c = std::make_unique<ContainerFlowable>(ContainerFlowable::new_pt(std::move(kids), pt(12), pt(12)));
  if (margin_top != 0) c->sides.edit().margin.top = LengthSpec::Points(pt(margin_top));
  return c;
}

// The labels the box draws, in order.
std::vector<std::string> drawn(const Flowable& f, Pt h = kUnboundedHeight) {
  canvas::Canvas c(kWidth, pt(1000));
  f.draw(c, Pt(), Pt(), kWidth, h);
  return metas(c.commands, "test.draw");
}

// The y at which each test box is drawn, by label (the rectangle that follows its label).
std::map<std::string, double> drawn_at(const Flowable& f) {
  canvas::Canvas c(kWidth, pt(1000));
  f.draw(c, Pt(), Pt(), kWidth, kUnboundedHeight);
  std::map<std::string, double> out;
  std::string label;
  for (const auto& cmd : c.commands) {
    if (const auto* m = std::get_if<canvas::Meta>(&cmd.as_variant()); m && m->key == "test.draw") label = m->value;
    if (const auto* r = std::get_if<canvas::DrawRect>(&cmd.as_variant()); r && !label.empty()) {
      out[label] = static_cast<double>(r->y.to_milli()) / 1000.0;
      label.clear();
    }
  }
  return out;
}

template <class... F>
std::vector<BoxedFlowable> kids(F&&... f) {
  return layouttest::story(std::forward<F>(f)...);
}

TEST(OutOfFlowPieces, EachGoesWithTheInFlowChildAfterIt) {
  // o (absolute), a (100 pt), p (absolute), b (900 pt, refuses to split), f (fixed), c (10 pt), q (absolute).
  auto c = holding(kids(absolute("o"), box(10, 100, "a"), absolute("p"), box(10, 900, "b"), fixed("f"),
                        box(10, 10, "c"), absolute("q")));
  auto parts = c->split(kWidth, pt(500));
  ASSERT_TRUE(parts);
  EXPECT_EQ(drawn(*parts->first), (std::vector<std::string>{"a", "o", "f"}));  // in-flow first, then z-order
  EXPECT_EQ(drawn(*parts->second), (std::vector<std::string>{"b", "c", "p", "f", "q"}));
  // The children in place: head o, a, f; tail p, b, f, c, q.
  auto order = [](const Flowable& piece) {
    std::vector<std::string> out;
    for (const Flowable* k : dynamic_cast<const ContainerFlowable&>(piece).children) out.push_back(drawn(*k)[0]);
    return out;
  };
  EXPECT_EQ(order(*parts->first), (std::vector<std::string>{"o", "a", "f"}));
  EXPECT_EQ(order(*parts->second), (std::vector<std::string>{"p", "b", "f", "c", "q"}));
  // Static positions within each piece: p stands at b's top, q below c.
  const auto tail_at = drawn_at(*parts->second);
  EXPECT_EQ(tail_at.at("p"), tail_at.at("b"));
  EXPECT_EQ(tail_at.at("q"), 910.0);
}

// A forced break keeps the out-of-flow children standing before it on the page where their place is; without it
// they go with the in-flow child after them.
TEST(OutOfFlowPieces, BeforeAForcedBreakTheyStayOnItsPage) {
  struct Case {
    const char* name;
    bool break_after_a, break_before_b;
    std::vector<std::string> head, tail;
  } cases[] = {
      {"break before b", false, true, {"o", "a", "p", "f"}, {"b", "q", "c", "f"}},
      {"break after a", true, false, {"o", "a", "p", "f"}, {"b", "q", "c", "f"}},
      {"both", true, true, {"o", "a", "p", "f"}, {"b", "q", "c", "f"}},
  };
  for (const Case& k : cases) {
    Traits after, before;
    if (k.break_after_a) after.pagination.break_after = BreakAfter::Page;
    if (k.break_before_b) before.pagination.break_before = BreakAfter::Page;
    // o (absolute), a (100 pt), p (absolute), f (fixed), b (100 pt), q (absolute), c (10 pt): room for all.
    auto c = holding(kids(absolute("o"), box(10, 100, "a", after), absolute("p"), fixed("f"),
                          box(10, 100, "b", before), absolute("q"), box(10, 10, "c")));
    auto parts = c->split(kWidth, pt(500));
    ASSERT_TRUE(parts) << k.name;
    auto order = [](const Flowable& piece) {
      std::vector<std::string> out;
      for (const Flowable* kid : dynamic_cast<const ContainerFlowable&>(piece).children) out.push_back(drawn(*kid)[0]);
      return out;
    };
    EXPECT_EQ(order(*parts->first), k.head) << k.name;
    EXPECT_EQ(order(*parts->second), k.tail) << k.name;
    // p keeps its static place below a, on the first page.
    const auto head_at = drawn_at(*parts->first);
    EXPECT_EQ(head_at.at("p"), 100.0) << k.name;
  }
}

TEST(OutOfFlowPieces, AroundACutChild) {
  // a (100 pt), then a 40-line block cut at 500 pt; an absolute box before the cut block goes with its head, one
  // after the last child with the last piece.
  auto make = [](bool before, bool after) {
    std::vector<BoxedFlowable> k;
    k.push_back(box(10, 100, "a"));
    if (before) k.push_back(absolute("o"));
    k.push_back(lines(10, 20, 40, "L"));
    if (after) k.push_back(absolute("q"));
    return holding(std::move(k));
  };
  for (const auto& [before, after, head, tail] :
       {std::tuple{true, false, std::vector<std::string>{"a", "L", "o"}, std::vector<std::string>{"L'"}},
        std::tuple{false, true, std::vector<std::string>{"a", "L"}, std::vector<std::string>{"L'", "q"}}}) {
    auto parts = make(before, after)->split(kWidth, pt(500));
    ASSERT_TRUE(parts);
    EXPECT_EQ(drawn(*parts->first), head);
    EXPECT_EQ(drawn(*parts->second), tail);
    // Cut again: the rest's pieces keep the box standing after the last child in the last one only.
    auto again = parts->second->split(kWidth, pt(300));
    ASSERT_TRUE(again);
    EXPECT_EQ(drawn(*again->first), (std::vector<std::string>{"L'"}));
    EXPECT_EQ(drawn(*again->second), after ? (std::vector<std::string>{"L''", "q"}) : std::vector<std::string>{"L''"});
  }
}

// Cuts the box page after page at (kWidth, page_h), as frame placement does; the labels each page draws.
std::vector<std::vector<std::string>> page_through(BoxedFlowable f, Pt page_h) {
  std::vector<std::vector<std::string>> pages;
  while (f && pages.size() < 2000) {
    if (f->wrap(kWidth, page_h).second <= page_h) {
      pages.push_back(drawn(*f, page_h));
      break;
    }
    std::optional<SplitPair> parts = f->split(kWidth, page_h);
    if (!parts) parts = f->forced_split(kWidth, page_h);
    if (!parts) {
      pages.push_back(drawn(*f, page_h));
      break;
    }
    pages.push_back(drawn(*parts->first, page_h));
    f = std::move(parts->second);
  }
  return pages;
}

// Nested boxes (some with margins, some relatively positioned or with metadata) of blocks of lines, whole boxes
// and absolute markers m0, m1, ...
BoxedFlowable nested(std::mt19937& rng, int depth, int& markers) {
  std::vector<BoxedFlowable> k;
  const int n = 2 + static_cast<int>(rng() % 6);
  for (int i = 0; i < n; ++i) {
    const unsigned pick = rng() % 10;
    if (pick < 3) {
      k.push_back(absolute("m" + std::to_string(markers++)));
    } else if (pick < 6 && depth < 4) {
      k.push_back(nested(rng, depth + 1, markers));
    } else if (pick < 8) {
      k.push_back(lines(10, 12, 1 + static_cast<int>(rng() % 30), "l"));
    } else {
      k.push_back(box(10, 5 + rng() % 80, "b"));
    }
  }
  auto c = holding(std::move(k), rng() % 3 == 0 ? 8 : 0);
  c->establishes_containing_block = rng() % 2 == 0;
  BoxedFlowable out = std::move(c);
  if (rng() % 4 == 0) {
    auto rel = std::make_unique<RelativePositionedFlowable>();
    rel->top = LengthSpec::Points(pt(3));
    rel->inner = std::move(out);
    out = std::move(rel);
  }
  if (rng() % 4 == 0) out = std::make_unique<MetaFlowable>(std::move(out), MetadataPairs{{"vlr.owner.tag", "div"}});
  return out;
}

TEST(OutOfFlowPieces, SeededNestedBoxesDrawEveryMarkerOnce) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    std::mt19937 rng(seed);
    int markers = 0;
    std::vector<BoxedFlowable> top;
    for (int i = 0; i < 12; ++i) top.push_back(nested(rng, 0, markers));
    top.push_back(fixed("F"));
    const auto pages = page_through(holding(std::move(top)), pt(300));
    ASSERT_GE(pages.size(), 5u) << seed;
    std::map<std::string, int> count;
    for (const auto& page : pages) {
      for (const auto& label : page) ++count[label];
      EXPECT_EQ(std::count(page.begin(), page.end(), "F"), 1) << seed;  // the fixed box on every page
    }
    for (int m = 0; m < markers; ++m) EXPECT_EQ(count["m" + std::to_string(m)], 1) << seed << " m" << m;
  }
}

// --- Top margins at a page's top after an unforced break, or forced onto an empty page.

double height_of(const Flowable& f) { return f.wrap(kWidth, kUnboundedHeight).second.to_milli() / 1000.0; }

TEST(TopTruncated, DropsTheMarginsThatAdjoinTheTop) {
  struct Case {
    const char* name;
    double outer_margin, border, padding, inner_margin;
    double before, after, forced;  // outer heights: whole, after a break, forced onto an empty frame
  };
  // An outer box holding an inner box (holding a 10 pt block) and a 5 pt block.
  const Case cases[] = {
      {"outer margin", 40, 0, 0, 0, 55, 15, 15},
      {"nested margins", 10, 0, 0, 30, 55, 15, 15},
      {"top border keeps the inner margin", 0, 2, 0, 30, 47, 47, 17},
      {"border and outer margin", 10, 2, 0, 30, 57, 47, 17},
      {"top padding keeps the inner margin", 10, 0, 5, 30, 60, 50, 20},
  };
  for (const Case& c : cases) {
    auto outer = holding(kids(holding(kids(box(10, 10, "x")), c.inner_margin), box(10, 5, "y")), c.outer_margin);
    if (c.border) outer->sides.edit().border_width.top = LengthSpec::Points(pt(c.border));
    if (c.padding) outer->sides.edit().padding.top = LengthSpec::Points(pt(c.padding));
    EXPECT_EQ(height_of(*outer), c.before) << c.name;
    BoxedFlowable t = outer->top_truncated(TopCut{});
    EXPECT_EQ(t ? height_of(*t) : c.before, c.after) << c.name;
    BoxedFlowable forced = outer->top_truncated(TopCut{true, kWidth});
    EXPECT_EQ(forced ? height_of(*forced) : c.before, c.forced) << c.name;
    EXPECT_EQ(height_of(*outer), c.before) << c.name;  // the box itself is unchanged
  }
  // Nothing to drop: nothing made.
  EXPECT_FALSE(holding(kids(holding(kids(box(10, 10, "x"))), box(10, 5, "y")))->top_truncated(TopCut{}));
  EXPECT_FALSE(Paragraph("text").top_truncated(TopCut{}));
  EXPECT_FALSE(box(10, 10, "x")->top_truncated(TopCut{}));
}

// Three 80 pt items, each holding a 10 pt block under a 30 pt margin: two a line when the row wraps.
FlexFlowable three_items(style::FlexDirectionMode direction, style::FlexWrapMode wrap) {
  FlexFlowable f;
  for (int i = 0; i < 3; ++i) {
    f.items.emplace_back(holding(kids(box(80, 10, "i" + std::to_string(i))), 30), 0.0f, 1.0f,
                         LengthSpec::Points(pt(80)), std::nullopt);
  }
  f.direction = direction;
  f.wrap_mode = wrap;
  return f;
}

TEST(TopTruncated, ForcedReachesTheItemsOfAFlexBoxsFirstLine) {
  using style::FlexDirectionMode;
  using style::FlexWrapMode;
  struct Case {
    const char* name;
    FlexDirectionMode direction;
    FlexWrapMode wrap;
    double before, forced;
  };
  const Case cases[] = {
      {"row", FlexDirectionMode::Row, FlexWrapMode::NoWrap, 40, 10},
      {"wrapping row: the second line keeps its margins", FlexDirectionMode::Row, FlexWrapMode::Wrap, 80, 50},
      {"column: its first item", FlexDirectionMode::Column, FlexWrapMode::NoWrap, 120, 90},
  };
  const std::vector<std::string> all{"i0", "i1", "i2"};
  for (const Case& c : cases) {
    const FlexFlowable f = three_items(c.direction, c.wrap);
    EXPECT_EQ(height_of(f), c.before) << c.name;
    EXPECT_FALSE(f.top_truncated(TopCut{})) << c.name;  // a break keeps the items' margins
    BoxedFlowable t = f.top_truncated(TopCut{true, kWidth});
    ASSERT_TRUE(t) << c.name;
    EXPECT_EQ(height_of(*t), c.forced) << c.name;
    EXPECT_EQ(drawn(*t), all) << c.name;
    EXPECT_FALSE(t->top_truncated(TopCut{true, kWidth})) << c.name;  // nothing more to drop
    EXPECT_EQ(height_of(f), c.before) << c.name;
  }
  // Cut after the truncated line, the wrapping row hands every other item on once.
  BoxedFlowable t = three_items(FlexDirectionMode::Row, FlexWrapMode::Wrap).top_truncated(TopCut{true, kWidth});
  std::optional<SplitPair> parts = t->split(kWidth, pt(30));
  ASSERT_TRUE(parts);
  EXPECT_EQ(drawn(*parts->first), (std::vector<std::string>{"i0", "i1"}));
  EXPECT_EQ(drawn(*parts->second), (std::vector<std::string>{"i2"}));
  EXPECT_EQ(height_of(*parts->second), 40);
  // Narrower, one item a line: a cut between the truncated items.
  parts = t->split(pt(100), pt(15));
  ASSERT_TRUE(parts);
  EXPECT_EQ(drawn(*parts->first), (std::vector<std::string>{"i0"}));
  EXPECT_EQ(drawn(*parts->second), (std::vector<std::string>{"i1", "i2"}));
  EXPECT_EQ(parts->second->wrap(pt(100), kUnboundedHeight).second, pt(50));
}

TEST(TopTruncated, ForcedReachesTheCellsOfATablesFirstBodyRow) {
  auto table = [](bool header) {
    std::vector<TableRow> rows(2);
    for (TableRow& r : rows) {
      TableCell c = table_test::cell("");
      c.content = holding(kids(box(10, 10, "x")), 30);
      r.push_back(std::move(c));
    }
    TableFlowable t = TableFlowable::create(std::move(rows));
    if (header) t = std::move(t).with_header({TableRow{table_test::cell("h")}});
    return t;
  };
  const TableFlowable plain = table(false);
  EXPECT_EQ(height_of(plain), 80);
  EXPECT_FALSE(plain.top_truncated(TopCut{}));
  BoxedFlowable t = plain.top_truncated(TopCut{true, kWidth});
  ASSERT_TRUE(t);
  EXPECT_EQ(height_of(*t), 50);  // the second row keeps its margin
  EXPECT_EQ(drawn(*t), (std::vector<std::string>{"x", "x"}));
  // Under header rows too: the first body row's cells lose their margins, the header keeps its place.
  const TableFlowable headed = table(true);
  BoxedFlowable h = headed.top_truncated(TopCut{true, kWidth});
  ASSERT_TRUE(h);
  EXPECT_EQ(height_of(headed) - height_of(*h), 30);
  EXPECT_EQ(drawn(*h), (std::vector<std::string>{"x", "x"}));
  EXPECT_DOUBLE_EQ(drawn_at(*h).at("x"), drawn_at(headed).at("x") - 30);
  EXPECT_FALSE(h->top_truncated(TopCut{true, kWidth}));  // nothing more to drop
}

TEST(TopTruncated, WrappersPassItToTheirBox) {
  auto inner = [] { return holding(kids(box(10, 10, "x")), 30); };
  BoxedFlowable meta = std::make_unique<MetaFlowable>(inner(), MetadataPairs{{"vlr.owner.tag", "p"}});
  auto rel = std::make_unique<RelativePositionedFlowable>();
  rel->inner = inner();
  // A list item is as tall as the taller of its marker and its body.
  BoxedFlowable item = std::make_unique<ListItemFlowable>(Paragraph("1."), inner(), pt(6));
  const double marker = height_of(Paragraph("1."));
  ASSERT_LT(marker, 40.0);
  const std::vector<std::pair<const Flowable*, double>> cases{{meta.get(), 10}, {rel.get(), 10},
                                                              {item.get(), std::max(marker, 10.0)}};
  for (const auto& [f, after] : cases) {
    EXPECT_EQ(height_of(*f), 40.0) << f->debug_name();
    BoxedFlowable t = f->top_truncated(TopCut{});
    ASSERT_TRUE(t) << f->debug_name();
    EXPECT_EQ(t->debug_name(), f->debug_name());
    EXPECT_EQ(height_of(*t), after) << f->debug_name();
  }
  EXPECT_EQ(*dynamic_cast<const MetaFlowable&>(*meta->top_truncated(TopCut{})).pairs(),
            *dynamic_cast<const MetaFlowable&>(*meta).pairs());
}

TEST(TopTruncated, KeepsAnOutOfFlowChildInItsPlace) {
  auto c = holding(kids(absolute("o"), holding(kids(box(10, 10, "x")), 30), box(10, 5, "y")), 20);
  BoxedFlowable t = c->top_truncated(TopCut{});
  ASSERT_TRUE(t);
  EXPECT_EQ(drawn(*t), (std::vector<std::string>{"x", "y", "o"}));
  const auto at = drawn_at(*t);
  EXPECT_EQ(at.at("o"), 0.0);
  EXPECT_EQ(at.at("x"), 0.0);
  EXPECT_EQ(at.at("y"), 10.0);
  // Truncating again changes nothing more.
  EXPECT_FALSE(t->top_truncated(TopCut{}));
}

TEST(TopTruncated, TheChildThatStartsATailAfterItDidNotFit) {
  struct Case {
    const char* name;
    Traits second;  // of the 30 pt-margin box that follows a 100 pt block
    bool keep;      // the second box keeps whole and is 250 pt tall
    double tail_height;
  };
  Traits before, after, plain;
  before.pagination.break_before = BreakAfter::Page;
  after.pagination.break_after = BreakAfter::Page;
  const Case cases[] = {
      {"moved whole for want of room", plain, false, 400},
      {"kept whole", plain, true, 250},
      {"forced break before", before, false, 430},
  };
  for (const Case& c : cases) {
    auto second = holding(kids(box(10, c.keep ? 250 : 400, "b", c.second)), 30);
    if (c.keep) second->pagination_spec.break_inside = BreakInside::Avoid;
    second->pagination_spec.break_before = c.second.pagination.break_before;
    auto outer = holding(kids(box(10, 100, "a"), std::move(second)));
    auto parts = outer->split(kWidth, pt(300));
    ASSERT_TRUE(parts) << c.name;
    EXPECT_EQ(height_of(*parts->first), 100.0) << c.name;
    EXPECT_EQ(height_of(*parts->second), c.tail_height) << c.name;
  }
  {  // after a forced break the next child keeps its margin
    auto outer = holding(kids(box(10, 100, "a", after), holding(kids(box(10, 10, "b")), 30)));
    auto parts = outer->split(kWidth, pt(300));
    ASSERT_TRUE(parts);
    EXPECT_EQ(height_of(*parts->second), 40.0);
  }
  {  // a cut child's rest has no top edges of its own; what follows it is untouched
    auto outer = holding(kids(box(10, 100, "a"), holding(kids(lines(10, 20, 20, "L")), 30)));
    auto parts = outer->split(kWidth, pt(300));
    ASSERT_TRUE(parts);
    EXPECT_EQ(height_of(*parts->first), 290.0);
    EXPECT_EQ(height_of(*parts->second), 240.0);
  }
}

}  // namespace
}  // namespace vellora::flowable
