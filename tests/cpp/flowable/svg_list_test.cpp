// SVG pictures (inline clip bracket, form ids, sharing of compiled items), list items, and the debug names of
// the kinds built here.
#include <gtest/gtest.h>

#include "base/siphash.h"
#include "flowable/flowable_test_support.h"
#include "flowable/leaf.h"
#include "flowable/list_item.h"
#include "flowable/meta.h"
#include "flowable/svg_flowable.h"

namespace {

using namespace vellora;
using canvas::Command;
using flowtest::pt;
using flowtest::StubBox;
using types::Pt;

// Each test draws on a fresh 600 by 800 pt canvas, so the command list it checks starts empty.
canvas::Canvas page() { return canvas::Canvas(pt(600), pt(800)); }

// A minimal SVG root with no children; the first test shows that it compiles to an empty item
// list, and its text is part of the hashed form id below.
const char* kSvg = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>";

// A negative width is raised to zero. The wrap answers the stored size whatever space is offered:
// a 900 pt picture still reports 900 pt in 100 pt. Split returns nothing, so a picture is never
// broken across frames.
TEST(Svg, NewClampsSizeAndWrapsToIt) {
  const auto f = flowable::SvgFlowable::new_pt(pt(-5), pt(40), kSvg);
  EXPECT_EQ(f.width, Pt::zero());
  EXPECT_EQ(f.wrap(pt(1), pt(1)), flowable::WrapSize(Pt::zero(), pt(40)));
  EXPECT_EQ(f.intrinsic_width(), Pt::zero());
  EXPECT_FALSE(f.split(pt(1), pt(1)));
  EXPECT_FALSE(f.draw_as_form);
  EXPECT_EQ(f.alt, std::nullopt);
  // The assert stops the test before `compiled` is dereferenced on the next line.
  ASSERT_TRUE(f.compiled);
  EXPECT_TRUE(f.compiled->empty());
  const auto big = flowable::SvgFlowable::new_pt(pt(900), pt(900), kSvg);
  EXPECT_EQ(big.wrap(pt(100), pt(100)), flowable::WrapSize(pt(900), pt(900)));
  // Copies share the compiled items.
  auto copy = big.clone_box();
  // Equal pointers show that the clone holds the same compiled items instead of compiling the SVG
  // again.
  EXPECT_EQ(static_cast<const flowable::SvgFlowable&>(*copy).compiled.get(), big.compiled.get());
}

TEST(Svg, InlineDrawIsAClipBracketInsideItsTag) {
  // An alt text of only spaces is stored as no alt at all.
  auto f = flowable::SvgFlowable::new_pt(pt(30), pt(20), kSvg).with_alt("  ").with_tag_role("Figure");
  EXPECT_EQ(f.alt, std::nullopt);
  auto c = page();
  // The clip rectangle uses the draw position (5, 6) and the picture's own 30 by 20 size, not the
  // 1 by 1 space passed in. The tag brackets the save and restore pair.
  f.draw(c, pt(5), pt(6), pt(1), pt(1));
  ASSERT_EQ(c.commands.size(), 5u);
  EXPECT_EQ(std::get<canvas::BeginTag>(c.commands[0]).role, "Figure");
  EXPECT_EQ(c.commands[1], Command(canvas::SaveState{}));
  EXPECT_EQ(c.commands[2], Command(canvas::ClipRect{pt(5), pt(6), pt(30), pt(20)}));
  EXPECT_EQ(c.commands[3], Command(canvas::RestoreState{}));
  EXPECT_EQ(c.commands[4], Command(canvas::EndTag{}));
  // A depth of zero shows that the save and restore pair is balanced.
  EXPECT_EQ(c.saved_state_depth(), 0u);
}

// Builds the eight little-endian bytes of the value's two's complement. For example, 30000 =
// 0x7530 gives 0x30, 0x75, then six zero bytes.
std::string le64(int64_t v) {
  std::string out;
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF));
  return out;
}

// Two pictures built separately with the same text and size get the same id. 30.001 pt differs
// from 30 pt by one milli-point and changes the id.
TEST(Svg, FormIdsAndFormDraw) {
  auto a = flowable::SvgFlowable::new_pt(pt(30), pt(20.5), kSvg);
  a.draw_as_form = true;
  auto b = flowable::SvgFlowable::new_pt(pt(30), pt(20.5), kSvg);
  b.draw_as_form = true;
  auto other = flowable::SvgFlowable::new_pt(pt(30.001), pt(20.5), kSvg);
  EXPECT_EQ(a.form_id(), b.form_id());
  EXPECT_NE(a.form_id(), other.form_id());
  // The digest covers the SVG text, one 0xFF byte, then width and height in milli-points (30 pt is
  // 30000, 20.5 pt is 20500) as 64-bit little-endian.
  const uint64_t digest = base::siphash13(std::string(kSvg) + "\xFF" + le64(30000) + le64(20500));
  char hex[17];
  // `%llx` prints lowercase hex without leading zeros. Seventeen bytes hold sixteen digits plus
  // the terminator.
  std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(digest));
  EXPECT_EQ(a.form_id(), std::string("svg:") + hex);

  auto c = page();
  a.draw(c, pt(5), pt(6), pt(1), pt(1));
  // Inside the form the clip starts at 0, 0; the position (5, 6) goes only to DrawForm.
  const std::vector<Command> inner = {canvas::SaveState{}, canvas::ClipRect{Pt::zero(), Pt::zero(), pt(30), pt(20.5)},
                                      canvas::RestoreState{}};
  const std::vector<Command> want = {canvas::DefineForm{a.form_id(), pt(30), pt(20.5), inner},
                                     canvas::DrawForm{pt(5), pt(6), pt(30), pt(20.5), a.form_id()}};
  EXPECT_EQ(c.commands, want);
  // `b` has the same id as `a`, so it draws under the same form name.
  b.draw(c, pt(0), pt(0), pt(1), pt(1));
  EXPECT_EQ(c.commands.size(), 4u);  // every form draw defines the form again
}

