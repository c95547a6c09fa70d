// The paint plan: paintables per page, the box pass, marker parsing and the two debug lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "jit/plan.h"

namespace {

using namespace vellora;
using jit::PaintBox;
using jit::PaintLayer;
using types::Pt;

Pt pt(double v) { return Pt::from_milli(static_cast<__int128>(v * 1000.0 + (v < 0 ? -0.5 : 0.5))); }
PaintBox box(double x, double y, double w, double h) { return PaintBox{pt(x), pt(y), pt(w), pt(h)}; }

canvas::Document doc_of(std::vector<std::vector<canvas::Command>> pages) {
  canvas::Document d;
  d.page_size = {pt(200), pt(100)};
  for (auto& p : pages) d.pages.push_back(canvas::Page{std::move(p)});
  return d;
}

std::filesystem::path temp_log(const char* name) {
  return std::filesystem::temp_directory_path() / ("vellora_jit_test_" + std::to_string(::getpid()) + name);
}

std::vector<std::string> read_lines(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(BboxMeta, Parsing) {
  EXPECT_EQ(jit::parse_bbox_meta("10000,20000,5000,4000"), box(10, 20, 5, 4));
  EXPECT_EQ(jit::parse_bbox_meta(" 1 , 2 , 3 , 4 "), box(0.001, 0.002, 0.003, 0.004));
  EXPECT_EQ(jit::parse_bbox_meta("1,2,3,4,5"), box(0.001, 0.002, 0.003, 0.004));
  EXPECT_EQ(jit::parse_bbox_meta("-1000,+2000,0,0"), box(-1, 2, 0, 0));
  for (const char* bad : {"1,2,3", "1,2,x,4", "1,2,,4", "1,2,3,-", "1,2,3,99999999999999999999", "", "1,2,3,4x"}) {
    EXPECT_EQ(jit::parse_bbox_meta(bad), std::nullopt) << bad;
  }
}

TEST(CommandsBbox, WhatCountsAndWhatDoesNot) {
  using namespace canvas;
  // Only colours, clips and an unparsable marker: no extent.
  EXPECT_EQ(jit::commands_bbox({SetFillColor{}, ClipRect{pt(0), pt(0), pt(5), pt(5)}, Meta{"__vlr_bbox", "x"}},
                               nullptr),
            std::nullopt);
  // A path that is never painted does not count; one painted by a shading fill does.
  EXPECT_EQ(jit::commands_bbox({MoveTo{pt(1), pt(1)}, LineTo{pt(9), pt(9)}}, nullptr), std::nullopt);
  EXPECT_EQ(jit::commands_bbox({MoveTo{pt(1), pt(2)}, LineTo{pt(9), pt(7)}, ClosePath{}, ShadingFill{}}, nullptr),
            box(1, 2, 8, 5));
  // A rectangle after the first valid marker does not widen the box; one before it does.
  EXPECT_EQ(jit::commands_bbox({DrawRect{pt(0), pt(0), pt(1), pt(1)}, Meta{"__vlr_bbox", "10000,10000,5000,5000"},
                                DrawRect{pt(500), pt(500), pt(10), pt(10)}, Meta{"__vlr_bbox", "20000,20000,1000,1000"}},
                               nullptr),
            box(0, 0, 21, 21));
  // Translations map the drawn corners; an unmatched restore resets to identity.
  EXPECT_EQ(jit::commands_bbox({Translate{pt(10), pt(5)}, RestoreState{}, DrawRect{pt(1), pt(1), pt(2), pt(2)}},
                               nullptr),
            box(1, 1, 2, 2));
  EXPECT_EQ(jit::commands_bbox({SaveState{}, Translate{pt(10), pt(5)}, DrawImage{pt(1), pt(1), pt(2), pt(2), "i"}},
                               nullptr),
            box(11, 6, 2, 2));
  // Without a registry a string in a standard font has that font's widths (Helvetica by default: 45.58 pt for
  // these ten letters at 10 pt); in any other font it is estimated at 0.6 em per character.
  EXPECT_EQ(jit::commands_bbox({SetFontSize{pt(10)}, DrawString{pt(5), pt(5), "abcdefghij"}}, nullptr),
            box(5, 5, 45.58, 10));
  const DrawString letters{pt(5), pt(5), "abcdefghij"};
  EXPECT_EQ(jit::commands_bbox({SetFontName{"Times-Roman"}, SetFontSize{pt(10)}, letters}, nullptr),
            box(5, 5, 42.21, 10));
  EXPECT_EQ(jit::commands_bbox({SetFontName{"Unknown"}, SetFontSize{pt(10)}, letters}, nullptr), box(5, 5, 60, 10));
  // Text after a group is measured in the font size in force before it; the box is the 12 pt line (Helvetica's
  // "ab"), not the 48 pt one. A restore with nothing saved resets the matrix but keeps the size.
  EXPECT_EQ(jit::commands_bbox({SaveState{}, SetFontSize{pt(48)}, RestoreState{}, DrawString{pt(5), pt(5), "ab"}},
                               nullptr),
            box(5, 5, 13.344, 12));
  EXPECT_EQ(jit::commands_bbox({Translate{pt(10), pt(5)}, SetFontSize{pt(10)}, RestoreState{},
                                DrawString{pt(5), pt(5), "ab"}},
                               nullptr),
            box(5, 5, 11.12, 10));
  // A glyph run at 0.5 pt is padded by 1 pt on every side.
  EXPECT_EQ(jit::commands_bbox({SetFontSize{pt(0.5)}, DrawGlyphRun{pt(10), pt(10), {1, 2}, {{pt(3), pt(0)}, {pt(4), pt(0)}}}},
                               nullptr),
            box(9, 9, 9, 2));
}

TEST(PlanDocument, LayersIdsFallbackAndPageMatching) {
  using namespace canvas;
  auto document = doc_of({{DrawRect{pt(1), pt(2), pt(3), pt(4)}}, {SetFillColor{}}, {}});
  auto background = doc_of({{DrawRect{pt(0), pt(0), pt(5), pt(5)}}, {}, {}, {DrawRect{}}});
  auto overlay = doc_of({{DrawString{pt(0), pt(0), "x"}}});
  jit::DocPlan plan = jit::plan_document_with_overlay(4, document, &background, &overlay, std::nullopt, std::nullopt,
                                                      nullptr);
  ASSERT_EQ(plan.pages.size(), 3u);
  EXPECT_EQ(plan.page_count, 3u);
  EXPECT_EQ(plan.doc_id, 4u);
  EXPECT_EQ(plan.commands.size(), 4u);
  const auto& p1 = plan.pages[0].placements;
  ASSERT_EQ(p1.size(), 3u);
  EXPECT_EQ(p1[0].layer, PaintLayer::Background);
  EXPECT_EQ(p1[0].id, 1u);
  EXPECT_EQ(p1[1].layer, PaintLayer::Content);
  EXPECT_EQ(p1[1].id, 0u);
  EXPECT_EQ(p1[2].layer, PaintLayer::Overlay);
  EXPECT_EQ(p1[1].bbox, box(1, 2, 3, 4));
  // A page whose commands have no extent gets the whole page.
  ASSERT_EQ(plan.pages[1].placements.size(), 1u);
  EXPECT_EQ(plan.pages[1].placements[0].bbox, box(0, 0, 200, 100));
  EXPECT_TRUE(plan.pages[2].placements.empty());
  EXPECT_EQ(plan.pages[2].n, 3u);
}

TEST(PlanDocument, DebugLines) {
  using namespace canvas;
  const auto path = temp_log("plan.log");
  {
    auto log = debug::DebugLogger::create(path.string());
    ASSERT_TRUE(log);
    auto document = doc_of({{DrawRect{pt(1), pt(2), pt(3), pt(4)}}, {}});
    auto overlay = doc_of({{DrawRect{pt(10), pt(10), pt(5), pt(5)}}, {}});
    page_data::PageDataContext ctx;
    std::vector<std::string> many;
    for (int i = 0; i < 201; ++i) many.push_back("v" + std::to_string(i));
    ctx.pages.push_back({{"b", page_data::PageDataValue::of_sum(5, 2)},
                         {"a", page_data::PageDataValue::of_every(many)},
                         {"c\"", page_data::PageDataValue::of_count(2)}});
    ctx.pages.push_back({});
    jit::plan_document_with_overlay(7, document, nullptr, &overlay, ctx, *log, nullptr);
  }
  const auto lines = read_lines(path);
  std::filesystem::remove(path);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "{\"type\":\"jit.plan\",\"doc_id\":7,\"pages\":2,\"paintables\":2,\"overlay_pages\":2,"
            "\"background_pages\":0,\"page_data\":true,\"page_bounds\":[{\"x\":1.000,\"y\":2.000,\"w\":14.000,"
            "\"h\":13.000},null]}");
  const std::string& d = lines[1];
  EXPECT_EQ(d.rfind("{\"type\":\"jit.docplan\",\"doc_id\":7,\"page_size\":{\"w\":200.000,\"h\":100.000},"
                    "\"page_count\":2,\"font_use\":0,\"pages\":[{\"n\":1,\"page_count\":2,\"placements\":[{\"id\":0,"
                    "\"layer\":\"content\",\"bbox\":{\"x\":1.000,\"y\":2.000,\"w\":3.000,\"h\":4.000}},{\"id\":1,"
                    "\"layer\":\"overlay\",",
                    0),
            0u)
      << d;
  EXPECT_NE(d.find("\"v199\"],\"truncated\":true,\"total\":201},\"b\":{\"sum\":5,\"scale\":2},\"c\\\"\":{\"count\":2}}"),
            std::string::npos)
      << d;
  EXPECT_EQ(d.find("\"v200\""), std::string::npos);
  EXPECT_NE(d.find("{\"n\":2,\"page_count\":2,\"placements\":[],\"data\":{}}]}"), std::string::npos) << d;
}

}  // namespace
