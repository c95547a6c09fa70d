// HTML and CSS artifacts. The engine writes the files; here the stylesheet requirement is checked after they are
// written, and the link is injected and the HTML written again when it changed. Every file is written without the
// interpreter lock, so a FIFO or a slow disk blocks only the calling thread.
#include "python/engine/engine_artifacts.h"

#include <utility>

#include "base/file_io.h"
#include "base/unicode.h"
#include "lib/output_files.h"
#include "python/bind/build.h"
#include "python/bind/convert.h"
#include "python/bind/errors.h"
#include "python/bind/gil.h"
#include "python/engine/engine_metadata.h"
#include "python/engine/engine_object.h"
#include "python/engine/engine_state.h"

namespace vellora::python {

namespace {

// Assumes self is a PdfEngineObject whose state was set at construction; the handlers below use it
// without a null check.
EngineState& state_of(PyObject* self) { return *reinterpret_cast<PdfEngineObject*>(self)->state; }

// A value made only of Unicode white space counts as absent, so an href of "  " injects nothing.
bool blank(std::string_view s) { return base::trim_unicode_white_space(s).empty(); }

// The requirement looks at the stored href only.
bool ensure_css_required(const EngineState& s) {
  // This runs after the HTML is written. When the requirement fails, the file is already on disk
  // without a link and the call raises ValueError.
  if (s.document_css_required && !s.document_css_href) {
    raise_value_error("document_css_required=True but document_css_href is missing");
    return false;
  }
  return true;
}

bool write_injected(const std::string& path, const CssLinkInjection& link) {
  // When no link was added there is nothing to rewrite, and the engine's file stays as it is.
  if (!link.injected) return true;
  // Rewrites the whole file outside the interpreter lock; a failed write raises ValueError
  // carrying the I/O message.
  auto written = without_gil([&] { return lib::write_whole_file(path, link.html); });
  if (!written) {
    raise_value_error("failed to write html artifact: " + written.error().io_error().message);
    return false;
  }
  return true;
}

// wrap_document defaults to true when omitted; otherwise to_bool converts it, and a failed
// conversion gives the argument error.
bool wrap_of(PyObject* o, bool& out) {
  out = true;
  return o == nullptr || to_bool(o, out);
}

}  // namespace

// Escapes in a single pass, so an entity produced by one replacement is never escaped again. For
// example, a"b&c becomes a&quot;b&amp;c. reserve is only a lower bound, since escapes grow the
// output.
std::string html_escape_attr(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': out += "&#x27;"; break;
      default: out += c;
    }
  }
  return out;
}

CssLinkInjection inject_css_link(std::string_view html, const std::optional<std::string>& href,
                                 const std::optional<std::string>& media) {
  if (!href || blank(*href)) return {std::string(html), false, false};
  // Only the exact quoted forms rel="stylesheet" and rel='stylesheet' are found. Unquoted or
  // differently cased forms are missed, so a second link would be added; a match anywhere in the
  // document counts.
  if (html.find("rel=\"stylesheet\"") != std::string_view::npos ||
      html.find("rel='stylesheet'") != std::string_view::npos) {
    return {std::string(html), false, true};
  }
  std::string media_attr;
  if (media && !blank(*media)) {
    // href and media are both trimmed and attribute-escaped before going inside double quotes. For
    // example, a media of " print " gives media="print".
    media_attr = " media=\"" + html_escape_attr(base::trim_unicode_white_space(*media)) + "\"";
  }
  const std::string link = "<link rel=\"stylesheet\" href=\"" +
                           html_escape_attr(base::trim_unicode_white_space(*href)) + "\"" + media_attr + " />";
  // The search for "</head>" is case-sensitive. Without it nothing is injected, and preexisting
  // stays false, the same result as having no href.
  const size_t at = html.find("</head>");
  if (at == std::string_view::npos) return {std::string(html), false, false};
  std::string out;
  out.reserve(html.size() + link.size());
  out.append(html.substr(0, at)).append(link).append(html.substr(at));
  return {std::move(out), true, false};
}

