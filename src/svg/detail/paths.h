// Private to the svg module: the plain number rule, gradient coordinates, path data and the basic shapes.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "svg/svg.h"
#include "xml/dom.h"

namespace vellora::svg {

// Trimmed, trailing px, pt, mm, cm, in removed (each repeatedly, in that order, never converted), then float text.
std::optional<float> parse_number(std::string_view text);

// A gradient coordinate: a percentage as a fraction, a plain number, or the default.
struct Coord {
  bool relative = true;
  float value = 0;
  bool operator==(const Coord&) const = default;
};
Coord parse_coord(std::optional<std::string_view> text, float fallback);

// The path-data tokenizer: the text and a byte position.
struct PathParser {
  std::string_view text;
  std::size_t pos = 0;
  // Skips separators and reads one number; none at the end or where no number starts.
  std::optional<float> next_number();
  void skip_separators();
};

// The segments of path data, as far as it reads; the reader ends where its position would not move.
std::vector<PathSeg> parse_path_data(std::string_view data);

std::optional<std::vector<PathSeg>> rect_to_path(const xml::Document& doc, xml::NodeId el);
std::optional<std::vector<PathSeg>> circle_to_path(const xml::Document& doc, xml::NodeId el);
std::optional<std::vector<PathSeg>> ellipse_to_path(const xml::Document& doc, xml::NodeId el);
std::vector<PathSeg> ellipse_to_path_impl(float cx, float cy, float rx, float ry);
std::vector<PathSeg> line_to_path(const xml::Document& doc, xml::NodeId el);
std::optional<std::vector<PathSeg>> poly_points_to_path(const xml::Document& doc, xml::NodeId el, bool closed);

}  // namespace vellora::svg
