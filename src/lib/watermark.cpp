// Text, HTML and image watermarks, and the full-page background test.
#include "lib/watermark.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "assets/image_source.h"
#include "base/unicode.h"
#include "font/registry.h"
#include "font/standard_fonts.h"
#include "imaging/decode.h"
#include "lib/snippet.h"
#include "lib/vellora.h"

namespace vellora {

namespace {

using types::Pt;

// Rotations whose magnitude in radians is at or below this emit no Rotate command, so 0° and tiny
// float noise leave the transform untouched.
constexpr float kRotateEpsilon = 1.1920929e-7f;
// Multiplying degrees by this gives radians: a rotation of 45 becomes about 0.785.
constexpr float kDegToRad = 0.017453292f;

// Counts how many steps base::next_code_point takes to consume the text; used only for the width
// estimate when neither a registry nor standard metrics can measure it.
size_t scalar_count(std::string_view text) {
  size_t n = 0, pos = 0;
  while (pos < text.size()) {
    base::next_code_point(text, pos);
    ++n;
  }
  return n;
}

// The 64-bit hash is printed as 16 zero-padded hex digits, so equal text always yields the same
// id; the 24-byte buffer holds those digits and the terminator.
std::string form_id(const char* prefix, std::string_view text) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash_bytes_local(text)));
  return std::string(prefix) + buf;
}

// The image's box: the decoded size scaled to the 0.35 limits, or a third of the page each way.
types::Size image_box(const WatermarkSpec& spec, const assets::AssetBundle* bundle, types::Size page) {
  // Every failure path below returns this third-of-page box, e.g. 200×266.67 on a 600×800 page.
  const types::Size fallback{page.width / 3, page.height / 3};
  const assets::ResolvedAsset resolved = assets::resolve_image_asset(bundle, spec.value);
  if (!resolved.trace.success) return fallback;
  // decode_image refuses pictures beyond the pixel budget, which then keep the default box.
  const auto decoded = imaging::decode_image(resolved.bytes);
  // A zero width or height would divide by zero in the scaling below, so such pictures keep the
  // fallback box too.
  if (!decoded || decoded->width == 0 || decoded->height == 0) return fallback;
  const float lim_w = 0.35f * page.width.to_f32();
  const float lim_h = 0.35f * page.height.to_f32();
  const float w = static_cast<float>(decoded->width), h = static_cast<float>(decoded->height);
  // Starts from the scale that fills the width limit and switches to the height limit when that
  // would overflow it, keeping the aspect ratio. Page 600×800, image 1000×500: limits 210×280,
  // scale 0.21, height 105 fits, box 210×105. Image 100×1000: 2.1 would give 2100 > 280, so scale
  // 0.28 and box 28×280.
  float scale = lim_w / w;
  if (lim_h < scale * h) scale = lim_h / h;
  return types::Size{Pt::from_f32(w * scale), Pt::from_f32(h * scale)};
}

}  // namespace

