// Recording canvas: state cache, marked-content ids, bounds markers and the finish variants.
#include <gtest/gtest.h>

#include <limits>

#include "canvas/canvas.h"

namespace {

using namespace vellora::canvas;
using vellora::types::Pt;

// Converts a float to the canvas's point type through `Pt::from_f32`; every coordinate in these
// tests goes through it.
Pt pt(float v) { return Pt::from_f32(v); }

// Each test starts from a fresh canvas of 595 by 842 points, and the finished document reports
// that size as its page size.
Canvas a4() { return Canvas(pt(595.0f), pt(842.0f)); }

// Pins the index of each alternative in `Command`, so inserting, removing or reordering a command
// type fails here; for example, `ShadingFill` must stay at index 21 and `EndMarkedContent` at 42.
TEST(Command, VariantOrderIsFixed) {
  EXPECT_EQ(Command(SaveState{}).index(), 0u);
  EXPECT_EQ(Command(Meta{}).index(), 6u);
  EXPECT_EQ(Command(ApplyBackdropFilter{}).index(), 16u);
  EXPECT_EQ(Command(ShadingFill{}).index(), 21u);
  EXPECT_EQ(Command(DrawString{}).index(), 31u);
  EXPECT_EQ(Command(DefineForm{}).index(), 36u);
  EXPECT_EQ(Command(BeginTag{}).index(), 38u);
  EXPECT_EQ(Command(EndMarkedContent{}).index(), 42u);
  EXPECT_STREQ(command_name(Command(FillStrokeEvenOdd{})), "FillStrokeEvenOdd");
}

// Copying a `Command` that holds a `DefineForm` copies its nested command vector. After a `Fill`
// is pushed onto the copy, the original still has its 2 commands and the two no longer compare
// equal.
TEST(Command, FormsCloneNestedCommands) {
  DefineForm form{"svg:ab", pt(10), pt(20), {Command(DrawRect{pt(1), pt(2), pt(3), pt(4)}), Command(EndTag{})}};
  Command original(form);
  Command copy = original;
  std::get<DefineForm>(copy).commands.push_back(Command(Fill{}));
  EXPECT_EQ(std::get<DefineForm>(original).commands.size(), 2u);
  EXPECT_NE(copy, original);
}

// Every slot of a page's command list is as large as the largest command; tag attributes sit behind a pointer so
// that a text-only page does not pay for them.
static_assert(sizeof(Command) <= 88, "a command grew: move its rare payload behind a pointer");

// `alt` and `scope` behave like `std::optional<std::string>` (`has_value`, comparison with
// `nullopt`, conversion) yet are copied by value. The copy's text has a different address,
// changing it leaves the source's "A chart" intact, assigning the source's `alt` back restores
// equality, and moving keeps the 7 characters.
TEST(Command, TagTextsReadLikeOptionalsAndCopyByValue) {
  BeginTag tag{"Figure", 3u, std::string("A chart"), std::nullopt, {}, {}, false};
  EXPECT_TRUE(tag.alt.has_value());
  EXPECT_FALSE(tag.scope);
  EXPECT_EQ(tag.scope, std::nullopt);
  EXPECT_EQ(std::optional<std::string>(tag.alt), std::optional<std::string>("A chart"));
  EXPECT_EQ(std::optional<std::string>(tag.scope), std::nullopt);

  BeginTag copy = tag;
  EXPECT_EQ(copy, tag);
  EXPECT_NE(&*copy.alt, &*tag.alt);  // a copy owns its text
  copy.alt = std::string("Another");
  EXPECT_EQ(*tag.alt, "A chart");
  EXPECT_NE(copy, tag);
  copy.alt = tag.alt;
  EXPECT_EQ(copy, tag);
  copy.alt = std::nullopt;
  EXPECT_NE(copy, tag);
  BeginTag moved = std::move(tag);
  EXPECT_EQ(moved.alt->size(), 7u);
}

// `show_page` stores a page whose command vector has no spare capacity: 37 pushes leave capacity
// 37. `finish` turns the pending `Fill` into a second page of capacity 1.
TEST(Canvas, ShownPagesKeepNoSpareRoom) {
  Canvas c = a4();
  for (int i = 0; i < 37; ++i) c.commands.emplace_back(DrawString{pt(1), pt(2), "x"});
  c.show_page();
  c.commands.emplace_back(Fill{});
  const Document d = std::move(c).finish();
  ASSERT_EQ(d.pages.size(), 2u);
  EXPECT_EQ(d.pages[0].commands.size(), 37u);
  EXPECT_EQ(d.pages[0].commands.capacity(), 37u);
  EXPECT_EQ(d.pages[1].commands.capacity(), 1u);
}

// `finish` gives one empty page for an untouched canvas, and adds no page when the last
// `show_page` left nothing pending. `finish_without_show` drops pending commands: zero pages for
// an untouched canvas, and only the shown `Fill` page when a `Stroke` was pending.
TEST(Canvas, FinishVariants) {
  Document d = a4().finish();
  ASSERT_EQ(d.pages.size(), 1u);
  EXPECT_TRUE(d.pages[0].commands.empty());
  EXPECT_EQ(d.page_size.width, pt(595.0f));

  Canvas c = a4();
  c.commands.emplace_back(Fill{});
  c.show_page();
  c.commands.emplace_back(Stroke{});
  c.show_page();
  Document shown = std::move(c).finish();
  EXPECT_EQ(shown.pages.size(), 2u);

  EXPECT_TRUE(a4().finish_without_show().pages.empty());

  Canvas partial = a4();
  partial.commands.emplace_back(Fill{});
  partial.show_page();
  partial.commands.emplace_back(Stroke{});
  Document cut = std::move(partial).finish_without_show();
  ASSERT_EQ(cut.pages.size(), 1u);
  EXPECT_EQ(cut.pages[0].commands, std::vector<Command>{Command(Fill{})});

  // An empty page shown explicitly still counts, so the empty shown page plus the pending `Stroke`
  // make 2 pages.
  Canvas tail = a4();
  tail.show_page();
  tail.commands.emplace_back(Stroke{});
  EXPECT_EQ(std::move(tail).finish().pages.size(), 2u);
}

TEST(Canvas, SaveRestoreTracksState) {
  Canvas c = a4();
  // Restoring with an empty save stack emits no `RestoreState`, which keeps save/restore commands
  // balanced.
  c.restore_state();  // nothing saved: nothing happens
  EXPECT_TRUE(c.commands.empty());
  c.save_state();
  c.state.fill_color = {1, 0, 0};
  c.set_font_name("Times");
  c.restore_state();
  EXPECT_EQ(c.state.font_name, "Helvetica");
  EXPECT_EQ(c.state.fill_color, (vellora::types::Color{0, 0, 0}));
  // Save, font change and restore record 3 commands (`SaveState`, `SetFontName`, `RestoreState`),
  // while the fill colour change records none because it is written straight into `state`.
  ASSERT_EQ(c.commands.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<SaveState>(c.commands[0]));
  EXPECT_TRUE(std::holds_alternative<RestoreState>(c.commands[2]));

  // Saved states do not survive a page boundary.
  c.save_state();
  // `show_page` empties the save stack, so the restore after it emits nothing and the depth is 0.
  c.show_page();
  c.restore_state();
  EXPECT_TRUE(c.commands.empty());
  EXPECT_EQ(c.saved_state_depth(), 0u);
}

// `set_font_name` emits a command only when the name differs from the current one, compared
// case-sensitively: "Helvetica" is the default and emits nothing, "helvetica" emits once, and
// repeating it emits nothing.
TEST(Canvas, FontNameOnlyOnChange) {
  Canvas c = a4();
  c.set_font_name("Helvetica");
  EXPECT_TRUE(c.commands.empty());
  c.set_font_name("helvetica");  // case differs: a change
  c.set_font_name("helvetica");
  ASSERT_EQ(c.commands.size(), 1u);
  EXPECT_EQ(std::get<SetFontName>(c.commands[0]).name, "helvetica");
  // A new page resets the whole graphics state to `GraphicsState{}`, whose font size is 12 and
  // line width is 1.
  c.show_page();
  EXPECT_EQ(c.state, GraphicsState{});
  EXPECT_EQ(c.state.font_size, pt(12.0f));
  EXPECT_EQ(c.state.line_width, pt(1.0f));
}

// `begin_tag` hands out per-page marked-content ids from 0. A `group_only` tag gets none and uses
// no id, so the sequence P, Div, TH gives 0, none, 1.
TEST(Canvas, MarkedContentIdsPerPage) {
  Canvas c = a4();
  EXPECT_EQ(c.begin_tag("P", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false), 0u);
  EXPECT_EQ(c.begin_tag("Div", std::nullopt, std::nullopt, std::nullopt, std::nullopt, true), std::nullopt);
  EXPECT_EQ(c.begin_tag("TH", "alt", "Column", 7u, uint16_t{2}, false), 1u);
  const auto& th = std::get<BeginTag>(c.commands[2]);
  EXPECT_EQ(th.role, "TH");
  EXPECT_EQ(th.mcid, 1u);
  EXPECT_EQ(th.alt, "alt");
  EXPECT_EQ(th.scope, "Column");
  EXPECT_EQ(th.table_id, 7u);
  EXPECT_EQ(th.col_index, uint16_t{2});
  EXPECT_FALSE(th.group_only);
  EXPECT_TRUE(std::get<BeginTag>(c.commands[1]).group_only);
  // `show_page` restarts the id counter, so the next page's first tag is 0 again.
  c.show_page();
  EXPECT_EQ(c.begin_tag("P", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false), 0u);
}

// `record_flowable_bounds` emits one `Meta` keyed "__vlr_bbox" whose value is x,y,w,h in
// thousandths of a point, rounded. For example, 10.5 gives 10500, 0.0004 gives 0 and 0.0005 gives
// 1.
TEST(Canvas, FlowableBoundsMarker) {
  struct Case {
    float x, y, w, h;
    const char* value;
  };
  const Case cases[] = {
      {10.5f, 20.0f, 100.0f, 0.0004f, "10500,20000,100000,0"},
      {-1.5f, 0.0f, 0.0f, 0.0f, "-1500,0,0,0"},
      {0.0005f, 1.0f, 2.25f, 842.0f, "1,1000,2250,842000"},
  };
  for (const auto& k : cases) {
    Canvas c = a4();
    c.record_flowable_bounds(pt(k.x), pt(k.y), pt(k.w), pt(k.h));
    ASSERT_EQ(c.commands.size(), 1u);
    // `std::get` throws if the command is not a `Meta`, so a wrong command type fails the test
    // here.
    const auto& m = std::get<Meta>(c.commands[0]);
    EXPECT_EQ(m.key, "__vlr_bbox");
    EXPECT_EQ(m.value, k.value);
  }
}

// `containing_blocks` survives `show_page` even though the graphics state does not.
TEST(Canvas, ShowPageKeepsContainingBlocks) {
  Canvas c = a4();
  c.containing_blocks.push_back({pt(1), pt(2), pt(3), pt(4)});
  c.clip_rect(pt(0), pt(0), pt(10), pt(10));
  c.meta("vlr.page_template", "default");
  c.show_page();
  EXPECT_EQ(c.containing_blocks.size(), 1u);
  ASSERT_EQ(c.pages().size(), 1u);
  // The page keeps commands in recording order: `clip_rect` left one command at index 0, so the
  // page-template `Meta` sits at index 1.
  EXPECT_EQ(c.pages()[0].commands[1], Command(Meta{"vlr.page_template", "default"}));
}

}  // namespace
