// HTML and CSS laid out into documents through the engine: pagination events and transitions, page breaks,
// positioned boxes, forced and deferred placements, owner fields, the strategy line, snippets and the story's
// perf spans.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "frame/log_files.h"
#include "frame/test_flowables.h"
#include "html/limits.h"
#include "lib/engine_test_support.h"
#include "lib/render_context.h"
#include "lib/snippet.h"
#include "lib/vellora.h"
#include "style/cascade/resolver.h"

namespace {

using namespace vellora;
using namespace vellora::layouttest;

// An engine whose pages are w x h with equal margins, both set explicitly.
VelloraBuilder pages_of(double w, double h, double margin) {
  VelloraBuilder b;
  b.page_size = {pt(w), pt(h)};
  b.page_size_explicit = true;
  b.margins = Margins::all(pt(margin));
  b.margins_explicit = true;
  return b;
}

base::Result<LayoutResult> lay_out(const Vellora& e, std::string_view html, std::string_view css) {
  RenderContext ctx = e.build_render_context(css, 0);
  return e.build_document_with_layout_strategy(0, html, ctx.page_templates, ctx.resolver, nullptr);
}

// The pagination events of every page, in document order.
std::vector<std::string> events_of(const canvas::Document& d) {
  std::vector<std::string> out;
  for (const auto& p : d.pages) {
    for (auto& v : metas(p.commands, "__vlr_pagination_event")) out.push_back(std::move(v));
  }
  return out;
}

constexpr const char* kTextCss = "p { margin: 0; font-size: 10pt; line-height: 12pt }";

// Words enough for about n characters of running text.
std::string long_text(size_t n) {
  std::string t;
  while (t.size() < n) t += "lorem ipsum dolor sit amet ";
  return t;
}

// Paths for the debug and perf logs of one test, removed at the end.
// Index of the first command at or after `from` that sets the fill to the colour, or npos.
size_t fill_at(const std::vector<canvas::Command>& cmds, types::Color color, size_t from = 0) {
  for (size_t i = from; i < cmds.size(); ++i) {
    const auto* f = std::get_if<canvas::SetFillColor>(&cmds[i].as_variant());
    if (f && f->color == color) return i;
  }
  return std::string::npos;
}

// Index of the first (or last) Meta command with the key, or npos.
size_t meta_at(const std::vector<canvas::Command>& cmds, std::string_view key, bool last = false) {
  size_t found = std::string::npos;
  for (size_t i = 0; i < cmds.size(); ++i) {
    const auto* m = std::get_if<canvas::Meta>(&cmds[i].as_variant());
    if (m && m->key == key) {
      found = i;
      if (!last) break;
    }
  }
  return found;
}

TEST(LayoutHtml, AParagraphSplitsAcrossTwoSingleFramePages) {
  Vellora e = engine(pages_of(200, 100, 10));
  auto r = lay_out(e, "<p>" + long_text(300) + "</p>", kTextCss);
  ASSERT_TRUE(r) << r.error().to_string();
  ASSERT_EQ(r->document.pages.size(), 2u);
  const auto ev = events_of(r->document);
  ASSERT_EQ(ev.size(), 4u);
  // The first piece, the two page changes it causes, and the rest on page 2.
  EXPECT_EQ(ev[0].rfind("event=layout|source_order=0|segment_index=0|flowable=vellora::flowable::ContainerFlowable|frame_index=0|"
                        "is_last_frame=1|placed_on_page_before=0|result=split|reason=split_to_fit|overflow_severity=none|"
                        "cursor_y_before=0|avail_w=180000|avail_h=80000|frame_x=10000|frame_y=10000|frame_w=180000|"
                        "frame_h=80000|",
                        0),
            0u)
      << ev[0];
  EXPECT_EQ(ev[1].rfind("event=transition|from_page=1|to_page=2|from_frame_index=0|to_frame_index=0|reason=flowable_split|"
                        "flowable=vellora::flowable::ContainerFlowable|source_order=0|segment_index=0",
                        0),
            0u)
      << ev[1];
  EXPECT_EQ(ev[2].rfind("event=transition|from_page=1|to_page=2|from_frame_index=0|to_frame_index=0|"
                        "reason=frame_exhausted|flowable=vellora::flowable::ContainerFlowable|source_order=0|segment_index=1",
                        0),
            0u)
      << ev[2];
  EXPECT_EQ(event_field(ev[3], "event"), "layout");
  EXPECT_EQ(event_field(ev[3], "result"), "placed");
  EXPECT_EQ(event_field(ev[3], "reason"), "fits_in_remaining_height");
  EXPECT_EQ(event_field(ev[3], "segment_index"), "1");
  EXPECT_EQ(event_field(ev[3], "placed_on_page_before"), "0");
  // The page left carries the split and both transitions; the next page starts with its template marker.
  EXPECT_EQ(metas(r->document.pages[0].commands, "__vlr_pagination_event").size(), 3u);
  EXPECT_EQ(meta_at(r->document.pages[1].commands, "vlr.page_template"), 0u);
}

TEST(LayoutHtml, BreakBeforePageOnTheFirstElementStartsNoPage) {
  Vellora e = engine(pages_of(200, 100, 10));
  auto r = lay_out(e, "<p style=\"break-before: page\">one</p><p style=\"break-before: page\">two</p><p>three</p>",
                   kTextCss);
  ASSERT_TRUE(r) << r.error().to_string();
  ASSERT_EQ(r->document.pages.size(), 2u);
  std::vector<std::string> transitions;
  for (const auto& v : events_of(r->document)) {
    if (event_field(v, "event") == "transition") transitions.push_back(v);
  }
  ASSERT_EQ(transitions.size(), 1u);
  EXPECT_EQ(transitions[0],
            "event=transition|from_page=1|to_page=2|from_frame_index=0|to_frame_index=0|reason=break_before_page|"
            "flowable=vellora::flowable::ContainerFlowable|source_order=1|segment_index=0");
  EXPECT_EQ(metas(r->document.pages[0].commands, "__vlr_pagination_event").size(), 2u);
  EXPECT_EQ(metas(r->document.pages[1].commands, "__vlr_pagination_event").size(), 2u);
}

TEST(LayoutHtml, FixedBoxesOnEveryPageAbsoluteOnTheFirst) {
  Vellora e = engine(pages_of(200, 100, 10));
  const types::Color red{1, 0, 0}, blue{0, 0, 1}, green{0, 1, 0};
  const std::string html =
      "<div style=\"position: fixed; z-index: 2; top: 0; left: 0; background: #0000ff\">above</div>"
      "<div style=\"position: absolute; top: 0; left: 0; background: #00ff00\">abs</div>"
      "<div style=\"position: fixed; z-index: -1; top: 0; left: 0; background: #ff0000\">below</div>"
      "<p>" + long_text(600) + "</p>";
  auto r = lay_out(e, html, kTextCss);
  ASSERT_TRUE(r) << r.error().to_string();
  ASSERT_GE(r->document.pages.size(), 3u);
  for (size_t i = 0; i < r->document.pages.size(); ++i) {
    const auto& cmds = r->document.pages[i].commands;
    const size_t marker = meta_at(cmds, "vlr.page_template");
    const size_t first_event = meta_at(cmds, "__vlr_pagination_event");
    const size_t last_event = meta_at(cmds, "__vlr_pagination_event", true);
    ASSERT_EQ(marker, 0u) << i;
    ASSERT_NE(first_event, std::string::npos) << i;
    const size_t below = fill_at(cmds, red);
    const size_t above = fill_at(cmds, blue);
    EXPECT_GT(below, marker) << i;
    EXPECT_LT(below, first_event) << i;
    EXPECT_NE(above, std::string::npos) << i;
    EXPECT_GT(above, last_event) << i;
    EXPECT_EQ(fill_at(cmds, red, below + 1), std::string::npos) << i;
    EXPECT_EQ(fill_at(cmds, blue, above + 1), std::string::npos) << i;
    // The absolute box is drawn once, on page 1, after the content and before the fixed box above.
    const size_t abs = fill_at(cmds, green);
    if (i == 0) {
      EXPECT_GT(abs, last_event);
      EXPECT_LT(abs, above);
    } else {
      EXPECT_EQ(abs, std::string::npos) << i;
    }
  }
}

TEST(LayoutHtml, ZeroHeightFramesCannotHoldAnything) {
  // The engine refuses margins that leave no room and @page cannot make them, so the frame is made here.
  Vellora e = engine(pages_of(100, 100, 10));
  RenderContext ctx = e.build_render_context(kTextCss, 0);
  frame::Frame empty;
  empty.x = pt(50);
  empty.y = pt(50);
  std::vector<page_template::PageTemplate> one;
  one.push_back(page_template::PageTemplate{"Page1", {empty}, {pt(100), pt(100)}, nullptr});
  const page_template::PageTemplates templates(std::move(one));
  auto r = e.build_document_with_layout_strategy(0, "<p>text</p>", templates, ctx.resolver, nullptr);
  ASSERT_FALSE(r);
  const std::string msg = r.error().to_string();
  EXPECT_EQ(msg.rfind("flowable cannot fit on any page: vellora::flowable::ContainerFlowable size=", 0), 0u) << msg;
  const std::string tail = "pt frame=0x0pt break_inside=Auto break_before=Auto break_after=Auto";
  ASSERT_GE(msg.size(), tail.size());
  EXPECT_EQ(msg.substr(msg.size() - tail.size()), tail) << msg;
}

TEST(LayoutHtml, EagerAndLazyStrategyLines) {
  const std::string html = "<h1>Title</h1><p>" + long_text(600) + "</p>";
  {
    Logs logs("html_eager");
    VelloraBuilder b = pages_of(200, 100, 10);
    b.debug_out = logs.debug.string();
    {
      Vellora e = engine(std::move(b));
      ASSERT_TRUE(lay_out(e, html, kTextCss));
    }
    const auto lines = lines_of_type(read_lines(logs.debug), "jit.layout_strategy");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("{\"type\":\"jit.layout_strategy\",\"doc_id\":0,\"strategy\":\"eager\",\"pass_limit\":1,"
                             "\"passes\":1,\"converged\":true,\"budget_ms\":50.000,\"elapsed_ms\":",
                             0),
              0u)
        << lines[0];
    EXPECT_NE(lines[0].find(",\"budget_hit\":false}"), std::string::npos) << lines[0];
  }
  {
    Logs logs("html_lazy");
    VelloraBuilder b = pages_of(200, 100, 10);
    b.debug_out = logs.debug.string();
    b.layout_strategy = LayoutStrategy::Lazy;
    b.accept_lazy_layout_cost = true;
    b.lazy_max_passes = 5;
    b.lazy_budget_ms = 60000;
    size_t transitions = 0;
    {
      Vellora e = engine(std::move(b));
      auto r = lay_out(e, html, kTextCss);
      ASSERT_TRUE(r);
      for (const auto& v : events_of(r->document)) transitions += event_field(v, "event") == "transition" ? 1 : 0;
    }
    const auto lines = lines_of_type(read_lines(logs.debug), "jit.layout_strategy");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"strategy\":\"lazy\",\"pass_limit\":5,\"passes\":2,\"converged\":true,"
                            "\"budget_ms\":60000.000,"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find(",\"budget_hit\":false}"), std::string::npos) << lines[0];
    // Both passes wrote their page breaks; the document holds the markers of one.
    EXPECT_GT(transitions, 0u);
    EXPECT_EQ(lines_of_type(read_lines(logs.debug), "jit.page_break").size(), 2 * transitions);
  }
}

