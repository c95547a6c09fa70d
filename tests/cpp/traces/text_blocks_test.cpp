// The text-block walk over hand-built pages: geometry, state stack, fonts, tags, artifacts, owners and forms.
#include "traces/text_blocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "font/registry.h"
#include "trace_test_support.h"

namespace vellora::traces {
namespace {

using namespace testing;  // NOLINT(google-build-using-namespace)

// One default-constructed registry shared by every test, so no font is registered and each block
// is measured with the walk's fallback metrics.
const font::FontRegistry& no_fonts() {
  static const font::FontRegistry registry;
  return registry;
}

// Runs the per-page collection over a command list with that empty registry, keeping each test
// down to its commands.
TracePageTextCollection walk(const std::vector<canvas::Command>& commands) {
  return collect_render_time_text_blocks_for_page(commands, no_fonts());
}

// No commands yield no blocks, and the artifact, form and untagged counters all stay at zero.
TEST(TraceTextBlocks, EmptyPage) {
  TracePageTextCollection c = walk({});
  EXPECT_TRUE(c.blocks.empty());
  EXPECT_EQ(c.artifact_text_blocks_excluded + c.draw_form_count + c.define_form_count + c.untagged_text_blocks, 0u);
}

// Rotating by π/2 sends x to y and y to −x. The text at (10, 20), 27.24 pt wide and 10 pt high,
// ends up spanning x −30 to −20 and y 10 to 37.24.
TEST(TraceTextBlocks, RotatedDrawBox) {
  TracePageTextCollection c = walk({canvas::Rotate{static_cast<float>(std::numbers::pi / 2)}, font_size(10),
                                    text(10, 20, "abcde")});
  ASSERT_EQ(c.blocks.size(), 1u);
  const TraceBox& b = c.blocks[0].bbox;
  EXPECT_NEAR(b.min_x, -30, 1e-4);
  EXPECT_NEAR(b.min_y, 10, 1e-4);
  EXPECT_NEAR(b.max_x, -20, 1e-4);
  EXPECT_NEAR(b.max_y, 37.24, 1e-4);  // "abcde" in Helvetica 10 pt is 27.24 pt wide
}

TEST(TraceTextBlocks, ScaledBoxIsExact) {
  std::array<float, 6> m = {1, 0, 0, 1, 0, 0};
  // Scaling by 2 doubles both the origin (1, 1) and the 5 × 10 size, which gives the box 2..12 by
  // 2..22 with no float error.
  trace_scale(m, 2, 2);
  EXPECT_EQ(trace_text_box(m, 1, 1, 5, 10), (TraceBox{2, 2, 12, 22}));
  // A negative size still spans from the baseline: the box is ordered per axis.
  EXPECT_EQ(trace_text_box({1, 0, 0, 1, 0, 0}, 0, 10, 4, -3), (TraceBox{0, 7, 4, 10}));
}

// Each update is applied ahead of the current matrix. So translating by (1, 1) after a 2 × 3 scale
// moves the origin by (2, 3), from (10, 20) to (12, 23), and the later concat's x offset of 5
// becomes 10.
TEST(TraceTextBlocks, MatrixUpdatesComposeAheadOfTheCurrentMatrix) {
  std::array<float, 6> m = {1, 0, 0, 1, 0, 0};
  trace_translate(m, 10, 20);
  trace_scale(m, 2, 3);
  // Scaling after translating keeps the offset and scales what is drawn next.
  EXPECT_EQ(m, (std::array<float, 6>{2, 0, 0, 3, 10, 20}));
  trace_translate(m, 1, 1);
  EXPECT_EQ(m, (std::array<float, 6>{2, 0, 0, 3, 12, 23}));
  trace_concat(m, 1, 0, 0, 1, 5, 0);
  EXPECT_EQ(m, (std::array<float, 6>{2, 0, 0, 3, 22, 23}));
}

// A NaN scale poisons the matrix, so the first box is NaN. RestoreState on an empty stack then
// resets the matrix, so the second block is finite again.
TEST(TraceTextBlocks, NonFiniteGeometryGivesNaNBoxes) {
  TracePageTextCollection c = walk({canvas::Scale{NAN, NAN}, text(1, 1, "x"), canvas::RestoreState{},
                                    canvas::ConcatMatrix{1, 0, 0, 1, Pt(), Pt()}, text(0, 0, "y")});
  ASSERT_EQ(c.blocks.size(), 2u);
  EXPECT_TRUE(std::isnan(c.blocks[0].bbox.min_x));
  EXPECT_TRUE(std::isnan(c.blocks[0].bbox.max_y));
  EXPECT_FALSE(std::isnan(c.blocks[1].bbox.min_x));
}

// An unknown font name is kept on the block and measured by the estimate: 3 characters × 0.6 × the
// 12 pt default size = 21.6 pt.
TEST(TraceTextBlocks, UnregisteredFontUsesTheEstimate) {
  TracePageTextCollection c = walk({font_name("NoSuchFont"), text(0, 0, "abc")});
  ASSERT_EQ(c.blocks.size(), 1u);
  EXPECT_FLOAT_EQ(c.blocks[0].bbox.max_x - c.blocks[0].bbox.min_x, 21.6f);
  EXPECT_EQ(c.blocks[0].font_name, "NoSuchFont");
  EXPECT_EQ(c.blocks[0].font_size, 12.0f);
}

// The first RestoreState pops the saved state and brings back Courier at 20 pt, translated to
// (100, 100). The second finds the stack empty and resets to Helvetica 12 pt at the origin.
TEST(TraceTextBlocks, RestoreOnEmptyStackResetsState) {
  TracePageTextCollection c = walk({font_name("Courier"), font_size(20), canvas::Translate{pt(100), pt(100)},
                                    canvas::SaveState{}, font_name("Times-Roman"), canvas::RestoreState{},
                                    text(0, 0, "a"), canvas::RestoreState{}, text(0, 0, "a")});
  ASSERT_EQ(c.blocks.size(), 2u);
  EXPECT_EQ(c.blocks[0].font_name, "Courier");
  EXPECT_EQ(c.blocks[0].font_size, 20.0f);
  EXPECT_EQ(c.blocks[0].bbox.min_x, 100.0f);
  EXPECT_EQ(c.blocks[1].font_name, "Helvetica");
  EXPECT_EQ(c.blocks[1].font_size, 12.0f);
  EXPECT_EQ(c.blocks[1].bbox, (TraceBox{0, 0, 6.672f, 12}));  // "a" in Helvetica 12 pt
}

// Font markers set before an artifact are not used up by the excluded text inside it. They attach
// to the first counted block and are cleared after it. The requested name keeps its surrounding
// spaces.
TEST(TraceTextBlocks, FontMarkersAttachToTheNextRealRowOnly) {
  TracePageTextCollection c = walk({meta("font.requested_name", " Fancy "),
                                    meta("font.fallback_reason", "glyph_fallback"),
                                    artifact(), text(0, 0, "skipped"), end_marked(), text(0, 0, "first"),
                                    text(0, 0, "second")});
  ASSERT_EQ(c.blocks.size(), 2u);
  EXPECT_EQ(c.artifact_text_blocks_excluded, 1u);
  EXPECT_EQ(c.blocks[0].text, "first");
  EXPECT_EQ(c.blocks[0].requested_font_name, " Fancy ");
  EXPECT_EQ(c.blocks[0].fallback_reason, "glyph_fallback");
  EXPECT_FALSE(c.blocks[1].requested_font_name);
  EXPECT_FALSE(c.blocks[1].fallback_reason);
}

// Two artifacts need two ends, so "b" is still inside the outer one, and the surplus ends are
// ignored. The surviving block keeps command index 8 but is numbered 0 among the collected blocks.
TEST(TraceTextBlocks, NestedArtifactsAndExtraEnds) {
  TracePageTextCollection c = walk({artifact(), artifact(), text(0, 0, "a"), end_marked(), text(0, 0, "b"),
                                    end_marked(), end_marked(), end_marked(), text(0, 0, "c")});
  EXPECT_EQ(c.artifact_text_blocks_excluded, 2u);
  ASSERT_EQ(c.blocks.size(), 1u);
  EXPECT_EQ(c.blocks[0].text, "c");
  EXPECT_EQ(c.blocks[0].command_index, 8u);
  EXPECT_EQ(c.blocks[0].index, 0u);
}

// A scope_begin starts from the enclosing owner, and meta commands then override fields inside it.
// scope_end returns to the outer owner. Owner meta outside any scope still applies, and an end
// with no open scope clears the owner.
TEST(TraceTextBlocks, NestedOwnerScopes) {
  TracePageTextCollection c =
      walk({scope_begin(), meta("vlr.owner.selector", "div.a"), meta("vlr.owner.component", "Outer"),
            text(0, 0, "outer"), scope_begin(), meta("vlr.owner.component", "Inner"), text(0, 0, "inner"),
            scope_end(), text(0, 0, "outer again"), scope_end(), text(0, 0, "none"), scope_end(),
            meta("vlr.owner.id", "z"), text(0, 0, "id"), scope_end(), text(0, 0, "cleared")});
  ASSERT_EQ(c.blocks.size(), 6u);
  EXPECT_EQ(c.blocks[0].owner.component, "Outer");
  EXPECT_EQ(c.blocks[1].owner.component, "Inner");
  EXPECT_EQ(c.blocks[1].owner.selector, "div.a");  // inherited from the outer scope
  EXPECT_EQ(c.blocks[2].owner.component, "Outer");
  EXPECT_EQ(c.blocks[3].owner, TraceOwnerContext{});
  EXPECT_EQ(c.blocks[4].owner.id, "z");
  EXPECT_EQ(c.blocks[5].owner, TraceOwnerContext{});  // an unmatched end clears
}

// A form's own commands are not walked, so its text "inside" produces no block. DefineForm and
// DrawForm are only counted.
TEST(TraceTextBlocks, FormsAreCountedNotEntered) {
  canvas::DefineForm form;
  form.resource_id = "hdr";
  form.commands = {text(0, 0, "inside")};
  TracePageTextCollection c = walk({form, canvas::DrawForm{Pt(), Pt(), Pt(), Pt(), "hdr"}, text(0, 0, "out")});
  EXPECT_EQ(c.define_form_count, 1u);
  EXPECT_EQ(c.draw_form_count, 1u);
  ASSERT_EQ(c.blocks.size(), 1u);
  EXPECT_EQ(c.blocks[0].text, "out");
}

// Tags build a path from outer to inner, and the innermost role becomes top_role. Both the loose
// text and the transformed string drawn after the surplus end_tag count as untagged.
TEST(TraceTextBlocks, TagsGivePathAndTopRole) {
  TracePageTextCollection c = walk({text(0, 0, "loose"), tag("Table"), tag("TR"), text(0, 0, "cell"), end_tag(),
                                    end_tag(), end_tag(), canvas::DrawStringTransformed{pt(1), pt(2), "t"}});
  ASSERT_EQ(c.blocks.size(), 3u);
  EXPECT_TRUE(c.blocks[0].tag_path.empty());
  EXPECT_FALSE(c.blocks[0].top_role);
  EXPECT_EQ(c.blocks[1].tag_path, (std::vector<std::string>{"Table", "TR"}));
  EXPECT_EQ(c.blocks[1].top_role, "TR");
  EXPECT_EQ(c.blocks[2].kind, std::string("draw_string_transformed"));
  EXPECT_EQ(c.untagged_text_blocks, 2u);
}

}  // namespace
}  // namespace vellora::traces
