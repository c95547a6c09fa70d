// Render-based contrast and sparse-page pair checks of page images.
#include "traces/png_checks.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/number_text.h"
#include "traces/limits.h"

namespace vellora::traces {

namespace {

// Picks one of three caller-given prefixes by the load step that failed and appends the loader's
// own text. This lets each entry point word its errors its own way without repeating the branch.
std::string step_text(const imaging::LoadFailure& f, const char* open, const char* detect, const char* decode) {
  const char* prefix = f.step == imaging::LoadStep::Open ? open : f.step == imaging::LoadStep::Detect ? detect : decode;
  return std::string(prefix) + f.text;
}

// Pixel counts per 24-bit colour: an open-addressing table while colours are few (as on rendered pages), a flat
// table of every colour once they are many, so memory never exceeds a fixed bound whatever the image holds.
class ColourCounts {
 public:
  void add(uint32_t rgb) {
    if (!flat_.empty()) {
      ++flat_[rgb];
      return;
    }
    // Grows before inserting whenever the new entry would push occupancy past one half. The first
    // call finds keys_ with no slots, so this is where the first 4096-slot table is allocated.
    if ((used_ + 1) * 2 > keys_.size()) grow();
    // grow may have switched to the flat table instead of rehashing, so the flat check is repeated
    // before probing.
    if (!flat_.empty()) {
      ++flat_[rgb];
      return;
    }
    // Keys are stored as colour + 1 so that black can be told apart from a free slot; for_each
    // subtracts the 1 again.
    const uint32_t key = rgb + 1;  // 0 marks a free slot
    // Slot counts are powers of two (4096, then doubled), so masking wraps the linear probe around
    // the table.
    size_t mask = keys_.size() - 1;
    size_t i = hash(key) & mask;
    while (keys_[i] != 0 && keys_[i] != key) i = (i + 1) & mask;
    // A slot is claimed only when the probe stopped at a free one; a matching key falls straight
    // through to the count.
    if (keys_[i] == 0) {
      keys_[i] = key;
      ++used_;
    }
    ++counts_[i];
  }

  // Visits each counted colour once with its pixel count. The order is ascending colour in flat
  // mode and slot order otherwise, so callers that need an order must sort.
  template <class F>
  void for_each(F&& f) const {
    if (!flat_.empty()) {
      for (uint32_t c = 0; c < flat_.size(); ++c)
        if (flat_[c] != 0) f(c, flat_[c]);
      return;
    }
    for (size_t i = 0; i < keys_.size(); ++i)
      if (keys_[i] != 0) f(keys_[i] - 1, counts_[i]);
  }

 private:
  static size_t hash(uint32_t k) { return size_t(k * 0x9E3779B1u) ^ (k >> 15); }

  void grow() {
    const size_t next = keys_.empty() ? 4096 : keys_.size() * 2;
    // Existing counts are copied to their colour's index before the hash vectors are released.
    // used_ is not read again once flat_ is non-empty.
    if (next > kContrastColourTableMaxSlots) {
      flat_.assign(size_t(1) << 24, 0);
      for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] != 0) flat_[keys_[i] - 1] = counts_[i];
      // Swapping with a temporary empty vector releases the storage, which clear() would keep.
      std::vector<uint32_t>().swap(keys_);
      std::vector<uint32_t>().swap(counts_);
      return;
    }
    // Zeroed vectors of the new size are swapped in, leaving the old table in old_keys/old_counts
    // for re-insertion. used_ stays as it is because the set of colours does not change.
    std::vector<uint32_t> old_keys(next, 0), old_counts(next, 0);
    old_keys.swap(keys_);
    old_counts.swap(counts_);
    const size_t mask = next - 1;
    for (size_t j = 0; j < old_keys.size(); ++j) {
      if (old_keys[j] == 0) continue;
      // Keys are unique, so the probe against the new mask only looks for a free slot, never a
      // match.
      size_t i = hash(old_keys[j]) & mask;
      while (keys_[i] != 0) i = (i + 1) & mask;
      keys_[i] = old_keys[j];
      counts_[i] = old_counts[j];
    }
  }

  std::vector<uint32_t> keys_;
  std::vector<uint32_t> counts_;
  size_t used_ = 0;
  std::vector<uint32_t> flat_;
};

// One luminance value with the number of opaque pixels that have it.
struct LumaCount {
  double luminance;
  uint64_t count;
};

