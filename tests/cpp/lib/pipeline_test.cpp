// The per-document pipeline and the render entry points: lint and CSS lines, stage order, the finishing
// modes, perf spans and counts, debug summaries, the flush on every return, files and PDFs.
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/engine_test_support.h"
#include "frame/log_files.h"
#include "frame/test_flowables.h"
#include "lib/layout_driver.h"
#include "lib/pipeline.h"
#include "lib/render_context.h"
#include "pdf/pdf_tools.h"
#include "pdf/writer.h"

namespace {

using namespace vellora;
using namespace vellora::layouttest;

// One 200 by 100 pt template, Page1, with a single 180 by 80 pt frame 10 pt in from the top left
// and no on_page callback; two 70 pt boxes do not fit in 80 pt, so each box of three_boxes lands
// on its own page.
page_template::PageTemplates small_pages() {
  frame::Frame f{pt(10), pt(10), pt(180), pt(80), Pt::zero()};
  return page_template::PageTemplates({page_template::PageTemplate{"Page1", {f}, {pt(200), pt(100)}, nullptr}});
}

// Three pages: a box per page, each drawn with its label as a "test.draw" marker.
std::vector<flowable::BoxedFlowable> three_boxes(glyph_report::GlyphReport*) {
  // The labels are also page-data values: 1.50 and 2.25 sum to the 3.75 total in the footer test,
  // while "x" adds nothing.
  return story(box(100, 70, "1.50"), box(100, 70, "2.25"), box(100, 70, "x"));
}

// Runs the real document pipeline, but the layout stage ignores the parsed HTML and lays out
// three_boxes on small_pages, so every document has the same three pages. The context is built for
// the same doc id so its resolver and log lines match; the lambda holds templates by reference and
// is only called inside the pipeline call made before run returns.
base::Result<PipelineResult> run(const Vellora& e, size_t doc, std::string_view html = "") {
  RenderContext ctx = e.build_render_context("", doc);
  const page_template::PageTemplates templates = small_pages();
  const lib::LayoutStage layout = [&](lib::ParsedHtml) {
    return lib::run_layout_passes(e, doc, three_boxes, templates, nullptr);
  };
  return lib::run_document_pipeline(e, doc, html, layout, ctx.resolver, nullptr);
}

// Flattens a page to the strings the tests compare, in drawing order: each test.draw marker value,
// each drawn string prefixed with text:, and artifact for each BeginArtifact; other commands are
// skipped.
std::vector<std::string> labels(const canvas::Page& p) {
  std::vector<std::string> out;
  for (const auto& c : p.commands) {
    if (const auto* m = std::get_if<canvas::Meta>(&c.as_variant()); m && m->key == "test.draw") out.push_back(m->value);
    if (const auto* s = std::get_if<canvas::DrawString>(&c.as_variant())) out.push_back("text:" + s->text);
    if (std::holds_alternative<canvas::BeginArtifact>(c.as_variant())) out.push_back("artifact");
  }
  return out;
}

// The stderr line shows at most three details and an ellipsis for the rest, while the JSON line
// keeps all five.
TEST(AssetLint, StderrAndDebugLines) {
  html::HtmlAssetWarning w{"stylesheet", "ignored <link rel=\"stylesheet\">", {"a.css", "b\\c.css", "c.css", "d.css", "e\x01.css"}};
  EXPECT_EQ(lib::asset_warning_stderr_line(0, w),
            "[vellora][assets] doc 0: ignored <link rel=\"stylesheet\"> (a.css, b\\c.css, c.css, ...)");
  EXPECT_EQ(lib::asset_warning_json(4, w),
            "{\"type\":\"jit.html_asset_warning\",\"doc_id\":4,\"kind\":\"stylesheet\",\"message\":\"ignored "
            "<link rel=\\\"stylesheet\\\">\",\"details\":[\"a.css\",\"b\\\\c.css\",\"c.css\",\"d.css\","
            "\"e\\u0001.css\"]}");
  // Exactly three details take no ellipsis, and no details drop the parenthesised list.
  html::HtmlAssetWarning three{"script", "m", {"a", "b", "c"}};
  EXPECT_EQ(lib::asset_warning_stderr_line(1, three), "[vellora][assets] doc 1: m (a, b, c)");
  EXPECT_EQ(lib::asset_warning_stderr_line(0, {"style-tag", "m", {}}), "[vellora][assets] doc 0: m");
}

// All three finishing modes must produce the same page data and drawing order, so one set of
// expectations is checked for each.
TEST(Pipeline, PageDataOverlaysAndFinishingModes) {
  for (JitMode mode : {JitMode::Off, JitMode::PlanOnly, JitMode::PlanAndReplay}) {
    VelloraBuilder b;
    b.jit_mode = mode;
    page_data::PaginatedContextSpec spec;
    spec.ops["test.draw"] = page_data::PageDataOp::sum(2);
    b.paginated_context(spec);
    b.page_footer(std::nullopt, "{page}/{pages} {sum:test.draw} {total:test.draw}", std::nullopt, "Helvetica", 10, 5, 8,
                  {0, 0, 0});
    // The {page} placeholder gives each page its own watermark text, W2 on page 2, and the
    // background layer puts it ahead of the content.
    WatermarkSpec wm = WatermarkSpec::text("W{page}");
    wm.layer = WatermarkLayer::Background;
    b.watermark(wm);
    Vellora e = engine(std::move(b));
    auto r = run(e, 0);
    ASSERT_TRUE(r) << r.error().to_string();
    ASSERT_TRUE(r->page_data);
    EXPECT_EQ(r->page_data->page_count, 3u);
    ASSERT_EQ(r->document.pages.size(), 3u);
    // Background, content, overlay on every page, in every mode.
    EXPECT_EQ(labels(r->document.pages[1]),
              (std::vector<std::string>{"artifact", "text:W2", "2.25", "text:2/3 2.25 3.75"}))
        << to_word(mode);
    // Page 3's marker is "x", so its page sum reads 0.00 while the total stays 1.50 + 2.25 = 3.75.
    EXPECT_EQ(labels(r->document.pages[2]),
              (std::vector<std::string>{"artifact", "text:W3", "x", "text:3/3 0.00 3.75"}));
  }
}

// With only a perf log, the story, layout and plan spans are written for the document and no
// finalize span is.
TEST(Pipeline, PerfWithoutDebugHasNoFinalizeSpan) {
  Logs logs;
  {
    VelloraBuilder b;
    b.perf_out = logs.perf.string();
    Vellora e = engine(std::move(b));
    ASSERT_TRUE(run(e, 5));
    // Flushes buffered perf lines so the file read below holds them.
    e.perf_log()->flush();
  }
  const auto lines = read_lines(logs.perf);
  std::vector<std::string> names;
  for (const auto& l : lines) {
    if (l.find("\"doc_id\":5") == std::string::npos) continue;
    // The prefix {"type":"perf.span","name":" is 28 characters, so the span name runs from offset
    // 28 to the next quote.
    if (l.rfind("{\"type\":\"perf.span\",\"name\":\"", 0) == 0) names.push_back(l.substr(28, l.find('"', 28) - 28));
  }
  EXPECT_NE(std::find(names.begin(), names.end(), "story"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "layout"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "plan"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "finalize"), names.end());
  const auto counts = lines_of_type(lines, "perf.counts");
  bool doc_line = false;
  for (const auto& l : counts) {
    if (l.find("\"name\":\"doc\"") == std::string::npos) continue;
    doc_line = true;
    // Without a binding spec the doc counts line ends with zero template bindings.
    EXPECT_NE(l.find("\"counts\":{\"pages\":3,\"commands\":"), std::string::npos) << l;
    EXPECT_NE(l.find(",\"template_bindings\":0}"), std::string::npos) << l;
  }
  EXPECT_TRUE(doc_line);
}

// Debug log, plan-only mode, PDF 2.0 tagged output and a binding spec with default template T
// together make finalizing run: a finalize span, a non-null finalize entry in the metrics line,
// and all three pages bound.
TEST(Pipeline, DebugMetricsAndFinalizeSpan) {
  Logs logs;
  {
    VelloraBuilder b;
    b.debug_out = logs.debug.string();
    b.perf_out = logs.perf.string();
    b.jit_mode = JitMode::PlanOnly;
    b.pdf_options.pdf_version = pdf::PdfVersion::V2_0;
    b.pdf_options.pdf_profile = pdf::PdfProfile::Tagged;
    finalize::TemplateBindingSpec bindings;
    bindings.default_template_id = "T";
    b.template_binding_spec(bindings);
    Vellora e = engine(std::move(b));
    ASSERT_TRUE(run(e, 0));
    e.perf_log()->flush();
    // The debug log needs its own flush; both logs are read after the engine is destroyed at the
    // end of the block.
    e.flush_debug_log();
  }
  const auto metrics = lines_of_type(read_lines(logs.debug), "jit.metrics");
  ASSERT_EQ(metrics.size(), 1u);
  EXPECT_NE(metrics[0].find("\"mode\":\"plan\",\"pdf_version\":\"2.0\",\"pdf_profile\":\"tagged\""), std::string::npos);
  EXPECT_EQ(metrics[0].find("\"finalize\":null"), std::string::npos);
  EXPECT_EQ(lines_of_type(read_lines(logs.debug), "jit.plan").size(), 1u);
  const auto perf = read_lines(logs.perf);
  bool finalize_span = false, bindings = false;
  for (const auto& l : perf) {
    finalize_span |= l.rfind("{\"type\":\"perf.span\",\"name\":\"finalize\"", 0) == 0;
    bindings |= l.find("\"template_bindings\":3}") != std::string::npos;
  }
  EXPECT_TRUE(finalize_span);
  EXPECT_TRUE(bindings);
}

// An empty binding spec binds no template, so page 1 fails and the pipeline returns that error
// without writing the doc counts or the story span.
TEST(Pipeline, BindingFailureEndsTheRenderWithoutPerfLines) {
  Logs logs;
  {
    VelloraBuilder b;
    b.perf_out = logs.perf.string();
    b.template_binding_spec(finalize::TemplateBindingSpec{});
    Vellora e = engine(std::move(b));
    auto r = run(e, 0);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(),
              "invalid configuration: no template binding for page 1 (template_name=Some(\"Page1\"))");
    e.perf_log()->flush();
  }
  for (const auto& l : read_lines(logs.perf)) {
    EXPECT_EQ(l.find("\"name\":\"doc\""), std::string::npos) << l;
    EXPECT_EQ(l.find("\"name\":\"story\""), std::string::npos) << l;
  }
}

