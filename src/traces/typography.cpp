// Typography drift: per block token statistics, single-precision metrics and five flags.
#include "traces/typography.h"

#include <cmath>

#include "traces/dict_parts.h"
#include "traces/fields.h"
#include "traces/limits.h"
#include "traces/text_blocks.h"
#include "traces/token_stats.h"

namespace vellora::traces {

namespace {

// Document-wide tallies. Each flag is counted on its own, and `flagged` counts blocks with at
// least one flag.
struct Counts {
  uint64_t blocks = 0, flagged = 0, fallback = 0, fragmentation = 0, wrap = 0, lockup = 0, width = 0;
};

// Yields 0 for a zero denominator instead of dividing by zero.
float ratio(uint64_t num, uint64_t den) {
  return den > 0 ? static_cast<float>(num) / static_cast<float>(den) : 0.0f;
}

}  // namespace

TraceValue build_render_time_typography_drift_trace(const canvas::Document& document,
                                                    const font::FontRegistry& registry) {
  // The page width is floored at 1 so the wrap share below never divides by zero.
  const float page_width = std::fmax(document.page_size.width.to_f32(), 1.0f);
  Counts counts;
  TraceList pages;
  pages.reserve(document.pages.size());
  for (size_t i = 0; i < document.pages.size(); ++i) {
    // Each page is walked from the initial text state; nothing carries over between pages.
    TracePageTextCollection c = collect_render_time_text_blocks_for_page(document.pages[i].commands, registry);
    TraceList flagged;
    for (const TraceTextBlockRow& row : c.blocks) {
      const TraceTextTokenStats st = trace_text_token_stats(row.text);
      // Only the horizontal extent counts. A NaN box width becomes 0 because fmax keeps the
      // number.
      const float width = std::fmax(row.bbox.max_x - row.bbox.min_x, 0.0f);
      float avg = 0.0f;
      // Letters are preferred as the divisor, then all non-control characters; with neither, the
      // average stays 0. Example: width 60 over "Hello" gives 12, and at size 12 the width ratio
      // is 1.0.
      if (st.alpha_char_count > 0) {
        avg = width / static_cast<float>(st.alpha_char_count);
      } else if (st.char_count > 0) {
        avg = width / static_cast<float>(st.char_count);
      }
      // A size of 0 or below gives ratio 0; sizes between 0 and 1 divide by 1, so tiny sizes do
      // not inflate the ratio.
      const float width_ratio = row.font_size > 0.0f ? avg / std::fmax(row.font_size, 1.0f) : 0.0f;
      const float upper_ratio = ratio(st.uppercase_char_count, st.alpha_char_count);
      const float space_ratio = ratio(st.whitespace_char_count, st.char_count);

      const bool fallback = row.requested_font_name.has_value() || row.fallback_reason.has_value();
      const bool fragmentation = trace_fragmentation_risk(st);
      const bool wrap = st.token_count >= kWrapDriftMinTokens && st.max_token_chars >= kWrapDriftMinTokenChars &&
                        width / page_width >= kWrapDriftWidthShare;
      // A short label is flagged only when it also carries a font-fallback marker.
      const bool lockup = st.token_count >= 1 && st.token_count <= kShortLabelMaxTokens &&
                          st.char_count <= kShortLabelMaxChars && fallback &&
                          upper_ratio >= kShortLabelUppercaseShare;
      const bool odd_width = st.alpha_char_count >= kSuspiciousWidthMinLetters &&
                             (width_ratio < kCharWidthRatioLow || width_ratio > kCharWidthRatioHigh);

      TraceValue codes = TraceValue::list();
      // The order of this array fixes the order of risk_codes in every row.
      const std::pair<bool, const char*> flags[] = {{fallback, "fallback_sensitive"},
                                                    {fragmentation, "token_fragmentation"},
                                                    {wrap, "wrap_drift_risk"},
                                                    {lockup, "short_label_lockup_risk"},
                                                    {odd_width, "suspicious_char_width"}};
      for (const auto& [set, code] : flags) {
        if (set) codes.push(TraceValue::text(code));
      }
      if (fallback) sat_add(counts.fallback);
      if (fragmentation) sat_add(counts.fragmentation);
      if (wrap) sat_add(counts.wrap);
      if (lockup) sat_add(counts.lockup);
      if (odd_width) sat_add(counts.width);
      // Blocks with no flag leave no row but are still counted in block_count.
      if (codes.as_list()->empty()) continue;
      sat_add(counts.flagged);
      flagged.push_back(trace_dict(
          "page", TraceValue::u64(i + 1),
          "index", TraceValue::u64(row.index),
          "command_index", TraceValue::u64(row.command_index),
          "kind", TraceValue::text(row.kind),
          "text", TraceValue::text(trace_text_sample(row.text)),
          "bbox", trace_box_dict(row.bbox, true),
          "font_size", TraceValue::f32(row.font_size),
          "resolved_font_name", TraceValue::text(row.font_name),
          "requested_font_name", TraceValue::opt_text(row.requested_font_name),
          "fallback_reason", TraceValue::opt_text(row.fallback_reason),
          "owner", trace_owner_value(row.owner),
          "token_count", TraceValue::u64(st.token_count),
          "single_char_token_count", TraceValue::u64(st.single_char_token_count),
          "char_count", TraceValue::u64(st.char_count),
          "alpha_char_count", TraceValue::u64(st.alpha_char_count),
          "uppercase_ratio", TraceValue::f32(upper_ratio),
          "whitespace_ratio", TraceValue::f32(space_ratio),
          "avg_char_width", TraceValue::f32(avg),
          "char_width_ratio", TraceValue::f32(width_ratio),
          "risk_codes", std::move(codes)));
    }
    sat_add(counts.blocks, c.blocks.size());
    const uint64_t page_flagged = flagged.size();
    pages.push_back(trace_dict(
        "page_index", TraceValue::u64(i),
        "page", TraceValue::u64(i + 1),
        "block_count", TraceValue::u64(c.blocks.size()),
        "flagged_block_count", TraceValue::u64(page_flagged),
        "flagged_blocks", TraceValue::list(std::move(flagged))));
  }
  // Only fragmentation and wrap drift raise warnings; the other flags appear only as summary
  // counts.
  TraceValue warnings = TraceValue::list();
  if (counts.fragmentation > 0) {
    warnings.push(trace_dict(
        "code", TraceValue::text("TOKEN_FRAGMENTATION_DETECTED"),
        "count", TraceValue::u64(counts.fragmentation)));
  }
  if (counts.wrap > 0) {
    warnings.push(trace_dict(
        "code", TraceValue::text("TYPOGRAPHY_WRAP_DRIFT_DETECTED"),
        "count", TraceValue::u64(counts.wrap)));
  }
  TraceValue trace = trace_head("vellora.typography_drift_trace.v1", false, "render_time_commands",
                                "engine_render_time");
  trace.set("pages", TraceValue::list(std::move(pages)))
      .set("summary", trace_dict(
          "page_count", TraceValue::u64(document.pages.size()),
          "block_count", TraceValue::u64(counts.blocks),
          "flagged_block_count", TraceValue::u64(counts.flagged),
          "fallback_sensitive_block_count", TraceValue::u64(counts.fallback),
          "token_fragmentation_block_count", TraceValue::u64(counts.fragmentation),
          "wrap_drift_block_count", TraceValue::u64(counts.wrap),
          "short_label_lockup_block_count", TraceValue::u64(counts.lockup),
          "suspicious_char_width_block_count", TraceValue::u64(counts.width)))
      .set("warnings", std::move(warnings));
  return trace;
}

}  // namespace vellora::traces
