// The render variants: extras beside the bytes, their summaries, and failures that write none.
#include <gtest/gtest.h>

#include "frame/log_files.h"
#include "lib/engine_test_support.h"

namespace {

using namespace vellora;
using namespace vellora::layouttest;

// Tests the render variants that return extras beside the PDF bytes: glyph report, laid-out
// document, page data and template bindings. Each variant's bytes must equal a plain
// render_to_buffer. A successful call writes debug.summary lines naming their context, while a
// failed one writes none but still flushes its other debug lines. summary_contexts pulls each
// summary's context value out of the debug log in order, where 11 is the length of
// "\"context\":\"".
std::vector<std::string> summary_contexts(const std::filesystem::path& log) {
  std::vector<std::string> out;
  for (const auto& l : lines_of_type(read_lines(log), "debug.summary")) {
    const size_t at = l.find("\"context\":\"") + 11;
    out.push_back(l.substr(at, l.find('"', at) - at));
  }
  return out;
}

TEST(RenderVariants, GlyphReportAndDocumentWritesTwoSummariesAroundThePdf) {
  Logs logs("variants_doc");
  VelloraBuilder b;
  b.debug_out = logs.debug.string();
  b.register_font_file(VELLORA_FIXTURES_DIR "/fonts/DejaVuSansMono.ttf");
  Vellora e = engine(std::move(b));
  const char* css = "p { font-family: 'DejaVu Sans Mono'; }";
  // The input holds one three-byte UTF-8 character besides plain ASCII.
  auto r = e.render_with_glyph_report_and_document("<p>\xe4\xb8\xad x</p>", css);
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->pdf, e.render_to_buffer("<p>\xe4\xb8\xad x</p>", css).value());
  // The report has one entry, keyed by that character's code point, and none for the ASCII text.
  ASSERT_EQ(r->glyph_report.count(0x4E2D), 1u);
  EXPECT_EQ(r->glyph_report.size(), 1u);
  EXPECT_EQ(r->document.pages.size(), 1u);
  const auto lines = read_lines(logs.debug);
  const auto contexts = summary_contexts(logs.debug);
  ASSERT_GE(contexts.size(), 2u);
  // The inner document-and-report render logs its summary before the outer variant that wraps it.
  EXPECT_EQ(contexts[0], "render_to_document_with_glyph_report");
  EXPECT_EQ(contexts[1], "render_with_glyph_report_and_document");
}

TEST(RenderVariants, ExtrasFollowTheEngineSpecs) {
  VelloraBuilder plain_b;
  Vellora plain = engine(std::move(plain_b));
  // Without a page data spec or binding spec, both extras are absent rather than empty.
  auto p = plain.render_with_page_data_and_template_bindings("<p>x</p>", "");
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->page_data);
  EXPECT_FALSE(p->bindings);
  EXPECT_EQ(p->pdf, plain.render_to_buffer("<p>x</p>", "").value());

  VelloraBuilder b;
  page_data::PaginatedContextSpec spec;
  spec.ops["n"] = page_data::PageDataOp::count();
  b.paginated_context(spec);
  finalize::TemplateBindingSpec binding;
  binding.by_feature["ok"] = "T";
  b.template_binding_spec(binding);
  Vellora e = engine(std::move(b));
  auto ok = e.render_with_page_data_and_template_bindings_and_glyph_report(
      "<p data-vlr=\"vlr.feature.ok=1; n=1\">x</p>", "");
  ASSERT_TRUE(ok) << ok.error().to_string();
  ASSERT_TRUE(ok->page_data && ok->bindings);
  EXPECT_EQ(ok->page_data->page_count, 1u);
  ASSERT_EQ(ok->bindings->size(), 1u);
  EXPECT_EQ((*ok->bindings)[0].template_id, "T");
  EXPECT_TRUE(ok->glyph_report.empty());

  // Without the feature marker no binding matches page 1, so the whole render fails with the page
  // named.
  auto unbound = e.render_with_page_data_and_template_bindings("<p>x</p>", "");
  ASSERT_FALSE(unbound);
  EXPECT_EQ(unbound.error().to_string(),
            "invalid configuration: no template binding for page 1 (template_name=Some(\"Page1\"))");
}

TEST(RenderVariants, AFailedVariantWritesNoSummaryButFlushesItsLines) {
  Logs logs("variants_fail");
  VelloraBuilder b;
  b.debug_out = logs.debug.string();
  finalize::TemplateBindingSpec binding;
  binding.by_feature["ok"] = "T";
  b.template_binding_spec(binding);
  Vellora e = engine(std::move(b));
  // This engine has a binding spec but the page sets no feature, so the call fails.
  ASSERT_FALSE(e.render_with_page_data_and_template_bindings("<p>x</p>", ""));
  const auto lines = read_lines(logs.debug);
  EXPECT_FALSE(lines.empty());
  EXPECT_TRUE(lines_of_type(lines, "debug.summary").empty());
  // Only the later successful call adds a summary, under the context it reports.
  ASSERT_TRUE(e.render_with_glyph_report("<p data-vlr=\"vlr.feature.ok=1\">x</p>", ""));
  EXPECT_EQ(summary_contexts(logs.debug), std::vector<std::string>{"render_with_page_data_and_glyph_report"});
}

}  // namespace