// The value at `index` of the ascending list the runs stand for.
double value_at(const std::vector<LumaCount>& runs, uint64_t index) {
  // Walks the runs, adding counts until the running total passes index. With runs {0.1 × 3, 0.5 ×
  // 2}, index 3 falls in the second run and gives 0.5. An index past the total gives the last
  // run's luminance, and no runs give 0.0.
  uint64_t seen = 0;
  for (const LumaCount& r : runs) {
    seen += r.count;
    if (index < seen) return r.luminance;
  }
  return runs.empty() ? 0.0 : runs.back().luminance;
}

const double* linear_table() {
  // Built on the first call through function-local static initialisation and reused afterwards:
  // one linear value for each 8-bit channel level.
  static const auto table = [] {
    std::vector<double> t(256);
    for (int c = 0; c < 256; ++c) {
      const double v = double(c) / 255.0;
      // sRGB decoding has a linear segment for dark levels and a 2.4 power curve above the
      // threshold; 255 maps to 1.0.
      t[c] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  return table.data();
}

// Counts pixels darker than kPreviewInkGreyBelow in the first `rows` rows, clamped to the image
// height, reading the buffer row-major at width pixels per row. The result is a double so callers
// can divide it directly into a ratio.
double ink_count(const imaging::GreyImage& img, uint32_t rows) {
  uint64_t ink = 0;
  const uint32_t h = std::min(rows, img.height);
  for (size_t i = 0; i < size_t(img.width) * h; ++i)
    if (uint8_t(img.pixels[i]) < kPreviewInkGreyBelow) ++ink;
  return double(ink);
}

}  // namespace

double relative_luminance(uint8_t r, uint8_t g, uint8_t b) {
  const double* lin = linear_table();
  // The three weights sum to 1, so white gives 1.0 and black 0.0.
  return 0.2126 * lin[r] + 0.7152 * lin[g] + 0.0722 * lin[b];
}

uint64_t percentile_index(uint64_t n, double p) {
  if (n == 0) return 0;
  // Example: n = 10 and p = 0.98 give round(8.82) = 9, the last element; n = 101 and p = 0.98 give
  // 98.
  const double idx = std::round(double(n - 1) * p);
  // A negative product (p below 0) clamps to 0; the min below handles p above 1.
  const uint64_t i = idx <= 0 ? 0 : base::saturating_cast<uint64_t>(idx);
  return std::min(i, n - 1);
}

double _percentile(const std::vector<double>& ascending, double p) {
  if (ascending.empty()) return 0.0;
  return ascending[percentile_index(ascending.size(), p)];
}

RenderContrastSeedAnalysis analyze_render_contrast_seed(const imaging::DecodedImage& image) {
  RenderContrastSeedAnalysis a;
  a.width = image.width;
  a.height = image.height;
  ColourCounts counts;
  // Each pixel is read as four bytes: R, G, B, A.
  const auto* px = reinterpret_cast<const uint8_t*>(image.rgba.data());
  // Bounded by both the stated size and the buffer length, so a short buffer shortens the scan.
  const size_t n = std::min(size_t(image.width) * image.height, image.rgba.size() / 4);
  for (size_t i = 0; i < n; ++i, px += 4) {
    // Fully transparent pixels are skipped. Any non-zero alpha counts with its raw RGB, not
    // blended with anything.
    if (px[3] == 0) continue;
    counts.add((uint32_t(px[0]) << 16) | (uint32_t(px[1]) << 8) | px[2]);
    ++a.opaque_pixel_count;
  }
  if (a.opaque_pixel_count == 0) {
    a.verdict = "manual_needed";
    a.confidence = "low";
    a.message = "Render preview PNG has no opaque pixels; contrast could not be estimated.";
    return a;
  }
  // One (luminance, count) run per colour, ascending: the same order statistics as a sorted list of every
  // opaque pixel's luminance, without holding one float per pixel.
  std::vector<LumaCount> runs;
  counts.for_each([&](uint32_t rgb, uint32_t c) {
    runs.push_back({relative_luminance(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)), c});
  });
  std::sort(runs.begin(), runs.end(), [](const LumaCount& x, const LumaCount& y) { return x.luminance < y.luminance; });
  // The 98th percentile of opaque-pixel luminance, the light end of the page, is taken as the
  // background.
  a.background_luminance = value_at(runs, percentile_index(a.opaque_pixel_count, 0.98));
  // Ink is anything clearly darker than the background: a background of 1.0 gives a threshold of
  // 0.98, and a grey 0.5 gives 0.45.
  const double threshold =
      a.background_luminance > 0.9 ? a.background_luminance - 0.02 : a.background_luminance - 0.05;
  // Runs are ascending, so ink pixels form a prefix of runs. The loop stops at the first run at or
  // above the threshold, leaving ink_runs at the end of that prefix.
  size_t ink_runs = 0;
  while (ink_runs < runs.size() && runs[ink_runs].luminance < threshold) a.ink_pixel_count += runs[ink_runs++].count;
  // Both an absolute pixel floor and a share of all opaque pixels must be met before a ratio is
  // estimated.
  if (a.ink_pixel_count < kContrastMinInkPixels ||
      double(a.ink_pixel_count) / double(a.opaque_pixel_count) < kContrastMinInkShare) {
    a.verdict = "manual_needed";
    a.confidence = "low";
    a.message = "Insufficient foreground signal in render preview PNG for contrast estimation.";
    return a;
  }
  // Dropping the non-ink runs makes value_at index within ink pixels only, matching
  // ink_pixel_count.
  runs.resize(ink_runs);
  // The 5th percentile of ink luminance takes the dark end of the ink rather than its single
  // darkest pixel.
  const double fg = value_at(runs, percentile_index(a.ink_pixel_count, 0.05));
  a.foreground_luminance = fg;
  const double bg = a.background_luminance;
  // (lighter + 0.05) / (darker + 0.05): a background of 1.0 and a foreground of 0.0 give 1.05 /
  // 0.05 = 21. The max/min makes the ratio independent of which of the two is darker.
  const double ratio = (std::max(bg, fg) + 0.05) / (std::min(bg, fg) + 0.05);
  a.estimated_contrast_ratio = ratio;
  a.confidence = "medium";
  const std::string shown = base::format_fixed(ratio, 2);
  // Below 4.5:1 the result is a warning, not a failure, and still asks for a manual check.
  if (ratio >= 4.5) {
    a.verdict = "pass";
    a.message = "Render-based contrast seed estimate is " + shown + ":1 (>= 4.5:1).";
  } else {
    a.verdict = "warn";
    a.message = "Render-based contrast seed estimate is " + shown + ":1 (< 4.5:1); manual confirmation required.";
  }
  return a;
}

