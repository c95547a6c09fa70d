// Lengths, margins, colours and option words. Length texts are converted exactly: the decimal is scaled to an
// integer of at most nine fraction digits and divided, rounding halves away from zero, in 128-bit integers.
#include "python/engine/option_parsers.h"

#include <cmath>
#include <limits>
#include <string>

#include "base/base64.h"
#include "base/debug_quote.h"
#include "base/file_io.h"
#include "base/number_text.h"
#include "base/unicode.h"
#include "python/bind/dict_fields.h"
#include "python/bind/errors.h"
#include "python/bind/ref.h"

namespace vellora::python {

namespace {

bool all_digits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

constexpr const char* kLengthTypeMessage =
    "page_width/page_height must be a number (points) or a string like '8.5in'/'210mm'";
constexpr const char* kMarginsTypeMessage =
    "page_margins values must be a number (points) or a dict like "
    "{'top':'20mm','right':'10mm','bottom':'10mm','left':'10mm'}";

// The float conversion, then the signed 64-bit integer conversion; their errors are swallowed.
std::optional<float> number_of(PyObject* o) {
  // For a str, both conversions fail and are cleared, so the caller goes on to its text path. A
  // bool converts as the number 0 or 1.
  double d = PyFloat_AsDouble(o);
  if (!(d == -1.0 && PyErr_Occurred())) return base::narrow_to_f32(d);
  PyErr_Clear();
  long long v = PyLong_AsLongLong(o);
  if (!(v == -1 && PyErr_Occurred())) return static_cast<float>(v);
  PyErr_Clear();
  return std::nullopt;
}

}  // namespace

// Strict UTF-8 fails on lone surrogates, so this retries with surrogatepass. If that also fails,
// the result is an empty string with the error cleared, and no exception is ever left set.
std::string message_text(PyObject* str) {
  Py_ssize_t n = 0;
  const char* p = PyUnicode_AsUTF8AndSize(str, &n);
  if (p != nullptr) return std::string(p, static_cast<size_t>(n));
  PyErr_Clear();
  PyRef bytes = PyRef::steal(PyUnicode_AsEncodedString(str, "utf-8", "surrogatepass"));
  if (!bytes) {
    PyErr_Clear();
    return {};
  }
  return std::string(PyBytes_AS_STRING(bytes.get()), static_cast<size_t>(PyBytes_GET_SIZE(bytes.get())));
}

// A null value means the option was not given: out is empty and the call succeeds. Numbers are
// tried before text.
bool parse_py_length(PyObject* value, std::optional<float>& out) {
  out.reset();
  if (value == nullptr) return true;
  if (std::optional<float> n = number_of(value)) {
    out = *n;
    return true;
  }
  if (PyUnicode_Check(value)) {
    std::string text = message_text(value);
    if (std::optional<float> pts = parse_length_to_points(text)) {
      out = *pts;
      return true;
    }
    raise_value_error("Invalid length: " + base::debug_quote(text));
    return false;
  }
  raise_value_error(kLengthTypeMessage);
  return false;
}

namespace {

// A margin as written must be finite and not negative: the conversion to points would read a non-finite one as 0.
bool margin_pt(float v, types::Pt& out) {
  // NaN and infinities are rejected. -0.0 passes, because it does not compare below 0.
  if (!std::isfinite(v) || v < 0.0f) {
    raise_engine_error(error::VelloraError::margins_out_of_range());
    return false;
  }
  out = types::Pt::from_f32(v);
  return true;
}

}  // namespace

// A single number or length text sets all four sides. A dict is read only for "top", "right",
// "bottom" and "left": other keys are ignored and a missing side is zero.
bool parse_py_margins(PyObject* value, MarginSides& out) {
  auto all = [&](float v) {
    types::Pt p;
    if (!margin_pt(v, p)) return false;
    out = MarginSides{p, p, p, p};
    return true;
  };
  if (std::optional<float> n = number_of(value)) return all(*n);
  if (PyUnicode_Check(value)) {
    std::string text = message_text(value);
    if (std::optional<float> pts = parse_length_to_points(text)) return all(*pts);
    raise_value_error("Invalid length: " + base::debug_quote(text));
    return false;
  }
  if (!PyDict_Check(value)) {
    raise_value_error(kMarginsTypeMessage);
    return false;
  }
  static const char* const kSides[] = {"top", "right", "bottom", "left"};
  types::Pt* targets[] = {&out.top, &out.right, &out.bottom, &out.left};
  for (size_t i = 0; i < 4; ++i) {
    PyObject* side = nullptr;
    // A failed lookup ends the parse and returns false at once.
    if (!py_dict_item(value, kSides[i], side)) return false;
    if (side == nullptr) {
      *targets[i] = types::Pt::zero();
      continue;
    }
    PyRef hold = PyRef::borrow(side);  // the value's own conversion code may change the dict
    std::optional<float> len;
    // parse_py_length only leaves len empty for a null value, and side is not null here, so *len
    // is set whenever the parse succeeds.
    if (!parse_py_length(side, len) || !margin_pt(*len, *targets[i])) return false;
  }
  return true;
}

// Words are trimmed and lower-cased first, so " sRGB " selects Rgb. The error quotes the text as
// given, not as normalised.
bool parse_color_space(std::string_view text, pdf::ColorSpace& out) {
  std::string w = trim_lower(text);
  if (w == "rgb" || w == "srgb") {
    out = pdf::ColorSpace::Rgb;
    return true;
  }
  if (w == "cmyk") {
    out = pdf::ColorSpace::Cmyk;
    return true;
  }
  raise_value_error("unsupported color_space: " + std::string(text) + " (expected 'rgb' or 'cmyk')");
  return false;
}

bool parse_pdf_version(PyObject* value, pdf::PdfVersion& out) {
  if (!PyUnicode_Check(value)) {
    raise_value_error("pdf_version must be a string like '1.7' or '2.0'");
    return false;
  }
  std::string text = message_text(value);
  std::string w = trim_lower(text);
  // Blank text succeeds without writing out, so the caller's existing version stays.
  if (w.empty()) return true;
  if (w == "1" || w == "17" || w == "1.7" || w == "pdf17" || w == "pdf1.7") {
    out = pdf::PdfVersion::V1_7;
    return true;
  }
  if (w == "2" || w == "20" || w == "2.0" || w == "pdf20" || w == "pdf2.0") {
    out = pdf::PdfVersion::V2_0;
    return true;
  }
  raise_value_error("Invalid pdf_version: " + base::debug_quote(text) + ". Expected one of: 1.7, 2.0");
  return false;
}

bool parse_pdf_profile(PyObject* value, pdf::PdfProfile& out) {
  if (!PyUnicode_Check(value)) {
    raise_value_error("pdf_profile must be a string like 'tagged', 'pdfa2b', or 'pdfx4'");
    return false;
  }
  std::string text = message_text(value);
  std::string w = trim_lower(text);
  // Unlike pdf_version, blank text writes a value here: it sets PdfProfile::None explicitly.
  if (w.empty() || w == "none") {
    out = pdf::PdfProfile::None;
  } else if (w == "pdfa2b" || w == "pdfa-2b" || w == "pdfa_2b") {
    out = pdf::PdfProfile::Pdfa2b;
  } else if (w == "pdfx4" || w == "pdfx-4" || w == "pdfx_4") {
    out = pdf::PdfProfile::Pdfx4;
  } else if (w == "tagged" || w == "pdfua" || w == "pdf/ua") {
    out = pdf::PdfProfile::Tagged;
  } else {
    raise_value_error("Invalid pdf_profile: " + base::debug_quote(text) +
                ". Expected one of: none, pdfa2b, pdfx4, tagged");
    return false;
  }
  return true;
}

namespace {

// A page key as an unsigned 64-bit integer by the interpreter's integer conversion; errors swallowed.
std::optional<uint64_t> int_key(PyObject* key) {
  // Strings are excluded first so that "3" goes through the text path. A float or a negative int
  // fails the index or unsigned conversion and yields no page.
  if (PyUnicode_Check(key)) return std::nullopt;
  PyRef index = PyRef::steal(PyNumber_Index(key));
  if (!index) {
    PyErr_Clear();
    return std::nullopt;
  }
  unsigned long long v = PyLong_AsUnsignedLongLong(index.get());
  if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
    PyErr_Clear();
    return std::nullopt;
  }
  return v;
}

// "+"? digits that fit in 64 bits.
std::optional<uint64_t> text_number(std::string_view w) {
  // "+7" gives 7. A leading "-", an empty text and values past 2^64 - 1 give nothing.
  if (!w.empty() && w[0] == '+') w.remove_prefix(1);
  if (w.empty() || !all_digits(w)) return std::nullopt;
  uint64_t v = 0;
  for (char c : w) {
    if (__builtin_mul_overflow(v, 10u, &v) || __builtin_add_overflow(v, static_cast<uint64_t>(c - '0'), &v)) {
      return std::nullopt;
    }
  }
  return v;
}

}  // namespace

