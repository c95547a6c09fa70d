// The text blocks of one rendered page: one row per text draw outside artifact content, with its page-space box,
// font, open structure tags and HTML owner, plus the page's form and artifact counts. The common front end of the
// reading-order, typography, region-alignment and pagination traces.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "canvas/command.h"
#include "traces/owner.h"

namespace vellora::font {
class FontRegistry;
}

namespace vellora::traces {

// The replayed text state: font name, matrix (a, b, c, d, e, f in single precision) and font size.
struct TraceTextState {
  std::string font_name = "Helvetica";
  std::array<float, 6> matrix = {1, 0, 0, 1, 0, 0};
  types::Pt size = types::Pt::from_milli(12000);
};

// A page-space box; a NaN corner coordinate loses to the others.
struct TraceBox {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  bool operator==(const TraceBox& o) const;
};

struct TraceTextBlockRow {
  uint64_t index = 0;
  uint64_t command_index = 0;
  const char* kind = "draw_string";  // or "draw_string_transformed"
  std::string text;
  TraceBox bbox;
  std::string font_name;
  float font_size = 0;
  std::optional<std::string> requested_font_name;
  std::optional<std::string> fallback_reason;
  std::vector<std::string> tag_path;
  std::optional<std::string> top_role;
  TraceOwnerContext owner;
};

struct TracePageTextCollection {
  std::vector<TraceTextBlockRow> blocks;
  uint64_t artifact_text_blocks_excluded = 0;
  uint64_t draw_form_count = 0;
  uint64_t define_form_count = 0;
  uint64_t untagged_text_blocks = 0;
};

// Walks one page's top-level commands from the initial state, measuring text with `registry`. Never fails.
TracePageTextCollection collect_render_time_text_blocks_for_page(const std::vector<canvas::Command>& commands,
                                                                 const font::FontRegistry& registry);

// The box of a text of width w at size s drawn at (x, y): its four corners from the baseline y to y + s mapped
// through the matrix; per axis the smallest and largest mapped value, a NaN corner losing to the others.
TraceBox trace_text_box(const std::array<float, 6>& m, float x, float y, float w, float s);

// Single-precision matrix updates, each concatenated ahead of the current matrix (as PDF's `cm`).
void trace_translate(std::array<float, 6>& m, float tx, float ty);
void trace_scale(std::array<float, 6>& m, float sx, float sy);
void trace_rotate(std::array<float, 6>& m, float angle);
void trace_concat(std::array<float, 6>& m, float ma, float mb, float mc, float md, float me, float mf);

}  // namespace vellora::traces
