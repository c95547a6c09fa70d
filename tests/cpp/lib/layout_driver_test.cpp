// Layout passes: eager and lazy strategies, convergence, the budget, the glyph collector, the thread's perf
// context, and the jit.layout_strategy line.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "lib/engine_test_support.h"
#include "flowable/paragraph.h"
#include "lib/document_hash.h"

#include "frame/log_files.h"
#include "frame/test_flowables.h"
#include "lib/layout_driver.h"
#include "lib/render_context.h"

namespace {

using namespace vellora;
using namespace vellora::layouttest;

// Selects the lazy strategy with its opt-in flag, the pass limit and the time budget in
// milliseconds.
VelloraBuilder lazy_builder(size_t passes, double budget) {
  VelloraBuilder b;
  b.layout_strategy = LayoutStrategy::Lazy;
  b.accept_lazy_layout_cost = true;
  b.lazy_max_passes = passes;
  b.lazy_budget_ms = budget;
  return b;
}

// A single template "Page1" of 200 by 100pt with one 180 by 80pt frame at (10, 10).
page_template::PageTemplates small_pages() {
  frame::Frame f{pt(10), pt(10), pt(180), pt(80), Pt::zero()};
  return page_template::PageTemplates({page_template::PageTemplate{"Page1", {f}, {pt(200), pt(100)}, nullptr}});
}

// Returns the same story on every call and counts calls through the pointer, so two passes in a
// row lay out alike.
lib::StoryFactory stable_story(int* calls) {
  return [calls](glyph_report::GlyphReport*) {
    ++*calls;
    return story(box(100, 50, "a"), lines(100, 20, 6, "b"));
  };
}

// The lines of one type in the debug log, and the summary's counters.
std::vector<std::string> logged(const Logs& logs, const char* type) { return lines_of_type(read_lines(logs.debug), type); }

// The engine lives in an inner scope, so it is gone before the log files are read.
TEST(LayoutDriver, EagerRunsOnePassAndLogsIt) {
  Logs logs;
  VelloraBuilder b;
  b.debug_out = logs.debug.string();
  b.perf_out = logs.perf.string();
  int calls = 0;
  {
    Vellora e = engine(std::move(b));
    auto r = lib::run_layout_passes(e, 3, stable_story(&calls), small_pages(), nullptr);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->document.pages.size(), 3u);
    EXPECT_GE(r->story_ms, 0.0);
    EXPECT_GE(r->layout_ms, 0.0);
    e.debug_log()->emit_summary("t");
  }
  EXPECT_EQ(calls, 1);
  const auto lines = logged(logs, "jit.layout_strategy");
  ASSERT_EQ(lines.size(), 1u);
  // The line must start with this text; elapsed_ms varies, so only the text before it and the
  // budget_hit ending are checked.
  EXPECT_EQ(lines[0].rfind("{\"type\":\"jit.layout_strategy\",\"doc_id\":3,\"strategy\":\"eager\",\"pass_limit\":1,"
                           "\"passes\":1,\"converged\":true,\"budget_ms\":50.000,\"elapsed_ms\":",
                           0),
            0u)
      << lines[0];
  EXPECT_NE(lines[0].find(",\"budget_hit\":false}"), std::string::npos);
  // The page breaks of the pass went to the debug log with the doc id.
  const auto breaks = logged(logs, "jit.page_break");
  ASSERT_FALSE(breaks.empty());
  EXPECT_NE(breaks[0].find("\"doc_id\":3,"), std::string::npos);
  const auto summary = logged(logs, "debug.summary");
  ASSERT_EQ(summary.size(), 1u);
  // The summary counts the strategy line, and an eager run records no convergence loss.
  EXPECT_NE(summary[0].find("\"jit.layout.strategy\":1"), std::string::npos);
  EXPECT_EQ(summary[0].find("lazy_layout_no_convergence"), std::string::npos);

  const auto perf = read_lines(logs.perf);
  const auto span = lines_of_type(perf, "perf.span");
  ASSERT_FALSE(span.empty());
  EXPECT_EQ(span.back().rfind("{\"type\":\"perf.span\",\"name\":\"layout.strategy\",\"doc_id\":3,", 0), 0u);
  // In the counts line the flags converged and budget_hit appear as 1 and 0.
  EXPECT_EQ(lines_of_type(perf, "perf.counts").back(),
            "{\"type\":\"perf.counts\",\"name\":\"layout.strategy\",\"doc_id\":3,\"counts\":{\"passes\":1,"
            "\"pass_limit\":1,\"converged\":1,\"budget_hit\":0}}");
}

