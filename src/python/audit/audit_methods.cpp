/*
 * Implements the engine object's four verification methods: accessibility and paged-media-rank
 * checks, each taking either HTML/CSS text or paths to artifact files. Each handler converts its
 * slot arguments and arms a FlushOnReturn guard so the debug log is flushed on every exit. It then
 * runs the engine's core check, reads the optional pagination trace summary and diagnostic
 * signals, and builds the report dict. The text variants write their inputs to temporary files so
 * the report can name and hash them, calling remove only after the report is built. The artifact
 * variants read the caller's files and report their paths as given. File writes and log flushes
 * run with the interpreter lock released.
 */
#include "python/audit/audit_methods.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "audit/a11y_core.h"
#include "audit/pmr_core.h"
#include "audit/temp_files.h"
#include "base/unicode.h"
#include "python/audit/audit_readers.h"
#include "python/audit/audit_reports.h"
#include "python/bind/convert.h"
#include "python/bind/errors.h"
#include "python/bind/gil.h"
#include "python/engine/engine_object.h"
#include "python/engine/engine_state.h"
#include "python/traces/pagination_summary_py.h"

namespace vellora::python {

namespace {

// The cast is unchecked, so self must be a PdfEngineObject whose state is set.
const Vellora& engine_of(PyObject* self) { return reinterpret_cast<PdfEngineObject*>(self)->state->engine; }

// Every verification flushes the engine's debug log as it returns, whatever the outcome; the write runs without
// the interpreter lock (the log may be a FIFO).
class FlushOnReturn {
 public:
  // Keeps only a reference, so the engine must outlive the guard; each handler declares it as a
  // local.
  explicit FlushOnReturn(const Vellora& engine) : engine_(engine) {}
  ~FlushOnReturn() {
    without_gil([&] { engine_.flush_debug_log(); });
  }
  FlushOnReturn(const FlushOnReturn&) = delete;
  FlushOnReturn& operator=(const FlushOnReturn&) = delete;

 private:
  const Vellora& engine_;
};

// A text argument with its default when omitted.
bool text_arg(PyObject* o, const char* fallback, std::string_view& out) {
  // nullptr marks an omitted slot and takes the fallback. None is not treated as omitted and goes
  // on to to_text.
  if (o == nullptr) {
    out = fallback;
    return true;
  }
  return to_text(o, out);
}

// An optional object: omitted and None are absent (nullptr).
PyObject* opt_object(PyObject* o) { return o == Py_None ? nullptr : o; }

// A signed 64-bit count or None: the interpreter's integer conversion (its TypeError names the argument, its
// OverflowError passes as it is).
bool opt_i64_arg(PyObject* o, const char* name, std::optional<int64_t>& out) {
  // out is cleared first, so it is empty on every early return. Values beyond the long long range
  // fail with the interpreter's OverflowError.
  out.reset();
  if (o == nullptr || o == Py_None) return true;
  const long long v = PyLong_AsLongLong(o);
  if (v == -1 && PyErr_Occurred()) return arg_failed(name);
  out = v;
  return true;
}

// The two optional caller inputs, summary first (its error wins).
struct CallerInputs {
  std::optional<traces::PaginationTraceSummary> summary;
  std::optional<audit::DiagnosticSignals> signals;
  // The && means a bad summary argument leaves the signals unread, so the summary's error is the
  // one raised.
  bool read(PyObject* summary_obj, PyObject* signals_obj) {
    return pagination_trace_summary_from_py(summary_obj, summary) && diagnostic_signals_from_py(signals_obj, signals);
  }
  // These pointers point into the optionals and stay valid only while this CallerInputs lives.
  // Each handler uses them within the same scope.
  const traces::PaginationTraceSummary* summary_ptr() const { return summary ? &*summary : nullptr; }
  const audit::DiagnosticSignals* signals_ptr() const { return signals ? &*signals : nullptr; }
};

// The shown paths are lossy UTF-8 text for the report, while the open paths keep the temp files'
// raw paths for hashing.
ReportPaths temp_report_paths(const audit::VerificationTempFiles& files) {
  return {base::utf8_lossy(files.html_path()), base::utf8_lossy(files.css_path()), files.html_path(),
          files.css_path()};
}

// The two paths of an artifacts method, opened as the caller wrote them.
bool artifact_paths_arg(PyObject** slots, ReportPaths& out) {
  std::string_view html_path;
  std::string_view css_path;
  if (!to_text(slots[0], html_path)) return arg_failed("html_path");
  if (!to_text(slots[1], css_path)) return arg_failed("css_path");
  // The caller's text serves both as the shown path and as the path that is opened.
  out = {std::string(html_path), std::string(css_path), std::string(html_path), std::string(css_path)};
  return true;
}

// Both artifacts' texts; a failure raises ValueError naming the file and the verification (`what`).
bool read_artifacts(const ReportPaths& paths, std::string_view what, std::string& html, std::string& css) {
  // The html file is read first, so a missing html file is reported even when the css file is
  // missing too; error is reused for both reads.
  std::string error;
  std::optional<std::string> text = audit::read_artifact_text(paths.html_open, error);
  if (!text) {
    raise_value_error("failed to read html artifact for " + std::string(what) + " verification: " + error);
    return false;
  }
  html = std::move(*text);
  text = audit::read_artifact_text(paths.css_open, error);
  if (!text) {
    raise_value_error("failed to read css artifact for " + std::string(what) + " verification: " + error);
    return false;
  }
  css = std::move(*text);
  return true;
}

struct A11yArgs {
  std::string_view profile;
  std::string_view mode;
  std::optional<std::string> preview;
  PyObject* a11y_report = nullptr;
  PyObject* claim_evidence = nullptr;

