// Finalisation in the three finishing modes, merge_documents and the jit.metrics line.
#include <gtest/gtest.h>

#include "frame/test_flowables.h"
#include "lib/finalize.h"
#include "lib/jit_metrics.h"
#include "lib/vellora.h"

namespace {

using namespace vellora;
using namespace vellora::layouttest;

// A Meta command keyed "l" that holds s, so each command is told apart by its text when documents
// are compared.
canvas::Command label(const std::string& s) { return canvas::Meta{"l", s}; }

// Gives one page for each inner vector, with one label for each string, and every page 200pt wide
// and h tall; only merge_documents' size check is made to see a different height.
canvas::Document doc_of(std::vector<std::vector<std::string>> pages, double h = 100) {
  canvas::Document d;
  d.page_size = {pt(200), pt(h)};
  for (auto& p : pages) {
    canvas::Page page;
    for (auto& s : p) page.commands.push_back(label(s));
    d.pages.push_back(std::move(page));
  }
  return d;
}

// Builds a default engine with only the jit mode changed, and takes the value without the check
// that engine() makes.
Vellora engine_in(JitMode mode) {
  VelloraBuilder b;
  b.jit_mode = mode;
  return std::move(b).build().value();
}

// Arguments come as content, overlay, background, yet each page is painted background first,
// content next and overlay last; the empty second background page adds nothing, so page 2 holds
// only "c2" and "o2".
TEST(Finalize, OffMergesBackgroundThenContentThenOverlay) {
  Vellora e = engine_in(JitMode::Off);
  auto out = e.finalize_with_jit(0, doc_of({{"c1"}, {"c2"}}), doc_of({{"o1"}, {"o2"}}), doc_of({{"b1"}, {}}),
                                 std::nullopt, std::nullopt);
  EXPECT_EQ(out, doc_of({{"b1", "c1", "o1"}, {"c2", "o2"}}));
}

// A three-page overlay over two content pages leaves the content as it was; three empty documents
// give an empty one.
TEST(Finalize, MismatchedPageCountsSkipTheMerge) {
  Vellora e = engine_in(JitMode::Off);
  EXPECT_EQ(e.finalize_with_jit(0, doc_of({{"c1"}, {"c2"}}), doc_of({{"o1"}, {"o2"}, {"o3"}}), std::nullopt,
                                std::nullopt, std::nullopt),
            doc_of({{"c1"}, {"c2"}}));
  EXPECT_EQ(e.finalize_with_jit(0, doc_of({}), doc_of({}), doc_of({}), std::nullopt, std::nullopt), doc_of({}));
}

// A content page with two commands keeps their order, and the empty third content page still
// receives its overlay "o3"; all three modes must give the same document.
TEST(Finalize, PlanOnlyEqualsOffAndReplayPaintsLayers) {
  const auto content = doc_of({{"c1", "c1b"}, {"c2"}, {}});
  const auto overlay = doc_of({{"o1"}, {}, {"o3"}});
  const auto background = doc_of({{"b1"}, {"b2"}, {}});
  const auto off = engine_in(JitMode::Off).finalize_with_jit(0, content, overlay, background, std::nullopt, std::nullopt);
  const auto plan_only =
      engine_in(JitMode::PlanOnly).finalize_with_jit(0, content, overlay, background, std::nullopt, std::nullopt);
  const auto replay =
      engine_in(JitMode::PlanAndReplay).finalize_with_jit(0, content, overlay, background, std::nullopt, std::nullopt);
  EXPECT_EQ(plan_only, off);
  EXPECT_EQ(replay, doc_of({{"b1", "c1", "c1b", "o1"}, {"b2", "c2"}, {"o3"}}));
  EXPECT_EQ(replay, off);
}

// Covers an empty list, pages 100pt and 120pt tall, one document returned unchanged, and one page
// followed by two that join into three pages in order.
TEST(MergeDocuments, JoinsInOrderOrFails) {
  auto none = merge_documents({});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().to_string(), "no documents provided to merge");
  auto mixed = merge_documents({doc_of({{"a"}}), doc_of({{"b"}}, 120)});
  ASSERT_FALSE(mixed);
  EXPECT_EQ(mixed.error().to_string(), "documents have inconsistent page sizes");
  auto one = merge_documents({doc_of({{"a"}, {"b"}})});
  ASSERT_TRUE(one);
  EXPECT_EQ(*one, doc_of({{"a"}, {"b"}}));
  auto two = merge_documents({doc_of({{"a"}}), doc_of({{"b"}, {"c"}})});
  ASSERT_TRUE(two);
  EXPECT_EQ(*two, doc_of({{"a"}, {"b"}, {"c"}}));
}