// With a limit of 4 the passes stop at 2, since the second gives the same layout as the first; the
// factory runs once for each pass.
TEST(LayoutDriver, LazyConvergesAfterTwoPassesOnAStableDocument) {
  Logs logs;
  VelloraBuilder b = lazy_builder(4, 60000);
  b.debug_out = logs.debug.string();
  int calls = 0;
  {
    Vellora e = engine(std::move(b));
    auto r = lib::run_layout_passes(e, 0, stable_story(&calls), small_pages(), nullptr);
    ASSERT_TRUE(r);
  }
  EXPECT_EQ(calls, 2);
  const auto lines = logged(logs, "jit.layout_strategy");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\"strategy\":\"lazy\",\"pass_limit\":4,\"passes\":2,\"converged\":true,"
                          "\"budget_ms\":60000.000,"),
            std::string::npos)
      << lines[0];
  // Every pass writes its own page breaks.
  EXPECT_EQ(logged(logs, "jit.page_break").size() % 2, 0u);
}

// The box is 10pt tall in pass 1 and 20pt in pass 2, so no two passes agree and the limit of 2
// ends the run.
TEST(LayoutDriver, LazyWithoutConvergenceStopsAtThePassLimit) {
  Logs logs;
  VelloraBuilder b = lazy_builder(2, 60000);
  b.debug_out = logs.debug.string();
  int calls = 0;
  const lib::StoryFactory changing = [&calls](glyph_report::GlyphReport*) {
    ++calls;
    return story(box(100, 10.0 * calls, "grows"));
  };
  {
    Vellora e = engine(std::move(b));
    auto r = lib::run_layout_passes(e, 0, changing, small_pages(), nullptr);
    ASSERT_TRUE(r);
    // The document of the last pass is kept.
    EXPECT_EQ(metas(r->document.pages[0].commands, "__vlr_bbox"), std::vector<std::string>{"10000,10000,100000,20000"});
    e.debug_log()->emit_summary("t");
  }
  EXPECT_EQ(calls, 2);
  EXPECT_NE(logged(logs, "jit.layout_strategy")[0].find("\"passes\":2,\"converged\":false,"), std::string::npos);
  // Stopping without convergence adds a known-loss counter to the summary.
  EXPECT_NE(logged(logs, "debug.summary")[0].find("\"jit.known_loss.lazy_layout_no_convergence\":1"),
            std::string::npos);
}

// A 5ms sleep against a 1ms budget spends the budget in the first pass, so no second pass runs:
// the bbox keeps the first pass's 10pt height, and converged is false while budget_hit is true.
TEST(LayoutDriver, LazyStopsWhenTheBudgetIsSpent) {
  Logs logs;
  VelloraBuilder b = lazy_builder(4, 1.0);
  b.debug_out = logs.debug.string();
  int calls = 0;
  const lib::StoryFactory slow = [&calls](glyph_report::GlyphReport*) {
    ++calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return story(box(100, 10.0 * calls, "slow"));
  };
  {
    Vellora e = engine(std::move(b));
    auto r = lib::run_layout_passes(e, 0, slow, small_pages(), nullptr);
    ASSERT_TRUE(r);
    EXPECT_EQ(metas(r->document.pages[0].commands, "__vlr_bbox"), std::vector<std::string>{"10000,10000,100000,10000"});
  }
  EXPECT_EQ(calls, 1);
  const auto line = logged(logs, "jit.layout_strategy")[0];
  EXPECT_NE(line.find("\"passes\":1,\"converged\":false,"), std::string::npos) << line;
  EXPECT_NE(line.find("\"budget_hit\":true}"), std::string::npos) << line;
}

// Each pass gets its own empty report even though the collector already holds glyph 1, and pass n
// records 0x4E00 + n. After two converging passes the collector holds only 0x4E02, the last pass's
// report, and glyph 1 is gone.
TEST(LayoutDriver, TheCollectorEndsWithTheLastPassOnly) {
  Vellora e = engine(lazy_builder(3, 60000));
  int calls = 0;
  const lib::StoryFactory story_fn = [&calls](glyph_report::GlyphReport* missing) {
    ++calls;
    EXPECT_NE(missing, nullptr);
    EXPECT_TRUE(missing->empty());
    (*missing)[0x4E00u + static_cast<uint32_t>(calls)].count = 1;
    return story(box(10, 10, "a"));
  };
  glyph_report::GlyphReport collector;
  collector[1].count = 9;
  auto r = lib::run_layout_passes(e, 0, story_fn, small_pages(), &collector);
  ASSERT_TRUE(r);
  EXPECT_EQ(calls, 2);
  ASSERT_EQ(collector.size(), 1u);
  EXPECT_EQ(collector.begin()->first, 0x4E02u);

  int plain_calls = 0;
  // Without a collector the factory is handed a null report.
  const lib::StoryFactory no_collector = [&plain_calls](glyph_report::GlyphReport* missing) {
    ++plain_calls;
    EXPECT_EQ(missing, nullptr);
    return story();
  };
  ASSERT_TRUE(lib::run_layout_passes(e, 0, no_collector, small_pages(), nullptr));
}

