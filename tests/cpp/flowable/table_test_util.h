// Small builders for table tests: cells measured without a registry in a family that is no standard font (a
// character is estimated max(0.6 x size, 1 pt) wide), tables of such cells, and helpers over recorded commands.
#pragma once

#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "flowable/table_model.h"

namespace table_test {

using vellora::flowable::LengthSpec;
using vellora::flowable::TableCell;
using vellora::flowable::TableFlowable;
using vellora::flowable::TableRow;
using vellora::types::Pt;

inline Pt pt(double v) { return Pt::from_milli(static_cast<int64_t>(v * 1000.0 + (v >= 0 ? 0.5 : -0.5))); }
inline Pt milli(int64_t m) { return Pt::from_milli(m); }

// A text cell at a font size (1 pt: every character 1 pt wide), black borders of the given widths.
inline TableCell cell(std::string text, double font_size = 1.0, uint32_t colspan = 1) {
  vellora::flowable::TextStyle st;
  st.font_name = std::make_shared<const std::string>("Estimated Sans");
  st.font_size = pt(font_size);
  TableCell c = TableCell::create(std::move(text), st, 0, 0, {}, std::nullopt, {}, {}, std::nullopt, nullptr,
                                  std::nullopt, colspan, pt(12), nullptr, false, false);
  for (auto& p : c.padding.edit()) p = LengthSpec::Points({});
  for (auto& b : c.border_widths.edit()) b = LengthSpec::Points({});
  return c;
}

inline std::string chars(size_t n, char c = 'a') { return std::string(n, c); }

inline void set_padding(TableCell& c, double v) {
  for (auto& p : c.padding.edit()) p = LengthSpec::Points(pt(v));
}

// Border widths top, right, bottom, left.
inline void set_borders(TableCell& c, double t, double r, double b, double l) {
  c.border_widths = vellora::flowable::EdgeLengths{LengthSpec::Points(pt(t)), LengthSpec::Points(pt(r)),
                                                   LengthSpec::Points(pt(b)), LengthSpec::Points(pt(l))};
}

inline std::vector<int64_t> to_milli(const std::vector<Pt>& v) {
  std::vector<int64_t> out;
  for (Pt p : v) out.push_back(p.to_milli());
  return out;
}

// Every n-row table body of single-line cells "r{i}c{j}" (font size 1 pt).
inline std::vector<TableRow> numbered_rows(size_t rows, size_t cols) {
  std::vector<TableRow> out;
  for (size_t i = 0; i < rows; ++i) {
    TableRow r;
    for (size_t j = 0; j < cols; ++j) r.push_back(cell("r" + std::to_string(i) + "c" + std::to_string(j)));
    out.push_back(std::move(r));
  }
  return out;
}

template <class T>
std::vector<T> commands_of_in(const std::vector<vellora::canvas::Command>& commands) {
  std::vector<T> out;
  for (const auto& c : commands) {
    if (const T* p = std::get_if<T>(&c.as_variant())) out.push_back(*p);
  }
  return out;
}

template <class T>
std::vector<T> commands_of(const vellora::canvas::Canvas& canvas) {
  return commands_of_in<T>(canvas.commands);
}

}  // namespace table_test