  // Slots 2-6 of both accessibility methods.
  bool convert(PyObject** slots) {
    // An omitted profile defaults to "strict" and an omitted mode to "error". Slots 0-1 hold the
    // html and css inputs, and slots 7-8 the caller inputs read by the handlers.
    if (!text_arg(slots[2], "strict", profile)) return arg_failed("profile");
    if (!text_arg(slots[3], "error", mode)) return arg_failed("mode");
    if (!to_opt_text(slots[4], preview)) return arg_failed("render_preview_png_path");
    // Both omitted and None become nullptr here. That is how the report builder sees an absent
    // pre-render report or absent claim evidence.
    a11y_report = opt_object(slots[5]);
    claim_evidence = opt_object(slots[6]);
    return true;
  }
};

struct PmrArgs {
  std::string_view profile;
  std::string_view mode;
  audit::PmrCoreInputs inputs;

  // Slots 2-8 of both paged-media methods.
  bool convert(PyObject** slots) {
    // Same profile and mode defaults as the accessibility methods. The five counts follow, and the
    // first failing count stops the chain.
    if (!text_arg(slots[2], "strict", profile)) return arg_failed("profile");
    if (!text_arg(slots[3], "error", mode)) return arg_failed("mode");
    return opt_i64_arg(slots[4], "overflow_count", inputs.overflow_count) &&
           opt_i64_arg(slots[5], "known_loss_count", inputs.known_loss_count) &&
           opt_i64_arg(slots[6], "source_page_count", inputs.source_page_count) &&
           opt_i64_arg(slots[7], "render_page_count", inputs.render_page_count) &&
           opt_i64_arg(slots[8], "review_queue_items", inputs.review_queue_items);
  }
};

}  // namespace

// html is required and css defaults to "". The core check runs before the caller inputs are read,
// so an engine error wins over a bad summary argument, and the temp files are written only after
// both succeed.
PyObject* handle_verify_accessibility_html(const Entry&, PyObject* self, PyObject** slots) {
  std::string_view html;
  std::string_view css;
  A11yArgs args;
  if (!to_text(slots[0], html)) return arg_error("html");
  if (!text_arg(slots[1], "", css)) return arg_error("css");
  if (!args.convert(slots)) return nullptr;
  const Vellora& engine = engine_of(self);
  FlushOnReturn flush(engine);
  const base::Result<audit::A11yVerifierCoreReport> core =
      audit::verify_accessibility_html_core(engine, html, args.profile);
  if (!core) return raise_engine_error(core.error());
  CallerInputs inputs;
  if (!inputs.read(slots[7], slots[8])) return nullptr;
  audit::VerificationTempFiles files;
  // write returns an error message on failure, which is raised as ValueError before any report is
  // built.
  if (auto failed = without_gil([&] {
        return files.write("vellora_a11y_verify_", html, css, "failed to write temp html for verification",
                           "failed to write temp css for verification");
      }))
    return raise_value_error(*failed);
  // The temp files are removed only after the report is built, because the builder hashes the html
  // file through its open path.
  PyRef report = build_a11y_verify_report_py(*core, temp_report_paths(files), args.mode, args.preview,
                                             args.a11y_report, args.claim_evidence, inputs.summary_ptr(),
                                             inputs.signals_ptr());
  files.remove();
  return report.release();
}

// Paths and options are converted first, then both files are read before the caller inputs. A read
// failure therefore takes precedence, and the core check runs on the files' contents.
PyObject* handle_verify_accessibility_artifacts(const Entry&, PyObject* self, PyObject** slots) {
  ReportPaths paths;
  A11yArgs args;
  if (!artifact_paths_arg(slots, paths) || !args.convert(slots)) return nullptr;
  const Vellora& engine = engine_of(self);
  FlushOnReturn flush(engine);
  std::string html;
  std::string css;
  if (!read_artifacts(paths, "accessibility", html, css)) return nullptr;
  CallerInputs inputs;
  if (!inputs.read(slots[7], slots[8])) return nullptr;
  const base::Result<audit::A11yVerifierCoreReport> core =
      audit::verify_accessibility_html_core(engine, html, args.profile);
  if (!core) return raise_engine_error(core.error());
  return build_a11y_verify_report_py(*core, paths, args.mode, args.preview, args.a11y_report, args.claim_evidence,
                                     inputs.summary_ptr(), inputs.signals_ptr())
      .release();
}

// Unlike the accessibility text method, the temp files are written before the caller inputs are
// read and before the core check runs.
PyObject* handle_verify_paged_media_rank_html(const Entry&, PyObject* self, PyObject** slots) {
  std::string_view html;
  std::string_view css;
  PmrArgs args;
  if (!to_text(slots[0], html)) return arg_error("html");
  if (!text_arg(slots[1], "", css)) return arg_error("css");
  if (!args.convert(slots)) return nullptr;
  const Vellora& engine = engine_of(self);
  FlushOnReturn flush(engine);
  audit::VerificationTempFiles files;
  if (auto failed = without_gil([&] {
        return files.write("vellora_pmr_", html, css, "failed to write temp html for PMR verification",
                           "failed to write temp css for PMR verification");
      }))
    return raise_value_error(*failed);
  CallerInputs inputs;
  if (!inputs.read(slots[9], slots[10])) return nullptr;
  // The byte sizes of the html and css texts go to the core check. The summary is copied into the
  // core inputs and is also passed by pointer to the report builder.
  args.inputs.html_bytes = html.size();
  args.inputs.css_bytes = css.size();
  args.inputs.pagination_trace_summary = inputs.summary;
  const base::Result<audit::PmrCoreReport> core =
      audit::verify_paged_media_rank_html_core(engine, html, args.profile, args.mode, args.inputs);
  if (!core) return raise_engine_error(core.error());
  PyRef report = build_pmr_report_py(*core, temp_report_paths(files), inputs.summary_ptr(), inputs.signals_ptr());
  files.remove();
  return report.release();
}

// Same flow as the text variant, except that the inputs are read from the caller's files and no
// temp files are written.
PyObject* handle_verify_paged_media_rank_artifacts(const Entry&, PyObject* self, PyObject** slots) {
  ReportPaths paths;
  PmrArgs args;
  if (!artifact_paths_arg(slots, paths) || !args.convert(slots)) return nullptr;
  const Vellora& engine = engine_of(self);
  FlushOnReturn flush(engine);
  std::string html;
  std::string css;
  if (!read_artifacts(paths, "PMR", html, css)) return nullptr;
  CallerInputs inputs;
  if (!inputs.read(slots[9], slots[10])) return nullptr;
  args.inputs.html_bytes = html.size();
  args.inputs.css_bytes = css.size();
  args.inputs.pagination_trace_summary = inputs.summary;
  const base::Result<audit::PmrCoreReport> core =
      audit::verify_paged_media_rank_html_core(engine, html, args.profile, args.mode, args.inputs);
  if (!core) return raise_engine_error(core.error());
  return build_pmr_report_py(*core, paths, inputs.summary_ptr(), inputs.signals_ptr()).release();
}

}  // namespace vellora::python
