/*
 * Turns the render-preview contrast analysis into one accessibility finding with a single evidence
 * item, whose first value is always the preview path. When the analysis fails, the finding is
 * unknown and manual_needed with low confidence and carries the error text. When it succeeds, the
 * finding copies the analysis verdict, confidence and message and adds its measurements.
 */
#include "audit/contrast_seed.h"

#include "base/number_text.h"
#include "traces/png_checks.h"

namespace vellora::audit {

A11yVerifierFinding render_contrast_seed_finding(const std::string& path) {
  A11yVerifierFinding f;
  f.rule_id = "vlr.a11y.contrast.minimum_render_seed";
  f.verification_mode = "hybrid";
  f.severity = "medium";
  f.stage = "post-render";
  f.source = "adapter";
  auto analysis = traces::analyze_render_contrast_seed_png(path);
  A11yVerifierEvidence e;
  e.values.emplace_back("render_preview_png_path", path);
  // The path value is added before this branch, so it appears in both outcomes.
  if (!analysis.ok()) {
    f.applicability = "unknown";
    f.verdict = "manual_needed";
    f.confidence = "low";
    f.message = "Render-based contrast seed could not run: " + analysis.error();
  } else {
    const traces::RenderContrastSeedAnalysis& a = analysis.value();
    f.applicability = "applicable";
    f.verdict = a.verdict;
    f.confidence = a.confidence;
    f.message = a.message;
    e.values.emplace_back("width", std::to_string(a.width));
    e.values.emplace_back("height", std::to_string(a.height));
    e.values.emplace_back("opaque_pixel_count", std::to_string(a.opaque_pixel_count));
    e.values.emplace_back("ink_pixel_count", std::to_string(a.ink_pixel_count));
    e.values.emplace_back("background_luminance", base::format_fixed(a.background_luminance, 6));
    // Missing luminance or ratio values are still emitted, as empty strings, so every successful
    // run has the same keys; luminance uses six decimals and the ratio four.
    e.values.emplace_back("foreground_luminance",
                          a.foreground_luminance ? base::format_fixed(*a.foreground_luminance, 6) : std::string());
    e.values.emplace_back("estimated_contrast_ratio", a.estimated_contrast_ratio
                                                          ? base::format_fixed(*a.estimated_contrast_ratio, 4)
                                                          : std::string());
  }
  f.evidence.push_back(std::move(e));
  return f;
}

}  // namespace vellora::audit
