// Headers, footers and the watermark gathered into the overlay and background documents of a laid-out document.
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>

#include "font/registry.h"
#include "html/asset_lint.h"
#include "lib/snippet.h"
#include "lib/vellora.h"
#include "lib/watermark.h"

namespace vellora {

namespace {

using types::Pt;

// The page-choice rules differ between the two slots only on the first page and in a one-page
// document.
enum class Slot { Header, Footer };

// The template of page p of n, by the header and footer rules.
template <class Spec>
const std::optional<std::string>& choose(const Spec& spec, Slot slot, uint64_t p, uint64_t n) {
  // choose returns a reference, so the "no template" result must outlive the call; a
  // function-local static does.
  static const std::optional<std::string> none;
  auto first_of = [](const std::optional<std::string>& a, const std::optional<std::string>& b)
      -> const std::optional<std::string>& { return a ? a : b; };
  // One-page document: the header takes first, then last, never each; the footer takes last, then
  // first, then each. With only each set, a one-page document gets a footer but no header.
  if (n == 1) {
    if (slot == Slot::Header) return first_of(spec.first, spec.last);
    if (spec.last) return spec.last;
    return first_of(spec.first, spec.each);
  }
  // Of several pages, page 1 of a header uses only first while a footer falls back to each; middle
  // pages use only each; the last page takes last, then each.
  if (p == 1) return slot == Slot::Header ? spec.first : first_of(spec.first, spec.each);
  if (p < n) return spec.each;
  if (p == n) return first_of(spec.last, spec.each);
  return none;
}

// The form name is the prefix and 16 hex digits of the text's hash, e.g. "hdr-" followed by 16
// digits, so pages whose substituted text is equal get the same name.
std::string hex_id(const char* prefix, std::string_view text) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash_bytes_local(text)));
  return std::string(prefix) + buf;
}

