// Loading one asset from a file or, when asked, from an http(s) address; the remote fetch; the description of an
// asset as Asset.info shows it.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "assets/bundle.h"
#include "pdfinspect/pdfinspect.h"
#include "python/bind/ref.h"

namespace vellora::python {

// A remote fetch gives up after this many seconds without an answer, and refuses bodies above this size.
inline constexpr int kRemoteFetchTimeoutSeconds = 30;
inline constexpr uint64_t kMaxRemoteAssetBytes = 64ull * 1024 * 1024;

// The kind named by a word; ValueError 'unknown asset kind: "word" (expected css|font|image|pdf|svg|other)'.
bool parse_asset_kind(std::string_view word, assets::AssetKind& out);

// `urllib.request.urlopen(url, timeout=30)` as a context manager, `read(limit + 1)`, then the exit. The body must
// be bytes and at most kMaxRemoteAssetBytes long; Python's own exceptions pass unchanged.
PyRef fetch_remote_bytes(PyObject* url);

// The loading steps in order: remote or local, name, font format, bytes, kind checks. False with the exception
// set; nothing is made on failure.
bool build_asset(const std::string& source, assets::AssetKind kind, const std::optional<std::string>& name,
                 bool trusted, bool remote, assets::Asset& out);

// The argument frame shared by vendored_asset and AssetBundle.add_file: slots (source, kind, name, trusted, remote),
// the first named `source_param` in errors, then build_asset. False with the exception set.
bool asset_from_slots(PyObject** slots, const char* source_param, assets::Asset& out);

// ValueError by the inspection code: parse failures and missing pages as "invalid pdf data: ...", encryption as
// "encrypted pdf assets are not supported", read errors unchanged. Returns nullptr.
PyObject* pdf_asset_inspect_err_to_py(const pdfinspect::PdfInspectError& err);

// The Asset.info dict; PDFs are inspected again on every call.
PyRef asset_info_to_py(const assets::Asset& asset);

}  // namespace vellora::python
