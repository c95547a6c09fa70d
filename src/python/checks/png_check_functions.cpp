// The page-image checks as module functions. They hold the interpreter lock throughout.
#include "python/checks/png_check_functions.h"

#include <string>

#include "python/bind/build.h"
#include "python/bind/convert.h"
#include "python/bind/errors.h"

namespace vellora::python {

namespace {

// An absent optional becomes Python None, so a missing foreground luminance or contrast ratio
// stays distinguishable from a measured 0.0.
PyRef py_opt_f64(const std::optional<double>& v) { return v ? py_f64(*v) : py_none(); }

}  // namespace

// Builds the result dictionary field by field. Sizes and pixel counts become unsigned ints,
// luminances become floats, and verdict, confidence and message become text. The schema string
// names this key layout, so renaming or dropping a key here changes what callers read under that
// schema.
PyRef render_contrast_seed_to_py(const traces::RenderContrastSeedAnalysis& a) {
  DictBuilder d;
  d.set("schema", py_text("vellora.contrast.render_seed.v1"))
      .set("width", py_u64(a.width))
      .set("height", py_u64(a.height))
      .set("opaque_pixel_count", py_u64(a.opaque_pixel_count))
      .set("ink_pixel_count", py_u64(a.ink_pixel_count))
      .set("background_luminance", py_f64(a.background_luminance))
      .set("foreground_luminance", py_opt_f64(a.foreground_luminance))
      .set("estimated_contrast_ratio", py_opt_f64(a.estimated_contrast_ratio))
      .set("verdict", py_text(a.verdict))
      .set("confidence", py_text(a.confidence))
      .set("message", py_text(a.message));
  return d.finish();
}

// Follows the same pattern for the two-image comparison. Both preview paths are echoed back beside
// the whole-page and header-band ink ratios, the header cell counts and the omission ratio, so a
// caller can see the numbers the verdict came from.
PyRef sparse_page_visual_pair_to_py(const traces::SparsePageVisualPairAnalysis& a) {
  DictBuilder d;
  d.set("schema", py_text("vellora.visual.sparse_page_pair.v1"))
      .set("source_preview_png_path", py_text(a.source_preview_png_path))
      .set("render_preview_png_path", py_text(a.render_preview_png_path))
      .set("width", py_u64(a.width))
      .set("height", py_u64(a.height))
      .set("sparse_source_page", py_bool(a.sparse_source_page))
      .set("header_omission_detected", py_bool(a.header_omission_detected))
      .set("source_ink_ratio", py_f64(a.source_ink_ratio))
      .set("render_ink_ratio", py_f64(a.render_ink_ratio))
      .set("source_header_ink_ratio", py_f64(a.source_header_ink_ratio))
      .set("render_header_ink_ratio", py_f64(a.render_header_ink_ratio))
      .set("source_header_occupied_cells", py_u64(a.source_header_occupied_cells))
      .set("render_header_occupied_cells", py_u64(a.render_header_occupied_cells))
      .set("missing_header_cell_count", py_u64(a.missing_header_cell_count))
      .set("header_omission_ratio", py_f64(a.header_omission_ratio))
      .set("verdict", py_text(a.verdict))
      .set("confidence", py_text(a.confidence))
      .set("message", py_text(a.message));
  return d.finish();
}

// The path is copied out before guard_cpp runs, so a non-text argument fails with the argument
// error naming png_path and never reaches the analysis.
PyObject* handle_audit_contrast_render_png(const Entry&, PyObject*, PyObject** slots) {
  std::string path;
  if (!to_text_copy(slots[0], path)) return arg_error("png_path");
  return guard_cpp([&]() -> PyObject* {
    auto analysis = traces::analyze_render_contrast_seed_png(path);
    // The analysis result holds either the values or an error text. An error becomes a ValueError
    // with that text, and the call returns null.
    if (!analysis) return raise_value_error(analysis.error());
    // release hands the new reference to the interpreter as the return value; without it the PyRef
    // would drop the dict when the lambda ends.
    return render_contrast_seed_to_py(*analysis).release();
  });
}

PyObject* handle_audit_sparse_page_visual_pair(const Entry&, PyObject*, PyObject** slots) {
  std::string source, render;
  // Arguments are checked in order, so when both are bad the error names source_png_path.
  if (!to_text_copy(slots[0], source)) return arg_error("source_png_path");
  if (!to_text_copy(slots[1], render)) return arg_error("render_png_path");
  return guard_cpp([&]() -> PyObject* {
    auto analysis = traces::analyze_sparse_page_visual_pair(source, render);
    if (!analysis) return raise_value_error(analysis.error());
    return sparse_page_visual_pair_to_py(*analysis).release();
  });
}

}  // namespace vellora::python