base::Result<RenderContrastSeedAnalysis, std::string> analyze_render_contrast_seed_png(const std::string& png_path) {
  auto image = imaging::load_image_file(png_path);
  if (!image) {
    return base::make_error(step_text(image.error(), "failed to open render preview PNG: ",
                                      "failed to detect render preview image format: ",
                                      "failed to decode render preview image: "));
  }
  return analyze_render_contrast_seed(*image);
}

base::Result<imaging::GreyImage, std::string> _load_preview_luma_image(const std::string& path) {
  auto image = imaging::load_image_file(path);
  if (!image) {
    return base::make_error(step_text(image.error(), "failed to open preview PNG: ",
                                      "failed to detect preview image format: ", "failed to decode preview image: "));
  }
  imaging::DecodedImage decoded = std::move(*image);
  return imaging::rgba_to_grey(decoded);
}

std::vector<bool> _grid_occupancy(const imaging::GreyImage& image) {
  std::vector<bool> cells;
  const uint64_t w = image.width, h = image.height;
  if (w == 0 || h == 0) return cells;
  cells.reserve(kGridRows * kGridColumns);
  for (uint64_t r = 0; r < kGridRows; ++r) {
    const uint64_t y0 = h * r / kGridRows;
    // The max keeps each band at least one pixel tall, so images with fewer rows than bands repeat
    // rows. With 16 bands and h = 10, bands 0 and 1 both span only y = 0. The min keeps every band
    // inside the image.
    const uint64_t y1 = std::min(std::max(h * (r + 1) / kGridRows, y0 + 1), h);
    for (uint64_t c = 0; c < kGridColumns; ++c) {
      const uint64_t x0 = w * c / kGridColumns;
      // Columns use the same bounds rule as rows.
      const uint64_t x1 = std::min(std::max(w * (c + 1) / kGridColumns, x0 + 1), w);
      uint64_t ink = 0, all = 0;
      for (uint64_t y = y0; y < y1; ++y) {
        for (uint64_t x = x0; x < x1; ++x) {
          ++all;
          if (image.at(uint32_t(x), uint32_t(y)) < kPreviewInkGreyBelow) ++ink;
        }
      }
      // A cell is occupied when its ink share reaches kGridCellOccupiedShare. Cells are pushed row
      // by row, so cell (r, c) sits at r × kGridColumns + c.
      cells.push_back(all > 0 && double(ink) / double(all) >= kGridCellOccupiedShare);
    }
  }
  return cells;
}

