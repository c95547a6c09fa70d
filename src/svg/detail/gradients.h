// Private to the svg module: the document's gradient table (linearGradient and radialGradient by id).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "svg/detail/paths.h"
#include "svg/detail/style.h"
#include "svg/detail/transform.h"
#include "types/values.h"
#include "xml/dom.h"

namespace vellora::svg {

// A linear (x1, y1, x2, y2) or radial (cx, cy, r) gradient with its stops, unsorted.
struct GradientDef {
  bool radial = false;
  std::vector<types::ShadingStop> stops;
  Coord x1{true, 0}, y1{true, 0}, x2{true, 1}, y2{true, 0};
  Coord cx{true, 0.5f}, cy{true, 0.5f}, r{true, 0.5f};
  std::optional<Matrix> transform;
  bool user_space = false;
};

using GradientTable = std::unordered_map<std::string, GradientDef>;

// Every gradient element of the document with an id; a later one replaces an earlier one with the same id, and
// a gradient without stops takes those of the gradient its href names.
GradientTable build_gradient_table(const xml::Document& doc, const SvgStylesheet& sheet);

// The colour of the last readable stop-color declaration of the given importance.
std::optional<types::Color> parse_named_stop_color_decl(std::string_view text, bool important);

}  // namespace vellora::svg
