// Test helpers: documents compiled at a given box, and the path and image items they hold.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "svg/svg.h"

namespace vellora::svgtest {

inline types::Pt pt(double v) { return types::Pt::from_f32(static_cast<float>(v)); }

// An svg element in the SVG namespace around `body`, with extra root attributes.
inline std::string doc(const std::string& body, const std::string& root_attrs = "") {
  return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' " + root_attrs + ">" +
         body + "</svg>";
}

// Without root attributes the root gets the box's own viewBox, so user units are the box's points.
inline std::vector<svg::CompiledItem> compile(const std::string& body, const std::string& root_attrs = "",
                                              double w = 200, double h = 200) {
  const std::string attrs =
      root_attrs.empty() ? "viewBox='0 0 " + std::to_string(w) + " " + std::to_string(h) + "'" : root_attrs;
  return svg::compile_svg(doc(body, attrs), pt(w), pt(h));
}

inline std::vector<svg::CompiledPath> paths(const std::vector<svg::CompiledItem>& items) {
  std::vector<svg::CompiledPath> out;
  for (const auto& i : items) {
    if (auto* p = std::get_if<svg::CompiledPath>(&i.kind)) out.push_back(*p);
  }
  return out;
}

inline std::vector<svg::CompiledImage> images(const std::vector<svg::CompiledItem>& items) {
  std::vector<svg::CompiledImage> out;
  for (const auto& i : items) {
    if (auto* p = std::get_if<svg::CompiledImage>(&i.kind)) out.push_back(*p);
  }
  return out;
}

// The style of the only path item of a document body (a failed expectation when there is not exactly one).
inline svg::SvgStyle only_style(const std::string& body) {
  auto p = paths(compile(body));
  EXPECT_EQ(p.size(), 1u) << body;
  return p.empty() ? svg::SvgStyle{} : p[0].style;
}

inline std::vector<svg::PathSeg> rect_segs(float x, float y, float w, float h) {
  return {svg::PathSeg::move_to(x, y), svg::PathSeg::line_to(x + w, y), svg::PathSeg::line_to(x + w, y + h),
          svg::PathSeg::line_to(x, y + h), svg::PathSeg::close()};
}

}  // namespace vellora::svgtest
