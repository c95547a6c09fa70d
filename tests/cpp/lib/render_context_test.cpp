// Render context: CSS joining, @page against explicit geometry, per-page templates and the context's log lines.
#include <gtest/gtest.h>

#include <filesystem>

#include "frame/log_files.h"
#include "frame/test_flowables.h"
#include "lib/render_context.h"
#include "lib/vellora.h"

namespace {

using namespace vellora;
using namespace vellora::layouttest;

// A bundle with one CSS asset, a.css, holding css; registering it puts that text ahead of the
// author CSS in merge_css.
assets::AssetBundle css_bundle(std::string css) {
  assets::AssetBundle b;
  b.assets.push_back(assets::Asset{"a.css", std::move(css), std::nullopt, false, assets::AssetKind::Css});
  return b;
}

// A failed build counts as a test failure through EXPECT_TRUE instead of stopping the test here.
Vellora build(VelloraBuilder b) {
  auto e = std::move(b).build();
  EXPECT_TRUE(e);
  return std::move(e).value();
}

// An engine with a debug log and the lines it wrote after `run`.
template <class F>
std::vector<std::string> debug_lines(VelloraBuilder b, F run, const char* name) {
  // The engine lives only in the inner block, so it is destroyed before the log is read; the
  // temporary file is removed once its lines are copied.
  const auto path = temp_path(name);
  b.debug_out = path.string();
  {
    Vellora e = build(std::move(b));
    run(e);
    // The summary is written last, which is why tests read counters such as
    // jit.known_loss.page_size_overridden from lines.back().
    e.debug_log()->emit_summary("test");
  }
  auto lines = read_lines(path);
  std::filesystem::remove(path);
  return lines;
}

// Bundle and author CSS are joined by a blank line; author CSS that is empty, whitespace or the
// escaped byte string is dropped when a bundle exists, but with no bundle the author text comes
// back unchanged, even as bare spaces.
TEST(MergeCss, Table) {
  struct Case {
    const char* bundle;
    const char* css;
    const char* merged;
  };
  const Case cases[] = {
      {"a{}", "b{}", "a{}\n\nb{}"},
      {"a{}", " \n \n", "a{}"},
      {"a{}", "", "a{}"},
      {"a{}", "\xe2\x80\x83", "a{}"},
      {"", "  ", "  "},
      {"", "b{}", "b{}"},
  };
  for (const Case& c : cases) {
    VelloraBuilder b;
    // An empty bundle string means no bundle is registered.
    if (*c.bundle) b.register_bundle(css_bundle(c.bundle));
    EXPECT_EQ(build(std::move(b)).merge_css(c.css), c.merged) << c.bundle << "|" << c.css;
  }
}

TEST(RenderContext, DefaultsGiveOneA4TemplateAndThePageSetupLine) {
  std::optional<page_template::PageTemplates> templates;
  auto lines = debug_lines(
      VelloraBuilder{}, [&](const Vellora& e) { templates = e.build_render_context("", 0).page_templates; },
      "ctx_default.log");
  ASSERT_EQ(templates->size(), 1u);
  const auto t = templates->at(0);
  EXPECT_EQ(t.id, "Page1");
  EXPECT_FALSE(t.on_page);
  ASSERT_EQ(t.frames.size(), 1u);
  EXPECT_EQ(t.frames[0], (frame::Frame{pt(36), pt(36), pt(523.28), pt(769.89), Pt::zero()}));
  // Sizes print with three decimals, and the css object records that @page gave neither size nor
  // margins.
  EXPECT_EQ(lines_of_type(lines, "jit.page_setup"),
            std::vector<std::string>{
                "{\"type\":\"jit.page_setup\",\"doc_id\":0,\"page_size\":{\"w\":595.280,\"h\":841.890},"
                "\"margins\":{\"top\":36.000,\"right\":36.000,\"bottom\":36.000,\"left\":36.000},"
                "\"css\":{\"size_present\":false,\"margin_present\":false}}"});
  const auto css = lines_of_type(lines, "jit.css");
  ASSERT_EQ(css.size(), 1u);
  EXPECT_EQ(css[0].rfind("{\"type\":\"jit.css\",\"doc_id\":0,\"css_ms\":", 0), 0u);
  // Empty CSS counts as zero bytes, and with nothing overridden no known_loss line appears.
  EXPECT_NE(css[0].find(",\"bytes\":0}"), std::string::npos);
  EXPECT_TRUE(lines_of_type(lines, "jit.known_loss").empty());
}

// An explicit page size wins over @page size, and the loss is logged even when the CSS asks for
// the same 400 by 600 size.
TEST(RenderContext, ExplicitPageSizeBeatsCssAndTheLossIsLogged) {
  for (const char* css : {"@page { size: 300pt 300pt }", "@page { size: 400pt 600pt }"}) {
    VelloraBuilder b;
    b.page_size = types::Size{pt(400), pt(600)};
    b.page_size_explicit = true;
    std::optional<page_template::PageTemplates> templates;
    auto lines = debug_lines(
        std::move(b), [&](const Vellora& e) { templates = e.build_render_context(css, 0).page_templates; },
        "ctx_loss.log");
    EXPECT_EQ(templates->at(0).page_size, (types::Size{pt(400), pt(600)}));
    // The CSS size expected in the loss line: 300 by 300 for the first case, 400 by 600 for the
    // second.
    const std::string css_size = std::string(css).find("300") != std::string::npos ? "300.000" : "400.000";
    const std::string css_h = css_size == "300.000" ? "300.000" : "600.000";
    EXPECT_EQ(lines_of_type(lines, "jit.known_loss"),
              std::vector<std::string>{"{\"type\":\"jit.known_loss\",\"doc_id\":0,\"code\":\"PAGE_SIZE_OVERRIDDEN\","
                                       "\"runtime\":{\"w\":400.000,\"h\":600.000},\"css\":{\"w\":" +
                                       css_size + ",\"h\":" + css_h + "}}"});
    EXPECT_NE(lines.back().find("\"jit.known_loss.page_size_overridden\":1"), std::string::npos) << lines.back();
    EXPECT_NE(lines_of_type(lines, "jit.page_setup")[0].find("\"size_present\":true"), std::string::npos);
  }
}

// Without an explicit size the @page size is used: 300 by 200 with 10 pt margins leaves a 280 by
// 180 frame at (10, 10), and the resolver's viewport is the page, not the frame.
TEST(RenderContext, CssPageSizeWinsOverAnImplicitOne) {
  Vellora e = build(VelloraBuilder{});
  auto ctx = e.build_render_context("@page { size: 300pt 200pt; margin: 10pt }", std::nullopt);
  const auto t = ctx.page_templates.at(0);
  EXPECT_EQ(t.page_size, (types::Size{pt(300), pt(200)}));
  EXPECT_EQ(t.frames[0], (frame::Frame{pt(10), pt(10), pt(280), pt(180), Pt::zero()}));
  EXPECT_EQ(ctx.resolver.viewport_width(), pt(300));
  EXPECT_EQ(ctx.resolver.viewport_height(), pt(200));
}

// Implicit margins yield to @page margins, and the per-page map is then dropped for one template.
// Only the top becomes 72 pt, so the height is 841.89 − 72 − 36 = 733.89.
TEST(RenderContext, CssMarginWithImplicitMarginsDropsPerPageMargins) {
  VelloraBuilder b;
  b.page_margins[1] = Margins::all(pt(5));
  b.page_margins[3] = Margins::all(pt(7));
  Vellora e = build(std::move(b));
  auto ctx = e.build_render_context("@page { margin-top: 72pt }", 0);
  ASSERT_EQ(ctx.page_templates.size(), 1u);
  const auto t = ctx.page_templates.at(0);
  EXPECT_EQ(t.id, "Page1");
  EXPECT_EQ(t.frames[0], (frame::Frame{pt(36), pt(72), pt(523.28), pt(733.89), Pt::zero()}));
  EXPECT_EQ(e.page_margins().size(), 2u);  // the engine's own map is untouched
}

// Explicit margins beat @page margins: page 1 still starts 20 pt down, not 72, page 2 keeps its 5
// pt, and the override is counted once in the summary.
TEST(RenderContext, CssMarginWithExplicitMarginsKeepsEverythingAndCounts) {
  VelloraBuilder b;
  b.margins = Margins::all(pt(20));
  b.margins_explicit = true;
  b.page_margins[2] = Margins::all(pt(5));
  std::optional<page_template::PageTemplates> templates;
  auto lines = debug_lines(
      std::move(b),
      [&](const Vellora& e) { templates = e.build_render_context("@page { margin-top: 72pt }", 0).page_templates; },
      "ctx_margins.log");
  ASSERT_EQ(templates->size(), 2u);
  EXPECT_EQ(templates->at(0).frames[0].y, pt(20));
  EXPECT_EQ(templates->at(1).frames[0].y, pt(5));
  EXPECT_NE(lines.back().find("\"jit.page_margin.css_overridden\":1"), std::string::npos) << lines.back();
  EXPECT_NE(lines_of_type(lines, "jit.page_setup")[0].find("\"margin_present\":true"), std::string::npos);
}

// Per-page margins give one template per page up to the largest key, pages without an entry taking
// the defaults. Margins{1,2,3,4} read top, right, bottom, left: x is 4, y is 1, the width loses 2
// + 4 and the height 1 + 3. Pages past the last template reuse it, so page 9 gets Page3.
TEST(RenderContext, PerPageMarginsMakeTemplatesUpToTheLargestPage) {
  VelloraBuilder b;
  b.page_margins[1] = Margins{pt(1), pt(2), pt(3), pt(4)};
  b.page_margins[3] = Margins::all(pt(10));
  Vellora e = build(std::move(b));
  auto ctx = e.build_render_context("", 0);
  ASSERT_EQ(ctx.page_templates.size(), 3u);
  const frame::Frame expected[] = {
      {pt(4), pt(1), pt(595.28 - 6), pt(841.89 - 4), Pt::zero()},
      {pt(36), pt(36), pt(523.28), pt(769.89), Pt::zero()},
      {pt(10), pt(10), pt(575.28), pt(821.89), Pt::zero()},
  };
  for (uint64_t i = 0; i < 3; ++i) {
    const auto t = ctx.page_templates.at(i);
    EXPECT_EQ(t.id, "Page" + std::to_string(i + 1));
    EXPECT_EQ(t.frames.at(0), expected[i]) << i;
  }
  EXPECT_EQ(ctx.page_templates.for_page(9).id, "Page3");

  // With only key 2 there are two templates and page 1 keeps the default 36 pt margins.
  VelloraBuilder second;
  second.page_margins[2] = Margins::all(pt(1));
  auto ctx2 = build(std::move(second)).build_render_context("", 0);
  ASSERT_EQ(ctx2.page_templates.size(), 2u);
  EXPECT_EQ(ctx2.page_templates.at(0).id, "Page1");
  EXPECT_EQ(ctx2.page_templates.at(0).frames[0].x, pt(36));
}

// A key of 10^12 makes size() report that many templates, yet any page can be looked up, including
// pages past the key, which reuse the last one.
TEST(RenderContext, AHugePerPageKeyBuildsNoTemplatesInAdvance) {
  VelloraBuilder b;
  b.page_margins[1000000000000ull] = Margins::all(pt(10));
  b.page_margins[2] = Margins::all(pt(20));
  auto ctx = build(std::move(b)).build_render_context("", 0);
  EXPECT_EQ(ctx.page_templates.size(), 1000000000000ull);
  EXPECT_EQ(ctx.page_templates.for_page(1).id, "Page1");
  EXPECT_EQ(ctx.page_templates.for_page(2).frames[0].x, pt(20));
  EXPECT_EQ(ctx.page_templates.for_page(999).id, "Page999");
  EXPECT_EQ(ctx.page_templates.for_page(1000000000000ull).frames[0].x, pt(10));
  EXPECT_EQ(ctx.page_templates.for_page(2000000000000ull).id, "Page1000000000000");
}

// @page geometry is clamped, not refused: sizes to between 1 and 14400 pt, negative margins to
// zero. In the last case the sides become 0 and the frame is 841.89 − 20 = 821.89 high; no case
// logs a loss.
TEST(RenderContext, CssPageGeometryStaysShowable) {
  struct Case {
    const char* css;
    types::Size page;
    frame::Frame frame;
  };
  const Case cases[] = {
      {"@page { size: 20000pt 20000pt; margin: 0 }", {pt(14400), pt(14400)},
       {pt(0), pt(0), pt(14400), pt(14400), Pt::zero()}},
      {"@page { size: 0.5pt 0.5pt; margin: 0 }", {pt(1), pt(1)}, {pt(0), pt(0), pt(1), pt(1), Pt::zero()}},
      {"@page { margin: -300pt }", {pt(595.28), pt(841.89)}, {pt(0), pt(0), pt(595.28), pt(841.89), Pt::zero()}},
      {"@page { margin: 10pt -1pt }", {pt(595.28), pt(841.89)}, {pt(0), pt(10), pt(595.28), pt(821.89), Pt::zero()}},
  };
  for (const Case& c : cases) {
    std::optional<page_template::PageTemplates> templates;
    auto lines = debug_lines(
        VelloraBuilder{}, [&](const Vellora& e) { templates = e.build_render_context(c.css, 0).page_templates; },
        "ctx_showable.log");
    EXPECT_EQ(templates->at(0).page_size, c.page) << c.css;
    EXPECT_EQ(templates->at(0).frames[0], c.frame) << c.css;
    EXPECT_TRUE(lines_of_type(lines, "jit.known_loss").empty()) << c.css;
  }
}

// If @page geometry leaves no content area, the engine's A4 setup is kept and one
// PAGE_MARGINS_NO_ROOM line records the request: 150 + 150 fills a 300 pt page, 300 + 300 exceeds
// 595.28, a 0.5 pt page clamps to 1 pt under 36 pt margins, and page 2's 100 pt margins fill a 200
// pt page.
TEST(RenderContext, CssGeometryWithoutRoomKeepsTheEnginesSetupAndTheLossIsLogged) {
  struct Case {
    const char* css;
    bool explicit_per_page;  // engine margins given, with 100 pt on page 2
    const char* refused;     // page size and margins of the line
  };
  const Case cases[] = {
      {"@page { size: 300pt 300pt; margin: 150pt }", false,
       "\"page_size\":{\"w\":300.000,\"h\":300.000},"
       "\"margins\":{\"top\":150.000,\"right\":150.000,\"bottom\":150.000,\"left\":150.000}"},
      {"@page { margin: 0 300pt }", false,
       "\"page_size\":{\"w\":595.280,\"h\":841.890},"
       "\"margins\":{\"top\":0.000,\"right\":300.000,\"bottom\":0.000,\"left\":300.000}"},
      {"@page { size: 0.5pt 0.5pt }", false,
       "\"page_size\":{\"w\":1.000,\"h\":1.000},"
       "\"margins\":{\"top\":36.000,\"right\":36.000,\"bottom\":36.000,\"left\":36.000}"},
      {"@page { size: 200pt 200pt }", true,
       "\"page_size\":{\"w\":200.000,\"h\":200.000},"
       "\"margins\":{\"top\":100.000,\"right\":100.000,\"bottom\":100.000,\"left\":100.000}"},
  };
  for (const Case& c : cases) {
    VelloraBuilder b;
    // Explicit margins keep the per-page map, so page 2's 100 pt margins are tested against the
    // CSS size.
    if (c.explicit_per_page) {
      b.margins_explicit = true;
      b.page_margins[2] = Margins::all(pt(100));
    }
    std::optional<page_template::PageTemplates> templates;
    auto lines = debug_lines(
        std::move(b), [&](const Vellora& e) { templates = e.build_render_context(c.css, 0).page_templates; },
        "ctx_no_room.log");
    ASSERT_EQ(templates->size(), c.explicit_per_page ? 2u : 1u) << c.css;
    EXPECT_EQ(templates->at(0).page_size, (types::Size{pt(595.28), pt(841.89)})) << c.css;
    EXPECT_EQ(templates->at(0).frames[0], (frame::Frame{pt(36), pt(36), pt(523.28), pt(769.89), Pt::zero()}))
        << c.css;
    if (c.explicit_per_page) {
      EXPECT_EQ(templates->at(1).frames[0].x, pt(100));
    }
    EXPECT_EQ(lines_of_type(lines, "jit.known_loss"),
              std::vector<std::string>{std::string("{\"type\":\"jit.known_loss\",\"doc_id\":0,"
                                                   "\"code\":\"PAGE_MARGINS_NO_ROOM\",") +
                                       c.refused + "}"});
    EXPECT_NE(lines.back().find("\"jit.known_loss.page_margins_no_room\":1"), std::string::npos) << lines.back();
    // The setup line reports what is used, and that the CSS asked for something.
    const auto setup = lines_of_type(lines, "jit.page_setup");
    ASSERT_EQ(setup.size(), 1u);
    EXPECT_NE(setup[0].find("\"page_size\":{\"w\":595.280,\"h\":841.890},\"margins\":{\"top\":36.000,"),
              std::string::npos)
        << setup[0];
  }
}

// With no document index both context lines write doc_id as JSON null.
TEST(RenderContext, WithoutABatchIndexDocIdIsNull) {
  auto lines = debug_lines(VelloraBuilder{}, [](const Vellora& e) { (void)e.build_render_context("p{}", std::nullopt); },
                           "ctx_null.log");
  for (const char* type : {"jit.page_setup", "jit.css"}) {
    const auto l = lines_of_type(lines, type);
    ASSERT_EQ(l.size(), 1u) << type;
    EXPECT_NE(l[0].find("\"doc_id\":null,"), std::string::npos) << l[0];
  }
}

// Parsing writes a css.parse span, then a counts line whose 8 bytes are the merged text: a{}, the
// blank-line separator and b{}, 3 + 2 + 3.
TEST(RenderContext, CssParsePerfEntries) {
  const auto path = temp_path("ctx_perf.log");
  {
    VelloraBuilder b;
    b.perf_out = path.string();
    b.register_bundle(css_bundle("a{}"));
    Vellora e = build(std::move(b));
    (void)e.build_render_context("b{}", 5);
  }
  const auto lines = read_lines(path);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("{\"type\":\"perf.span\",\"name\":\"css.parse\",\"doc_id\":5,\"unit\":\"ms\",\"ms\":", 0), 0u)
      << lines[0];
  EXPECT_EQ(lines[1], "{\"type\":\"perf.counts\",\"name\":\"css.parse\",\"doc_id\":5,\"counts\":{\"bytes\":8}}");
  std::filesystem::remove(path);
  // The perf log also gets a hot summary file beside it, removed as well.
  std::filesystem::remove(perf::hot_summary_path(path.string()));
}

}  // namespace