base::Result<canvas::Document> build_watermark_document(const canvas::Document& document, const Vellora& engine,
                                          const style::StyleResolver& resolver,
                                          const page_data::PageDataContext* page_data,
                                          glyph_report::GlyphReport* missing_glyphs,
                                          const std::shared_ptr<const font::FontRegistry>& fonts,
                                          const std::shared_ptr<const assets::AssetBundle>& assets,
                                          bool svg_form_xobjects, bool svg_raster_fallback) {
  // The result always has exactly one page per input page, each with its own command list, even
  // when nothing is drawn on them.
  canvas::Document out;
  out.page_size = document.page_size;
  const size_t n = document.pages.size();
  out.pages.resize(n);
  const auto& maybe_spec = engine.watermark();
  // No watermark or no pages: the pages stay empty and the call succeeds.
  if (!maybe_spec || n == 0) return out;
  const WatermarkSpec& spec = *maybe_spec;

  const Pt W = document.page_size.width, H = document.page_size.height;
  const Pt cx = W / 2, cy = H / 2;
  const float radians = spec.rotation * kDegToRad;
  const bool rotate = std::fabs(radians) > kRotateEpsilon;
  const Pt text_y = H - spec.font_size / 2;

  // The image and its size are the same on every page.
  std::string image_source;
  types::Size box;
  // Source and box are resolved once outside the page loop; when renderable_image_source yields
  // none, the raw watermark value is used as the source.
  if (spec.kind == WatermarkKind::Image) {
    image_source = assets::renderable_image_source(assets.get(), spec.value).value_or(spec.value);
    box = image_box(spec, assets.get(), document.page_size);
  }
  // Equal snippets lay out equally; without a glyph report each distinct text is laid out once.
  std::map<std::string, std::vector<canvas::Command>> html_cache;

  for (size_t i = 0; i < n; ++i) {
    const uint64_t page_no = i + 1;
    std::vector<canvas::Command>& cmds = out.pages[i].commands;
    // Ocg opens an optional-content group named VLRWM and then an artifact, Artifact opens only
    // the artifact, Visual opens neither; the EMCs after the switch match these.
    if (spec.semantics == WatermarkSemantics::Ocg) cmds.emplace_back(canvas::BeginOptionalContent{"VLRWM"});
    if (spec.semantics != WatermarkSemantics::Visual) {
      cmds.emplace_back(canvas::BeginArtifact{std::string("Watermark")});
    }
    switch (spec.kind) {
      case WatermarkKind::Text: {
        // Placeholders are substituted per page, so "{page} of {pages}" on page 2 of 5 becomes "2
        // of 5".
        const std::string text = page_data::substitute_placeholders(spec.value, page_no, n, page_data);
        Pt width;
        // Width comes from the registry when one is given (which also reports missing glyphs),
        // else from standard-font metrics, else 0.6 em per code point: 10 code points at 20 pt
        // give 120 pt.
        if (fonts) {
          width = fonts->measure_text_width(spec.font_name, spec.font_size, text);
          if (missing_glyphs) fonts->report_missing_glyphs(spec.font_name, {}, text, *missing_glyphs);
        } else if (auto standard = font::standard_font_text_width(spec.font_name, spec.font_size, text)) {
          width = *standard;
        } else {
          width = Pt::from_f32(static_cast<float>(scalar_count(text)) * (0.6f * spec.font_size.to_f32()));
        }
        cmds.emplace_back(canvas::SaveState{});
        cmds.emplace_back(canvas::SetOpacity{spec.opacity, spec.opacity});
        cmds.emplace_back(canvas::SetFillColor{spec.color});
        // Translating to the page centre before rotating makes the rotation pivot there; the
        // string then starts half its width left of the pivot so it is centred horizontally on it.
        cmds.emplace_back(canvas::Translate{cx, cy});
        if (rotate) cmds.emplace_back(canvas::Rotate{radians});
        cmds.emplace_back(canvas::SetFontName{spec.font_name});
        cmds.emplace_back(canvas::SetFontSize{spec.font_size});
        cmds.emplace_back(canvas::DrawString{Pt::zero() - width / 2, text_y, text});
        cmds.emplace_back(canvas::RestoreState{});
        break;
      }
      case WatermarkKind::Html: {
        const std::string snippet = page_data::substitute_placeholders(spec.value, page_no, n, page_data);
        std::vector<canvas::Command> body;
        auto render = [&] {
          return render_html_snippet_to_commands(snippet, resolver, W, H, W, H, fonts, assets, missing_glyphs,
                                                 svg_form_xobjects, svg_raster_fallback, true, std::nullopt);
        };
        // With a glyph report every page renders anew so each render can report its missing
        // glyphs; without one the cache renders each distinct substituted snippet once and copies
        // its commands. Any render failure aborts the whole build with that error.
        if (missing_glyphs) {
          auto made = render();
          if (!made) return base::make_error(std::move(made).error());
          body = std::move(made).value();
        } else {
          auto it = html_cache.find(snippet);
          if (it == html_cache.end()) {
            auto made = render();
            if (!made) return base::make_error(std::move(made).error());
            it = html_cache.emplace(snippet, std::move(made).value()).first;
          }
          body = it->second;
        }
        // The id depends only on the snippet, so pages with equal text emit the same DefineForm
        // id; PdfStreamWriter::define_form skips an id it already knows, so such a body is written
        // once.
        const std::string id = form_id("wm-", snippet);
        cmds.emplace_back(canvas::DefineForm{id, W, H, std::move(body)});
        cmds.emplace_back(canvas::SaveState{});
        cmds.emplace_back(canvas::SetOpacity{spec.opacity, spec.opacity});
        cmds.emplace_back(canvas::Translate{cx, cy});
        if (rotate) cmds.emplace_back(canvas::Rotate{radians});
        // Trace: after Translate(W/2, H/2), a form at x = -W/2, y = H/2 with height H flips to (H
        // - H/2) - H = -H/2, so its lower-left sits at (-W/2, -H/2) and the page-sized form is
        // centred on the pivot.
        cmds.emplace_back(canvas::DrawForm{Pt::zero() - cx, cy, W, H, id});
        cmds.emplace_back(canvas::RestoreState{});
        break;
      }
      case WatermarkKind::Image: {
        cmds.emplace_back(canvas::SaveState{});
        cmds.emplace_back(canvas::SetOpacity{spec.opacity, spec.opacity});
        cmds.emplace_back(canvas::Translate{cx, cy});
        if (rotate) cmds.emplace_back(canvas::Rotate{radians});
        // DrawImage at y = H - box.height flips to (H - (H - bh)) - bh = 0, so the image's
        // lower-left lands on this shifted origin and the picture is centred on the pivot: a
        // 210×105 box spans -105..105 by -52.5..52.5.
        cmds.emplace_back(canvas::Translate{Pt::zero() - box.width / 2, Pt::zero() - box.height / 2});
        cmds.emplace_back(canvas::DrawImage{Pt::zero(), H - box.height, box.width, box.height, image_source});
        cmds.emplace_back(canvas::RestoreState{});
        break;
      }
    }
    // The artifact closes first, then the optional content, mirroring the opening order.
    if (spec.semantics != WatermarkSemantics::Visual) cmds.emplace_back(canvas::EndMarkedContent{});
    if (spec.semantics == WatermarkSemantics::Ocg) cmds.emplace_back(canvas::EndMarkedContent{});
  }
  return out;
}

// True as soon as any top-level DrawRect on any page is at least 85% of the page width and height
// with x and y no more than the corner bound; form bodies and other shapes are not inspected. On a
// 600×800 page the rect needs width ≥ 510 and height ≥ 680. No pages gives false.
bool Vellora::has_full_page_background(const canvas::Document& document) {
  if (document.pages.empty()) return false;
  const float min_w = 0.85f * document.page_size.width.to_f32();
  const float min_h = 0.85f * document.page_size.height.to_f32();
  const Pt corner = Pt::from_milli(20000);
  for (const canvas::Page& page : document.pages) {
    for (const canvas::Command& cmd : page.commands) {
      const auto* r = std::get_if<canvas::DrawRect>(&cmd.as_variant());
      if (r && r->width.to_f32() >= min_w && r->height.to_f32() >= min_h && r->x <= corner && r->y <= corner) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace vellora
