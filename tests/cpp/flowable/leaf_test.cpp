// Spacer, image and metadata wrapper: sizes, drawn commands, forwarding and the metadata merge.
#include <gtest/gtest.h>

#include "flowable/flowable_test_support.h"
#include "flowable/leaf.h"
#include "flowable/meta.h"

namespace {

using namespace vellora;
using flowtest::pt;
using flowtest::StubBox;
using types::Pt;

// Each test draws onto its own fresh 600 by 800 pt canvas, so its command list starts empty and
// the counts checked below come only from that test's draws.
canvas::Canvas page() { return canvas::Canvas(pt(600), pt(800)); }

// A spacer takes the full offered width, clamps a negative height such as -5 pt to zero, has no
// intrinsic width, never splits, draws nothing, and its clone still wraps to the offered width.
TEST(Spacer, WrapsToAvailableWidthAndNonNegativeHeight) {
  flowable::Spacer s(pt(-5));
  EXPECT_EQ(s.wrap(pt(100), pt(10)), flowable::WrapSize(pt(100), Pt::zero()));
  EXPECT_EQ(flowable::Spacer(pt(12.5)).wrap(pt(3), pt(1)).second, pt(12.5));
  EXPECT_EQ(s.intrinsic_width(), Pt::zero());
  EXPECT_FALSE(s.split(pt(100), Pt::zero()));
  auto c = page();
  s.draw(c, pt(1), pt(2), pt(3), pt(4));
  EXPECT_TRUE(c.commands.empty());
  EXPECT_EQ(s.debug_name(), "vellora::flowable::Spacer");
  EXPECT_EQ(s.clone_box()->wrap(pt(7), pt(7)).first, pt(7));
}

// Read through the base Flowable reference, a spacer gives the default answers: in flow, z-index
// 0, not fixed, no containing-block preference, no metadata and a default pagination spec.
TEST(Defaults, OptionalOperations) {
  const flowable::Spacer s(pt(1));
  const flowable::Flowable& f = s;
  EXPECT_FALSE(f.out_of_flow());
  EXPECT_EQ(f.z_index(), 0);
  EXPECT_FALSE(f.prefers_containing_block_draw_space());
  EXPECT_FALSE(f.is_fixed_positioned());
  EXPECT_TRUE(f.diagnostic_metadata().empty());
  EXPECT_EQ(f.pagination(), flowable::PaginationSpec{});
}

// The image ignores the offered 10 by 10 pt and wraps to its own 300 by 200 pt; draw likewise
// ignores the width and height it is given and places the image at its own size.
TEST(Image, WrapsToOwnSizeAndDrawsInsideItsTag) {
  flowable::ImageFlowable img;
  img.source = "data:image/png;base64,AAAA";
  img.width = pt(300);
  img.height = pt(200);
  img = std::move(img).with_alt("  a cat ").with_tag_role("Figure");
  EXPECT_EQ(img.wrap(pt(10), pt(10)), flowable::WrapSize(pt(300), pt(200)));
  EXPECT_EQ(img.intrinsic_width(), pt(300));
  EXPECT_FALSE(img.split(pt(10), pt(10)));
  auto c = page();
  img.draw(c, pt(5), pt(6), pt(1), pt(1));
  ASSERT_EQ(c.commands.size(), 3u);
  // With a role set, the image sits between BeginTag and EndTag; the alt text keeps its
  // surrounding spaces, and on a fresh canvas the tag gets mcid 0.
  const auto& tag = std::get<canvas::BeginTag>(c.commands[0]);
  EXPECT_EQ(tag.role, "Figure");
  EXPECT_EQ(tag.alt, std::optional<std::string>("  a cat "));
  EXPECT_EQ(tag.mcid, std::optional<uint32_t>(0));
  EXPECT_FALSE(tag.group_only);
  EXPECT_EQ(c.commands[1], canvas::Command(canvas::DrawImage{pt(5), pt(6), pt(300), pt(200), img.source}));
  EXPECT_EQ(c.commands[2], canvas::Command(canvas::EndTag{}));
  EXPECT_EQ(img.debug_name(), "vellora::flowable::ImageFlowable");

  // A copy shares the role; without a role only the image is drawn.
  auto copy = img.clone_box();
  // Comparing pointers shows the clone shares the role storage rather than holding its own string.
  EXPECT_EQ(static_cast<const flowable::ImageFlowable&>(*copy).tag_role.get(), img.tag_role.get());
  flowable::ImageFlowable bare;
  auto c2 = page();
  bare.draw(c2, pt(0), pt(0), pt(0), pt(0));
  EXPECT_EQ(flowtest::names(c2.commands), std::vector<std::string>{"DrawImage"});
}

// Alt text made only of blanks, including tab, no-break space and ideographic space, counts as
// absent; any other text is kept unchanged, spaces included.
TEST(Image, AltTextRule) {
  EXPECT_EQ(flowable::normalized_alt(std::nullopt), std::nullopt);
  EXPECT_EQ(flowable::normalized_alt(""), std::nullopt);
  EXPECT_EQ(flowable::normalized_alt(" \t\u00a0\u3000"), std::nullopt);
  EXPECT_EQ(flowable::normalized_alt(" x "), std::optional<std::string>(" x "));
  // Setting a role twice keeps the second.
  auto img = flowable::ImageFlowable{}.with_tag_role("A").with_tag_role("Figure");
  EXPECT_EQ(*img.tag_role, "Figure");
}

// With pairs, a zero or negative inner height is raised to Pt::from_milli(10); without pairs even
// -3 pt passes through, and a taller inner height such as 4 pt is kept.
TEST(Meta, WrapRaisesEmptyHeightOnlyWithPairs) {
  flowable::MetaFlowable with(std::make_unique<StubBox>(pt(10), Pt::zero()), {{"k", "v"}});
  EXPECT_EQ(with.wrap(pt(100), pt(100)), flowable::WrapSize(pt(10), Pt::from_milli(10)));
  flowable::MetaFlowable negative(std::make_unique<StubBox>(pt(10), pt(-3)), {{"k", "v"}});
  EXPECT_EQ(negative.wrap(pt(100), pt(100)).second, Pt::from_milli(10));
  flowable::MetaFlowable without(std::make_unique<StubBox>(pt(10), pt(-3)), {});
  EXPECT_EQ(without.wrap(pt(100), pt(100)).second, pt(-3));
  flowable::MetaFlowable tall(std::make_unique<StubBox>(pt(10), pt(4)), {{"k", "v"}});
  EXPECT_EQ(tall.wrap(pt(100), pt(100)).second, pt(4));
}

// The draw order is the scope-begin marker, the pairs in their given order, the inner box's own
// drawing at the given origin and size, then the scope-end marker.
TEST(Meta, DrawsScopeMarkersPairsAndInnerInOrder) {
  flowable::MetaFlowable m(std::make_unique<StubBox>(pt(10), Pt::zero()),
                           {{"vlr.owner.id", "e1"}, {"data-vlr-x", "1"}});
  auto c = page();
  m.draw(c, pt(1), pt(2), pt(3), pt(4));
  const std::vector<canvas::Command> want = {
      canvas::Meta{"__vlr_diag_scope_begin", "flowable"},
      canvas::Meta{"vlr.owner.id", "e1"},
      canvas::Meta{"data-vlr-x", "1"},
      canvas::DrawRect{pt(1), pt(2), pt(10), Pt::zero()},
      canvas::Meta{"__vlr_diag_scope_end", "flowable"},
  };
  EXPECT_EQ(c.commands, want);
}

// Every query is forwarded to the inner box except the containing-block preference, which stays
// false even though the inner box sets it.
TEST(Meta, ForwardsQueriesButNotContainingBlockPreference) {
  auto inner = std::make_unique<StubBox>(pt(10), pt(10));
  inner->outside = true;
  inner->z = -4;
  inner->fixed = true;
  inner->prefers = true;
  inner->intrinsic = pt(33);
  inner->spec.orphans = 5;
  flowable::MetaFlowable m(std::move(inner), {});
  EXPECT_TRUE(m.out_of_flow());
  EXPECT_EQ(m.z_index(), -4);
  EXPECT_TRUE(m.is_fixed_positioned());
  EXPECT_FALSE(m.prefers_containing_block_draw_space());
  EXPECT_EQ(m.intrinsic_width(), pt(33));
  EXPECT_EQ(m.pagination().orphans, 5u);
  EXPECT_EQ(m.debug_name(), "vellora::flowable::MetaFlowable");
}

// Merge trace: inner [id=old, tag=p] plus wrapper [new=1, id=e9, new=2] replaces id in place,
// keeps tag, and appends new once with its last value, 2.
TEST(Meta, DiagnosticMetadataReplacesInPlaceAndAppends) {
  auto inner = std::make_unique<StubBox>(pt(10), pt(10));
  inner->meta = {{"vlr.owner.id", "old"}, {"vlr.owner.tag", "p"}};
  flowable::MetaFlowable m(std::move(inner), {{"new", "1"}, {"vlr.owner.id", "e9"}, {"new", "2"}});
  const flowable::MetadataPairs want = {{"vlr.owner.id", "e9"}, {"vlr.owner.tag", "p"}, {"new", "2"}};
  EXPECT_EQ(m.diagnostic_metadata(), want);
}

// At 20 pt the 10 pt inner fits, so there is no split; at 4 pt both halves carry equal pair lists,
// each in its own storage, while a clone shares the list but copies the inner box.
TEST(Meta, SplitWrapsBothHalvesWithOwnPairCopies) {
  auto inner = std::make_unique<StubBox>(pt(10), pt(10));
  inner->splittable = true;
  flowable::MetaFlowable m(std::move(inner), {{"k", "v"}});
  EXPECT_FALSE(m.split(pt(10), pt(20)));
  auto halves = m.split(pt(10), pt(4));
  ASSERT_TRUE(halves);
  const auto& head = static_cast<const flowable::MetaFlowable&>(*halves->first);
  const auto& tail = static_cast<const flowable::MetaFlowable&>(*halves->second);
  EXPECT_EQ(*head.pairs(), *m.pairs());
  EXPECT_EQ(*tail.pairs(), *m.pairs());
  EXPECT_NE(head.pairs().get(), m.pairs().get());
  EXPECT_NE(head.pairs().get(), tail.pairs().get());
  EXPECT_EQ(head.wrap(pt(10), pt(10)).second, pt(5));
  // A copy shares the pair list and copies the inner box.
  auto copy = m.clone_box();
  const auto& cm = static_cast<const flowable::MetaFlowable&>(*copy);
  EXPECT_EQ(cm.pairs().get(), m.pairs().get());
  EXPECT_NE(&cm.inner(), &m.inner());
}

// The perf slot starts empty, so spans and counts write nothing; the span named early started
// before the capture for doc 3 was installed, so finishing it afterwards still writes nothing.
TEST(PerfContext, EmptySlotWritesNothingAndSpansNeedALogger) {
  ASSERT_FALSE(flowable::PERF_CTX);
  {
    flowable::PerfSpan span("layout.test.span");
    flowable::perf_counts("layout.test.counts", {{"a", 1}});
  }
  flowable::PerfSpan early("layout.test.early");
  flowtest::PerfCapture cap(3);
  early.finish();
  {
    flowable::PerfSpan span("layout.test.span");
    flowable::perf_counts("layout.test.counts", {{"a", 1}, {"b", 2}});
  }
  // A span started while the slot was empty writes nothing even when a logger appears before it ends.
  EXPECT_EQ(cap.spans("layout.test.early"), 0u);
  EXPECT_EQ(cap.counts("layout.test.counts"), std::vector<std::string>{"{\"a\":1,\"b\":2}"});
  EXPECT_EQ(cap.spans("layout.test.span"), 1u);
  const auto lines = cap.lines();
  // Only two lines are written, the counts line and the span line, and the first carries doc_id 3.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("\"doc_id\":3"), std::string::npos);
}

}  // namespace
