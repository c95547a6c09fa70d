// HTML and CSS rendered end to end: the asset lint lines, tables across pages, HTML headers, and PDFs that the
// external checkers accept and read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "lib/engine_test_support.h"
#include "frame/log_files.h"
#include "flowable/table_model.h"
#include "lib/layout_driver.h"
#include "lib/pipeline.h"
#include "lib/render_context.h"
#include "pdf/pdf_tools.h"

namespace {

using namespace vellora;
using namespace vellora::layouttest;

// Counts occurrences of needle, overlapping ones included, because each search restarts one byte
// after the last match.
size_t count_of(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1)) ++n;
  return n;
}

// Five ignored stylesheet links give one stderr line naming the first three hrefs and an ellipsis,
// and one debug line listing all five in document order.
TEST(RenderHtml, FiveIgnoredStylesheetsWriteOneStderrLineAndOneDebugLine) {
  const auto log = temp_path("render_html_assets.log");
  VelloraBuilder b;
  b.debug_out = log.string();
  Vellora e = engine(std::move(b));
  std::string html = "<html><head>";
  for (int i = 1; i <= 5; ++i) html += "<link rel=\"stylesheet\" href=\"s" + std::to_string(i) + ".css\">";
  html += "</head><body><p>Hello</p></body></html>";
  testing::internal::CaptureStderr();
  auto pdf = e.render_to_buffer(html, "");
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(pdf);
  EXPECT_EQ(count_of(err, "\n"), 1u) << err;
  EXPECT_EQ(err.rfind("[vellora][assets] doc 0: HTML <link rel=\"stylesheet\"> detected.", 0), 0u) << err;
  EXPECT_NE(err.find(" (s1.css, s2.css, s3.css, ...)\n"), std::string::npos) << err;
  const auto lines = lines_of_type(read_lines(log), "jit.html_asset_warning");
  std::filesystem::remove(log);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("{\"type\":\"jit.html_asset_warning\",\"doc_id\":0,\"kind\":\"stylesheet\",\"message\":"
                           "\"HTML <link rel=\\\"stylesheet\\\"> detected.",
                           0),
            0u)
      << lines[0];
  EXPECT_NE(lines[0].find(",\"details\":[\"s1.css\",\"s2.css\",\"s3.css\",\"s4.css\",\"s5.css\"]}"), std::string::npos);
}

