// Checks of page images written earlier: a render-based contrast estimate of one page, and the sparse-page pair
// comparison that tells whether the header cluster of a source page went missing in its render. Errors are texts
// (never exceptions) so that callers outside the Python functions can report them their own way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "imaging/load.h"

namespace vellora::traces {

struct RenderContrastSeedAnalysis {
  uint32_t width = 0;
  uint32_t height = 0;
  uint64_t opaque_pixel_count = 0;
  uint64_t ink_pixel_count = 0;
  double background_luminance = 0.0;
  std::optional<double> foreground_luminance;
  std::optional<double> estimated_contrast_ratio;
  std::string verdict;
  std::string confidence;
  std::string message;
};

// The contrast estimate of the image file at `png_path` (any format the decoder knows, told by content), or the
// text of the failing step: "failed to open render preview PNG: {}", "failed to detect render preview image
// format: {}", "failed to decode render preview image: {}".
base::Result<RenderContrastSeedAnalysis, std::string> analyze_render_contrast_seed_png(const std::string& png_path);

// The same analysis of an image already decoded.
RenderContrastSeedAnalysis analyze_render_contrast_seed(const imaging::DecodedImage& image);

// WCAG 2.0 relative luminance of an 8-bit colour (sRGB threshold 0.04045).
double relative_luminance(uint8_t r, uint8_t g, uint8_t b);

// The index a percentile picks in an ascending list of n values: min(round((n - 1) * p), n - 1), halves away from
// zero; 0 for an empty list.
uint64_t percentile_index(uint64_t n, double p);
// The element at that index, 0.0 for an empty list.
double _percentile(const std::vector<double>& ascending, double p);

struct SparsePageVisualPairAnalysis {
  std::string source_preview_png_path;
  std::string render_preview_png_path;
  uint32_t width = 0;
  uint32_t height = 0;
  bool sparse_source_page = false;
  bool header_omission_detected = false;
  double source_ink_ratio = 0.0;
  double render_ink_ratio = 0.0;
  double source_header_ink_ratio = 0.0;
  double render_header_ink_ratio = 0.0;
  uint32_t source_header_occupied_cells = 0;
  uint32_t render_header_occupied_cells = 0;
  uint32_t missing_header_cell_count = 0;
  double header_omission_ratio = 0.0;
  std::string verdict;
  std::string confidence;
  std::string message;
};

// Loads the source image, then the render image (each failure is the step's text: "failed to open preview PNG:
// {}", "failed to detect preview image format: {}", "failed to decode preview image: {}"), and compares them.
base::Result<SparsePageVisualPairAnalysis, std::string> analyze_sparse_page_visual_pair(
    const std::string& source_png_path, const std::string& render_png_path);

// The comparison of two grey images (each brought to 240 x 320 unless already that size).
SparsePageVisualPairAnalysis compare_sparse_page_pair(const imaging::GreyImage& source,
                                                      const imaging::GreyImage& render);

// Opens, decodes and converts one image to 8-bit grey, or the pair check's error text.
base::Result<imaging::GreyImage, std::string> _load_preview_luma_image(const std::string& path);

// 16 rows by 12 columns of occupancy (row 0 first); empty for an empty image.
std::vector<bool> _grid_occupancy(const imaging::GreyImage& image);

}  // namespace vellora::traces