// The missing directory is reported as the OS error before layout begins, so no
// jit.layout_strategy line is written.
TEST(RenderEntryPoints, MissingDirectoryFailsBeforeLayout) {
  Logs logs;
  VelloraBuilder b;
  b.debug_out = logs.debug.string();
  Vellora e = engine(std::move(b));
  auto r = e.render_to_file("<p>x</p>", "", "/nonexistent_dir/x.pdf");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "io error: No such file or directory (os error 2)");
  EXPECT_TRUE(lines_of_type(read_lines(logs.debug), "jit.layout_strategy").empty());
}

// render_to_file returns the bytes written, matching the file size, and its summary names
// render_to_writer.
TEST(RenderEntryPoints, SummariesNameTheirCall) {
  Logs logs;
  const auto out = temp_path("render_file.pdf");
  VelloraBuilder b;
  b.debug_out = logs.debug.string();
  Vellora e = engine(std::move(b));
  auto written = e.render_to_file("<p>x</p>", "", out.string());
  ASSERT_TRUE(written) << written.error().to_string();
  EXPECT_EQ(*written, std::filesystem::file_size(out));
  auto bytes = e.render_to_buffer("<p>x</p>", "");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->rfind("%PDF-", 0), 0u);
  std::filesystem::remove(out);
  // Both calls flushed on return, so the lines are in the file while the engine lives.
  const auto summaries = lines_of_type(read_lines(logs.debug), "debug.summary");
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_EQ(summaries[0].rfind("{\"type\":\"debug.summary\",\"context\":\"render_to_writer\"", 0), 0u);
  EXPECT_EQ(summaries[1].rfind("{\"type\":\"debug.summary\",\"context\":\"render_to_buffer\"", 0), 0u);
}