// HTML tables reach the story with their header marked to repeat once the HTML table builders are linked; the
// pipeline's part is checked here with the table flowable the HTML layer builds.
TEST(RenderHtml, TableHeaderRepeatsOnEveryPage) {
  // Builds a text cell with a 10 pt font, 10000 milli; the remaining arguments are the same for
  // every cell.
  auto make_cell = [](std::string text) {
    flowable::TextStyle st;
    st.font_size = types::Pt::from_milli(10000);
    return flowable::TableCell::create(std::move(text), st, 0, 0, {}, std::nullopt, {}, {}, std::nullopt, nullptr,
                                       std::nullopt, 1, types::Pt::from_milli(12000), nullptr, false, false);
  };
  for (JitMode mode : {JitMode::Off, JitMode::PlanOnly, JitMode::PlanAndReplay}) {
    VelloraBuilder b;
    b.jit_mode = mode;
    b.page_footer(std::nullopt, "Page {page} of {pages}", std::nullopt, "Helvetica", 36, 20, 9, {0, 0, 0});
    Vellora e = engine(std::move(b));
    RenderContext ctx = e.build_render_context("", 0);
    const lib::StoryFactory factory = [&](glyph_report::GlyphReport*) {
      std::vector<flowable::TableRow> rows;
      // Two hundred rows need more than two pages, which the assertion below requires so that the
      // header has to repeat.
      for (int i = 0; i < 200; ++i) rows.push_back({make_cell("row " + std::to_string(i)), make_cell(std::to_string(i))});
      flowable::TableFlowable t =
          flowable::TableFlowable::create(std::move(rows)).with_header({{make_cell("Item"), make_cell("Amount")}});
      // Marking the header to repeat is what the per-page count of Item below checks.
      t.repeat_header = true;
      std::vector<flowable::BoxedFlowable> out;
      out.push_back(std::make_unique<flowable::TableFlowable>(std::move(t)));
      return out;
    };
    const lib::LayoutStage layout = [&](lib::ParsedHtml) {
      // The layout uses the context's default A4 templates and the factory directly, with no HTML
      // parsed.
      return lib::run_layout_passes(e, 0, factory, ctx.page_templates, nullptr);
    };
    auto r = lib::run_document_pipeline(e, 0, "", layout, ctx.resolver, nullptr);
    ASSERT_TRUE(r) << r.error().to_string();
    const size_t pages = r->document.pages.size();
    ASSERT_GT(pages, 2u);
    auto pdf = pdf::document_to_pdf_with_metrics_and_registry_with_logs(r->document, e.font_registry(),
                                                                        e.pdf_options(), std::nullopt, std::nullopt);
    ASSERT_TRUE(pdf);
    pdf::testing::expect_qpdf_accepts(*pdf);
    auto text = pdf::testing::pdftotext(*pdf);
    if (!text) GTEST_SKIP() << "pdftotext not installed";
    // Item and Amount appear only in the header, so a count equal to the page count means the
    // header is drawn once on every page.
    EXPECT_EQ(count_of(*text, "Item"), pages) << to_word(mode);
    EXPECT_EQ(count_of(*text, "Amount"), pages);
    EXPECT_NE(text->find("row 199"), std::string::npos);
    // The footer's {pages} must resolve to the actual page count, checked here on page 2.
    EXPECT_NE(text->find("Page 2 of " + std::to_string(pages)), std::string::npos);
  }
}

// render_to_file returns the byte count, compared with what is read back; the PDF must pass qpdf
// and, where pdftotext exists, contain the body, watermark and header text.
TEST(RenderHtml, RenderToFileWritesACheckedPdf) {
  const auto out = temp_path("render_html.pdf");
  VelloraBuilder b;
  b.watermark(WatermarkSpec::text("DRAFT"));
  b.page_header("Report", "Report", std::nullopt, "Helvetica", 36, 18, 10, {0, 0, 0});
  Vellora e = engine(std::move(b));
  auto n = e.render_to_file("<h1>Quarterly report</h1><p>Revenue grew.</p>", "h1 { color: navy }", out.string());
  ASSERT_TRUE(n) << n.error().to_string();
  std::ifstream in(out, std::ios::binary);
  const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(out);
  EXPECT_EQ(pdf.size(), *n);
  pdf::testing::expect_qpdf_accepts(pdf);
  auto text = pdf::testing::pdftotext(pdf);
  if (!text) GTEST_SKIP() << "pdftotext not installed";
  for (const char* s : {"Quarterly report", "Revenue grew.", "DRAFT", "Report"}) {
    EXPECT_NE(text->find(s), std::string::npos) << s << "\n" << *text;
  }
}

