// Bounds and thresholds of the render-time traces, in one place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vellora::python {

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

}  // namespace vellora::python