// Counts traced: commands 4 are the label, two form definitions and one draw; form_defs 2 leaves
// out the nested "inner"; only "svg:1" counts as an svg form, not "svg", and the overlay draw
// "hdr-1" adds to form_draws but not svg_form_draws; timings print with three decimals and a
// missing one as null.
TEST(JitMetrics, ModeVersionProfileAndCounts) {
  auto pages = doc_of({{"x"}, {}});
  pages.pages[0].commands.emplace_back(canvas::DefineForm{"svg:1", pt(1), pt(1), {canvas::DefineForm{"inner", {}, {}, {}}}});
  pages.pages[0].commands.emplace_back(canvas::DefineForm{"svg", pt(1), pt(1), {}});
  pages.pages[1].commands.emplace_back(canvas::DrawForm{pt(0), pt(0), pt(1), pt(1), "svg:1"});
  auto overlay = doc_of({{"o"}, {}});
  overlay.pages[0].commands.emplace_back(canvas::DrawForm{pt(0), pt(0), pt(1), pt(1), "hdr-1"});
  const auto line = jit_metrics_json(2, JitMode::PlanOnly, pdf::PdfVersion::V2_0, pdf::PdfProfile::Tagged,
                                     JitTimings{1.5, 2, 0.25, std::nullopt}, pages.pages, &overlay, nullptr, nullptr);
  EXPECT_EQ(line,
            "{\"type\":\"jit.metrics\",\"doc_id\":2,\"mode\":\"plan\",\"pdf_version\":\"2.0\",\"pdf_profile\":"
            "\"tagged\",\"timing_ms\":{\"story\":1.500,\"layout\":2.000,\"plan\":0.250,\"finalize\":null},"
            "\"counts\":{\"pages\":2,\"commands\":4,\"overlay_commands\":2,\"form_defs\":2,\"form_draws\":2,"
            "\"svg_form_defs\":1,\"svg_form_draws\":1,\"paintables\":0,\"placements\":0,\"page_data_entries\":0}}");

  // page_data_entries 6 is two entries on each of the two pages plus two totals; PlanAndReplay
  // prints as "replay".
  const auto plan = jit::plan_document_with_overlay(0, pages, nullptr, &overlay, std::nullopt, std::nullopt, nullptr);
  page_data::PageDataContext ctx;
  ctx.pages = {{{"a", {}}, {"b", {}}}, {{"a", {}}, {"b", {}}}};
  ctx.totals = {{"a", {}}, {"b", {}}};
  const auto with = jit_metrics_json(0, JitMode::PlanAndReplay, pdf::PdfVersion::V1_7, pdf::PdfProfile::None,
                                     JitTimings{0, 0, 0, 3.0}, pages.pages, nullptr, &plan, &ctx);
  EXPECT_NE(with.find("\"mode\":\"replay\",\"pdf_version\":\"1.7\",\"pdf_profile\":\"none\""), std::string::npos);
  EXPECT_NE(with.find("\"finalize\":3.000}"), std::string::npos);
  EXPECT_NE(with.find("\"paintables\":3,\"placements\":3,\"page_data_entries\":6}}"), std::string::npos) << with;
}

}  // namespace
