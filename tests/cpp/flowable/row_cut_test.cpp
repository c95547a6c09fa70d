// Forced cuts of rows of boxes and of pictures taller than a page: every item of a row is cut at its own place and
// width, an item with nothing left leaves its slot empty, what follows a picture that cannot be cut starts the next
// page, every cut makes progress, and large or deep rows cost time linear in their content.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "flowable/container.h"
#include "flowable/flex.h"
#include "flowable/inline_block.h"
#include "flowable/leaf.h"
#include "flowable/meta.h"
#include "flowable/paragraph.h"
#include "flowable/positioned.h"
#include "flowable_test_support.h"
#include "forced_pages.h"

namespace vellora::flowable {
namespace {

using forced_pages::paginate;
using flowtest::pt;
using forced_pages::strings;
using forced_pages::texts;
using types::Pt;

std::vector<std::string> numbered(const std::string& word, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(word + " " + std::to_string(i));
  return out;
}

template <class... F>
std::vector<BoxedFlowable> boxes(F&&... f) {
  std::vector<BoxedFlowable> out;
  (out.push_back(std::forward<F>(f)), ...);
  return out;
}

BoxedFlowable block(std::vector<BoxedFlowable> kids, const char* role = nullptr) {
  ContainerFlowable c = ContainerFlowable::new_pt(std::move(kids), pt(12), pt(12));
  if (role) c = std::move(c).with_tag_role(role);
  return std::make_unique<ContainerFlowable>(std::move(c));
}

// A block of one-line paragraphs "<word> 0" ... "<word> n-1".
BoxedFlowable column(const std::string& word, int n, const char* role = nullptr) {
  std::vector<BoxedFlowable> kids;
  for (const std::string& t : numbered(word, n)) kids.push_back(std::make_unique<Paragraph>(t));
  return block(std::move(kids), role);
}

BoxedFlowable text(const std::string& t) { return std::make_unique<Paragraph>(t); }
BoxedFlowable picture(double h) { return std::make_unique<Spacer>(pt(h)); }

FlexItem item(BoxedFlowable f, float grow, std::optional<double> basis = std::nullopt) {
  std::optional<LengthSpec> b;
  if (basis) b = LengthSpec::Points(pt(*basis));
  return FlexItem(std::move(f), grow, 1.0f, b, std::nullopt);
}

FlexFlowable flex(std::vector<FlexItem> items, bool wrap = false) {
  FlexFlowable f;
  f.items = std::move(items);
  f.gap = LengthSpec::Points(pt(10));
  f.em_base = f.rem_base = pt(12);
  f.wrap_mode = wrap ? style::FlexWrapMode::Wrap : style::FlexWrapMode::NoWrap;
  return f;
}

// The row inside the box the HTML layer puts around every flex container.
BoxedFlowable boxed(FlexFlowable f) { return block(boxes(std::make_unique<FlexFlowable>(std::move(f)))); }

// The x of every string drawn, by its word, over all pages.
std::map<std::string, std::set<int64_t>> xs_by_word(const std::vector<std::vector<canvas::Command>>& pages) {
  std::map<std::string, std::set<int64_t>> out;
  for (const auto& p : pages) {
    for (const canvas::DrawString& s : strings(p)) out[s.text.substr(0, s.text.find(' '))].insert(s.x.to_milli());
  }
  return out;
}

size_t tags_on(const std::vector<canvas::Command>& page, const std::string& role) {
  size_t n = 0;
  for (const auto& c : page) {
    if (const auto* t = std::get_if<canvas::BeginTag>(&c.as_variant()); t && t->role == role) ++n;
  }
  return n;
}

TEST(RowCut, ASidebarBesideALongColumnKeepsEveryLineAndBothColumnsTheirPlace) {
  std::vector<FlexItem> items;
  items.push_back(item(block(boxes(text("Sidebar")), "Aside"), 0.0f, 80));
  items.push_back(item(column("para", 100, "Main"), 1.0f));
  BoxedFlowable row = boxed(flex(std::move(items)));
  EXPECT_FALSE(row->split(pt(300), pt(100)).has_value());  // a row of several items has no ordinary split
  const auto pages = paginate(std::move(row), pt(300), pt(100));
  std::vector<std::string> want{"Sidebar"};
  for (const std::string& t : numbered("para", 100)) want.push_back(t);
  EXPECT_EQ(texts(pages), want);
  EXPECT_EQ(pages.size(), 17u);  // six 14.4 pt lines a page
  const auto xs = xs_by_word(pages);
  EXPECT_EQ(xs.at("para"), (std::set<int64_t>{90'000}));  // 80 pt sidebar and a 10 pt gap, on every page
  // The main column draws one piece a page; the sidebar, ended on the first, leaves its slot empty after it.
  for (size_t p = 0; p < pages.size(); ++p) {
    EXPECT_EQ(tags_on(pages[p], "Aside"), p == 0 ? 1u : 0u) << "page " << p + 1;
    EXPECT_EQ(tags_on(pages[p], "Main"), 1u) << "page " << p + 1;
  }
}

// A sidebar of one line (ending on the first page) or of eight (on the second), its box painted and edged, inside
// the wrappers the HTML layer may put around an item.
struct EndedItem {
  const char* name;
  int lines;
  bool meta, relative;
};

class AnEndedItem : public ::testing::TestWithParam<EndedItem> {};

TEST_P(AnEndedItem, DrawsNothingOnTheLaterPagesOfItsRow) {
  const types::Color pink{1.0f, 0.8f, 0.85f};
  ContainerFlowable side = ContainerFlowable::new_pt(boxes(column("side", GetParam().lines)), pt(12), pt(12));
  side = std::move(side).with_tag_role("Aside");
  side.background_color = pink;
  const auto six = LengthSpec::Points(pt(6));
  side.sides.edit().padding = BoxEdges{six, six, six, six};
  side.sides.edit().border_width = BoxEdges{six, six, six, six};
  side.sides.edit().border_color = {pink, pink, pink, pink};
  BoxedFlowable f = std::make_unique<ContainerFlowable>(std::move(side));
  if (GetParam().meta) f = std::make_unique<MetaFlowable>(std::move(f), MetadataPairs{{"vlr.owner.tag", "aside"}});
  if (GetParam().relative) {
    auto rel = std::make_unique<RelativePositionedFlowable>();
    rel->top = LengthSpec::Points(pt(3));
    rel->inner = std::move(f);
    f = std::move(rel);
  }
  std::vector<FlexItem> items;
  items.push_back(item(std::move(f), 0.0f, 80));
  items.push_back(item(column("para", 40, "Main"), 1.0f));
  const auto pages = paginate(boxed(flex(std::move(items))), pt(300), pt(100));
  ASSERT_GT(pages.size(), 3u);
  std::vector<std::string> want = numbered("side", GetParam().lines);
  for (const std::string& t : numbered("para", 40)) want.push_back(t);
  std::vector<std::string> got = texts(pages);
  std::stable_partition(got.begin(), got.end(), [](const std::string& t) { return t.rfind("side", 0) == 0; });
  EXPECT_EQ(got, want);
  EXPECT_EQ(xs_by_word(pages).at("para"), (std::set<int64_t>{90'000}));
  // The sidebar draws its box, markers and structure element on the pages of its lines, and nothing after them.
  for (size_t p = 0; p < pages.size(); ++p) {
    const auto on_page = texts({pages[p]});
    const bool side = std::any_of(on_page.begin(), on_page.end(), [](const std::string& t) { return t[0] == 's'; });
    EXPECT_EQ(side, p < (GetParam().lines == 1 ? 1u : 2u)) << "page " << p + 1;
    size_t fills = 0, markers = 0;
    for (const auto& c : pages[p]) {
      if (const auto* s = std::get_if<canvas::SetFillColor>(&c.as_variant()); s && s->color == pink) ++fills;
      if (const auto* m = std::get_if<canvas::Meta>(&c.as_variant()); m && m->key == "vlr.owner.tag") ++markers;
    }
    EXPECT_EQ(fills > 0, side) << "page " << p + 1;
    EXPECT_EQ(markers, side && GetParam().meta ? 1u : 0u) << "page " << p + 1;
    EXPECT_EQ(tags_on(pages[p], "Aside"), side ? 1u : 0u) << "page " << p + 1;
    EXPECT_EQ(tags_on(pages[p], "Main"), 1u) << "page " << p + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Wrappers, AnEndedItem,
                         ::testing::Values(EndedItem{"Box", 1, false, false}, EndedItem{"WithMetadata", 1, true, false},
                                           EndedItem{"Relative", 1, false, true},
                                           EndedItem{"LongRelativeWithMetadata", 8, true, true},
                                           EndedItem{"Long", 8, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RowCut, ThreeGrowingColumnsEachKeepTheirLinesAndPlace) {
  std::vector<FlexItem> items;
  for (const char* w : {"a", "b", "c"}) items.push_back(item(column(w, 40), 1.0f));
  FlexFlowable f = flex(std::move(items));
  f.justify_content = style::AlignContentMode::SpaceBetween;  // spaces nothing: the columns grow
  const auto pages = paginate(boxed(std::move(f)), pt(320), pt(100));
  std::map<std::string, std::vector<std::string>> by_word;
  for (const std::string& t : texts(pages)) by_word[t.substr(0, 1)].push_back(t);
  for (const char* w : {"a", "b", "c"}) EXPECT_EQ(by_word[w], numbered(w, 40)) << w;
  const auto xs = xs_by_word(pages);
  EXPECT_EQ(xs.at("a"), (std::set<int64_t>{0}));
  EXPECT_EQ(xs.at("b"), (std::set<int64_t>{110'000}));
  EXPECT_EQ(xs.at("c"), (std::set<int64_t>{220'000}));
}

TEST(RowCut, ColumnsAtTheirWidestWordsKeepThoseWidthsOnLaterPages) {
  // Two columns whose long first words are too wide for the row together: both stop at those words and the row
  // overflows. Later pieces hold narrower words, yet keep the columns' widths.
  const std::string wide(20, 'W');
  std::vector<FlexItem> items;
  for (const char* w : {"a", "b"}) {
    std::vector<BoxedFlowable> kids;
    kids.push_back(text(wide));
    for (const std::string& t : numbered(w, 30)) kids.push_back(text(t));
    items.push_back(item(block(std::move(kids)), 0.0f));
  }
  const auto pages = paginate(boxed(flex(std::move(items))), pt(300), pt(100));
  ASSERT_GT(pages.size(), 3u);
  const auto xs = xs_by_word(pages);
  ASSERT_EQ(xs.at(wide).size(), 2u);
  const int64_t second = *xs.at(wide).rbegin();
  EXPECT_GT(second, 150'000);  // wider than half the row
  EXPECT_EQ(xs.at("a"), (std::set<int64_t>{0}));
  EXPECT_EQ(xs.at("b"), (std::set<int64_t>{second}));
}

TEST(RowCut, AWrappingRowCutsItsFirstLineAndKeepsTheLaterLinesAfterIt) {
  std::vector<FlexItem> items;
  items.push_back(item(text("short"), 0.0f, 145));
  items.push_back(item(column("para", 30), 0.0f, 145));
  items.push_back(item(text("third"), 0.0f, 145));
  items.push_back(item(text("fourth"), 0.0f, 145));
  const auto pages = paginate(boxed(flex(std::move(items), true)), pt(300), pt(100));
  std::vector<std::string> want{"short"};
  for (const std::string& t : numbered("para", 30)) want.push_back(t);
  want.push_back("third");
  want.push_back("fourth");
  EXPECT_EQ(texts(pages), want);
  const auto xs = xs_by_word(pages);
  EXPECT_EQ(xs.at("para"), (std::set<int64_t>{155'000}));
  EXPECT_EQ(xs.at("fourth"), (std::set<int64_t>{155'000}));
}

TEST(RowCut, APictureBesideAColumnGoesWholeIntoTheFirstPiece) {
  std::vector<FlexItem> items;
  items.push_back(item(picture(500), 0.0f, 100));
  items.push_back(item(column("para", 20), 1.0f));
  const auto pages = paginate(boxed(flex(std::move(items))), pt(300), pt(100), true);
  EXPECT_EQ(texts(pages), numbered("para", 20));
  ASSERT_GE(pages.size(), 2u);
  EXPECT_EQ(strings(pages[0]).size(), 6u);
}

TEST(RowCut, ContentThatCannotBeCutAtAllIsForcedAsBefore) {
  std::vector<FlexItem> pictures;
  pictures.push_back(item(picture(500), 0.0f, 100));
  pictures.push_back(item(picture(400), 0.0f, 100));
  EXPECT_FALSE(boxed(flex(std::move(pictures)))->forced_split(pt(300), pt(100)).has_value());
  EXPECT_FALSE(block(boxes(picture(500)))->forced_split(pt(300), pt(100)).has_value());
  EXPECT_FALSE(block(boxes(block(boxes(picture(500)))))->forced_split(pt(300), pt(100)).has_value());
  std::vector<FlexItem> one;
  one.push_back(item(picture(500), 0.0f));
  FlexFlowable col = flex(std::move(one));
  col.direction = style::FlexDirectionMode::Column;
  EXPECT_FALSE(col.forced_split(pt(300), pt(100)).has_value());
}

// A picture that cannot be cut, first in a box, then what must not be lost.
struct PictureFirst {
  const char* name;
  BoxedFlowable (*make)();
};

BoxedFlowable in_block() { return block(boxes(picture(500), column("para", 12))); }
BoxedFlowable in_nested_block() {
  return block(boxes(block(boxes(picture(500), column("para", 6))), column("para", 12)));
}
BoxedFlowable in_flex_column() {
  std::vector<FlexItem> items;
  items.push_back(item(picture(500), 0.0f));
  items.push_back(item(column("para", 12), 0.0f));
  FlexFlowable f = flex(std::move(items));
  f.direction = style::FlexDirectionMode::Column;
  return boxed(std::move(f));
}
BoxedFlowable in_inline_block() {
  std::vector<std::pair<BoxedFlowable, VerticalAlign>> run;
  run.emplace_back(block(boxes(picture(500), column("para", 12))), VerticalAlign::Top);
  return std::make_unique<InlineBlockLayoutFlowable>(InlineBlockLayoutFlowable::new_pt(std::move(run), Pt(), {}));
}

class PictureFirstIn : public ::testing::TestWithParam<PictureFirst> {};

TEST_P(PictureFirstIn, WhatFollowsThePictureStartsTheNextPage) {
  BoxedFlowable f = GetParam().make();
  auto parts = f->forced_split(pt(300), pt(100));
  ASSERT_TRUE(parts.has_value());
  // The head holds the picture alone (after what precedes it on its page), taller than the room.
  EXPECT_GT(parts->first->wrap(pt(300), kUnboundedHeight).second, pt(100));
  const auto pages = paginate(std::move(f), pt(300), pt(100), true);
  std::vector<std::string> want = numbered("para", 12);
  if (std::string(GetParam().name) == "NestedBlock") want.insert(want.begin(), want.begin(), want.begin() + 6);
  EXPECT_EQ(texts(pages), want);
}

INSTANTIATE_TEST_SUITE_P(Boxes, PictureFirstIn,
                         ::testing::Values(PictureFirst{"Block", in_block},
                                           PictureFirst{"NestedBlock", in_nested_block},
                                           PictureFirst{"FlexColumn", in_flex_column},
                                           PictureFirst{"InlineBlock", in_inline_block}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InlineRunCut, WholeLinesThatFitGoFirstAndEveryBoxShows) {
  std::vector<std::pair<BoxedFlowable, VerticalAlign>> run;
  for (int i = 0; i < 12; ++i) {
    ContainerFlowable c = ContainerFlowable::new_pt(boxes(text("box " + std::to_string(i))), pt(12), pt(12));
    c.width = LengthSpec::Points(pt(100));
    c.height = LengthSpec::Points(pt(40));
    run.emplace_back(std::make_unique<ContainerFlowable>(std::move(c)), VerticalAlign::Top);
  }
  InlineBlockLayoutFlowable g = InlineBlockLayoutFlowable::new_pt(std::move(run), pt(5), {});
  auto parts = g.forced_split(pt(320), pt(100));
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->first->wrap(pt(320), pt(100)).second, pt(80));  // two lines of three boxes
  const auto pages = paginate(g.clone_box(), pt(320), pt(100));
  EXPECT_EQ(pages.size(), 2u);
  EXPECT_EQ(texts(pages), numbered("box", 12));
}

TEST(InlineRunCut, AnInlineBlockTallerThanThePageIsCutAtItsPlace) {
  std::vector<std::pair<BoxedFlowable, VerticalAlign>> run;
  ContainerFlowable small = ContainerFlowable::new_pt(boxes(text("small")), pt(12), pt(12));
  small.width = LengthSpec::Points(pt(60));
  run.emplace_back(std::make_unique<ContainerFlowable>(std::move(small)), VerticalAlign::Middle);
  ContainerFlowable tall = ContainerFlowable::new_pt(boxes(column("para", 30)), pt(12), pt(12));
  tall.width = LengthSpec::Points(pt(200));
  run.emplace_back(std::make_unique<ContainerFlowable>(std::move(tall)), VerticalAlign::Top);
  run.emplace_back(block(boxes(text("after"))), VerticalAlign::Top);
  const auto pages = paginate(std::make_unique<InlineBlockLayoutFlowable>(
                                  InlineBlockLayoutFlowable::new_pt(std::move(run), pt(4), {})),
                              pt(300), pt(100));
  // "after" is as wide as its word, so it shares the first line and is drawn with the first page's piece.
  std::vector<std::string> want{"small"};
  for (const std::string& t : numbered("para", 30)) {
    want.push_back(t);
    if (t == "para 5") want.push_back("after");
  }
  EXPECT_EQ(texts(pages), want);
  EXPECT_EQ(xs_by_word(pages).at("para"), (std::set<int64_t>{64'000}));
}

// The box rebuilt from copies of what it holds, with layout caches of its own: a fresh layout of the same content.
BoxedFlowable rebuilt(const Flowable& f) {
  if (const auto* row = dynamic_cast<const FlexFlowable*>(&f)) {
    std::vector<FlexItem> copies;
    for (const FlexItem& it : row->items) copies.push_back(it);
    FlexFlowable out = row->with_items(std::move(copies), false);
    out.pagination_spec = row->pagination_spec;
    return std::make_unique<FlexFlowable>(std::move(out));
  }
  if (const auto* box = dynamic_cast<const ContainerFlowable*>(&f)) {
    ContainerFlowable out = *box;
    std::vector<BoxedFlowable> kids;
    for (const Flowable* k : box->children) kids.push_back(k ? rebuilt(*k) : nullptr);
    out.children = std::move(kids);
    out.layout_cache = LazyShared<ContainerLayoutCache>();
    return std::make_unique<ContainerFlowable>(std::move(out));
  }
  return f.clone_box();
}

// The pages of `f` as frame placement lays them out; with `fresh`, every piece a cut leaves is rebuilt first.
std::vector<std::vector<canvas::Command>> pages_of(BoxedFlowable f, Pt width, Pt page_h, bool fresh) {
  std::vector<std::vector<canvas::Command>> pages;
  for (int guard = 0; f && guard < 1000; ++guard) {
    canvas::Canvas c(width, page_h);
    BoxedFlowable drawn;
    if (f->wrap(width, page_h).second <= page_h) {
      drawn = std::move(f);
    } else {
      std::optional<SplitPair> parts = f->split(width, page_h);
      if (!parts) parts = f->forced_split(width, page_h);
      if (!parts) {
        ADD_FAILURE() << "no cut on page " << pages.size() + 1;
        break;
      }
      drawn = fresh ? rebuilt(*parts->first) : std::move(parts->first);
      f = fresh ? rebuilt(*parts->second) : std::move(parts->second);
    }
    drawn->draw(c, Pt(), Pt(), width, page_h);
    pages.push_back(std::move(c.commands));
  }
  return pages;
}

TEST(RowCut, PiecesOfAWrappingRowDrawAsAFreshLayoutOfTheirItems) {
  // Lines of small cells of many widths; an item as wide as the line at its start and longer than a page, whose
  // narrower later pieces share their line with the cells after it; and a line of two long columns (cut through
  // both, the lines after it following).
  std::vector<FlexItem> items;
  for (int i = 0; i < 120; ++i) {
    if (i % 40 == 7) {
      items.push_back(item(block(boxes(text(std::string(60, 'w')), column("alone" + std::to_string(i), 25))), 0.0f));
    }
    if (i % 40 == 23) {
      items.push_back(item(column("left" + std::to_string(i), 20), 1.0f, 100));
      items.push_back(item(column("right" + std::to_string(i), 12), 0.0f, 100));
    }
    items.push_back(item(text("cell " + std::to_string(i)), i % 3 == 0 ? 1.0f : 0.0f, 40 + (i * 37) % 90));
  }
  FlexFlowable f = flex(std::move(items), true);
  f.justify_content = style::AlignContentMode::Center;
  f.align_items = AlignItems::FlexEnd;
  const FlexFlowable again = f;
  const auto pages = pages_of(boxed(std::move(f)), pt(300), pt(100), false);
  const auto fresh = pages_of(rebuilt(*boxed(again)), pt(300), pt(100), true);
  EXPECT_GT(pages.size(), 20u);
  ASSERT_EQ(pages.size(), fresh.size());
  for (size_t p = 0; p < pages.size(); ++p) EXPECT_EQ(pages[p], fresh[p]) << "page " << p + 1;
  EXPECT_EQ(texts(pages).size(), 120u + 3 * 26 + 3 * 20 + 3 * 12);
}

double seconds_to_paginate(BoxedFlowable f, Pt width, size_t want_strings) {
  const auto start = std::chrono::steady_clock::now();
  const auto pages = paginate(std::move(f), width, pt(200), true);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(texts(pages).size(), want_strings);
  return s;
}

// One paragraph of words "w0" ... "w<n-1>", many lines at a narrow width.
BoxedFlowable words(int n) {
  std::string t;
  for (int i = 0; i < n; ++i) t += (i ? " w" : "w") + std::to_string(i);
  return text(t);
}

// The strings of each page.
std::vector<std::vector<std::string>> page_texts(const std::vector<std::vector<canvas::Command>>& pages) {
  std::vector<std::vector<std::string>> out;
  for (const auto& p : pages) out.push_back(texts({p}));
  return out;
}

// The only item of a row, or of a wrapping row's first line, is cut at the width the line gives it: its pieces
// hold the lines the item has at that width alone, page by page.
TEST(RowCut, TheOnlyItemOfALineIsCutAtItsOwnWidth) {
  const auto alone = page_texts(paginate(words(300), pt(100), pt(100)));
  ASSERT_GT(alone.size(), 2u);
  std::vector<FlexItem> one;
  one.push_back(item(words(300), 0.0f, 100));
  EXPECT_EQ(page_texts(paginate(boxed(flex(std::move(one))), pt(300), pt(100))), alone);

  std::vector<FlexItem> lines;
  lines.push_back(item(words(300), 0.0f, 100));
  lines.push_back(item(text("next"), 0.0f, 250));
  auto wrapped = page_texts(paginate(boxed(flex(std::move(lines), true)), pt(300), pt(100)));
  ASSERT_FALSE(wrapped.empty());
  ASSERT_EQ(wrapped.back().back(), "next");
  wrapped.back().pop_back();
  if (wrapped.back().empty()) wrapped.pop_back();
  EXPECT_EQ(wrapped, alone);
}

// A first line taller than the room none of whose items can be cut goes alone on its page, drawn over its foot,
// and the lines after it start the next page.
TEST(RowCut, ALineThatCannotBeCutGoesAloneAndTheLinesAfterItFollow) {
  std::vector<FlexItem> items;
  items.push_back(item(picture(150), 0.0f, 140));
  items.push_back(item(picture(180), 0.0f, 140));
  items.push_back(item(text("after"), 0.0f, 140));
  items.push_back(item(text("beside"), 0.0f, 140));
  const auto pages = paginate(boxed(flex(std::move(items), true)), pt(300), pt(100), true);
  EXPECT_EQ(page_texts(pages), (std::vector<std::vector<std::string>>{{}, {"after", "beside"}}));
}

// Lines of a column taller than the page beside three cells, so that every line is cut across pages.
std::vector<FlexItem> tall_lines(int lines) {
  std::vector<FlexItem> items;
  for (int i = 0; i < lines; ++i) {
    items.push_back(item(column("t" + std::to_string(i), 9), 0.0f, 60));
    for (int k = 0; k < 3; ++k) items.push_back(item(text("c" + std::to_string(i)), 0.0f, 60));
  }
  return items;
}

BoxedFlowable wrapping_row(int lines) { return boxed(flex(tall_lines(lines), true)); }

BoxedFlowable grid_of_four(int lines) {
  FlexFlowable f = flex(tall_lines(lines), true);
  f.grid_columns = 4;
  return boxed(std::move(f));
}

BoxedFlowable after_a_tall_first_line(int lines) {
  std::vector<FlexItem> items = tall_lines(lines);
  items.insert(items.begin(), item(column("first", 30), 0.0f, 300));
  return boxed(flex(std::move(items), true));
}

BoxedFlowable as_an_item_of_a_row(int lines) {
  std::vector<FlexItem> items;
  items.push_back(item(text("s"), 0.0f, 1));
  items.push_back(item(wrapping_row(lines), 1.0f));
  return boxed(flex(std::move(items)));
}

// How many block boxes stand one inside another in `f`, through their children and the items of one-line rows (a
// cut row's pieces), not through the lines still to come.
int block_depth(const Flowable& f) {
  int deepest = 0;
  if (const auto* box = dynamic_cast<const ContainerFlowable*>(&f)) {
    for (const Flowable* kid : box->children) deepest = std::max(deepest, kid ? block_depth(*kid) : 0);
    return deepest + 1;
  }
  if (const auto* row = dynamic_cast<const FlexFlowable*>(&f); row && row->wrap_mode == style::FlexWrapMode::NoWrap) {
    for (const FlexItem& it : row->items) deepest = std::max(deepest, it.flowable ? block_depth(*it.flowable) : 0);
  }
  return deepest;
}

struct TallLinesIn {
  const char* name;
  BoxedFlowable (*make)(int lines);
  std::vector<std::string> (*more)();  // strings drawn besides the lines'
};

class RowCutOnEveryPage : public ::testing::TestWithParam<TallLinesIn> {};

// Past 2,048 lines: a rest nested one box deeper per cut line would reach the nesting cap and lose what follows.
TEST_P(RowCutOnEveryPage, KeepsItsRestShallowAndEveryLine) {
  constexpr int kLines = 2100;
  int deepest = 0;
  const auto pages = paginate(GetParam().make(kLines), pt(300), pt(100), false,
                              [&](const Flowable& rest) { deepest = std::max(deepest, block_depth(rest)); });
  EXPECT_GE(pages.size(), 2u * kLines);  // every line crosses a page
  EXPECT_LE(deepest, 4);
  std::vector<std::string> want = GetParam().more();
  for (int i = 0; i < kLines; ++i) {
    for (const std::string& t : numbered("t" + std::to_string(i), 9)) want.push_back(t);
    want.insert(want.end(), 3, "c" + std::to_string(i));
  }
  std::vector<std::string> got = texts(pages);
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RowCutOnEveryPage,
    ::testing::Values(TallLinesIn{"WrappingRow", wrapping_row, [] { return std::vector<std::string>{}; }},
                      TallLinesIn{"Grid", grid_of_four, [] { return std::vector<std::string>{}; }},
                      TallLinesIn{"AfterATallFirstLine", after_a_tall_first_line, [] { return numbered("first", 30); }},
                      TallLinesIn{"AsAnItemOfARow", as_an_item_of_a_row, [] { return std::vector<std::string>{"s"}; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RowCutCost, LargeWideAndDeepRowsLayOutInLinearTime) {
  // A row of 1,000 items, each 30 lines tall.
  std::vector<FlexItem> wide;
  for (int i = 0; i < 1000; ++i) wide.push_back(item(column("w", 30), 0.0f, 40));
  EXPECT_LT(seconds_to_paginate(boxed(flex(std::move(wide))), pt(50000), 30000), 5.0);
  // A grid of 10,000 cells in 100 columns whose first cell is a long column.
  std::vector<FlexItem> grid;
  grid.push_back(item(column("g", 100), 0.0f, 40));
  for (int i = 1; i < 10000; ++i) grid.push_back(item(text("c"), 0.0f, 40));
  EXPECT_LT(seconds_to_paginate(boxed(flex(std::move(grid), true)), pt(4990), 10099), 5.0);
  // Rows nested in items 50 deep, the innermost holding a long column.
  BoxedFlowable inner = column("d", 100);
  for (int depth = 0; depth < 50; ++depth) {
    std::vector<FlexItem> items;
    items.push_back(item(text("s"), 0.0f, 1));
    items.push_back(item(std::move(inner), 1.0f));
    inner = boxed(flex(std::move(items)));
  }
  EXPECT_LT(seconds_to_paginate(std::move(inner), pt(1000), 150), 5.0);
}

TEST(RowCutCost, AGridOfManyCellsOverManyPagesLaysOutInLinearTime) {
  // Two cells a line, eight lines a page: each page's cut must not lay out every later cell again.
  auto grid = [](int cells) {
    std::vector<FlexItem> items;
    for (int i = 0; i < cells; ++i) items.push_back(item(text("c"), 1.0f, 100));
    return boxed(flex(std::move(items), true));
  };
  const double small = seconds_to_paginate(grid(2000), pt(250), 2000);
  const double large = seconds_to_paginate(grid(10000), pt(250), 10000);
  EXPECT_LT(large, 5.0);
  EXPECT_LT(large, 8 * small + 0.1) << small << " s for 2,000 cells";  // quadratic: 25 times
}

}  // namespace
}  // namespace vellora::flowable
