// Helpers of the raster tests: documents built from commands, PNG pages decoded back to pixels.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "canvas/command.h"
#include "imaging/decode.h"
#include "raster/raster.h"

namespace vellora::raster::test {

using canvas::Command;
using types::Pt;

// Rounds to the nearest thousandth, halves away from zero: 1.2345 gives 1234.5 + 0.5, truncated to
// 1235 milli; -1.2345 gives -1235.
inline Pt pt(double v) { return Pt::from_milli(static_cast<__int128>(v * 1000.0 + (v >= 0 ? 0.5 : -0.5))); }

// Each inner vector becomes one page, and every page shares the one page size.
inline canvas::Document doc_of(double w, double h, std::vector<std::vector<Command>> pages) {
  canvas::Document d;
  d.page_size = types::Size{pt(w), pt(h)};
  for (auto& p : pages) d.pages.push_back(canvas::Page{std::move(p)});
  return d;
}

struct Image {
  uint32_t width = 0, height = 0;
  std::string rgba;
  // Pixels are row-major, four bytes each: at width 10, (2, 1) starts at byte (10 + 2) * 4 = 48.
  // The uint8_t casts keep bytes above 127 from reading as negative.
  std::array<int, 4> at(uint32_t x, uint32_t y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {static_cast<uint8_t>(rgba[i]), static_cast<uint8_t>(rgba[i + 1]), static_cast<uint8_t>(rgba[i + 2]),
            static_cast<uint8_t>(rgba[i + 3])};
  }
};

inline Image decode(const std::string& png) {
  auto d = imaging::decode_image(png);
  EXPECT_TRUE(d.has_value());
  // A failed decode has already failed the test through EXPECT_TRUE and yields a 0×0 image.
  if (!d) return {};
  return Image{d->width, d->height, d->rgba};
}

// Renders one page and decodes it.
inline Image render_one(const canvas::Document& doc, uint32_t dpi = 72, const font::FontRegistry* fonts = nullptr) {
  auto pages = document_to_png_pages(doc, dpi, fonts, true);
  EXPECT_TRUE(pages.ok());
  // A failed render or a document without pages yields an empty image rather than throwing.
  if (!pages.ok() || pages->empty()) return {};
  return decode(pages->front());
}

// Opaque white, in the channel order at() returns.
inline std::array<int, 4> white() { return {255, 255, 255, 255}; }

// A rectangle path filled: MoveTo/LineTo... in canvas space.
inline std::vector<Command> rect_path(double x, double y, double w, double h) {
  return {canvas::MoveTo{pt(x), pt(y)}, canvas::LineTo{pt(x + w), pt(y)}, canvas::LineTo{pt(x + w), pt(y + h)},
          canvas::LineTo{pt(x), pt(y + h)}, canvas::ClosePath{}};
}

// The parts are taken by value, so their commands can be moved out in order.
inline std::vector<Command> cat(std::vector<std::vector<Command>> parts) {
  std::vector<Command> out;
  for (auto& p : parts)
    for (auto& c : p) out.push_back(std::move(c));
  return out;
}

}  // namespace vellora::raster::test