TEST(ListItem, WrapAndDrawMarkerBesideBody) {
  flowable::ListItemFlowable li(flowable::Paragraph("1."), std::make_unique<StubBox>(pt(50), pt(40)), pt(6));
  // The marker "1." is 10.008 pt wide (Helvetica 12 pt) and 14.4 pt tall; the body is taller.
  EXPECT_EQ(li.wrap(pt(200), pt(100)), flowable::WrapSize(pt(200), pt(40)));
  EXPECT_FALSE(li.split(pt(200), pt(1)));
  // A list item reports no unwrapped width.
  EXPECT_EQ(li.intrinsic_width(), std::nullopt);
  auto c = page();
  // The marker is drawn at the origin. The body starts after the marker width and the 6 pt gap: 10
  // + 10.008 + 6.
  li.draw(c, pt(10), pt(20), pt(200), pt(100));
  const std::vector<Command> want = {canvas::DrawString{pt(10), pt(20), "1."},
                                     canvas::DrawRect{pt(10) + pt(10.008) + pt(6), pt(20), pt(50), pt(40)}};
  EXPECT_EQ(c.commands, want);
  flowable::ListItemFlowable short_body(flowable::Paragraph("1.\n2."), std::make_unique<StubBox>(pt(5), pt(1)),
                                        pt(6));
  // Two marker lines, 2 × 14.4 = 28.8 pt, outgrow the 1 pt body.
  EXPECT_EQ(short_body.wrap(pt(200), pt(100)).second, pt(28.8));
}

// A body that reports the width it was wrapped at as its height.
struct WidthProbe final : flowable::CloneAsCopy<WidthProbe> {
  // Wrap and draw both make the height equal to the given width, so the width the list item hands
  // its body shows in the result.
  flowable::WrapSize wrap(Pt w, Pt) const override { return {w, w}; }
  std::optional<flowable::SplitPair> split(Pt, Pt) const override { return std::nullopt; }
  void draw(canvas::Canvas& c, Pt x, Pt y, Pt w, Pt) const override {
    c.commands.push_back(canvas::DrawRect{x, y, w, w});
  }
  flowable::PaginationSpec pagination() const override { return {}; }
  std::string_view debug_name() const override { return "probe"; }
};

TEST(ListItem, NarrowItemGivesTheBodyOnePoint) {
  flowable::ListItemFlowable li(flowable::Paragraph("1."), std::make_unique<WidthProbe>(), pt(6));
  // In 10 pt the marker (10.008) plus the 6 pt gap leave no room, so the body is wrapped at 1 pt.
  EXPECT_EQ(li.wrap(pt(10), pt(100)).second, pt(14.4));  // body at 1 pt, marker taller
  auto c = page();
  li.draw(c, Pt::zero(), Pt::zero(), pt(10), pt(100));
  // The body sits at 16 pt, not the 16.008 pt that the full marker width plus gap would give.
  EXPECT_EQ(c.commands.back(), Command(canvas::DrawRect{pt(16), Pt::zero(), pt(1), pt(1)}));
  // A copy clones the body and shares the marker's caches.
  auto copy = li.clone_box();
  const auto& cl = static_cast<const flowable::ListItemFlowable&>(*copy);
  EXPECT_NE(cl.body.get(), li.body.get());
  EXPECT_EQ(cl.marker.lines_cache.get(), li.marker.lines_cache.get());
}

// Each kind reports its qualified name, and so does its clone, so `clone_box` keeps the dynamic
// type.
TEST(DebugNames, EveryKindBuiltHere) {
  flowable::ListItemFlowable li(flowable::Paragraph("1."), std::make_unique<flowable::Spacer>(pt(1)), pt(6));
  flowable::MetaFlowable meta(std::make_unique<flowable::Paragraph>("x"), {});
  // Each entry pairs an owned flowable with the name it must report.
  std::vector<std::pair<flowable::BoxedFlowable, const char*>> kinds;
  kinds.emplace_back(std::make_unique<flowable::Paragraph>("x"), "vellora::flowable::Paragraph");
  kinds.emplace_back(std::make_unique<flowable::Spacer>(pt(1)), "vellora::flowable::Spacer");
  kinds.emplace_back(std::make_unique<flowable::ImageFlowable>(), "vellora::flowable::ImageFlowable");
  kinds.emplace_back(std::make_unique<flowable::SvgFlowable>(flowable::SvgFlowable::new_pt(pt(1), pt(1), "")),
                     "vellora::flowable::SvgFlowable");
  kinds.emplace_back(li.clone_box(), "vellora::flowable::ListItemFlowable");
  kinds.emplace_back(meta.clone_box(), "vellora::flowable::MetaFlowable");
  for (const auto& [f, name] : kinds) {
    EXPECT_EQ(f->debug_name(), name);
    EXPECT_EQ(f->clone_box()->debug_name(), name);
  }
}

}  // namespace