// A render that fails in binding still leaves the file created and empty, writes no summary, and
// has its layout strategy line on disk already; a second failing call adds exactly one more.
TEST(RenderEntryPoints, FailingRenderFlushesEveryLineAndLeavesTheFileEmpty) {
  Logs logs;
  const auto out = temp_path("render_fail.pdf");
  VelloraBuilder b;
  b.debug_out = logs.debug.string();
  b.template_binding_spec(finalize::TemplateBindingSpec{});
  Vellora e = engine(std::move(b));
  auto r = e.render_to_file("<p>x</p>", "", out.string());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string().rfind("invalid configuration: no template binding for page 1", 0), 0u);
  EXPECT_TRUE(std::filesystem::exists(out));
  EXPECT_EQ(std::filesystem::file_size(out), 0u);
  std::filesystem::remove(out);
  // No summary for a failed call, but every line it wrote is already in the file.
  const auto lines = read_lines(logs.debug);
  EXPECT_EQ(lines_of_type(lines, "jit.layout_strategy").size(), 1u);
  EXPECT_TRUE(lines_of_type(lines, "debug.summary").empty());
  auto buffer = e.render_to_buffer("<p>x</p>", "");
  ASSERT_FALSE(buffer);
  EXPECT_EQ(lines_of_type(read_lines(logs.debug), "jit.layout_strategy").size(), 2u);
}

