// Painting a plan in layer order, sequentially and on the worker pool, and the document made from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "jit/paint.h"

namespace {

using namespace vellora;
using types::Pt;

// A Meta command with key l tags each command with a unique text, so painted output can be matched
// exactly.
canvas::Command label(const std::string& s) { return canvas::Meta{"l", s}; }

// Page i holds two labels, prefix+i and prefix+i+"b", on a 100 × 50 pt page.
canvas::Document doc_of(size_t pages, const std::string& prefix) {
  canvas::Document d;
  d.page_size = {Pt::from_milli(100000), Pt::from_milli(50000)};
  for (size_t i = 0; i < pages; ++i) {
    d.pages.push_back(canvas::Page{{label(prefix + std::to_string(i)), label(prefix + std::to_string(i) + "b")}});
  }
  return d;
}

TEST(PaintPlan, LayerOrderAndEmptyPages) {
  auto content = doc_of(2, "c");
  content.pages.push_back(canvas::Page{});
  auto bg = doc_of(3, "bg");
  auto ov = doc_of(3, "ov");
  // Content has three pages with the last one empty, while background and overlay each have three.
  const auto plan = jit::plan_document_with_overlay(0, content, &bg, &ov, std::nullopt, std::nullopt, nullptr);
  const auto ops = jit::paint_plan(plan, std::nullopt);
  ASSERT_EQ(ops.size(), 3u);
  // Within each page the order is background, then content, then overlay.
  EXPECT_EQ(ops[0], (jit::PageOps{label("bg0"), label("bg0b"), label("c0"), label("c0b"), label("ov0"), label("ov0b")}));
  // The empty content page still gets its background and overlay commands.
  EXPECT_EQ(ops[2], (jit::PageOps{label("bg2"), label("bg2b"), label("ov2"), label("ov2b")}));
  const auto doc = jit::ops_to_document(plan.page_size.width, plan.page_size.height, ops);
  EXPECT_EQ(doc.page_size, content.page_size);
  ASSERT_EQ(doc.pages.size(), 3u);
  EXPECT_EQ(doc.pages[1].commands, ops[1]);
}

TEST(PaintPlan, EmptyPlanPaintsAnEmptyDocument) {
  jit::DocPlan plan;
  plan.page_size = {Pt::from_milli(1000), Pt::from_milli(2000)};
  const auto doc = jit::ops_to_document(plan.page_size.width, plan.page_size.height, jit::paint_plan(plan, std::nullopt));
  EXPECT_TRUE(doc.pages.empty());
  EXPECT_EQ(doc.page_size, plan.page_size);
}

TEST(PaintPlan, ParallelEqualsSequentialAndLogsEveryPage) {
  const auto path = std::filesystem::temp_directory_path() / ("vellora_paint_" + std::to_string(::getpid()));
  auto content = doc_of(50, "c");
  content.pages[7].commands.clear();
  auto ov = doc_of(50, "ov");
  {
    auto log = debug::DebugLogger::create(path.string());
    ASSERT_TRUE(log);
    const auto plan = jit::plan_document_with_overlay(3, content, nullptr, &ov, std::nullopt, std::nullopt, nullptr);
    // The parallel paint must give the same per-page ops as the sequential one; the inner block
    // destroys the logger before the file is read.
    EXPECT_EQ(jit::paint_plan_parallel(plan, *log), jit::paint_plan(plan, std::nullopt));
  }
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::filesystem::remove(path);
  // There is one jit.paint line per page, and the lines are sorted because workers may write them
  // in any order.
  ASSERT_EQ(lines.size(), 50u);
  std::sort(lines.begin(), lines.end());
  // Page 8 is the cleared index 7, so only its two overlay commands are counted; page numbers in
  // the log start at 1.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "{\"type\":\"jit.paint\",\"doc_id\":3,\"page\":8,\"commands\":2}"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "{\"type\":\"jit.paint\",\"doc_id\":3,\"page\":50,\"commands\":4}"),
            lines.end());
}

TEST(PaintPlan, OutOfRangeIdsPaintNothing) {
  jit::DocPlan plan;
  jit::PagePlan page;
  // Id 5 names nothing in the plan's empty command list, so the page paints nothing but still
  // appears in the output.
  page.placements.push_back(jit::Paintable{std::nullopt, 5, std::nullopt, jit::PaintLayer::Content});
  plan.pages.push_back(page);
  const auto ops = jit::paint_plan(plan, std::nullopt);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_TRUE(ops[0].empty());
}

}  // namespace
