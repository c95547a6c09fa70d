// The jit.metrics line.
#include "lib/jit_metrics.h"

#include <string_view>

#include "lib/json_line.h"

namespace vellora {

namespace {

// These are tallies for the metrics line. The svg_ fields count the subset of form definitions and
// draws whose resource id has the "svg:" prefix.
struct Counts {
  uint64_t commands = 0, form_defs = 0, form_draws = 0, svg_form_defs = 0, svg_form_draws = 0;
};

// For example, "svg:logo" and "svg:" are true, while "svg" is false because it is too short.
bool svg_id(std::string_view id) { return id.size() > 3 && id.compare(0, 4, "svg:") == 0; }

// Top-level forms only: a form's own body is not visited.
void count_forms(const std::vector<canvas::Page>& pages, Counts& c) {
  for (const canvas::Page& page : pages) {
    for (const canvas::Command& cmd : page.commands) {
      // Only DefineForm and DrawForm commands are counted; every other command kind is ignored.
      if (const auto* def = std::get_if<canvas::DefineForm>(&cmd.as_variant())) {
        ++c.form_defs;
        if (svg_id(def->resource_id)) ++c.svg_form_defs;
      } else if (const auto* draw = std::get_if<canvas::DrawForm>(&cmd.as_variant())) {
        ++c.form_draws;
        if (svg_id(draw->resource_id)) ++c.svg_form_draws;
      }
    }
  }
}

// This sums each page's top-level command count.
uint64_t command_total(const std::vector<canvas::Page>& pages) {
  uint64_t n = 0;
  for (const canvas::Page& p : pages) n += p.commands.size();
  return n;
}

}  // namespace

std::string jit_metrics_json(uint64_t doc_id, JitMode mode, pdf::PdfVersion version, pdf::PdfProfile profile,
                             const JitTimings& times, const std::vector<canvas::Page>& pages,
                             const canvas::Document* overlay, const jit::DocPlan* plan,
                             const page_data::PageDataContext* page_data) {
  // The form tallies cover the overlay's pages as well as the document's own. Commands, by
  // contrast, are reported separately as commands and overlay_commands.
  Counts c;
  count_forms(pages, c);
  if (overlay) count_forms(overlay->pages, c);
  uint64_t placements = 0;
  // Placements are summed over the plan's pages; this stays 0 without a plan.
  if (plan) {
    for (const jit::PagePlan& p : plan->pages) placements += p.placements.size();
  }
  uint64_t entries = 0;
  if (page_data) {
    // The count is each page's entries plus the totals. For example, pages with 3 and 2 entries
    // and 1 total give 6.
    for (const auto& m : page_data->pages) entries += m.size();
    entries += page_data->totals.size();
  }

  // Members are written in this fixed order, with no spaces, in one compact line.
  std::string out = "{\"type\":\"jit.metrics\",\"doc_id\":" + std::to_string(doc_id);
  out += ",\"mode\":\"";
  out += to_word(mode);
  out += "\",\"pdf_version\":\"";
  out += pdf::to_word(version);
  out += "\",\"pdf_profile\":\"";
  out += pdf::to_word(profile);
  out += "\",\"timing_ms\":{\"story\":";
  lib::append_json_fixed3(out, times.story_ms);
  out += ",\"layout\":";
  lib::append_json_fixed3(out, times.layout_ms);
  out += ",\"plan\":";
  lib::append_json_fixed3(out, times.plan_ms);
  out += ",\"finalize\":";
  // An untimed finalisation is written as JSON null rather than 0.
  if (times.finalize_ms) {
    lib::append_json_fixed3(out, *times.finalize_ms);
  } else {
    out += "null";
  }
  out += "},\"counts\":{\"pages\":" + std::to_string(pages.size());
  out += ",\"commands\":" + std::to_string(command_total(pages));
  out += ",\"overlay_commands\":" + std::to_string(overlay ? command_total(overlay->pages) : 0);
  out += ",\"form_defs\":" + std::to_string(c.form_defs);
  out += ",\"form_draws\":" + std::to_string(c.form_draws);
  out += ",\"svg_form_defs\":" + std::to_string(c.svg_form_defs);
  out += ",\"svg_form_draws\":" + std::to_string(c.svg_form_draws);
  // Paintables are the plan's command count, or 0 without a plan.
  out += ",\"paintables\":" + std::to_string(plan ? plan->commands.size() : 0);
  out += ",\"placements\":" + std::to_string(placements);
  out += ",\"page_data_entries\":" + std::to_string(entries);
  out += "}}";
  return out;
}

void log_jit_metrics(const debug::DebugLogger& debug, uint64_t doc_id, JitMode mode, pdf::PdfVersion version,
                     pdf::PdfProfile profile, const JitTimings& times, const std::vector<canvas::Page>& pages,
                     const canvas::Document* overlay, const jit::DocPlan* plan,
                     const page_data::PageDataContext* page_data) {
  debug.log_json(jit_metrics_json(doc_id, mode, version, profile, times, pages, overlay, plan, page_data));
}

}  // namespace vellora
