// The artifact writers of PdfEngine (emit_css, emit_html, emit_artifacts) and the stylesheet link they inject.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <optional>
#include <string>
#include <string_view>

#include "python/bind/entries.h"

namespace vellora::python {

PyObject* handle_emit_css(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_emit_html(const Entry& entry, PyObject* self, PyObject** slots);
PyObject* handle_emit_artifacts(const Entry& entry, PyObject* self, PyObject** slots);

// & first, then ", <, > and '.
std::string html_escape_attr(std::string_view text);

struct CssLinkInjection {
  std::string html;
  bool injected = false;
  bool preexisting = false;
};

// A byte search, not parsing: no href, or a stylesheet link already declared, leaves the HTML as it is; otherwise
// the link goes right before the first "</head>", when there is one.
CssLinkInjection inject_css_link(std::string_view html, const std::optional<std::string>& href,
                                 const std::optional<std::string>& media);

}  // namespace vellora::python
