// Gradients as PDF shadings: axial and radial shading dictionaries with exponential and stitching functions,
// their content key, device colour components and resource dictionaries.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "types/pt.h"
#include "types/values.h"

namespace vellora::pdf {

// The objects of one shading: bodies in number order (functions, stitching function, shading dictionary).
struct ShadingObjects {
  std::vector<std::string> bodies;
  uint64_t shading_id = 0;
  uint64_t next_id = 0;
};

// Builds the objects numbered from `first_id`; points are flipped about `flip_height`.
ShadingObjects shading_to_objects(const types::Shading& shading, uint64_t first_id, types::Pt flip_height, bool cmyk);

// SipHash-1-3 content key of the gradient as given (kind, geometry bits, stops).
uint64_t hash_shading(const types::Shading& shading);

// r, g, b unchanged, or c, m, y, k from the clamped colour.
std::vector<float> color_components(const types::Color& color, bool cmyk);

// "<< /Name n 0 R ... >>" for a non-empty list of (resource name, object number).
std::string shading_resources(const std::vector<std::pair<std::string, uint64_t>>& entries);

}  // namespace vellora::pdf
