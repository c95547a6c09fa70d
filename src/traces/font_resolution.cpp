// The font resolution trace: the walk of drawing commands into font usages, and the two targets of each usage.
#include "traces/font_resolution.h"

#include <limits>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/unicode.h"
#include "canvas/save_stack.h"
#include "flowable/font_stack.h"
#include "font/registry.h"
#include "traces/fields.h"
#include "traces/limits.h"

namespace vellora::traces {

namespace {

// The pending requested name and fallback reason each apply to this one draw and are then cleared.
// Without a pending name, the requested name is the current font. The resolved name is always the
// current font.
void count_draw(const canvas::Command& cmd, FontWalkState& state, FontUsageMap& usage) {
  RenderTimeFontUsageKey key;
  if (state.pending_requested_name) {
    key.requested_name = std::move(*state.pending_requested_name);
    state.pending_requested_name.reset();
  } else {
    key.requested_name = std::string(state.current_font);
  }
  key.resolved_name = std::string(state.current_font);
  if (state.pending_fallback_reason) {
    key.fallback_reason = std::move(*state.pending_fallback_reason);
    state.pending_fallback_reason.reset();
  }
  // operator[] creates a zeroed usage the first time a key is seen.
  RenderTimeFontUsage& u = usage[std::move(key)];
  const std::string* text = nullptr;
  if (const auto* d = std::get_if<canvas::DrawString>(&cmd)) {
    sat_add(u.text_draw_count);
    text = &d->text;
  } else if (const auto* t = std::get_if<canvas::DrawStringTransformed>(&cmd)) {
    sat_add(u.transformed_text_draw_count);
    text = &t->text;
  } else {
    sat_add(u.glyph_run_count);
  }
  // Only the first draw of the key with non-blank text sets the sample, trimmed of Unicode white
  // space, and later draws never replace it.
  if (text != nullptr && !u.sample_text) {
    std::string_view trimmed = base::trim_unicode_white_space(*text);
    if (!trimmed.empty()) u.sample_text = std::string(trimmed);
  }
}

// The form is skipped when it is already being walked, when the nesting depth or the page's walk
// budget is used up, or when its id has no definition. The frame is shared by reference, so these
// limits hold across the whole page.
void walk_form(const canvas::DrawForm& draw, const FontWalkState& outer, FontWalkFrame& frame, FontUsageMap& usage) {
  if (frame.active_forms.count(draw.resource_id) != 0) return;  // a form inside itself
  if (frame.active_forms.size() >= kFontTraceMaxFormDepth) return;
  if (frame.form_walks >= kFontTraceMaxFormWalksPerPage) return;
  auto it = frame.forms->find(draw.resource_id);
  if (it == frame.forms->end()) return;
  ++frame.form_walks;
  frame.active_forms.insert(draw.resource_id);
  // The form sees copies: what it changes or consumes stays inside it.
  FontWalkState inner = outer;
  collect_font_usage_in_commands(*it->second, inner, frame, usage);
  // Removing the id here lets a later sibling draw of the same form walk it again.
  frame.active_forms.erase(draw.resource_id);
}

FontTarget registered_target(const char* target, const RenderTimeFontUsageKey&, const std::string& cleaned_requested,
                             const font::FontResolveTrace& found) {
  FontTarget t;
  t.shape = FontTargetShape::Registered;
  t.target = target;
  t.outcome = "registered";
  t.source = std::string(font::source_kind_label(found.source_kind));
  t.deterministic = true;
  t.requested_name = cleaned_requested;
  t.resolved_name = found.resolved_name;
  t.resolved_file_name = found.file_name;
  t.program_kind = found.is_cff ? "opentype_cff" : "truetype";
  t.source_identifier = found.source;
  return t;
}

}  // namespace

bool RenderTimeFontUsageKey::operator<(const RenderTimeFontUsageKey& o) const {
  // std::string compares bytes as unsigned values; an absent optional sorts before any present one.
  return std::tie(requested_name, resolved_name, fallback_reason) <
         std::tie(o.requested_name, o.resolved_name, o.fallback_reason);
}

// The table holds pointers into commands, so that list must outlive the table.
void collect_form_definitions(const std::vector<canvas::Command>& commands, PageFormTable& table) {
  // Depth first in command order, without recursion: each frame is a command list and the next index in it.
  struct Frame {
    const std::vector<canvas::Command>* list;
    size_t next;
  };
  std::vector<Frame> stack{{&commands, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next >= f.list->size()) {
      stack.pop_back();
      continue;
    }
    const canvas::Command& cmd = (*f.list)[f.next++];
    const auto* def = std::get_if<canvas::DefineForm>(&cmd);
    if (def == nullptr) continue;
    // The list being read is at depth stack.size() - 1, so this definition stands at depth stack.size().
    if (stack.size() > kFontTraceMaxFormDepth) continue;
    // emplace keeps the first definition of an id, and later duplicates are ignored.
    table.emplace(def->resource_id, &def->commands);
    stack.push_back({&def->commands, 0});
  }
}

void collect_font_usage_in_commands(const std::vector<canvas::Command>& commands, FontWalkState& state,
                                    FontWalkFrame& frame, FontUsageMap& usage) {
  // Save and restore track only the current font, not the pending meta values, and hold views into
  // the command lists.
  canvas::SaveStack<std::string_view> saved;
  for (const canvas::Command& cmd : commands) {
    // Other meta keys are ignored. A second meta of the same key before a draw replaces the first.
    if (const auto* meta = std::get_if<canvas::Meta>(&cmd)) {
      if (meta->key == "font.requested_name") {
        state.pending_requested_name = meta->value;
      } else if (meta->key == "font.fallback_reason") {
        state.pending_fallback_reason = meta->value;
      }
    } else if (const auto* font = std::get_if<canvas::SetFontName>(&cmd)) {
      state.current_font = font->name;
    } else if (std::holds_alternative<canvas::SaveState>(cmd)) {
      saved.save(state.current_font);
    } else if (std::holds_alternative<canvas::RestoreState>(cmd)) {
      saved.restore(state.current_font);
    } else if (std::holds_alternative<canvas::DrawString>(cmd) ||
               std::holds_alternative<canvas::DrawStringTransformed>(cmd) ||
               std::holds_alternative<canvas::DrawGlyphRun>(cmd)) {
      count_draw(cmd, state, usage);
    } else if (const auto* draw = std::get_if<canvas::DrawForm>(&cmd)) {
      walk_form(*draw, state, frame, usage);
    }
  }
}

// Each page starts with a fresh font state, form table and walk budget, so the current font and
// pending metas never carry across pages, while usage accumulates over all pages.
FontUsageMap collect_document_font_usage(const std::vector<canvas::Page>& pages) {
  FontUsageMap usage;
  for (const canvas::Page& page : pages) {
    PageFormTable forms;
    collect_form_definitions(page.commands, forms);
    FontWalkFrame frame;
    frame.forms = &forms;
    FontWalkState state;
    collect_font_usage_in_commands(page.commands, state, frame, usage);
  }
  return usage;
}

// All surrounding double quotes are removed first, then all surrounding single quotes, and there
// is no trim in between. So "'Arial'" (double outside) gives Arial, while '"Arial"' (single
// outside) keeps its inner double quotes, and " Arial " keeps its spaces.
std::string clean_font_name(std::string_view name) {
  std::string_view s = base::trim_unicode_white_space(name);
  while (!s.empty() && s.front() == '"') s.remove_prefix(1);
  while (!s.empty() && s.back() == '"') s.remove_suffix(1);
  while (!s.empty() && s.front() == '\'') s.remove_prefix(1);
  while (!s.empty() && s.back() == '\'') s.remove_suffix(1);
  return std::string(s);
}

FontTarget pdf_font_target(const RenderTimeFontUsageKey& key, const font::FontRegistry& registry) {
  const std::string requested = clean_font_name(key.requested_name);
  const std::string resolved = clean_font_name(key.resolved_name);
  // A font registered under the cleaned resolved name wins before any base-14 or viewer rule is
  // tried.
  if (auto found = registry.resolve_trace(resolved)) return registered_target("pdf", key, requested, *found);
  FontTarget t;
  t.target = "pdf";
  t.requested_name = requested;
  t.resolved_name = resolved;
  if (flowable::is_base14_name(resolved)) {
    t.shape = FontTargetShape::Base14;
    // The outcome is base14 only when the cleaned requested and resolved names match exactly.
    // Otherwise it is base14_fallback.
    t.outcome = requested == resolved ? "base14" : "base14_fallback";
    t.source = "base14";
    t.deterministic = true;
  } else {
    t.shape = FontTargetShape::ViewerFallback;
    t.outcome = "viewer_fallback";
    t.source = "pdf_viewer";
    t.warning = "Non-base14 font is not registered; PDF output will rely on viewer substitution.";
  }
  return t;
}

FontTarget raster_font_target(const RenderTimeFontUsageKey& key, const font::FontRegistry& registry,
                              const HostFontLookup& host_lookup) {
  const std::string requested = clean_font_name(key.requested_name);
  const std::string resolved = clean_font_name(key.resolved_name);
  if (auto found = registry.resolve_trace(resolved)) {
    return registered_target("raster_preview", key, requested, *found);
  }
  FontTarget t;
  t.target = "raster_preview";
  t.requested_name = requested;
  t.resolved_name = resolved;
  // An empty host_lookup falls back to the real system inspection, so callers can substitute their
  // own lookup.
  std::optional<raster::SystemFontResolutionTrace> host =
      host_lookup ? host_lookup(resolved) : raster::inspect_system_font_resolution(resolved);
  if (host) {
    t.shape = FontTargetShape::SystemFallback;
    t.outcome = "system_fallback";
    t.source = "system";
    t.matched_family = std::move(host->matched_family);
    t.resolved_file_name = std::move(host->resolved_file_name);
    t.candidate_file_names = std::move(host->candidate_file_names);
    t.resolved_path = base::utf8_lossy(host->resolved_path);
    t.warning = "Raster preview is using a host system font fallback; output may drift across machines.";
  } else {
    t.shape = FontTargetShape::Unresolved;
    t.outcome = "unresolved";
    t.source = "unresolved";
    t.warning = "Raster preview could not resolve a font for this logical family.";
  }
  return t;
}

FontResolutionTrace build_font_resolution_trace(const std::vector<canvas::Page>& pages,
                                                const font::FontRegistry& registry,
                                                const HostFontLookup& host_lookup) {
  FontResolutionTrace trace;
  FontUsageMap usage = collect_document_font_usage(pages);
  FontResolutionSummary& s = trace.summary;
  for (auto& [key, u] : usage) {
    FontResolutionEntry e;
    e.pdf_target = pdf_font_target(key, registry);
    e.raster_target = raster_font_target(key, registry, host_lookup);
    // An entry counts as deterministic only when both of its targets are.
    e.deterministic = e.pdf_target.deterministic && e.raster_target.deterministic;
    sat_add(s.font_count);
    // Each entry lands in exactly one of the two counters.
    sat_add(e.deterministic ? s.deterministic_font_count : s.nondeterministic_font_count);
    if (e.pdf_target.shape == FontTargetShape::ViewerFallback) sat_add(s.pdf_viewer_fallback_count);
    if (e.raster_target.shape == FontTargetShape::SystemFallback) sat_add(s.raster_system_fallback_count);
    if (e.raster_target.shape == FontTargetShape::Unresolved) sat_add(s.unresolved_target_count);
    // The key is copied because map keys are const, while the usage can be moved.
    e.key = key;
    e.usage = std::move(u);
    trace.fonts.push_back(std::move(e));
  }
  // One summary warning is added per fallback kind, and only after the loop, when the count is
  // final.
  if (s.pdf_viewer_fallback_count != 0) {
    trace.warnings.push_back("pdf viewer fallback detected for " + std::to_string(s.pdf_viewer_fallback_count) +
                             " font request(s)");
  }
  if (s.raster_system_fallback_count != 0) {
    trace.warnings.push_back("host system raster fallback detected for " +
                             std::to_string(s.raster_system_fallback_count) + " font request(s)");
  }
  if (s.unresolved_target_count != 0) {
    trace.warnings.push_back("unresolved raster font target detected for " +
                             std::to_string(s.unresolved_target_count) + " font request(s)");
  }
  return trace;
}

}  // namespace vellora::traces
