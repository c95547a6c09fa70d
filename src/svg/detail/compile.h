// Private to the svg module: turning one shape into a path item in the box's space, and the compiler's walk.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "svg/detail/gradients.h"
#include "svg/detail/transform.h"
#include "svg/svg.h"

namespace vellora::svg {

// Every point mapped by the matrix, without rounding.
std::vector<PathSeg> transform_path_segs(const std::vector<PathSeg>& segments, const Matrix& m);

// Appends a path item for a shape (segments in its user space) when its fill or stroke paints: points mapped
// and put on the milli-point grid, stroke scaled, a gradient fill resolved against the path's bounding box.
void push_compiled_path(std::vector<CompiledItem>& items, const std::vector<PathSeg>& segments,
                        const SvgStyle& style, const Matrix& ctm, const GradientTable& gradients,
                        std::optional<CompiledClip> clip);

}  // namespace vellora::svg
