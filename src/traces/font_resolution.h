// Where the fonts of a rendered document come from: text draws grouped by how they asked for a font and what they
// got, each usage judged for the PDF writer and for the PNG rasteriser.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "canvas/command.h"
#include "raster/host_fonts.h"

namespace vellora::font {
class FontRegistry;
}

namespace vellora::traces {

struct RenderTimeFontUsageKey {
  std::string requested_name;
  std::string resolved_name;
  std::optional<std::string> fallback_reason;  // an absent reason sorts first

  bool operator<(const RenderTimeFontUsageKey& o) const;
  bool operator==(const RenderTimeFontUsageKey& o) const = default;
};

struct RenderTimeFontUsage {
  uint64_t text_draw_count = 0;
  uint64_t transformed_text_draw_count = 0;
  uint64_t glyph_run_count = 0;
  // The first non-blank text drawn under the key, trimmed of white space (the trace shows its sample).
  std::optional<std::string> sample_text;
};

using FontUsageMap = std::map<RenderTimeFontUsageKey, RenderTimeFontUsage>;
// Form id to its command list, pointing into the page being walked.
using PageFormTable = std::unordered_map<std::string, const std::vector<canvas::Command>*>;

// Adds the forms defined in a command list (and inside those forms, to a definition depth of 32) to the table;
// the first definition of an id met depth first wins.
void collect_form_definitions(const std::vector<canvas::Command>& commands, PageFormTable& table);

// The walk of one page: the three walk values, the active form set and the page's form-walk budget.
struct FontWalkState {
  // Points into the command lists being walked (or at the default name), which outlive the walk.
  std::string_view current_font = "Helvetica";
  std::optional<std::string> pending_requested_name;
  std::optional<std::string> pending_fallback_reason;
};

struct FontWalkFrame {
  const PageFormTable* forms = nullptr;
  std::set<std::string> active_forms;
  uint64_t form_walks = 0;  // forms walked on this page so far
};

// Walks one command list, updating the walk values in place and counting draws into the usage map; the current
// font follows the list's own SaveState and RestoreState.
void collect_font_usage_in_commands(const std::vector<canvas::Command>& commands, FontWalkState& state,
                                    FontWalkFrame& frame, FontUsageMap& usage);

// Every page walked with a fresh state and form table; the usage map is document-wide.
FontUsageMap collect_document_font_usage(const std::vector<canvas::Page>& pages);

// Trimmed of white space, then of every leading and trailing double quote, then of every apostrophe.
std::string clean_font_name(std::string_view name);

enum class FontTargetShape : uint8_t { Registered, Base14, ViewerFallback, SystemFallback, Unresolved };

// One target of a usage; which fields are shown depends on the shape.
struct FontTarget {
  FontTargetShape shape = FontTargetShape::Unresolved;
  std::string target;   // "pdf" or "raster_preview"
  std::string outcome;  // "registered", "base14", "base14_fallback", "viewer_fallback", "system_fallback",
                        // "unresolved"
  std::string source;
  bool deterministic = false;
  std::string requested_name;
  std::string resolved_name;
  std::optional<std::string> resolved_file_name;
  std::optional<std::string> program_kind;
  std::optional<std::string> source_identifier;  // registered: the font's source text
  std::string matched_family;                    // system fallback
  std::vector<std::string> candidate_file_names;
  std::string resolved_path;
  std::optional<std::string> warning;
};

struct FontResolutionEntry {
  RenderTimeFontUsageKey key;
  RenderTimeFontUsage usage;
  FontTarget pdf_target;
  FontTarget raster_target;
  bool deterministic = false;
};

struct FontResolutionSummary {
  uint64_t font_count = 0;
  uint64_t deterministic_font_count = 0;
  uint64_t nondeterministic_font_count = 0;
  uint64_t pdf_viewer_fallback_count = 0;
  uint64_t raster_system_fallback_count = 0;
  uint64_t unresolved_target_count = 0;
};

struct FontResolutionTrace {
  FontResolutionSummary summary;
  std::vector<FontResolutionEntry> fonts;
  std::vector<std::string> warnings;
};

// The host font look-up of the raster target (the rasteriser's own by default).
using HostFontLookup = std::function<std::optional<raster::SystemFontResolutionTrace>(std::string_view)>;

FontTarget pdf_font_target(const RenderTimeFontUsageKey& key, const font::FontRegistry& registry);
FontTarget raster_font_target(const RenderTimeFontUsageKey& key, const font::FontRegistry& registry,
                              const HostFontLookup& host_lookup);

// The whole trace of a document's pages: each distinct usage resolved once per target.
FontResolutionTrace build_font_resolution_trace(const std::vector<canvas::Page>& pages,
                                                const font::FontRegistry& registry,
                                                const HostFontLookup& host_lookup = nullptr);

}  // namespace vellora::traces