TEST(LayoutHtml, OwnerFieldsComeFromTheElement) {
  Vellora e = engine(pages_of(200, 100, 10));
  auto r = lay_out(e, "<p>plain</p><p class=\"lead\">owned</p>", kTextCss);
  ASSERT_TRUE(r) << r.error().to_string();
  const auto ev = events_of(r->document);
  ASSERT_EQ(ev.size(), 2u);
  // Without owner metadata the value ends with the placed height in milli-points.
  EXPECT_EQ(ev[0].substr(ev[0].size() - std::string("|placed_h=12000").size()), "|placed_h=12000") << ev[0];
  // A <p> with a class carries its tag ("p", base64url "cA") and its classes.
  EXPECT_NE(ev[1].find("|owner_tag_b64=cA|"), std::string::npos) << ev[1];
  EXPECT_NE(ev[1].find("|owner_classes_b64=bGVhZA"), std::string::npos) << ev[1];
  EXPECT_LT(ev[1].find("|placed_h=12000|"), ev[1].find("|owner_tag_b64=")) << ev[1];
}

TEST(LayoutHtml, ATallSnippetKeepsOnlyWhatFits) {
  Vellora e = engine(VelloraBuilder{});
  RenderContext ctx = e.build_render_context(kTextCss, 0);
  const auto cmds = render_html_snippet_to_commands("<p>a</p><p>b</p><p>c</p><p>d</p>", ctx.resolver, pt(595),
                                                    pt(842), pt(100), pt(30), e.font_registry(), e.assets(),
                                                    nullptr, false, false, false, std::nullopt)
                        .value();
  // Two 12 pt lines fit in 30 pt; the third cannot split and ends the snippet with everything after it.
  EXPECT_EQ(metas(cmds, "__vlr_bbox"), (std::vector<std::string>{"0,0,100000,12000", "0,12000,100000,12000"}));
}