PyObject* handle_emit_css(const Entry&, PyObject* self, PyObject** slots) {
  std::string_view css;
  std::string out_path;
  if (!to_text(slots[0], css)) return arg_error("css");
  if (!to_text_copy(slots[1], out_path)) return arg_error("out_path");
  const Vellora& engine = state_of(self).engine;
  // The engine writes the file outside the lock and returns the CSS text it wrote; that text is
  // what this call returns.
  auto written = without_gil([&] { return engine.emit_css_artifact(css, out_path); });
  if (!written) return raise_engine_error(written.error());
  return py_text(*written).release();
}

PyObject* handle_emit_html(const Entry&, PyObject* self, PyObject** slots) {
  std::string_view html;
  std::string out_path;
  bool wrap = true;
  if (!to_text(slots[0], html)) return arg_error("html");
  if (!to_text_copy(slots[1], out_path)) return arg_error("out_path");
  if (!wrap_of(slots[2], wrap)) return arg_error("wrap_document");
  const EngineState& s = state_of(self);
  // Injection works on the HTML the engine returns, which may be wrapped, not on the caller's raw
  // html.
  auto written = without_gil([&] { return s.engine.emit_html_artifact(html, out_path, wrap); });
  if (!written) return raise_engine_error(written.error());
  if (!ensure_css_required(s)) return nullptr;
  CssLinkInjection link = inject_css_link(*written, s.document_css_href, s.document_css_media);
  if (!write_injected(out_path, link)) return nullptr;
  // Returns the text now on disk: the injected HTML, or the engine's text when nothing was
  // injected.
  return py_text(link.injected ? link.html : *written).release();
}

PyObject* handle_emit_artifacts(const Entry&, PyObject* self, PyObject** slots) {
  std::string_view html;
  std::string_view css;
  std::string html_path;
  std::string css_path;
  bool wrap = true;
  if (!to_text(slots[0], html)) return arg_error("html");
  if (!to_text(slots[1], css)) return arg_error("css");
  if (!to_text_copy(slots[2], html_path)) return arg_error("html_path");
  if (!to_text_copy(slots[3], css_path)) return arg_error("css_path");
  if (!wrap_of(slots[4], wrap)) return arg_error("wrap_document");
  const EngineState& s = state_of(self);
  // HTML is written before CSS. If the CSS write then fails, the HTML file stays written and the
  // call raises.
  auto html_text = without_gil([&] { return s.engine.emit_html_artifact(html, html_path, wrap); });
  if (!html_text) return raise_engine_error(html_text.error());
  auto css_text = without_gil([&] { return s.engine.emit_css_artifact(css, css_path); });
  if (!css_text) return raise_engine_error(css_text.error());
  // Without a stored href the stylesheet's own file name serves as the link (it does not meet the requirement).
  std::optional<std::string> href = s.document_css_href;
  if (!href) {
    std::string name = base::path_file_name(css_path);
    // Only a valid UTF-8 file name becomes the fallback href; otherwise href stays empty and no
    // link is injected. For example, "out/site.css" yields the name site.css.
    if (base::is_valid_utf8(name)) href = stored_css_setting(name);
  }
  // The check reads the stored href, not this fallback. With document_css_required set and no
  // stored href, the call raises even though both files are written.
  if (!ensure_css_required(s)) return nullptr;
  const std::optional<std::string>& media = s.document_css_media;
  CssLinkInjection link = inject_css_link(*html_text, href, media);
  if (!write_injected(html_path, link)) return nullptr;
  DictBuilder d;
  d.set("html_path", py_text(html_path))
      .set("css_path", py_text(css_path))
      .set("html", py_text(link.injected ? link.html : *html_text))
      .set("css", py_text(*css_text))
      .set("css_link_href", py_opt_text(href))
      .set("css_link_media", py_opt_text(media))
      .set("css_link_injected", py_bool(link.injected))
      .set("css_link_preexisting", py_bool(link.preexisting));
  return d.finish().release();
}

}  // namespace vellora::python
