// Gaussian blur of an 8-bit RGBA image, all four channels alike, in time independent of the radius.
#pragma once

#include <cstdint>
#include <vector>

namespace vellora::imaging {

// Blurs `width` x `height` RGBA pixels in place with standard deviation `sigma` pixels. Below about 2 px a
// direct Gaussian kernel is used; above it, three successive box blurs per axis whose combined variance is
// sigma squared. Edges repeat the nearest pixel. Sigma at or below 0, or not finite, changes nothing.
void gaussian_blur_rgba(std::vector<uint8_t>& rgba, uint32_t width, uint32_t height, float sigma);

}  // namespace vellora::imaging