// Records the thread's perf context when it is drawn.
class PerfProbe : public TestBox {
 public:
  PerfProbe(std::shared_ptr<std::vector<std::optional<uint64_t>>> seen, Pt h)
      : TestBox(pt(10), h, "probe"), seen_(std::move(seen)) {}
  // 999 marks a thread with no perf context, so it can be told apart from a context whose doc id
  // is empty.
  void draw(canvas::Canvas& c, Pt x, Pt y, Pt w, Pt h) const override {
    const auto& ctx = flowable::PERF_CTX;
    seen_->push_back(ctx ? ctx->doc_id : std::optional<uint64_t>(999));
    TestBox::draw(c, x, y, w, h);
  }

 private:
  // Shared with the test, so the entries stay readable after the layout is done with the flowable.
  std::shared_ptr<std::vector<std::optional<uint64_t>>> seen_;
};

// An outer context with doc id 77 stands in place around every call, so the test can see it
// restored after each one.
TEST(LayoutDriver, PerfContextIsSetForThePassAndRestoredOnEveryPath) {
  Logs logs;
  VelloraBuilder b;
  b.perf_out = logs.perf.string();
  Vellora e = engine(std::move(b));
  auto seen = std::make_shared<std::vector<std::optional<uint64_t>>>();
  auto outer = perf::PerfLogger::create(temp_path("outer_perf.log").string());
  ASSERT_TRUE(outer);
  // The context that was there before is kept and put back at the end of the test.
  const auto before = std::exchange(flowable::PERF_CTX, flowable::PerfContext{77, *outer});

  bool story_saw_ctx = true;
  // story_saw_ctx ends up false: the factory does not see doc id 7, yet drawing in the same pass
  // does.
  const lib::StoryFactory ok = [&](glyph_report::GlyphReport*) {
    story_saw_ctx = flowable::PERF_CTX.has_value() && flowable::PERF_CTX->doc_id == std::optional<uint64_t>(7);
    std::vector<flowable::BoxedFlowable> s;
    s.push_back(std::make_unique<PerfProbe>(seen, pt(10)));
    return s;
  };
  ASSERT_TRUE(lib::run_layout_passes(e, 7, ok, small_pages(), nullptr));
  EXPECT_FALSE(story_saw_ctx);
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_EQ(seen->at(0), std::optional<uint64_t>(7));
  EXPECT_EQ(flowable::PERF_CTX->doc_id, std::optional<uint64_t>(77));

  // Zero-height frames make the pass fail; the outer context comes back all the same.
  frame::Frame flat{pt(0), pt(0), pt(100), pt(0), Pt::zero()};
  page_template::PageTemplates flat_pages({page_template::PageTemplate{"Page1", {flat}, {pt(100), pt(100)}, nullptr}});
  auto failed = lib::run_layout_passes(e, 8, ok, flat_pages, nullptr);
  ASSERT_FALSE(failed);
  EXPECT_EQ(flowable::PERF_CTX->doc_id, std::optional<uint64_t>(77));
  // An empty template set fails with its own message and also restores the outer context.
  auto no_templates = lib::run_layout_passes(e, 8, ok, page_template::PageTemplates(), nullptr);
  ASSERT_FALSE(no_templates);
  EXPECT_EQ(no_templates.error().to_string(), "no page template available");
  EXPECT_EQ(flowable::PERF_CTX->doc_id, std::optional<uint64_t>(77));

  // Without a perf log the pass runs with no context at all.
  Vellora quiet = engine(VelloraBuilder{});
  seen->clear();
  ASSERT_TRUE(lib::run_layout_passes(quiet, 1, ok, small_pages(), nullptr));
  EXPECT_EQ(seen->at(0), std::optional<uint64_t>(999));
  EXPECT_EQ(flowable::PERF_CTX->doc_id, std::optional<uint64_t>(77));

  flowable::PERF_CTX = before;
  std::filesystem::remove(temp_path("outer_perf.log"));
  std::filesystem::remove(perf::hot_summary_path(temp_path("outer_perf.log").string()));
}