// CSS missing a colon is rejected whole, yet the PDF is still produced and a single stderr line
// gives the byte position; valid CSS writes nothing.
TEST(RenderEntryPoints, RejectedAuthorCssWritesOneStderrLine) {
  Vellora e = engine(VelloraBuilder{});
  testing::internal::CaptureStderr();
  auto bad = e.render_to_buffer("<p>x</p>", "p { color red }");
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->rfind("%PDF-", 0), 0u);
  EXPECT_EQ(err.rfind("[vellora][css] doc 0: author CSS rejected at byte ", 0), 0u) << err;
  EXPECT_NE(err.find("; no author rules applied\n"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);

  testing::internal::CaptureStderr();
  ASSERT_TRUE(e.render_to_buffer("<p>x</p>", "p { color: red }"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Header text and watermark must reach real PDF text in both modes. GTEST_SKIP leaves the whole
// test, so without pdftotext only the first mode is checked, by qpdf alone.
TEST(RenderEntryPoints, PdfOfAPipelineDocumentPassesTheCheckers) {
  for (JitMode mode : {JitMode::Off, JitMode::PlanAndReplay}) {
    VelloraBuilder b;
    b.jit_mode = mode;
    b.page_header(std::nullopt, "Page {page} of {pages}", std::nullopt, "Helvetica", 10, 2, 6, {0, 0, 0});
    WatermarkSpec wm = WatermarkSpec::text("CONFIDENTIAL");
    wm.font_size = pt(12);  // the test pages are 200 pt wide
    b.watermark(wm);
    Vellora e = engine(std::move(b));
    auto r = run(e, 0);
    ASSERT_TRUE(r);
    auto pdf = pdf::document_to_pdf_with_metrics_and_registry_with_logs(r->document, e.font_registry(), e.pdf_options(),
                                                                        std::nullopt, std::nullopt);
    ASSERT_TRUE(pdf);
    pdf::testing::expect_qpdf_accepts(*pdf);
    auto text = pdf::testing::pdftotext(*pdf);
    if (!text) GTEST_SKIP() << "pdftotext not installed";
    EXPECT_NE(text->find("Page 2 of 3"), std::string::npos) << *text;
    EXPECT_NE(text->find("CONFIDENTIAL"), std::string::npos) << *text;
  }
}

}  // namespace
