// Assets from files and http(s) addresses, checked as they load: fonts must parse, PDFs must be fit for
// composition.
#include "python/assets/asset_load.h"

#include <limits>
#include <utility>

#include "base/debug_quote.h"
#include "base/file_io.h"
#include "font/registry.h"
#include "python/bind/build.h"
#include "python/bind/convert.h"
#include "python/bind/errors.h"

namespace vellora::python {

namespace {

// Raises ValueError with the text and returns false, so bool helpers can end with `return
// value_error(...)`; callers returning a pointer or PyRef call it and drop the false.
bool value_error(const std::string& text) {
  raise_value_error(text);
  return false;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Calls the context manager's exit with the exception being raised (as a with block would), then raises that
// exception again unless the exit itself failed.
void exit_with_error(PyObject* exit) {
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* tb = nullptr;
  PyErr_Fetch(&type, &value, &tb);
  // Normalizing gives the exit call an exception instance rather than a raw value.
  PyErr_NormalizeException(&type, &value, &tb);
  PyRef result = PyRef::steal(PyObject_CallFunctionObjArgs(exit, type != nullptr ? type : Py_None,
                                                           value != nullptr ? value : Py_None,
                                                           tb != nullptr ? tb : Py_None, nullptr));
  // If the exit call raised, its exception is the one left set, and the three fetched references
  // are dropped here.
  if (!result) {
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(tb);
    return;
  }
  // PyErr_Restore takes over the three references, so they are not released here.
  PyErr_Restore(type, value, tb);
}

// The asset's bytes from a Python bytes object (a subclass included).
bool bytes_of(PyObject* o, std::string& out) {
  // For anything that is not bytes, PyBytes_AsStringAndSize sets TypeError and returns -1;
  // otherwise the buffer is copied into out.
  char* p = nullptr;
  Py_ssize_t n = 0;
  if (PyBytes_AsStringAndSize(o, &p, &n) != 0) return false;
  out.assign(p, static_cast<size_t>(n));
  return true;
}

}  // namespace

bool parse_asset_kind(std::string_view word, assets::AssetKind& out) {
  auto kind = assets::asset_kind_from_str(word);
  if (!kind) {
    return value_error("unknown asset kind: " + base::debug_quote(word) +
                       " (expected css|font|image|pdf|svg|other)");
  }
  out = *kind;
  return true;
}

// On each failure an empty PyRef is returned, with the exception raised by the failing call left
// set.
PyRef fetch_remote_bytes(PyObject* url) {
  PyRef module = PyRef::steal(PyImport_ImportModule("urllib.request"));
  if (!module) return {};
  PyRef urlopen = PyRef::steal(PyObject_GetAttrString(module.get(), "urlopen"));
  if (!urlopen) return {};
  PyRef args = PyRef::steal(PyTuple_Pack(1, url));
  PyRef kwargs = PyRef::steal(Py_BuildValue("{s:i}", "timeout", kRemoteFetchTimeoutSeconds));
  if (!args || !kwargs) return {};
  PyRef response = PyRef::steal(PyObject_Call(urlopen.get(), args.get(), kwargs.get()));
  if (!response) return {};
  // `with urlopen(...) as r: body = r.read(limit + 1)`, so the connection is closed on every path.
  PyRef enter = PyRef::steal(PyObject_GetAttrString(response.get(), "__enter__"));
  if (!enter) return {};
  PyRef exit = PyRef::steal(PyObject_GetAttrString(response.get(), "__exit__"));
  if (!exit) return {};
  PyRef entered = PyRef::steal(PyObject_CallNoArgs(enter.get()));
  if (!entered) return {};
  // Asking for one byte past the limit is how an oversized body is detected: a 67108864-byte body
  // comes back whole and passes, while a larger one comes back as 67108865 bytes and is rejected
  // below, without reading the rest.
  PyRef body = PyRef::steal(
      PyObject_CallMethod(entered.get(), "read", "K", static_cast<unsigned long long>(kMaxRemoteAssetBytes + 1)));
  if (!body) {
    exit_with_error(exit.get());
    return {};
  }
  // This is the normal with-exit, with three Nones; if it raises, the body that was read is
  // dropped.
  PyRef closed = PyRef::steal(PyObject_CallFunctionObjArgs(exit.get(), Py_None, Py_None, Py_None, nullptr));
  if (!closed) return {};
  // The type and size checks come after the exit, so the connection is already closed when they
  // raise.
  if (!PyBytes_Check(body.get())) {
    raise_cannot_convert(body.get(), "PyBytes");
    return {};
  }
  if (static_cast<uint64_t>(PyBytes_GET_SIZE(body.get())) > kMaxRemoteAssetBytes) {
    value_error("remote asset exceeds " + std::to_string(kMaxRemoteAssetBytes) + " bytes");
    return {};
  }
  return body;
}

PyObject* pdf_asset_inspect_err_to_py(const pdfinspect::PdfInspectError& err) {
  switch (err.code) {
    case pdfinspect::PdfIssueCode::ParseFailed:
      value_error("invalid pdf data: " + err.message);
      break;
    case pdfinspect::PdfIssueCode::EncryptedUnsupported:
      value_error("encrypted pdf assets are not supported");
      break;
    case pdfinspect::PdfIssueCode::EmptyOrNoPages:
      value_error("invalid pdf data: pdf has no pages");
      break;
    case pdfinspect::PdfIssueCode::IoError:
      value_error(err.message);
      break;
  }
  return nullptr;
}

bool build_asset(const std::string& source, assets::AssetKind kind, const std::optional<std::string>& name,
                 bool trusted, bool remote, assets::Asset& out) {
  // 1. Remote means exactly these lower-case prefixes; everything else is a local path.
  const bool is_remote = starts_with(source, "http://") || starts_with(source, "https://");
  // 2. Name.
  std::string asset_name;
  if (name) {
    asset_name = *name;
  } else if (is_remote) {
    // A remote source always contains "//", so rfind finds a slash; a source ending in '/' leaves
    // an empty tail and falls back to "remote_asset".
    asset_name = source.substr(source.rfind('/') + 1);
    if (asset_name.empty()) asset_name = "remote_asset";
  } else {
    asset_name = base::path_file_name(source);
    if (asset_name.empty()) asset_name = source;
  }
  // 3. Font format, before anything is read; a remote fetch is not held to it.
  if (kind == assets::AssetKind::Font && !remote && !assets::is_supported_font_path(source)) {
    return value_error("unsupported font format (expected .ttf or .otf)");
  }
  // 4. Bytes. Files the caller names are read whole when they are regular files, without a size cap.
  std::string data;
  // Local paths are read whatever the remote flag says.
  if (!is_remote) {
    auto read = base::read_document_file(source, std::numeric_limits<uint64_t>::max());
    if (!read) return value_error(read.error().message);
    data = std::move(*read);
  } else if (remote) {
    PyRef url = py_text(source);
    if (!url) return false;
    PyRef body = fetch_remote_bytes(url.get());
    // bytes_of sets TypeError when the body is not bytes.
    if (!body || !bytes_of(body.get(), data)) return false;
  } else {
    return value_error("remote asset disabled (set remote=True to fetch)");
  }
  // 5. Kind checks on the bytes.
  if (kind == assets::AssetKind::Pdf) {
    auto report = pdfinspect::inspect_pdf_bytes(data);
    if (!report) {
      pdf_asset_inspect_err_to_py(report.error());
      return false;
    }
    auto fit = pdfinspect::require_pdf_composition_compatibility(*report);
    if (!fit) {
      pdf_asset_inspect_err_to_py(fit.error());
      return false;
    }
  } else if (kind == assets::AssetKind::Font) {
    // The font only has to yield a primary name; that name is not kept, and the asset keeps
    // asset_name.
    if (!font::font_primary_name_from_bytes(data, asset_name)) {
      return value_error("invalid font data (unable to parse)");
    }
  }
  // 6. The asset.
  out = assets::Asset{std::move(asset_name), std::move(data), source, trusted, kind};
  return true;
}

// name, kind, bytes and trusted are always set. A font gets "font" only when its name parses. For
// a PDF, a failed re-inspection raises ValueError and returns empty, so info can fail on an asset
// that loaded.
PyRef asset_info_to_py(const assets::Asset& asset) {
  DictBuilder d;
  d.set("name", py_text(asset.name))
      .set("kind", py_text(assets::asset_kind_word(asset.kind)))
      .set("bytes", py_u64(asset.data.size()))
      .set("trusted", py_bool(asset.trusted));
  if (asset.source) d.set("source", py_text(*asset.source));
  if (asset.kind == assets::AssetKind::Font) {
    if (auto font = font::font_primary_name_from_bytes(asset.data, asset.name)) d.set("font", py_text(*font));
  } else if (asset.kind == assets::AssetKind::Pdf) {
    auto report = pdfinspect::inspect_pdf_bytes(asset.data);
    if (!report) {
      pdf_asset_inspect_err_to_py(report.error());
      return {};
    }
    // composition_supported is true exactly when this list of issue codes is empty.
    auto issues = pdfinspect::composition_compatibility_issues(*report);
    ListBuilder codes;
    for (auto code : issues) codes.append(py_text(pdfinspect::issue_code_string(code)));
    d.set("pdf_version", py_text(report->pdf_version))
        .set("page_count", py_u64(report->page_count))
        .set("encrypted", py_bool(report->encrypted))
        .set("composition_supported", py_bool(issues.empty()))
        .set("composition_issues", codes.finish());
  }
  return d.finish();
}

bool asset_from_slots(PyObject** slots, const char* source_param, assets::Asset& out) {
  std::string source;
  std::string kind_word;
  std::optional<std::string> name;
  bool trusted = false;
  bool remote = false;
  // Each slot is converted in order (source, kind, name, trusted, remote), so the first bad
  // argument is the one reported.
  if (!to_text_copy(slots[0], source)) return arg_failed(source_param);
  if (!to_text_copy(slots[1], kind_word)) return arg_failed("kind");
  if (!to_opt_text(slots[2], name)) return arg_failed("name");
  // A null slot means the argument was omitted, and trusted or remote keeps its default of false.
  if (slots[3] != nullptr && !to_bool(slots[3], trusted)) return arg_failed("trusted");
  if (slots[4] != nullptr && !to_bool(slots[4], remote)) return arg_failed("remote");
  assets::AssetKind kind{};
  // The kind word is checked only after every argument has converted, so a type error takes
  // precedence over an unknown kind.
  if (!parse_asset_kind(kind_word, kind)) return false;
  return build_asset(source, kind, name, trusted, remote, out);
}

}  // namespace vellora::python