// The first pass finds the highest numbered page (at least 1) so that "n" or "each" can mean the
// page after it. For example, {1: ..., 3: ..., 'n': ...} puts 'n' on page 4. Keys that cannot be
// read are skipped here and raise in the second pass.
bool parse_page_margins(PyObject* value, std::map<uint64_t, MarginSides>& out) {
  if (!PyDict_Check(value)) {
    raise_value_error(
        "page_margins must be a dict like {1: {'top':'30mm',...}, 2: 24, 'n': {'top':'20mm',...}}");
    return false;
  }
  // A snapshot: key and value conversions may run Python code that changes the dict.
  PyRef items = PyRef::steal(PyDict_Items(value));
  if (!items) return false;
  Py_ssize_t n = PyList_GET_SIZE(items.get());
  uint64_t highest = 1;
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* key = PyTuple_GET_ITEM(PyList_GET_ITEM(items.get(), i), 0);
    std::optional<uint64_t> page = int_key(key);
    if (!page && PyUnicode_Check(key)) {
      std::string w = trim_lower(message_text(key));
      if (w != "n" && w != "each") page = text_number(w);
    }
    if (page && *page > highest) highest = *page;
  }
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* pair = PyList_GET_ITEM(items.get(), i);
    PyObject* key = PyTuple_GET_ITEM(pair, 0);
    uint64_t page = 0;
    if (std::optional<uint64_t> k = int_key(key)) {
      page = *k;
    } else if (PyUnicode_Check(key)) {
      std::string w = trim_lower(message_text(key));
      if (w == "n" || w == "each") {
        // At the 64-bit maximum the page stays the same instead of wrapping to 0.
        page = highest == std::numeric_limits<uint64_t>::max() ? highest : highest + 1;
      } else if (std::optional<uint64_t> num = text_number(w)) {
        page = *num;
      } else {
        raise_value_error("page_margins key must be an int page number or 'n'/'each', got " + base::debug_quote(w));
        return false;
      }
    } else {
      raise_value_error("page_margins keys must be integers (1, 2, ...) or strings ('n'/'each')");
      return false;
    }
    // Page 0 folds into page 1, and "n" and "each" share one page. When two keys map to the same
    // page, insert_or_assign keeps the one later in dict order.
    if (page == 0) page = 1;
    MarginSides sides;
    if (!parse_py_margins(PyTuple_GET_ITEM(pair, 1), sides)) return false;
    out.insert_or_assign(page, sides);
  }
  return true;
}

