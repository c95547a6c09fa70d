// The option parsers of engine construction: lengths with units in exact integer arithmetic, margins, colours,
// the PDF and colour-space words, per-page margins and the output intent. Every refusal is a ValueError set on
// the interpreter; the interpreter's own errors of the conversion attempts are swallowed.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/options.h"
#include "python/engine/length_text.h"
#include "types/pt.h"
#include "types/values.h"

namespace vellora::python {

// Four margin sides, top, right, bottom, left.
struct MarginSides {
  types::Pt top, right, bottom, left;
};

// A length option: nullptr gives absent; a number (float or int conversion) or a length text gives points.
// False with ValueError "Invalid length: {quoted}" or the number-or-text message.
bool parse_py_length(PyObject* value, std::optional<float>& out);
// One length for every side, or a dict of "top", "right", "bottom", "left" (missing sides 0); every side given
// must be finite and not negative.
bool parse_py_margins(PyObject* value, MarginSides& out);

bool parse_color_space(std::string_view text, pdf::ColorSpace& out);

// The version and profile words; a non-str value is refused with the option's own message.
bool parse_pdf_version(PyObject* value, pdf::PdfVersion& out);
bool parse_pdf_profile(PyObject* value, pdf::PdfProfile& out);

// The per-page margins dict: page numbers or "n"/"each" (the page after the highest number) to margins.
bool parse_page_margins(PyObject* value, std::map<uint64_t, MarginSides>& out);

// The four output-intent options; absent when none is given.
struct OutputIntentOptions {
  const std::optional<std::string>& icc;
  const std::optional<std::string>& identifier;
  const std::optional<std::string>& info;
  const std::optional<uint8_t>& components;
};
bool parse_output_intent(const OutputIntentOptions& in, std::optional<pdf::OutputIntent>& out);

// The UTF-8 of a str for messages (lone surrogates kept as their bytes, shown as U+FFFD).
std::string message_text(PyObject* str);

}  // namespace vellora::python