TEST(LayoutHtml, ATransparentSnippetBodyPaintsNoBackground) {
  Vellora e = engine(VelloraBuilder{});
  RenderContext ctx = e.build_render_context("body { background: #ff0000 } p { margin: 0 }", 0);
  const auto cmds = render_html_snippet_to_commands("<p>x</p>", ctx.resolver, pt(595), pt(842), pt(100), pt(30),
                                                    e.font_registry(), e.assets(), nullptr, false, false, true,
                                                    std::nullopt)
                        .value();
  EXPECT_EQ(fill_at(cmds, types::Color{1, 0, 0}), std::string::npos);
  EXPECT_EQ(metas(cmds, "__vlr_bbox").size(), 1u);
}

TEST(LayoutHtml, ADocumentPastTheParseBudgetIsAnInvalidConfigurationNotAnEmptyPage) {
  // Each paragraph reopens all thousand formatting elements: a million elements from 29 KB.
  std::string html = "<p>";
  for (int i = 0; i < 1000; ++i) html += "<b class=c" + std::to_string(i) + ">";
  for (int i = 0; i < 1000; ++i) html += "<p>para</p>";
  Vellora e = engine(VelloraBuilder{});
  const std::string budget = std::to_string(html::kParseMemoryBaseBytes + html.size() * html::kParseMemoryPerInputByte);
  const std::string text = "invalid configuration: html document too complex: its parse needs more than " + budget +
                           " bytes of memory";
  auto pdf = e.render_to_buffer(html, "");
  ASSERT_FALSE(pdf.ok());
  EXPECT_EQ(pdf.error().kind(), error::VelloraError::Kind::InvalidConfig);
  EXPECT_EQ(pdf.error().to_string(), text);
  // As a header or watermark snippet, the wrapper adds its own bytes to the budget.
  RenderContext ctx = e.build_render_context("", 0);
  auto cmds = render_html_snippet_to_commands(html, ctx.resolver, pt(595), pt(842), pt(100), pt(30),
                                              e.font_registry(), e.assets(), nullptr, false, false, false,
                                              std::nullopt);
  ASSERT_FALSE(cmds.ok());
  EXPECT_EQ(cmds.error().kind(), error::VelloraError::Kind::InvalidConfig);
  EXPECT_EQ(cmds.error().to_string().rfind("invalid configuration: html document too complex: ", 0), 0u);
}

