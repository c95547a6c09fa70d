// The 66 constructor options of PdfEngine, converted at the call boundary into one record handed whole to
// engine construction. Absent values are empty optionals (or null objects for the unconverted kind).
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "python/bind/binder.h"

namespace vellora::python {

// The fields of a WatermarkSpec object, copied out of it.
struct WatermarkFields {
  std::string kind;
  std::string value;
  std::string layer = "overlay";
  std::optional<std::string> semantics;
  float opacity = 0.15f;
  float rotation_deg = 0.0f;
  std::optional<std::string> font_name;
  std::optional<float> font_size;
  std::optional<std::string> color;
};

// Objects of the unconverted kind are borrowed from the call's arguments (nullptr: absent or None).
struct EngineOptions {
  PyObject* page_width = nullptr;
  PyObject* page_height = nullptr;
  PyObject* margin = nullptr;
  PyObject* page_margins = nullptr;
  std::optional<std::vector<std::string>> font_dirs;
  std::optional<std::vector<std::string>> font_files;
  bool reuse_xobjects = true;
  bool svg_form_xobjects = false;
  bool svg_raster_fallback = false;
  bool unicode_support = true;
  bool shape_text = true;
  bool unicode_metrics = true;
  PyObject* pdf_version = nullptr;
  PyObject* pdf_profile = nullptr;
  std::optional<std::string> output_intent_icc;
  std::optional<std::string> output_intent_identifier;
  std::optional<std::string> output_intent_info;
  std::optional<uint8_t> output_intent_components;
  std::optional<std::string> color_space;
  std::optional<std::string> document_lang;
  std::optional<std::string> document_title;
  std::optional<std::string> header_first;
  std::optional<std::string> header_each;
  std::optional<std::string> header_last;
  PyObject* header_x = nullptr;
  PyObject* header_y_from_top = nullptr;
  std::optional<std::string> header_font_name;
  std::optional<float> header_font_size;
  std::optional<std::string> header_color;
  std::optional<std::string> header_html_first;
  std::optional<std::string> header_html_each;
  std::optional<std::string> header_html_last;
  PyObject* header_html_x = nullptr;
  PyObject* header_html_y_from_top = nullptr;
  PyObject* header_html_width = nullptr;
  PyObject* header_html_height = nullptr;
  std::optional<std::string> footer_first;
  std::optional<std::string> footer_each;
  std::optional<std::string> footer_last;
  PyObject* footer_x = nullptr;
  PyObject* footer_y_from_bottom = nullptr;
  std::optional<std::string> footer_font_name;
  std::optional<float> footer_font_size;
  std::optional<std::string> footer_color;
  std::optional<WatermarkFields> watermark;
  std::optional<std::string> watermark_text;
  std::optional<std::string> watermark_html;
  std::optional<std::string> watermark_image;
  std::string watermark_layer = "overlay";
  std::string watermark_semantics = "artifact";
  float watermark_opacity = 0.15f;
  float watermark_rotation = 0.0f;
  std::optional<std::string> watermark_font_name;
  std::optional<float> watermark_font_size;
  std::optional<std::string> watermark_color;
  std::optional<std::unordered_map<std::string, std::string>> paginated_context;
  PyObject* template_binding = nullptr;
  std::optional<std::string> layout_strategy;
  bool accept_lazy_layout_cost = false;
  uint64_t lazy_max_passes = 4;
  double lazy_budget_ms = 50.0;
  std::optional<std::string> jit_mode;
  bool debug = false;
  std::optional<std::string> debug_out;
  bool perf = false;
  std::optional<std::string> perf_out;
};

// The constructor's signature: "PdfEngine.__new__()" with the 66 parameters in order.
const EntrySig& engine_signature();

// Converts the bound slots in table order; the first failure raises (TypeError naming the option) and false.
bool convert_engine_options(PyObject** slots, EngineOptions& out);

}  // namespace vellora::python