// The HTML header template is laid out once: each of the ten pages gets its own form, with an id
// starting hdr-, that places identical boxes and differs only in the strings.
TEST(RenderHtml, HtmlHeaderIsLaidOutOnceAndDrawsEachPageNumber) {
  VelloraBuilder b;
  const std::string tpl = "<p>hdr {page} of {pages}</p>";
  b.page_header_html(tpl, tpl, std::nullopt, 36, 18, 540, 42);
  Vellora e = engine(std::move(b));
  std::string html;
  html += "<p>page body</p>";
  // break-before forces each of the nine following paragraphs onto a new page, giving ten pages.
  for (int i = 1; i < 10; ++i) html += "<p style=\"break-before: page\">page body</p>";
  auto doc = e.render_to_document(html, "");
  ASSERT_TRUE(doc) << doc.error().to_string();
  ASSERT_EQ(doc->pages.size(), 10u);
  std::set<std::string> ids;
  std::vector<canvas::Command> first_layout;
  for (size_t i = 0; i < 10; ++i) {
    const canvas::DefineForm* form = nullptr;
    for (const auto& c : doc->pages[i].commands) {
      // If a page held more than one hdr- form, the last one would be the one checked.
      if (const auto* f = std::get_if<canvas::DefineForm>(&c.as_variant()); f && f->resource_id.rfind("hdr-", 0) == 0) form = f;
    }
    ASSERT_NE(form, nullptr) << i;
    ids.insert(form->resource_id);
    std::string drawn;
    std::vector<canvas::Command> layout;
    for (const auto& c : form->commands) {
      if (const auto* s = std::get_if<canvas::DrawString>(&c.as_variant())) {
        drawn += s->text;
        // Blanking the text but keeping its position lets the layouts of different pages compare
        // equal.
        layout.push_back(canvas::DrawString{s->x, s->y, ""});
      } else {
        layout.push_back(c);
      }
    }
    EXPECT_NE(drawn.find(std::to_string(i + 1)), std::string::npos) << drawn;
    // Every page's header shows the total of 10; on page 10 this and the page number check match
    // the same digits.
    EXPECT_NE(drawn.find("10"), std::string::npos) << drawn;
    // One layout of the template: every page's form places the same boxes, only the strings differ.
    if (i == 0) {
      first_layout = layout;
    } else {
      EXPECT_EQ(layout, first_layout) << i;
    }
  }
  // Ten distinct ids mean no form is shared between pages.
  EXPECT_EQ(ids.size(), 10u);
}

}  // namespace

namespace {

// The HTML watermark's body is transparent, so a body background of the author's CSS paints nothing over the page.
TEST(RenderHtml, HtmlWatermarkOverABodyBackgroundHidesNothing) {
  // The watermark's form spans the page width and contains no filled rectangle even though the
  // author CSS gives body a navy background, while its SAMPLE text is still drawn.
  VelloraBuilder b;
  b.watermark(WatermarkSpec::html("<p>SAMPLE</p>"));
  Vellora e = engine(std::move(b));
  auto doc = e.render_to_document("<p>content</p>", "body { background: navy; color: white }");
  ASSERT_TRUE(doc) << doc.error().to_string();
  const canvas::DefineForm* form = nullptr;
  for (const auto& c : doc->pages[0].commands) {
    if (const auto* f = std::get_if<canvas::DefineForm>(&c.as_variant()); f && f->resource_id.rfind("wm-", 0) == 0) form = f;
  }
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->width, doc->page_size.width);
  bool text = false;
  for (const auto& c : form->commands) {
    EXPECT_FALSE(std::holds_alternative<canvas::DrawRect>(c.as_variant())) << "the watermark paints a background";
    if (const auto* s = std::get_if<canvas::DrawString>(&c.as_variant())) text |= s->text == "SAMPLE";
  }
  EXPECT_TRUE(text);
}

}  // namespace

namespace {

// Six threads render the same HTML on one engine at once and each result must equal a reference
// rendered beforehand. Each thread writes only its own slot and all are joined before reading; a
// failed render leaves its slot empty, which fails ASSERT_TRUE.
TEST(RenderHtml, OneEngineRendersOnManyThreadsAtOnce) {
  VelloraBuilder b;
  b.jit_mode = JitMode::PlanAndReplay;
  b.page_footer(std::nullopt, "Page {page} of {pages}", std::nullopt, "Helvetica", 36, 20, 9, {0, 0, 0});
  Vellora e = engine(std::move(b));
  std::string html;
  for (int i = 0; i < 120; ++i) html += "<p>paragraph " + std::to_string(i) + " with some words to wrap</p>";
  auto reference = e.render_to_document(html, "");
  ASSERT_TRUE(reference);
  std::vector<std::optional<canvas::Document>> docs(6);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < docs.size(); ++t) {
    threads.emplace_back([&, t] {
      auto d = e.render_to_document(html, "");
      if (d) docs[t] = std::move(*d);
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& d : docs) {
    ASSERT_TRUE(d);
    EXPECT_EQ(*d, *reference);
  }
}

}  // namespace