// An unsplittable box taller than an empty frame is forced in; a box that avoids breaks moves to the next page
// rather than starting low on this one.
TEST(LayoutHtml, ForcedAndDeferredPlacements) {
  Vellora e = engine(pages_of(400, 720, 10));
  {
    auto r = lay_out(e, "<div style=\"height: 900pt\"></div><p>next</p>", kTextCss);
    ASSERT_TRUE(r) << r.error().to_string();
    ASSERT_EQ(r->document.pages.size(), 2u);
    const auto ev = events_of(r->document);
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(event_field(ev[0], "result"), "placed");
    EXPECT_EQ(event_field(ev[0], "reason"), "forced_unsplittable_full_frame");
    EXPECT_EQ(event_field(ev[0], "wrapped_h"), "900000");
    EXPECT_EQ(event_field(ev[0], "placed_w") + "x" + event_field(ev[0], "placed_h"), "380000x700000");
    EXPECT_EQ(metas(r->document.pages[0].commands, "__vlr_bbox")[0], "10000,10000,380000,700000");
    // The next paragraph finds the frame full and moves on without an error.
    EXPECT_EQ(event_field(ev[1], "reason"), "no_remaining_height");
    EXPECT_EQ(event_field(ev[1], "overflow_severity"), "page_advance");
    EXPECT_EQ(event_field(ev.back(), "reason"), "fits_in_remaining_height");
  }
  {
    auto r = lay_out(e, "<div style=\"height: 500pt\"></div><div style=\"height: 300pt; break-inside: avoid\">b</div>",
                     kTextCss);
    ASSERT_TRUE(r) << r.error().to_string();
    ASSERT_EQ(r->document.pages.size(), 2u);
    const auto ev = events_of(r->document);
    ASSERT_EQ(ev.size(), 5u);
    EXPECT_EQ(event_field(ev[1], "result"), "overflow");
    EXPECT_EQ(event_field(ev[1], "reason"), "avoid_page_move");
    EXPECT_EQ(event_field(ev[1], "overflow_severity"), "page_advance");
    EXPECT_EQ(event_field(ev[1], "cursor_y_before"), "500000");
    EXPECT_EQ(event_field(ev[1], "avail_h"), "200000");
    EXPECT_EQ(event_field(ev[1], "wrapped_h"), "300000");
    EXPECT_EQ(event_field(ev[1], "placed_h"), "0");
    EXPECT_EQ(event_field(ev[2], "reason"), "frame_overflow");
    EXPECT_EQ(event_field(ev[3], "reason"), "frame_exhausted");
    EXPECT_EQ(event_field(ev[4], "reason"), "fits_in_remaining_height");
    EXPECT_EQ(metas(r->document.pages[1].commands, "__vlr_bbox"), std::vector<std::string>{"10000,10000,380000,300000"});
  }
}

