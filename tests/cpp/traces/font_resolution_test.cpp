#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "font/registry.h"
#include "traces/font_resolution.h"

namespace vellora::traces {
namespace {

using canvas::Command;

Command meta(const char* k, const char* v) { return canvas::Meta{k, v}; }
Command font(const char* name) { return canvas::SetFontName{name}; }
Command text(const char* t) { return canvas::DrawString{{}, {}, t}; }
Command form_def(const char* id, std::vector<Command> body) {
  return canvas::DefineForm{id, {}, {}, std::move(body)};
}
Command draw_form(const char* id) {
  canvas::DrawForm d;
  d.resource_id = id;
  return d;
}
canvas::Page page(std::vector<Command> cmds) { return canvas::Page{std::move(cmds)}; }

const RenderTimeFontUsage* find(const FontUsageMap& m, const char* req, const char* res,
                                std::optional<std::string> reason = std::nullopt) {
  auto it = m.find(RenderTimeFontUsageKey{req, res, std::move(reason)});
  return it == m.end() ? nullptr : &it->second;
}

std::optional<raster::SystemFontResolutionTrace> no_host_font(std::string_view) { return std::nullopt; }

TEST(FontUsageWalk, MarkersApplyToTheNextDrawOnly) {
  font::FontRegistry reg;
  auto trace = build_font_resolution_trace(
      {page({meta("font.requested_name", "Fancy"), meta("font.fallback_reason", "unregistered_primary_fallback"),
             text("one"), text("two")})},
      reg, no_host_font);
  ASSERT_EQ(trace.fonts.size(), 2u);
  const auto& first = trace.fonts[0];
  EXPECT_EQ(first.key.requested_name, "Fancy");
  EXPECT_EQ(first.key.resolved_name, "Helvetica");
  EXPECT_EQ(first.key.fallback_reason, "unregistered_primary_fallback");
  EXPECT_EQ(first.usage.text_draw_count, 1u);
  EXPECT_EQ(first.pdf_target.outcome, "base14_fallback");
  EXPECT_EQ(first.pdf_target.requested_name, "Fancy");
  const auto& second = trace.fonts[1];
  EXPECT_EQ(second.key.requested_name, "Helvetica");
  EXPECT_FALSE(second.key.fallback_reason.has_value());
  EXPECT_EQ(second.pdf_target.outcome, "base14");
  EXPECT_TRUE(second.pdf_target.deterministic);
  // No host font: the raster target is unresolved, so neither entry is deterministic.
  EXPECT_EQ(second.raster_target.outcome, "unresolved");
  EXPECT_EQ(second.raster_target.source, "unresolved");
  EXPECT_EQ(*second.raster_target.warning, "Raster preview could not resolve a font for this logical family.");
  EXPECT_FALSE(second.deterministic);
  EXPECT_EQ(trace.summary.font_count, 2u);
  EXPECT_EQ(trace.summary.nondeterministic_font_count, 2u);
  EXPECT_EQ(trace.summary.unresolved_target_count, 2u);
  EXPECT_EQ(trace.warnings, std::vector<std::string>{"unresolved raster font target detected for 2 font request(s)"});
}

TEST(FontUsageWalk, NamesAreCleanedForTargetsOnly) {
  font::FontRegistry reg;
  struct Case {
    const char* requested;
    const char* resolved;
    const char* pdf_outcome;
  };
  const Case cases[] = {
      {"helvetica", "Helvetica", "base14_fallback"},  // equality is case-sensitive
      {" \"Courier-Bold\" ", " \"Courier-Bold\" ", "base14"},
      {"'Times-Roman'", "Times-Roman", "base14"},
      {"Arial", "Arial", "viewer_fallback"},
      {"Times New Roman", "Times", "viewer_fallback"},
      {"sans-serif", "sans-serif", "viewer_fallback"},
  };
  for (const Case& c : cases) {
    RenderTimeFontUsageKey key{c.requested, c.resolved, std::nullopt};
    FontTarget t = pdf_font_target(key, reg);
    EXPECT_EQ(t.outcome, c.pdf_outcome) << c.requested << " / " << c.resolved;
  }
  EXPECT_EQ(clean_font_name(" \"Courier-Bold\" "), "Courier-Bold");
  EXPECT_EQ(clean_font_name("\"\"'x'\"\""), "x");
  EXPECT_EQ(clean_font_name("'\"x\"'"), "\"x\"");  // quotes first, then apostrophes: inner quotes stay
  EXPECT_EQ(clean_font_name("\" a \""), " a ");     // white space uncovered by the quotes stays
  // The entry keeps the name as drawn.
  auto trace = build_font_resolution_trace({page({font(" \"Courier-Bold\" "), text("x")})}, reg, no_host_font);
  ASSERT_EQ(trace.fonts.size(), 1u);
  EXPECT_EQ(trace.fonts[0].key.resolved_name, " \"Courier-Bold\" ");
  EXPECT_EQ(trace.fonts[0].pdf_target.resolved_name, "Courier-Bold");
  EXPECT_EQ(trace.fonts[0].pdf_target.outcome, "base14");
  auto viewer = pdf_font_target(RenderTimeFontUsageKey{"Arial", "Arial", std::nullopt}, reg);
  EXPECT_EQ(viewer.source, "pdf_viewer");
  EXPECT_FALSE(viewer.deterministic);
  EXPECT_EQ(*viewer.warning, "Non-base14 font is not registered; PDF output will rely on viewer substitution.");
}

TEST(FontUsageWalk, EntriesSortByBytesWithAbsentReasonFirst) {
  font::FontRegistry reg;
  auto trace = build_font_resolution_trace(
      {page({font("b"), text("1"), font("B"), text("2"), meta("font.fallback_reason", "r"), text("3"),
             font("a"), text("4")})},
      reg, no_host_font);
  std::vector<std::string> order;
  for (const auto& e : trace.fonts) order.push_back(e.key.requested_name + (e.key.fallback_reason ? "+r" : ""));
  EXPECT_EQ(order, (std::vector<std::string>{"B", "B+r", "a", "b"}));
}

TEST(FontUsageWalk, FormsAndSamples) {
  // A form drawn twice counts twice; a self-drawing form is walked once per outer draw.
  auto usage = collect_document_font_usage({page({
      form_def("F", {text("in form"), draw_form("F")}),
      draw_form("F"),
      draw_form("F"),
  })});
  ASSERT_NE(find(usage, "Helvetica", "Helvetica"), nullptr);
  EXPECT_EQ(find(usage, "Helvetica", "Helvetica")->text_draw_count, 2u);

  // A form defined on page 1 and drawn on page 2 adds nothing there.
  usage = collect_document_font_usage({page({form_def("G", {text("g")})}), page({draw_form("G")})});
  EXPECT_TRUE(usage.empty());

  // A marker pending at a DrawForm is seen inside the form and still pending after it; font changes inside the
  // form stay there.
  usage = collect_document_font_usage({page({
      form_def("H", {font("Courier"), text("inside")}),
      meta("font.requested_name", "Wanted"),
      draw_form("H"),
      text("after"),
  })});
  EXPECT_EQ(find(usage, "Wanted", "Courier")->text_draw_count, 1u);
  EXPECT_EQ(find(usage, "Wanted", "Helvetica")->text_draw_count, 1u);
  EXPECT_EQ(*find(usage, "Wanted", "Helvetica")->sample_text, "after");

  // A form's restores reach only its own saves: the unmatched one inside keeps the drawing list's font.
  usage = collect_document_font_usage({page({
      form_def("R", {canvas::RestoreState{}, text("inside")}),
      canvas::SaveState{},
      font("Courier"),
      draw_form("R"),
      canvas::RestoreState{},
      text("after"),
  })});
  ASSERT_NE(find(usage, "Courier", "Courier"), nullptr);
  ASSERT_NE(find(usage, "Helvetica", "Helvetica"), nullptr);
  EXPECT_EQ(*find(usage, "Courier", "Courier")->sample_text, "inside");
  EXPECT_EQ(*find(usage, "Helvetica", "Helvetica")->sample_text, "after");

  // RestoreState puts back the font in force at the matching SaveState (one with nothing saved keeps the current
  // one); blank text never becomes the sample; glyph runs give none.
  usage = collect_document_font_usage({page({
      canvas::SaveState{}, font("Times-Roman"), text("in group"), canvas::RestoreState{}, text("   "), text("\t"),
      text("  Hi  "), text("later"), canvas::RestoreState{}, font("Symbol"), canvas::DrawGlyphRun{},
      canvas::DrawStringTransformed{{}, {}, " t "},
  })});
  ASSERT_NE(find(usage, "Times-Roman", "Times-Roman"), nullptr);
  EXPECT_EQ(find(usage, "Times-Roman", "Times-Roman")->text_draw_count, 1u);
  const auto* helvetica = find(usage, "Helvetica", "Helvetica");
  ASSERT_NE(helvetica, nullptr);
  EXPECT_EQ(helvetica->text_draw_count, 4u);
  EXPECT_EQ(*helvetica->sample_text, "Hi");
  const auto* symbol = find(usage, "Symbol", "Symbol");
  EXPECT_EQ(symbol->glyph_run_count, 1u);
  EXPECT_EQ(symbol->transformed_text_draw_count, 1u);
  EXPECT_EQ(*symbol->sample_text, "t");
  usage = collect_document_font_usage({page({canvas::DrawGlyphRun{}})});
  EXPECT_FALSE(usage.begin()->second.sample_text.has_value());

  // A form drawn ten times counts ten; the first definition of an id wins, also one nested in another form.
  std::vector<Command> cmds{form_def("A", {form_def("B", {text("first")})}), form_def("B", {text("second")})};
  for (int i = 0; i < 10; ++i) cmds.push_back(draw_form("B"));
  usage = collect_document_font_usage({page(cmds)});
  EXPECT_EQ(find(usage, "Helvetica", "Helvetica")->text_draw_count, 10u);
  EXPECT_EQ(*find(usage, "Helvetica", "Helvetica")->sample_text, "first");
}

// The bound holds for an optimised build; unoptimised and sanitised builds (the maintainer build, on a shared
// machine) run many times slower, so theirs is eight times that. An unbounded walk would still take hours.
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
constexpr double kSlowBuildFactor = 8.0;
#else
constexpr double kSlowBuildFactor = 1.0;
#endif

TEST(FontUsageWalk, FormChainsStayWithinTheWalkBudget) {
  // Forty forms, each drawing a string and then the next form twice: 2^40 walks unbounded.
  std::vector<Command> cmds;
  for (int i = 0; i < 40; ++i) {
    std::vector<Command> body{text("s")};
    if (i + 1 < 40) {
      body.push_back(draw_form(("f" + std::to_string(i + 1)).c_str()));
      body.push_back(draw_form(("f" + std::to_string(i + 1)).c_str()));
    }
    cmds.push_back(form_def(("f" + std::to_string(i)).c_str(), std::move(body)));
  }
  cmds.push_back(draw_form("f0"));
  const auto start = std::chrono::steady_clock::now();
  auto usage = collect_document_font_usage({page(cmds)});
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(secs, 1.0 * kSlowBuildFactor);
  EXPECT_EQ(find(usage, "Helvetica", "Helvetica")->text_draw_count, 65536u);

  // Nesting beyond 32 forms draws nothing: a chain of 40 forms each drawing the next once gives 32 strings.
  cmds.clear();
  for (int i = 0; i < 40; ++i) {
    std::vector<Command> body{text("s")};
    if (i + 1 < 40) body.push_back(draw_form(("g" + std::to_string(i + 1)).c_str()));
    cmds.push_back(form_def(("g" + std::to_string(i)).c_str(), std::move(body)));
  }
  cmds.push_back(draw_form("g0"));
  usage = collect_document_font_usage({page(cmds)});
  EXPECT_EQ(find(usage, "Helvetica", "Helvetica")->text_draw_count, 32u);
}

TEST(FontTargets, RegisteredHostAndWarningsOrder) {
  font::FontRegistry reg;
  reg.register_file_with_source(std::string(VELLORA_FIXTURES_DIR) + "/fonts/DejaVuSansMono.ttf",
                                font::FontSourceKind::File);
  auto host = [](std::string_view family) -> std::optional<raster::SystemFontResolutionTrace> {
    if (family != "Helvetica") return std::nullopt;
    return raster::SystemFontResolutionTrace{"Helvetica", "/fonts/LiberationSans-Regular.ttf",
                                             "LiberationSans-Regular.ttf", {"arial.ttf", "LiberationSans-Regular.ttf"}};
  };
  auto trace = build_font_resolution_trace(
      {page({font("DejaVu Sans Mono"), text("mono"), font("Helvetica"), text("helv"), font("Arial"), text("a")})},
      reg, host);
  ASSERT_EQ(trace.fonts.size(), 3u);
  const auto& arial = trace.fonts[0];
  EXPECT_EQ(arial.pdf_target.outcome, "viewer_fallback");
  EXPECT_EQ(arial.raster_target.outcome, "unresolved");
  const auto& mono = trace.fonts[1];
  EXPECT_EQ(mono.pdf_target.outcome, "registered");
  EXPECT_EQ(mono.pdf_target.source, "file");
  // The registered font's primary name (its PostScript name), whatever alias the draw used.
  EXPECT_EQ(mono.pdf_target.resolved_name, "DejaVuSansMono");
  EXPECT_EQ(mono.pdf_target.resolved_file_name, "DejaVuSansMono.ttf");
  EXPECT_EQ(mono.pdf_target.program_kind, "truetype");
  EXPECT_EQ(mono.raster_target.outcome, "registered");
  EXPECT_EQ(mono.raster_target.target, "raster_preview");
  EXPECT_TRUE(mono.deterministic);
  const auto& helv = trace.fonts[2];
  EXPECT_EQ(helv.raster_target.outcome, "system_fallback");
  EXPECT_EQ(helv.raster_target.matched_family, "Helvetica");
  EXPECT_EQ(helv.raster_target.resolved_path, "/fonts/LiberationSans-Regular.ttf");
  EXPECT_FALSE(helv.deterministic);
  EXPECT_EQ(trace.summary.deterministic_font_count, 1u);
  EXPECT_EQ(trace.summary.pdf_viewer_fallback_count, 1u);
  EXPECT_EQ(trace.summary.raster_system_fallback_count, 1u);
  EXPECT_EQ(trace.summary.unresolved_target_count, 1u);
  EXPECT_EQ(trace.warnings, (std::vector<std::string>{"pdf viewer fallback detected for 1 font request(s)",
                                                      "host system raster fallback detected for 1 font request(s)",
                                                      "unresolved raster font target detected for 1 font request(s)"}));
}

}  // namespace
}  // namespace vellora::traces