SparsePageVisualPairAnalysis compare_sparse_page_pair(const imaging::GreyImage& source,
                                                      const imaging::GreyImage& render) {
  auto normalised = [](const imaging::GreyImage& g) {
    // An image already at the pair size is used as it is, and any other is resized with a triangle
    // filter, so both images are measured on the same grid.
    if (g.width == kPairWidth && g.height == kPairHeight) return g;
    return imaging::resize_grey_triangle(g, kPairWidth, kPairHeight);
  };
  const imaging::GreyImage src = normalised(source);
  const imaging::GreyImage ren = normalised(render);
  SparsePageVisualPairAnalysis a;
  a.width = kPairWidth;
  a.height = kPairHeight;
  const double all = double(kPairWidth) * double(kPairHeight);
  // The header band is the top kPairHeaderRows rows; its ink ratio divides by the band's area, not
  // the page's.
  const double band = double(kPairWidth) * double(kPairHeaderRows);
  a.source_ink_ratio = ink_count(src, kPairHeight) / all;
  a.render_ink_ratio = ink_count(ren, kPairHeight) / all;
  a.source_header_ink_ratio = ink_count(src, kPairHeaderRows) / band;
  a.render_header_ink_ratio = ink_count(ren, kPairHeaderRows) / band;
  const std::vector<bool> sg = _grid_occupancy(src);
  const std::vector<bool> rg = _grid_occupancy(ren);
  // The first kGridHeaderCells entries are the top grid rows in row-major order. The size checks
  // cover an empty grid.
  for (size_t i = 0; i < kGridHeaderCells && i < sg.size() && i < rg.size(); ++i) {
    if (sg[i]) ++a.source_header_occupied_cells;
    if (rg[i]) ++a.render_header_occupied_cells;
    // A missing cell is occupied in the source but blank in the render; extra render ink elsewhere
    // in the header does not offset it.
    if (sg[i] && !rg[i]) ++a.missing_header_cell_count;
  }
  // When the source has no occupied header cell, the ratio is 0.0 instead of a division by zero.
  a.header_omission_ratio = a.source_header_occupied_cells == 0
                                ? 0.0
                                : double(a.missing_header_cell_count) / double(a.source_header_occupied_cells);
  // Only pages with at most kSparseSourceMaxInk ink overall are judged; denser pages end as
  // not_applicable before any header test.
  a.sparse_source_page = a.source_ink_ratio <= kSparseSourceMaxInk;
  const std::string counts =
      std::to_string(a.missing_header_cell_count) + " of " + std::to_string(a.source_header_occupied_cells);
  // A header counts as present with at least 4 occupied cells or at least 1% ink in the header
  // band.
  const bool has_header = a.source_header_occupied_cells >= 4 || a.source_header_ink_ratio >= 0.01;
  a.confidence = "medium";
  if (!a.sparse_source_page) {
    a.verdict = "not_applicable";
    a.message = "Source page is not sparse enough for sparse-page header omission diagnostics.";
  } else if (a.missing_header_cell_count >= 4 && has_header && a.header_omission_ratio >= 0.5 &&
             a.render_header_ink_ratio <= std::max(0.65 * a.source_header_ink_ratio, 0.0025)) {
    // Failure needs all four conditions: at least 4 missing cells, a header, at least half of its
    // cells missing, and render header ink at most 65% of the source's (with a floor of 0.0025).
    // Example: 5 of 8 cells missing (0.625) with source header ink 0.02 fails only if render
    // header ink is at most 0.013.
    a.verdict = "fail";
    a.confidence = "high";
    a.header_omission_detected = true;
    a.message = "Sparse-page header omission detected: " + counts + " source header cells are missing in the render.";
  } else if (!has_header) {
    a.verdict = "not_applicable";
    a.message = "Sparse-page source does not contain a prominent header cluster to compare.";
  } else if (a.header_omission_ratio >= 0.3) {
    // A header that lost at least 30% of its cells but met no failure test is a warning. For
    // example, 5 of 8 missing with render header ink above the 65% limit.
    a.verdict = "warn";
    a.message = "Sparse-page header drift detected: " + counts + " source header cells are missing in the render.";
  } else {
    a.verdict = "pass";
    a.message = "Sparse-page header cluster is materially preserved in the render preview.";
  }
  return a;
}

base::Result<SparsePageVisualPairAnalysis, std::string> analyze_sparse_page_visual_pair(
    const std::string& source_png_path, const std::string& render_png_path) {
  auto source = _load_preview_luma_image(source_png_path);
  // A source failure returns before the render image is opened, so only the first error is
  // reported.
  if (!source) return base::make_error(std::move(source.error()));
  auto render = _load_preview_luma_image(render_png_path);
  if (!render) return base::make_error(std::move(render.error()));
  SparsePageVisualPairAnalysis a = compare_sparse_page_pair(*source, *render);
  // The paths are filled in here because compare_sparse_page_pair receives only the images.
  a.source_preview_png_path = source_png_path;
  a.render_preview_png_path = render_png_path;
  return a;
}

}  // namespace vellora::traces
