// The render context: joined CSS, page size and margins settled against CSS @page, page templates, resolver.
#include "lib/render_context.h"

#include <string>
#include <utility>

#include "base/unicode.h"
#include "lib/clock.h"
#include "lib/json_line.h"
#include "lib/page_geometry.h"
#include "lib/vellora.h"
#include "style/cascade/page_setup.h"

namespace vellora {

namespace {

// The frame's origin sits at the left and top margins, and its width and height are whatever
// lib::content_size leaves of the page for those margins. The same helper builds the settled frame
// and each per-page frame.
frame::Frame frame_from_margins(types::Size page, const Margins& m) {
  const types::Size content = lib::content_size(page, m);
  frame::Frame f;
  f.x = m.left;
  f.y = m.top;
  f.width = content.width;
  f.height = content.height;
  return f;
}

// Writes {"w":…,"h":…} with both values in append_json_pt form. The jit.known_loss and
// jit.page_setup lines embed it.
void append_size_object(std::string& out, types::Size size) {
  out += "{\"w\":";
  lib::append_json_pt(out, size.width);
  out += ",\"h\":";
  lib::append_json_pt(out, size.height);
  out += '}';
}

// Writes the four sides in top, right, bottom, left order, each in append_json_pt form.
void append_margins_object(std::string& out, const Margins& m) {
  out += "{\"top\":";
  lib::append_json_pt(out, m.top);
  out += ",\"right\":";
  lib::append_json_pt(out, m.right);
  out += ",\"bottom\":";
  lib::append_json_pt(out, m.bottom);
  out += ",\"left\":";
  lib::append_json_pt(out, m.left);
  out += '}';
}

// The first of the settled and per-page margins that leaves no room on the page, if any.
std::optional<Margins> cramped_margins(types::Size size, const Margins& settled, const PageMargins& per_page) {
  // The settled margins are checked before any per-page entry. When both are cramped, the settled
  // set is the one reported.
  if (!lib::margins_leave_room(size, settled)) return settled;
  for (const auto& entry : per_page) {
    if (!lib::margins_leave_room(size, entry.second)) return entry.second;
  }
  return std::nullopt;
}

// Opens the object with its type and doc_id but leaves it unclosed, so each caller appends its own
// fields and the closing brace. The streaming batch passes nullopt here.
std::string line_head(std::string_view type, std::optional<size_t> doc_index) {
  std::string line = "{\"type\":\"";
  line += type;
  line += "\",\"doc_id\":";
  lib::append_json_opt_uint(line, doc_index);
  return line;
}

}  // namespace

// The bundle CSS comes first and the caller's CSS later in source order, separated by a blank
// line. For example, bundle "a{}" and css "b{}" give "a{}\n\nb{}", which is why the reserve adds
// 2. An empty bundle returns css unchanged, and whitespace-only css returns the bundle alone.
std::string Vellora::merge_css(std::string_view css) const {
  if (bundle_css_.empty()) return std::string(css);
  if (base::trim_unicode_white_space(css).empty()) return bundle_css_;
  std::string out;
  out.reserve(bundle_css_.size() + 2 + css.size());
  out += bundle_css_;
  out += "\n\n";
  out += css;
  return out;
}

// Merges the CSS, reads its @page setup, settles the size and then the margins, and falls back to
// the engine's own setup if there is no room. It then logs, builds the templates and finally the
// resolver, which gets the final size. The clock starts before the merge, so css_ms covers all of
// it.
RenderContext Vellora::build_render_context(std::string_view css, std::optional<size_t> doc_index) const {
  const auto start = lib::Clock::now();
  std::string merged = merge_css(css);
  // This is a copy because the steps below may clear or replace it, and the method is const.
  PageMargins per_page = page_margins_;
  // This is null when the engine has no debug log. Every logging branch below tests it.
  const debug::DebugLogger* debug = debug_log_ ? &*debug_log_ : nullptr;

  const style::CssPageSetup setup = style::extract_css_page_setup(merged, debug, page_size_);

  types::Size size = page_size_;
  if (setup.size) {
    // A CSS size wins only when the engine's size was not set explicitly. An explicit size stays,
    // and the loss is logged with both sizes.
    if (!page_size_explicit_) {
      size = *setup.size;
    } else if (debug) {
      std::string line = line_head("jit.known_loss", doc_index);
      line += ",\"code\":\"PAGE_SIZE_OVERRIDDEN\",\"runtime\":";
      append_size_object(line, page_size_);
      line += ",\"css\":";
      append_size_object(line, *setup.size);
      line += '}';
      debug->log_json(line);
      debug->increment("jit.known_loss.page_size_overridden", 1);
    }
  }

  Margins settled = margins_;
  const bool margin_present =
      setup.margin_top || setup.margin_right || setup.margin_bottom || setup.margin_left;
  if (margin_present) {
    // Explicit engine margins beat all CSS margins, and only a counter records this.
    if (margins_explicit_) {
      if (debug) debug->increment("jit.page_margin.css_overridden", 1);
    } else {
      // CSS margins drop every per-page margin, so all pages share the settled frame. Sides that
      // CSS leaves unset keep the engine's values. For example, CSS margin-top 36pt over engine
      // margins of 72pt yields top 36 and 72 on the other three sides.
      per_page.clear();
      if (setup.margin_top) settled.top = *setup.margin_top;
      if (setup.margin_right) settled.right = *setup.margin_right;
      if (setup.margin_bottom) settled.bottom = *setup.margin_bottom;
      if (setup.margin_left) settled.left = *setup.margin_left;
    }
  }

  // @page geometry that leaves no room for content would lose every line off the page: the engine's own setup,
  // checked when it was built, stands for this call instead.
  if (auto cramped = cramped_margins(size, settled, per_page)) {
    if (debug) {
      std::string line = line_head("jit.known_loss", doc_index);
      line += ",\"code\":\"PAGE_MARGINS_NO_ROOM\",\"page_size\":";
      append_size_object(line, size);
      line += ",\"margins\":";
      append_margins_object(line, *cramped);
      line += '}';
      debug->log_json(line);
      debug->increment("jit.known_loss.page_margins_no_room", 1);
    }
    // The size is reset as well, because the cramped margins were judged against this size, which
    // may have come from CSS.
    size = page_size_;
    settled = margins_;
    per_page = page_margins_;
  }

  // Logs the setup after any fallback. The flags record what CSS carried, even when it lost.
  if (debug) {
    std::string line = line_head("jit.page_setup", doc_index);
    line += ",\"page_size\":";
    append_size_object(line, size);
    line += ",\"margins\":";
    append_margins_object(line, settled);
    line += ",\"css\":{\"size_present\":";
    lib::append_json_bool(line, setup.size.has_value());
    line += ",\"margin_present\":";
    lib::append_json_bool(line, margin_present);
    line += "}}";
    debug->log_json(line);
  }

  const frame::Frame settled_frame = frame_from_margins(size, settled);
  page_template::PageTemplates templates;
  // With no per-page margins, a single template named "Page1" holds the settled frame.
  if (per_page.empty()) {
    std::vector<page_template::PageTemplate> one;
    one.push_back(page_template::PageTemplate{"Page1", {settled_frame}, size, nullptr});
    templates = page_template::PageTemplates(std::move(one));
  } else {
    std::map<uint64_t, frame::Frame> frames;
    // Each per-page frame is cut from the same final page size as the settled one.
    for (const auto& [page, m] : per_page) frames.emplace(page, frame_from_margins(size, m));
    templates = page_template::PageTemplates::per_page(size, settled_frame, std::move(frames));
  }

  // The resolver parses the merged CSS and gets the final page size as its viewport, after any
  // fallback.
  style::StyleResolver resolver = style::StyleResolver::new_with_debug_and_viewport(merged, debug_log_, size);

  if (debug) {
    std::string line = line_head("jit.css", doc_index);
    line += ",\"css_ms\":";
    // Timed from the start of the call, so the resolver and the templates are included.
    lib::append_json_fixed3(line, lib::elapsed_ms(start));
    line += ",\"bytes\":";
    line += std::to_string(merged.size());
    line += '}';
    debug->log_json(line);
  }
  // The perf log records the same elapsed time as the "css.parse" span, together with the merged
  // CSS byte count.
  if (perf_log_) {
    perf_log_->log_span_ms("css.parse", doc_index, lib::elapsed_ms(start));
    perf_log_->log_counts("css.parse", doc_index, {{"bytes", static_cast<uint64_t>(merged.size())}});
  }
  return RenderContext{std::move(resolver), std::move(templates)};
}

}  // namespace vellora
