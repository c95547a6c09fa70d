// Watermarks, text and HTML headers and footers, and the overlay and background documents.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "lib/engine_test_support.h"
#include "font/registry.h"
#include "frame/log_files.h"
#include "frame/test_flowables.h"
#include "lib/render_context.h"
#include "lib/vellora.h"
#include "lib/watermark.h"
#include "pdf/image_tools.h"

namespace {

using namespace vellora;
using namespace vellora::layouttest;

// Builds n blank A4 pages, 595.28 by 841.89 pt, each holding one 10 pt square at (50, 50). The
// pages are not empty, yet nothing on them comes near a full-page background.
canvas::Document a4_pages(size_t n) {
  canvas::Document d;
  d.page_size = {Pt::from_milli(595280), Pt::from_milli(841890)};
  d.pages.resize(n);
  for (auto& p : d.pages) p.commands.emplace_back(canvas::DrawRect{pt(50), pt(50), pt(10), pt(10)});
  return d;
}

// Copies out every command of alternative T, in command order. An empty result means the page drew
// none.
template <class T>
std::vector<T> all_of(const std::vector<canvas::Command>& cmds) {
  std::vector<T> out;
  for (const auto& c : cmds) {
    if (const auto* v = std::get_if<T>(&c.as_variant())) out.push_back(*v);
  }
  return out;
}

// Lays the watermark over doc using an empty stylesheet and the engine's own font registry. The
// result is unwrapped with value(), so each test sees the document directly.
canvas::Document watermark_of(const Vellora& e, const canvas::Document& doc) {
  RenderContext ctx = e.build_render_context("", 0);
  return build_watermark_document(doc, e, ctx.resolver, nullptr, nullptr, e.font_registry(), e.assets(),
                                  e.svg_form_xobjects(), e.svg_raster_fallback())
      .value();
}

TEST(Watermark, DefaultTextOnA4) {
  VelloraBuilder b;
  b.watermark(WatermarkSpec::text("DRAFT"));
  Vellora e = engine(std::move(b));
  const auto wm = watermark_of(e, a4_pages(2));
  ASSERT_EQ(wm.pages.size(), 2u);
  // Page index 1 is checked, so the same watermark is expected on pages after the first.
  const auto& cmds = wm.pages[1].commands;
  // Artifact semantics by default: one opening mark and one end mark around the drawing.
  ASSERT_FALSE(cmds.empty());
  EXPECT_EQ(cmds.front(), canvas::Command(canvas::BeginArtifact{std::string("Watermark")}));
  EXPECT_EQ(cmds.back(), canvas::Command(canvas::EndMarkedContent{}));
  const auto tr = all_of<canvas::Translate>(cmds);
  ASSERT_EQ(tr.size(), 1u);
  // The single Translate moves to the page centre: 297.64 and 420.945 pt are half of 595.28 and
  // 841.89.
  EXPECT_EQ(tr[0].tx, Pt::from_milli(297640));
  EXPECT_EQ(tr[0].ty, Pt::from_milli(420945));
  EXPECT_TRUE(all_of<canvas::Rotate>(cmds).empty());
  const auto ds = all_of<canvas::DrawString>(cmds);
  ASSERT_EQ(ds.size(), 1u);
  // Helvetica's own widths: D 722, R 722, A 667, F 611, T 611 per 1000 em, 159.984 pt at 48 pt.
  EXPECT_EQ(ds[0].x, pt(-79.992));
  // x is minus half the 159.984 pt width. y is the page height less 24 pt, which is half the 48 pt
  // size: 841.89 - 24 = 817.89.
  EXPECT_EQ(ds[0].y, Pt::from_milli(817890));
  EXPECT_EQ(ds[0].text, "DRAFT");
  // The first SetOpacity carries 0.15 in both of its values by default.
  EXPECT_EQ(all_of<canvas::SetOpacity>(cmds)[0], (canvas::SetOpacity{0.15f, 0.15f}));
}

// With no font registry passed, x is still minus half the text width at 48 pt. Times-Roman gives
// 157.344 pt, or 3278 units, hence -78.672. The 0.6 em estimate gives 5 x 0.6 x 48 = 144 pt, hence
// -72 for Symbol and an unknown name alike.
TEST(Watermark, TextWidthWithoutRegistry) {
  // A standard font has its own widths; Symbol and other names are estimated at 0.6 em per character.
  struct Case {
    const char* font;
    double x;
  } cases[] = {{"Helvetica", -79.992}, {"Times-Roman", -78.672}, {"Symbol", -72}, {"Brand Sans", -72}};
  for (const Case& c : cases) {
    VelloraBuilder b;
    WatermarkSpec s = WatermarkSpec::text("DRAFT");
    s.font_name = c.font;
    b.watermark(s);
    Vellora e = engine(std::move(b));
    RenderContext ctx = e.build_render_context("", 0);
    const auto wm = build_watermark_document(a4_pages(1), e, ctx.resolver, nullptr, nullptr, nullptr, e.assets(),
                                             e.svg_form_xobjects(), e.svg_raster_fallback());
    ASSERT_TRUE(wm);
    const auto ds = all_of<canvas::DrawString>(wm->pages[0].commands);
    ASSERT_EQ(ds.size(), 1u);
    EXPECT_EQ(ds[0].x, pt(c.x)) << c.font;
  }
}

TEST(Watermark, RotationThreshold) {
  // 45 degrees yields one Rotate of pi/4 radians. A millionth of a degree emits no Rotate at all.
  for (auto [deg, want] : {std::pair<float, bool>{45.0f, true}, {0.000001f, false}}) {
    VelloraBuilder b;
    WatermarkSpec s = WatermarkSpec::text("X");
    s.rotation = deg;
    b.watermark(s);
    Vellora e = engine(std::move(b));
    const auto rot = all_of<canvas::Rotate>(watermark_of(e, a4_pages(1)).pages[0].commands);
    ASSERT_EQ(rot.size(), want ? 1u : 0u) << deg;
    if (want) {
      EXPECT_NEAR(rot[0].angle, 0.7853982f, 1e-7f);
    }
  }
}

// Image watermarks are 0.35 of the page width wide (208.348 of 595.28 pt), with the height taken
// from the aspect ratio, so 1000x500 gives 104.174 pt. A missing or undecodable asset falls back
// to a third of the page each way, 198.427 by 280.63 pt.
TEST(Watermark, ImageBoxes) {
  struct Case {
    std::string bytes;  // empty: nothing resolves
    double w, h;
  } cases[] = {
      {pdf::testing::make_ramp_rgba_png(1000, 500), 208.348, 104.174},
      {pdf::testing::make_ramp_rgba_png(10, 10), 208.348, 208.348},
      {"", 198.427, 280.63},
      {"not an image", 198.427, 280.63},
  };
  for (const auto& c : cases) {
    VelloraBuilder b;
    assets::AssetBundle bundle;
    // Only non-empty bytes are registered, so the empty case leaves its name unresolved.
    if (!c.bytes.empty()) bundle.assets.push_back(assets::Asset{"logo.png", c.bytes, {}, false, assets::AssetKind::Image});
    b.register_bundle(bundle);
    b.watermark(WatermarkSpec::image(c.bytes.empty() ? "missing.png" : "logo.png"));
    Vellora e = engine(std::move(b));
    const auto cmds = watermark_of(e, a4_pages(1)).pages[0].commands;
    const auto img = all_of<canvas::DrawImage>(cmds);
    ASSERT_EQ(img.size(), 1u);
    EXPECT_EQ(img[0].width, pt(c.w));
    EXPECT_EQ(img[0].height, pt(c.h));
    EXPECT_EQ(img[0].x, Pt::zero());
    // The image sits at x zero with its top at the page height: y is 841.89 pt minus its height.
    EXPECT_EQ(img[0].y, Pt::from_milli(841890) - pt(c.h));
    // An unresolved image is still drawn, keeping the requested name as its resource id.
    if (c.bytes.empty()) {
      EXPECT_EQ(img[0].resource_id, "missing.png");
    }
    const auto tr = all_of<canvas::Translate>(cmds);
    ASSERT_EQ(tr.size(), 2u);
    // The second Translate shifts left by half the image width, for example -104.174 pt for the
    // 208.348 pt wide cases.
    EXPECT_EQ(tr[1].tx, Pt::zero() - pt(c.w) / 2);
  }
}

// In OCG mode each page is wrapped first in the VLRWM optional content and then in the Watermark
// artifact. Two end marks close them, innermost first.
TEST(Watermark, OcgSemanticsBracketEveryPage) {
  VelloraBuilder b;
  WatermarkSpec s = WatermarkSpec::text("X");
  s.semantics = WatermarkSemantics::Ocg;
  b.watermark(s);
  Vellora e = engine(std::move(b));
  const auto wm = watermark_of(e, a4_pages(3));
  for (const auto& p : wm.pages) {
    ASSERT_GE(p.commands.size(), 4u);
    EXPECT_EQ(p.commands[0], canvas::Command(canvas::BeginOptionalContent{"VLRWM"}));
    EXPECT_EQ(p.commands[1], canvas::Command(canvas::BeginArtifact{std::string("Watermark")}));
    EXPECT_EQ(p.commands[p.commands.size() - 2], canvas::Command(canvas::EndMarkedContent{}));
    EXPECT_EQ(p.commands.back(), canvas::Command(canvas::EndMarkedContent{}));
  }
}

// A rectangle counts as a full-page background without touching the edges: 90 percent of each side
// at a 10 pt offset passes. A 20.5 pt offset or an 80 percent width fails. Only page 1 carries the
// rectangle, and an empty document has none.
TEST(Watermark, FullPageBackground) {
  const Pt W = Pt::from_milli(595280), H = Pt::from_milli(841890);
  auto with_rect = [&](canvas::DrawRect r) {
    canvas::Document d = a4_pages(2);
    d.pages[1].commands.emplace_back(r);
    return d;
  };
  EXPECT_TRUE(Vellora::has_full_page_background(with_rect({Pt(), Pt(), W, H})));
  EXPECT_TRUE(Vellora::has_full_page_background(with_rect({pt(10), pt(10), W * 0.9f, H * 0.9f})));
  EXPECT_FALSE(Vellora::has_full_page_background(with_rect({Pt(), pt(20.5), W, H})));
  EXPECT_FALSE(Vellora::has_full_page_background(with_rect({Pt(), Pt(), W * 0.8f, H})));
  EXPECT_FALSE(Vellora::has_full_page_background(canvas::Document{}));
}

// Overlay documents.

std::vector<std::string> drawn_texts(const canvas::Page& p) {
  std::vector<std::string> out;
  // Texts of the DrawString commands on the page, in drawing order.
  for (const auto& s : all_of<canvas::DrawString>(p.commands)) out.push_back(s.text);
  return out;
}

// Page 1 uses the first template when it is set. Otherwise a header leaves page 1 blank, while a
// footer uses the each template. The last template replaces the each template on the final page.
// On a one-page document it beats the first template for a footer but not for a header. {page} and
// {pages} become the page number and the count.
TEST(Overlay, HeaderAndFooterTemplatesByPage) {
  struct Case {
    size_t pages;
    std::optional<std::string> first, each, last;
    bool footer;
    std::vector<std::vector<std::string>> want;
  } cases[] = {
      {3, "F {page}", "E {page} of {pages}", std::nullopt, false, {{"F 1"}, {"E 2 of 3"}, {"E 3 of 3"}}},
      {3, std::nullopt, "E", std::nullopt, false, {{}, {"E"}, {"E"}}},
      {1, std::nullopt, "E", std::nullopt, false, {{}}},
      {1, std::nullopt, "E", std::nullopt, true, {{"E"}}},
      {1, "F", "E", "L", true, {{"L"}}},
      {1, "F", "E", "L", false, {{"F"}}},
      {2, std::nullopt, "E", std::nullopt, true, {{"E"}, {"E"}}},
      {3, std::nullopt, "E", "L", false, {{}, {"E"}, {"L"}}},
  };
  for (const auto& c : cases) {
    VelloraBuilder b;
    if (c.footer) {
      b.page_footer(c.first, c.each, c.last, "Helvetica", 36, 20, 9, {0, 0, 0});
    } else {
      b.page_header(c.first, c.each, c.last, "Helvetica", 36, 20, 9, {0, 0, 0});
    }
    Vellora e = engine(std::move(b));
    RenderContext ctx = e.build_render_context("", 0);
    auto [overlay, background] =
        e.build_overlay_documents(a4_pages(c.pages), ctx.resolver, std::nullopt, nullptr).value();
    ASSERT_TRUE(overlay);
    // Text headers and footers produce no background document here.
    EXPECT_FALSE(background);
    ASSERT_EQ(overlay->pages.size(), c.pages);
    for (size_t i = 0; i < c.pages; ++i) EXPECT_EQ(drawn_texts(overlay->pages[i]), c.want[i]) << i;
  }
}

TEST(Overlay, FooterPositionAndCommandOrder) {
  VelloraBuilder b;
  b.page_footer(std::nullopt, "x", std::nullopt, "Courier", 36, 5000, 9, {1, 0, 0});
  b.page_header(std::nullopt, "h", std::nullopt, "Times-Roman", 10, 20, 12, {0, 0, 1});
  Vellora e = engine(std::move(b));
  RenderContext ctx = e.build_render_context("", 0);
  auto [overlay, bg] = e.build_overlay_documents(a4_pages(2), ctx.resolver, std::nullopt, nullptr).value();
  ASSERT_TRUE(overlay);
  const auto& cmds = overlay->pages[1].commands;
  // The header's four commands come before the footer's. The checked ones are the header colour
  // and string and the footer font and string.
  ASSERT_EQ(cmds.size(), 8u);
  EXPECT_EQ(cmds[0], canvas::Command(canvas::SetFillColor{{0, 0, 1}}));
  EXPECT_EQ(cmds[3], canvas::Command(canvas::DrawString{pt(10), pt(20), "h"}));
  EXPECT_EQ(cmds[5], canvas::Command(canvas::SetFontName{"Courier"}));
  // The footer asked for at 5000 is drawn at y zero, while the header keeps its y of 20.
  EXPECT_EQ(cmds[7], canvas::Command(canvas::DrawString{pt(36), Pt::zero(), "x"}));
}

TEST(Overlay, PresenceOfTheTwoDocuments) {
  {
    Vellora e = engine(VelloraBuilder{});
    RenderContext ctx = e.build_render_context("", 0);
    auto [o, b] = e.build_overlay_documents(a4_pages(2), ctx.resolver, std::nullopt, nullptr).value();
    // With nothing configured, neither document is built.
    EXPECT_FALSE(o);
    EXPECT_FALSE(b);
  }
  {
    VelloraBuilder vb;
    vb.page_footer(std::nullopt, "x", std::nullopt, "Helvetica", 0, 0, 9, {});
    Vellora e = engine(std::move(vb));
    RenderContext ctx = e.build_render_context("", 0);
    canvas::Document empty;
    auto [o, b] = e.build_overlay_documents(empty, ctx.resolver, std::nullopt, nullptr).value();
    ASSERT_TRUE(o);
    // A configured footer over a document with no pages yields an overlay with no pages, rather
    // than no overlay.
    EXPECT_TRUE(o->pages.empty());
  }
}

TEST(Overlay, BackgroundWatermarkMovesOverAFullPageBackground) {
  const auto log = temp_path("overlay_wm.log");
  {
    VelloraBuilder vb;
    WatermarkSpec s = WatermarkSpec::text("W");
    s.layer = WatermarkLayer::Background;
    vb.watermark(s);
    vb.debug_out = log.string();
    Vellora e = engine(std::move(vb));
    RenderContext ctx = e.build_render_context("", 0);
    auto plain = a4_pages(2);
    auto [o1, b1] = e.build_overlay_documents(plain, ctx.resolver, std::nullopt, nullptr).value();
    EXPECT_FALSE(o1);
    ASSERT_TRUE(b1);
    // Over plain pages the watermark goes only to the background document, one page per input
    // page.
    EXPECT_EQ(b1->pages.size(), 2u);

    auto painted = a4_pages(2);
    // A page-sized rectangle inserted first on page 0 is what moves the background watermark into
    // the overlay.
    painted.pages[0].commands.insert(painted.pages[0].commands.begin(),
                                     canvas::DrawRect{Pt(), Pt(), painted.page_size.width, painted.page_size.height});
    auto [o2, b2] = e.build_overlay_documents(painted, ctx.resolver, std::nullopt, nullptr).value();
    ASSERT_TRUE(o2);
    EXPECT_FALSE(b2);
    // Page 1 has no such rectangle yet still gets the watermark in the overlay, so the move
    // applies to the whole document.
    EXPECT_EQ(drawn_texts(o2->pages[1]), std::vector<std::string>{"W"});
    // Flushed while the engine is still alive, so the line is in the file when it is read after
    // the scope.
    e.flush_debug_log();
  }
  const auto lines = lines_of_type(read_lines(log), "jit.watermark");
  std::filesystem::remove(log);
  // Only the painted build writes a jit.watermark line, and it writes one line for the whole
  // document, not one per page.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "{\"type\":\"jit.watermark\",\"layer\":\"background\",\"fallback\":\"overlay\",\"reason\":"
                      "\"body_background\"}");
}