// A 0pt-high frame can never take the 10 by 10pt box, so the pass fails.
TEST(LayoutDriver, AFailedPassWritesNoStrategyLineAndLeavesTheCollector) {
  Logs logs;
  VelloraBuilder b;
  b.debug_out = logs.debug.string();
  glyph_report::GlyphReport collector;
  collector[5].count = 1;
  {
    Vellora e = engine(std::move(b));
    frame::Frame flat{pt(0), pt(0), pt(100), pt(0), Pt::zero()};
    page_template::PageTemplates flat_pages({page_template::PageTemplate{"Page1", {flat}, {pt(100), pt(100)}, nullptr}});
    // The factory writes glyph 9, yet after the failure the collector still holds only glyph 5.
    const lib::StoryFactory s = [](glyph_report::GlyphReport* m) {
      (*m)[9].count = 1;
      return story(box(10, 10, "a"));
    };
    auto r = lib::run_layout_passes(e, 0, s, flat_pages, &collector);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(),
              "flowable cannot fit on any page: test::Box size=10x10pt frame=100x0pt break_inside=Auto "
              "break_before=Auto break_after=Auto");
  }
  EXPECT_TRUE(logged(logs, "jit.layout_strategy").empty());
  ASSERT_EQ(collector.size(), 1u);
  EXPECT_EQ(collector.begin()->first, 5u);
}

// An empty source with the engine's own render context still yields one page on "Page1" at the
// engine's page size.
TEST(LayoutDriver, EngineOperationLaysOutThroughTheRenderContext) {
  Vellora e = engine(VelloraBuilder{});
  auto ctx = e.build_render_context("", 0);
  auto r = e.build_document_with_layout_strategy(0, "", ctx.page_templates, ctx.resolver, nullptr);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->document.pages.size(), 1u);
  EXPECT_EQ(metas(r->document.pages[0].commands, "vlr.page_template"), std::vector<std::string>{"Page1"});
  EXPECT_EQ(r->document.page_size, e.page_size());
}

// A margin key of 10^12 sits next to key 2; four 800pt boxes give four pages with templates Page1
// to Page4, and the huge key adds no other work to the run.
TEST(LayoutDriver, AHugePerPageMarginKeyLaysOutAtOnce) {
  VelloraBuilder b;
  b.page_margins[1000000000000ull] = Margins::all(pt(10));
  b.page_margins[2] = Margins::all(pt(100));
  Vellora e = engine(std::move(b));
  auto ctx = e.build_render_context("", 0);
  std::vector<flowable::BoxedFlowable> s;
  for (int i = 0; i < 4; ++i) s.push_back(box(100, 800, "b"));
  // The lambda moves s out, so it can hand over the boxes only once.
  auto r = lib::run_layout_passes(e, 0, [&](glyph_report::GlyphReport*) { return std::move(s); }, ctx.page_templates,
                                  nullptr);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->document.pages.size(), 4u);
  const char* ids[] = {"Page1", "Page2", "Page3", "Page4"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(metas(r->document.pages[i].commands, "vlr.page_template"), std::vector<std::string>{ids[i]});
  }
  // Page 2 takes the 100pt margins from key 2, so its box starts at 100, 100.
  EXPECT_EQ(metas(r->document.pages[1].commands, "__vlr_bbox"), std::vector<std::string>{"100000,100000,395280,641890"});
}

// Four threads share one const engine, each with its own render context and doc id, and must get
// documents with the same hash.
TEST(LayoutDriver, OneEngineServesManyThreads) {
  Logs logs;
  VelloraBuilder b;
  b.register_font_file(std::string(VELLORA_FIXTURES_DIR) + "/fonts/DejaVuSansMono.ttf");
  b.debug_out = logs.debug.string();
  b.perf_out = logs.perf.string();
  const Vellora e = engine(std::move(b));
  const auto make_story = [&e](glyph_report::GlyphReport*) {
    std::vector<flowable::BoxedFlowable> s;
    for (int i = 0; i < 40; ++i) {
      flowable::TextStyle st;
      st.font_name = std::make_shared<const std::string>("DejaVu Sans Mono");
      s.push_back(std::make_unique<flowable::Paragraph>(
          flowable::Paragraph("paragraph " + std::to_string(i) + " with some words to wrap across the line width of "
                              "the frame, more than once, so that pages fill")
              .with_style(st)
              .with_font_registry(e.font_registry())));
    }
    return s;
  };
  std::vector<uint64_t> hashes(4);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < hashes.size(); ++t) {
    threads.emplace_back([&, t] {
      auto ctx = e.build_render_context("p { color: red }", t);
      auto r = lib::run_layout_passes(e, t, make_story, ctx.page_templates, nullptr);
      // A hash of 0 marks a failed pass, which is why the first hash must not be 0.
      hashes[t] = r ? lib::document_hash(r->document) : 0;
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_NE(hashes[0], 0u);
  for (uint64_t h : hashes) EXPECT_EQ(h, hashes[0]);
}

}  // namespace