// The cached commands with their drawn strings substituted for one page, form bodies included.
std::vector<canvas::Command> substitute_commands(const std::vector<canvas::Command>& cmds, uint64_t p, uint64_t n,
                                                 const page_data::PageDataContext* data) {
  // DefineForm bodies are rebuilt recursively so that strings drawn inside nested forms also get
  // the page's values; every other command is copied unchanged.
  std::vector<canvas::Command> out;
  out.reserve(cmds.size());
  for (const canvas::Command& c : cmds) {
    if (const auto* s = std::get_if<canvas::DrawString>(&c.as_variant())) {
      out.emplace_back(canvas::DrawString{s->x, s->y, page_data::substitute_placeholders(s->text, p, n, data)});
    } else if (const auto* f = std::get_if<canvas::DefineForm>(&c.as_variant())) {
      out.emplace_back(
          canvas::DefineForm{f->resource_id, f->width, f->height, substitute_commands(f->commands, p, n, data)});
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// One entry per distinct raw template: base_commands is its layout with placeholders still in the
// text, rendered holds finished bodies keyed by the hash of the substituted text, and
// static_template marks a template without attribute placeholders, whose layout can be reused for
// every page.
struct HeaderTemplateEntry {
  std::vector<canvas::Command> base_commands;
  std::unordered_map<uint64_t, std::vector<canvas::Command>> rendered;
  bool static_template = false;
};

}  // namespace

base::Result<OverlayDocuments> Vellora::build_overlay_documents(
    const canvas::Document& document, const style::StyleResolver& resolver,
    std::optional<page_data::PageDataContext> page_data, glyph_report::GlyphReport* missing_glyphs) const {
  const size_t n = document.pages.size();
  const Pt W = document.page_size.width, H = document.page_size.height;
  const page_data::PageDataContext* data = page_data ? &*page_data : nullptr;
  // In tagged output what repeats on every page is a pagination artifact, so the readers of the structure skip it;
  // the other profiles have no structure to keep it out of.
  const bool mark_artifacts = pdf_options_.pdf_profile == pdf::PdfProfile::Tagged;
  // Only the tagged profile wraps each header and footer in an artifact; both helpers do nothing
  // otherwise, so the pair always matches.
  auto begin_artifact = [&](std::vector<canvas::Command>& cmds, Slot slot) {
    if (!mark_artifacts) return;
    cmds.emplace_back(canvas::BeginArtifact{std::string(slot == Slot::Header ? "Header" : "Footer")});
  };
  auto end_artifact = [&](std::vector<canvas::Command>& cmds) {
    if (mark_artifacts) cmds.emplace_back(canvas::EndMarkedContent{});
  };

  canvas::Document overlay;
  overlay.page_size = document.page_size;
  overlay.pages.resize(n);
  std::optional<canvas::Document> background;

  bool watermark_in_overlay = false;
  if (watermark_) {
    // Over a full-page body background a background-layer watermark is moved to the overlay; the
    // debug log records that fallback.
    const bool full_bg = has_full_page_background(document);
    const bool to_overlay = watermark_->layer == WatermarkLayer::Overlay || full_bg;
    base::Result<canvas::Document> made = build_watermark_document(
        document, *this, resolver, data, missing_glyphs, font_registry_, assets_, svg_form_xobjects_,
        svg_raster_fallback_);
    if (!made) return base::make_error(std::move(made).error());
    canvas::Document wm = std::move(made).value();
    if (to_overlay) {
      watermark_in_overlay = true;
      // Watermark commands are moved to the front of each overlay page, so headers and footers
      // added later draw over them; pages beyond either document's length are skipped.
      for (size_t i = 0; i < n && i < wm.pages.size(); ++i) {
        auto& src = wm.pages[i].commands;
        if (src.empty()) continue;
        auto& dst = overlay.pages[i].commands;
        dst.insert(dst.end(), std::make_move_iterator(src.begin()), std::make_move_iterator(src.end()));
      }
      if (watermark_->layer == WatermarkLayer::Background && debug_log_) {
        debug_log_->log_json(
            "{\"type\":\"jit.watermark\",\"layer\":\"background\",\"fallback\":\"overlay\",\"reason\":"
            "\"body_background\"}");
      }
    } else {
      // The background document exists only in this case; otherwise OverlayDocuments carries none.
      background = std::move(wm);
    }
  }

  // The HTML header replaces the text header: the text header below is drawn only when no HTML
  // header is set.
  if (page_header_html_) {
    const PageHeaderHtmlSpec& spec = *page_header_html_;
    std::unordered_map<std::string, HeaderTemplateEntry> cache;
    auto render = [&](std::string_view text, glyph_report::GlyphReport* report) {
      return render_html_snippet_to_commands(text, resolver, W, H, spec.width, spec.height, font_registry_, assets_,
                                             report, svg_form_xobjects_, svg_raster_fallback_, false, std::nullopt);
    };
    for (size_t i = 0; i < n; ++i) {
      const uint64_t p = i + 1;
      const std::optional<std::string>& tpl = choose(spec, Slot::Header, p, n);
      if (!tpl) continue;
      // The cache is keyed by the raw template, while the substituted text names the form and keys
      // the per-page bodies.
      const std::string substituted = page_data::substitute_placeholders(*tpl, p, n, data);
      auto it = cache.find(*tpl);
      if (it == cache.end()) {
        HeaderTemplateEntry entry;
        entry.static_template = !html::template_uses_attribute_placeholders(*tpl);
        // With a glyph report every page is laid out afresh below, and a template with attribute
        // placeholders is laid out per substituted text, so the base layout is made only when
        // neither applies.
        if (!missing_glyphs && entry.static_template) {
          auto laid_out = render(*tpl, nullptr);
          if (!laid_out) return base::make_error(std::move(laid_out).error());
          entry.base_commands = std::move(laid_out).value();
        }
        it = cache.emplace(*tpl, std::move(entry)).first;
      }
      HeaderTemplateEntry& entry = it->second;
      std::vector<canvas::Command> body;
      // Collecting missing glyphs bypasses the per-text cache so that each page's text is checked
      // with the report.
      if (missing_glyphs) {
        auto made = render(substituted, missing_glyphs);
        if (!made) return base::make_error(std::move(made).error());
        body = std::move(made).value();
      } else {
        // Pages whose substituted text hashes equal share one body, which is copied into each
        // page's form.
        const uint64_t h = hash_bytes_local(substituted);
        auto hit = entry.rendered.find(h);
        if (hit == entry.rendered.end()) {
          std::vector<canvas::Command> made;
          // For a static template only the drawn strings change between pages, so the cached
          // layout is substituted instead of laid out again.
          if (entry.static_template) {
            made = substitute_commands(entry.base_commands, p, n, data);
          } else {
            auto fresh = render(substituted, nullptr);
            if (!fresh) return base::make_error(std::move(fresh).error());
            made = std::move(fresh).value();
          }
          hit = entry.rendered.emplace(h, std::move(made)).first;
        }
        body = hit->second;
      }
      const std::string id = hex_id("hdr-", substituted);
      auto& cmds = overlay.pages[i].commands;
      // The form is defined on every page that shows a header, and each page draws it under its
      // own name.
      cmds.emplace_back(canvas::DefineForm{id, spec.width, spec.height, std::move(body)});
      begin_artifact(cmds, Slot::Header);
      cmds.emplace_back(canvas::SaveState{});
      // The form is placed at x and y_from_top below the origin, and the clip keeps snippet
      // content inside its width and height box.
      cmds.emplace_back(canvas::Translate{spec.x, Pt::zero() - spec.y_from_top});
      cmds.emplace_back(canvas::ClipRect{Pt::zero(), Pt::zero(), spec.width, spec.height});
      cmds.emplace_back(canvas::DrawForm{Pt::zero(), Pt::zero(), spec.width, spec.height, id});
      cmds.emplace_back(canvas::RestoreState{});
      end_artifact(cmds);
    }
  }
  // Text headers and footers: one DrawString per page whose template applies, with its placeholders filled.
  auto draw_text_slot = [&](const auto& spec, Slot slot, Pt y) {
    for (size_t i = 0; i < n; ++i) {
      const uint64_t p = i + 1;
      const std::optional<std::string>& tpl = choose(spec, slot, p, n);
      if (!tpl) continue;
      const std::string text = page_data::substitute_placeholders(*tpl, p, n, data);
      // Missing glyphs in text slots are reported only when a font registry exists.
      if (missing_glyphs && font_registry_) font_registry_->report_missing_glyphs(spec.font_name, {}, text, *missing_glyphs);
      auto& cmds = overlay.pages[i].commands;
      begin_artifact(cmds, slot);
      cmds.emplace_back(canvas::SetFillColor{spec.color});
      cmds.emplace_back(canvas::SetFontName{spec.font_name});
      cmds.emplace_back(canvas::SetFontSize{spec.font_size});
      cmds.emplace_back(canvas::DrawString{spec.x, y, text});
      end_artifact(cmds);
    }
  };
  if (!page_header_html_ && page_header_) draw_text_slot(*page_header_, Slot::Header, page_header_->y_from_top);

  if (page_footer_) {
    const PageFooterSpec& spec = *page_footer_;
    // The footer's baseline is the page height less y_from_bottom and the font size, clamped at 0:
    // on an 842 pt page with 36 and 10 it is 796; with 840 and 10 it would be -8 and becomes 0.
    Pt y = H - spec.y_from_bottom - spec.font_size;
    if (y < Pt::zero()) y = Pt::zero();
    draw_text_slot(spec, Slot::Footer, y);
  }

  // An overlay is returned whenever a source is configured, even if no template applied and every
  // page is empty; a watermark placed in the background alone does not count.
  const bool overlay_present = watermark_in_overlay || page_header_html_ || page_header_ || page_footer_;
  std::optional<canvas::Document> overlay_out;
  if (overlay_present) overlay_out = std::move(overlay);
  return OverlayDocuments{std::move(overlay_out), std::move(background)};
}

}  // namespace vellora