TEST(Overlay, HtmlHeaderFormsPerPage) {
  VelloraBuilder vb;
  const std::string tpl = "<p>hdr {page} of {pages}</p>";
  // The same HTML template is given for the first and each pages, so every page, page 1 included,
  // gets a form. The text header set next is not drawn.
  vb.page_header_html(tpl, tpl, std::nullopt, 36, 18, 540, 42);
  vb.page_header(std::nullopt, "ignored", std::nullopt, "Helvetica", 0, 0, 9, {});
  Vellora e = engine(std::move(vb));
  RenderContext ctx = e.build_render_context("", 0);
  auto [o, b] = e.build_overlay_documents(a4_pages(10), ctx.resolver, std::nullopt, nullptr).value();
  ASSERT_TRUE(o);
  std::set<std::string> ids;
  for (size_t i = 0; i < 10; ++i) {
    const auto& cmds = o->pages[i].commands;
    ASSERT_EQ(cmds.size(), 6u);
    const auto& def = std::get<canvas::DefineForm>(cmds[0].as_variant());
    EXPECT_EQ(def.resource_id.rfind("hdr-", 0), 0u);
    // Each id is "hdr-" plus 16 more characters, and the ten pages all get distinct ids.
    EXPECT_EQ(def.resource_id.size(), 20u);
    EXPECT_EQ(def.width, pt(540));
    EXPECT_EQ(def.height, pt(42));
    ids.insert(def.resource_id);
    EXPECT_EQ(cmds[1], canvas::Command(canvas::SaveState{}));
    // The form is placed by translating to x 36 and y -18, then clipped to its 540 by 42 pt box
    // before drawing.
    EXPECT_EQ(cmds[2], canvas::Command(canvas::Translate{pt(36), Pt::zero() - pt(18)}));
    EXPECT_EQ(cmds[3], canvas::Command(canvas::ClipRect{Pt(), Pt(), pt(540), pt(42)}));
    EXPECT_EQ(cmds[4], canvas::Command(canvas::DrawForm{Pt(), Pt(), pt(540), pt(42), def.resource_id}));
    EXPECT_EQ(cmds[5], canvas::Command(canvas::RestoreState{}));
    EXPECT_TRUE(drawn_texts(o->pages[i]).empty());  // the text header is not drawn
  }
  EXPECT_EQ(ids.size(), 10u);
}

