// Loading an image file for the preview checks: each failure says which step failed (opening the file, telling
// its format, decoding it) with a display text; plus the grey conversion and exact-size resize those checks use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "imaging/decode.h"

namespace vellora::imaging {

enum class LoadStep : uint8_t { Open, Detect, Decode };

struct LoadFailure {
  LoadStep step = LoadStep::Open;
  std::string text;
};

// Reads a regular file (any size; a FIFO, device or directory is refused with "not a regular file") and decodes
// it by its content. An unknown format is "unrecognised image signature"; a header beyond the pixel budget is
// "image too large ({w}x{h})", refused before any pixel is decoded.
base::Result<DecodedImage, LoadFailure> load_image_file(const std::string& path);

// The detect and decode steps of load_image_file over bytes already read.
base::Result<DecodedImage, LoadFailure> decode_image_reporting(std::string_view bytes);

// An 8-bit grey picture, rows top to bottom.
struct GreyImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::string pixels;  // width * height bytes

  uint8_t at(uint32_t x, uint32_t y) const { return static_cast<uint8_t>(pixels[size_t(y) * width + x]); }
};

// Y = (299 R + 587 G + 114 B + 500) / 1000 on the 8-bit channels; alpha is ignored.
uint8_t grey_of(uint8_t r, uint8_t g, uint8_t b);
GreyImage rgba_to_grey(const DecodedImage& image);

// Resizes to exactly width x height (the aspect ratio is not kept) with a triangle filter: horizontal pass first,
// support max(1, source/target) pixels each side, weights normalised per output pixel, halves rounded up.
// An empty source or target gives an image of the target size filled with 0.
GreyImage resize_grey_triangle(const GreyImage& src, uint32_t width, uint32_t height);

}  // namespace vellora::imaging
