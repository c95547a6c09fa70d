// The asset module functions. They keep the interpreter lock throughout; a remote fetch runs urllib under it.
#include "python/assets/asset_functions.h"

#include <optional>
#include <string>
#include <vector>

#include "python/assets/asset_load.h"
#include "python/assets/asset_types.h"
#include "python/bind/build.h"
#include "python/bind/convert.h"

namespace vellora::python {

PyObject* handle_vendored_asset(const Entry&, PyObject*, PyObject** slots) {
  assets::Asset asset;
  if (!asset_from_slots(slots, "source", asset)) return nullptr;
  return wrap_asset(asset);
}

// Any URL urllib accepts; only the time and size bounds of the fetch apply.
PyObject* handle_fetch_asset(const Entry&, PyObject*, PyObject** slots) {
  std::string_view url;
  if (!to_text(slots[0], url)) return arg_error("url");
  return fetch_remote_bytes(slots[0]).release();
}

PyObject* handle_concat_css(const Entry&, PyObject*, PyObject** slots) {
  std::vector<std::string> parts;
  if (!to_text_list(slots[0], parts)) return arg_error("parts");
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '\n';
    out += parts[i];
  }
  return py_text(out).release();
}

}  // namespace vellora::python