bool parse_output_intent(const OutputIntentOptions& in, std::optional<pdf::OutputIntent>& out) {
  out.reset();
  // When all four fields are absent there is no output intent and the call succeeds. Any one of
  // them set without the ICC source is an error.
  if (!in.icc && !in.identifier && !in.info && !in.components) return true;
  if (!in.icc) {
    raise_value_error("output intent parameters require output_intent_icc (path or data URI)");
    return false;
  }
  const std::string& icc = *in.icc;
  std::string bytes;
  // For a data: URI, the header is the text before the first comma. "base64" anywhere in the
  // header selects base64 decoding; otherwise the payload bytes are taken exactly as written.
  if (icc.size() >= 5 && icc.compare(0, 5, "data:") == 0) {
    size_t comma = icc.find(',');
    if (comma == std::string::npos) {
      raise_value_error("output_intent_icc data URI is missing payload");
      return false;
    }
    std::string_view head(icc.data(), comma);
    std::string_view payload(icc.data() + comma + 1, icc.size() - comma - 1);
    if (head.find("base64") != std::string_view::npos) {
      auto decoded = base::base64_decode(payload);
      if (!decoded.ok()) {
        raise_value_error("failed to decode base64 output_intent_icc data URI: " + decoded.error());
        return false;
      }
      bytes = std::move(decoded.value());
    } else {
      bytes.assign(payload);
    }
  } else {
    // Regular files only, so a FIFO or a device cannot block or exhaust the process with the lock held.
    auto read = base::read_document_file(icc, std::numeric_limits<uint64_t>::max());
    if (!read.ok()) {
      raise_value_error("failed to read output_intent_icc path " + icc + ": " + read.error().message);
      return false;
    }
    bytes = std::move(read.value());
  }
  // An empty decoded payload or an empty file is rejected the same way, as empty bytes.
  if (bytes.empty()) {
    raise_value_error("output_intent_icc resolved to empty bytes");
    return false;
  }
  // An absent component count is 3. Only 1, 3 and 4 are accepted, so 0 or 2 raise with the number
  // shown.
  uint8_t components = in.components.value_or(3);
  if (components != 1 && components != 3 && components != 4) {
    raise_value_error("output_intent_components must be one of 1, 3, or 4 (got " + std::to_string(components) + ")");
    return false;
  }
  // An absent identifier becomes "Custom". A given identifier is trimmed and must not be blank,
  // while info is passed through untrimmed.
  std::string identifier(base::trim_unicode_white_space(in.identifier.value_or("Custom")));
  if (identifier.empty()) {
    raise_value_error("output_intent_identifier cannot be empty");
    return false;
  }
  out = pdf::OutputIntent{std::move(bytes), std::move(identifier), in.info, components};
  return true;
}

}  // namespace vellora::python