// The same decisions for an HTML image and an HTML table.
TEST(LayoutHtml, ForcedImageAndDeferredTable) {
  Vellora e = engine(pages_of(400, 720, 10));
  {
    auto r = lay_out(e, "<img src=\"a.png\" style=\"display: block; width: 100pt; height: 900pt\"><p>next</p>", kTextCss);
    ASSERT_TRUE(r) << r.error().to_string();
    const auto ev = events_of(r->document);
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(event_field(ev[0], "flowable"), "vellora::flowable::ImageFlowable") << ev[0];
    EXPECT_EQ(event_field(ev[0], "reason"), "forced_unsplittable_full_frame");
    EXPECT_EQ(event_field(ev[0], "wrapped_h"), "900000");
    EXPECT_EQ(metas(r->document.pages[0].commands, "__vlr_bbox")[0], "10000,10000,380000,700000");
  }
  {
    // 25 rows of 12 pt: a 300 pt table.
    std::string html = "<div style=\"height: 500pt\"></div><table style=\"break-inside: avoid\">";
    for (int i = 0; i < 25; ++i) html += "<tr><td>row</td></tr>";
    auto r = lay_out(e, html + "</table>",
                     "table { border-spacing: 0; margin: 0; border: 0 } "
                     "td { padding: 0; border: 0; font-size: 10pt; line-height: 12pt }");
    ASSERT_TRUE(r) << r.error().to_string();
    const auto ev = events_of(r->document);
    ASSERT_GE(ev.size(), 2u);
    EXPECT_EQ(event_field(ev[1], "reason"), "avoid_page_move") << ev[1];
    EXPECT_EQ(event_field(ev[1], "cursor_y_before"), "500000");
    EXPECT_EQ(event_field(ev[1], "wrapped_h"), "300000") << ev[1];
  }
}

TEST(LayoutHtml, TheStorySpansReachThePerfLog) {
  Logs logs("html_perf");
  VelloraBuilder b;
  b.perf_out = logs.perf.string();
  {
    Vellora e = engine(std::move(b));
    ASSERT_TRUE(lay_out(e, "<h1>Title</h1><p>one</p><div><p>two</p></div>", kTextCss));
    e.perf_log()->flush();
  }
  const auto spans = lines_of_type(read_lines(logs.perf), "perf.span");
  const auto has_span = [&spans](const std::string& name) {
    const std::string head = "{\"type\":\"perf.span\",\"name\":\"" + name + "\",\"doc_id\":0,";
    return std::any_of(spans.begin(), spans.end(), [&](const std::string& l) { return l.rfind(head, 0) == 0; });
  };
  for (const char* name :
       {"css.parse", "story.parse_html", "story.style.root", "story.style.body", "story.flowables", "layout.strategy"}) {
    EXPECT_TRUE(has_span(name)) << name;
  }
  // The item and flowable counts of the story: the h1, the p and the div holding the second p.
  const auto counts = lines_of_type(read_lines(logs.perf), "perf.counts");
  const auto has_count = [&counts](const std::string& line) {
    return std::find(counts.begin(), counts.end(), line) != counts.end();
  };
  EXPECT_TRUE(has_count(
      "{\"type\":\"perf.counts\",\"name\":\"story.items\",\"doc_id\":0,\"counts\":{\"layout_items\":3}}"));
  EXPECT_TRUE(has_count(
      "{\"type\":\"perf.counts\",\"name\":\"story.flowables\",\"doc_id\":0,\"counts\":{\"flowables\":3}}"));
}

}  // namespace