// The marks and drawings of an overlay page: "Header[" for an artifact opened, "]" for its end, the drawn texts and
// "form" for a drawn form.
std::vector<std::string> marks_and_drawings(const canvas::Page& page) {
  std::vector<std::string> out;
  for (const auto& c : page.commands) {
    const auto& v = c.as_variant();
    // An artifact with no subtype is recorded as a bare "[".
    if (const auto* a = std::get_if<canvas::BeginArtifact>(&v)) out.push_back(a->subtype.value_or("") + "[");
    if (std::holds_alternative<canvas::EndMarkedContent>(v)) out.push_back("]");
    if (const auto* d = std::get_if<canvas::DrawString>(&v)) out.push_back(d->text);
    if (std::holds_alternative<canvas::DrawForm>(v)) out.push_back("form");
  }
  return out;
}

// Only the Tagged profile wraps the header and footer in Header and Footer artifacts, each closed
// by its own end mark. None and Pdfa2b emit the drawings bare. An HTML header shows as its drawn
// form. Page index 1 of 3 gives the texts "h 2" and "f 2 of 3".
TEST(Overlay, TaggedOutputMarksHeadersAndFootersAsArtifacts) {
  struct Case {
    pdf::PdfProfile profile;
    bool html_header;
    std::vector<std::string> want;
  } cases[] = {
      {pdf::PdfProfile::Tagged, false, {"Header[", "h 2", "]", "Footer[", "f 2 of 3", "]"}},
      {pdf::PdfProfile::Tagged, true, {"Header[", "form", "]", "Footer[", "f 2 of 3", "]"}},
      {pdf::PdfProfile::None, false, {"h 2", "f 2 of 3"}},
      {pdf::PdfProfile::None, true, {"form", "f 2 of 3"}},
      {pdf::PdfProfile::Pdfa2b, false, {"h 2", "f 2 of 3"}},
  };
  for (const Case& c : cases) {
    VelloraBuilder b;
    b.pdf_options.pdf_profile = c.profile;
    if (c.html_header) {
      b.page_header_html(std::nullopt, "<div>h {page}</div>", std::nullopt, 36, 18, 540, 42);
    } else {
      b.page_header(std::nullopt, "h {page}", std::nullopt, "Helvetica", 36, 20, 9, {0, 0, 0});
    }
    b.page_footer(std::nullopt, "f {page} of {pages}", std::nullopt, "Helvetica", 36, 20, 9, {0, 0, 0});
    Vellora e = engine(std::move(b));
    RenderContext ctx = e.build_render_context("", 0);
    auto [overlay, background] = e.build_overlay_documents(a4_pages(3), ctx.resolver, std::nullopt, nullptr).value();
    ASSERT_TRUE(overlay);
    // The failure message carries the profile as an integer, followed by the HTML flag.
    EXPECT_EQ(marks_and_drawings(overlay->pages[1]), c.want) << static_cast<int>(c.profile) << c.html_header;
  }
}

}  // namespace
