// Bounds of the page-data records.
#pragma once

#include <cstdint>

namespace vellora::page_data {

// Largest decimal scale of a sum: the zero padding of a formatted sum cannot go beyond it, and larger scales only
// saturate every value.
inline constexpr uint32_t kMaxSumScale = 65535;

}  // namespace vellora::page_data
