// The render-based contrast finding of the accessibility report, from the analysis of a preview image.
#pragma once

#include <string>

#include "audit/a11y_core.h"

namespace vellora::audit {

// Runs the contrast analysis on the preview; an analysis that fails becomes the "could not run" finding.
A11yVerifierFinding render_contrast_seed_finding(const std::string& render_preview_png_path);

}  // namespace vellora::audit
