// Bounds and thresholds of the traces and the checks of written files, in one place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vellora::traces {

// Text excerpts: characters kept before "..." is appended.
inline constexpr size_t kTraceTextSampleChars = 48;

// Structure trace: tag and artifact openings sampled per page.
inline constexpr size_t kStructureSampleEventsPerPage = 32;

// Pagination trace.
inline constexpr size_t kTextOverlapSamplesPerPage = 4;
inline constexpr size_t kTextOverlapSamplesPerDocument = 8;
inline constexpr size_t kSuspectFlowablesPerPage = 5;
inline constexpr size_t kSuspectFlowablesPerDocument = 8;
inline constexpr size_t kOwnerCandidatesPerPage = 5;
// A pair of flowable boxes or text blocks overprints from this overlap on (points, square points).
inline constexpr float kOverlapMinSide = 1.0f;
inline constexpr float kOverlapMinArea = 4.0f;
// Below this share of the page covered by flowable boxes a page is low coverage.
inline constexpr double kLowCoverageRatio = 0.0005;

// Typography drift thresholds.
inline constexpr uint64_t kFragmentationMinTokens = 4;
inline constexpr uint64_t kWrapDriftMinTokens = 8;
inline constexpr uint64_t kWrapDriftMinTokenChars = 6;
inline constexpr float kWrapDriftWidthShare = 0.72f;
inline constexpr uint64_t kShortLabelMaxTokens = 6;
inline constexpr uint64_t kShortLabelMaxChars = 42;
inline constexpr float kShortLabelUppercaseShare = 0.45f;
inline constexpr uint64_t kSuspiciousWidthMinLetters = 3;
inline constexpr float kCharWidthRatioLow = 0.18f;
inline constexpr float kCharWidthRatioHigh = 0.95f;

// Region alignment.
inline constexpr float kRowToleranceFactor = 0.8f;
inline constexpr float kRowToleranceMin = 6.0f;
inline constexpr uint64_t kDenseRowMinCells = 6;
inline constexpr uint64_t kDenseRowMinChars = 80;
inline constexpr uint64_t kDenseRowMinTokens = 18;
inline constexpr uint64_t kDenseTextPageMinBlocks = 24;

// ---- Font resolution trace ----
// A form drawn deeper than this many forms is passed over, and a page walks at most this many forms.
inline constexpr size_t kFontTraceMaxFormDepth = 32;
inline constexpr uint64_t kFontTraceMaxFormWalksPerPage = 65536;

// ---- Checks of written PDFs ----
// The structure-token scan reads the file in blocks of this size.
inline constexpr size_t kTokenScanBlockBytes = size_t(1) << 20;

// ---- Page-image checks ----
// Contrast: fewer ink pixels than this, or a smaller share of the opaque pixels, is too little signal.
inline constexpr uint64_t kContrastMinInkPixels = 32;
inline constexpr double kContrastMinInkShare = 0.0001;
// Colour-count table slots before the counter switches to one flat count per 24-bit colour (64 MiB).
inline constexpr size_t kContrastColourTableMaxSlots = size_t(1) << 22;
// Pair check: both images are compared at this size; the header band is the top rows.
inline constexpr uint32_t kPairWidth = 240;
inline constexpr uint32_t kPairHeight = 320;
inline constexpr uint32_t kPairHeaderRows = 58;
// A grey value below this is ink.
inline constexpr uint8_t kPreviewInkGreyBelow = 245;
// The occupancy grid: rows, columns, header cells (the top three rows) and the ink share of an occupied cell.
inline constexpr uint64_t kGridRows = 16;
inline constexpr uint64_t kGridColumns = 12;
inline constexpr size_t kGridHeaderCells = 36;
inline constexpr double kGridCellOccupiedShare = 0.01;
// A source page with at most this ink ratio is sparse.
inline constexpr double kSparseSourceMaxInk = 0.12;

}  // namespace vellora::traces
