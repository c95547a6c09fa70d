// Reads the template binding dict through the plain dict interface, keys in a fixed order so that the first
// fault in that order is the one reported.
#include "python/engine/template_binding.h"

#include <map>
#include <string>

#include "base/unicode.h"
#include "python/bind/dict_fields.h"
#include "python/bind/ref.h"
#include "python/engine/option_parsers.h"

namespace vellora::python {

namespace {

// Sets the ValueError and returns false, so that every check can end with a single `return
// fail(...)`.
bool fail(const char* text) {
  PyErr_SetString(PyExc_ValueError, text);
  return false;
}

bool blank(const std::string& s) { return base::trim_unicode_white_space(s).empty(); }

// An absent key returns true and leaves `out` as it was. When py_dict_item fails, the lookup has
// already set its own error, so none is added here. A str that is empty after Unicode white-space
// trimming is refused. A str that passes is stored untrimmed, so "  tpl-a " keeps its spaces.
bool read_text(PyObject* dict, const char* key, const char* not_text, const char* empty,
               std::optional<std::string>& out) {
  PyObject* v = nullptr;
  if (!py_dict_item(dict, key, v)) return false;
  if (v == nullptr) return true;
  if (!PyUnicode_Check(v)) return fail(not_text);
  std::string s = message_text(v);
  if (blank(s)) return fail(empty);
  out = std::move(s);
  return true;
}

struct MapMessages {
  const char* not_dict;
  const char* key_not_text;
  const char* value_not_text;
  const char* empty;
};

// Each entry checks the key's type before the value's, so {1: 2} reports the key message. Any
// refusal leaves `out` partly filled, which the caller discards because it reads into a local
// record.
bool read_map(PyObject* dict, const char* key, const MapMessages& msg, std::map<std::string, std::string>& out) {
  PyObject* v = nullptr;
  if (!py_dict_item(dict, key, v)) return false;
  if (v == nullptr) return true;
  if (!PyDict_Check(v)) return fail(msg.not_dict);
  // PyDict_Items returns a new list of (key, value) tuples. A null result already carries the
  // interpreter's error.
  PyRef items = PyRef::steal(PyDict_Items(v));
  if (!items) return false;
  Py_ssize_t n = PyList_GET_SIZE(items.get());
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* pair = PyList_GET_ITEM(items.get(), i);
    // These are borrowed items of the list that `items` holds, so they stay alive for this
    // iteration without their own references.
    PyObject* k = PyTuple_GET_ITEM(pair, 0);
    PyObject* val = PyTuple_GET_ITEM(pair, 1);
    if (!PyUnicode_Check(k)) return fail(msg.key_not_text);
    if (!PyUnicode_Check(val)) return fail(msg.value_not_text);
    std::string ks = message_text(k);
    std::string vs = message_text(val);
    if (blank(ks) || blank(vs)) return fail(msg.empty);
    // If two keys convert to the same UTF-8 text, the later one in dict order replaces the
    // earlier.
    out.insert_or_assign(std::move(ks), std::move(vs));
  }
  return true;
}

}  // namespace

// Everything is read into a local spec, and `out` is assigned only after all four keys pass, so a
// refusal leaves `out` untouched. Keys are checked in the order default_template_id,
// feature_prefix, by_page_template, by_feature.
bool parse_template_binding_spec(PyObject* value, finalize::TemplateBindingSpec& out) {
  if (!PyDict_Check(value)) {
    return fail(
        "template_binding must be a dict like {'default_template_id':'tpl-default','by_page_template':"
        "{'Page1':'tpl-a'},'by_feature':{'i9':'tpl-b'},'feature_prefix':'vlr.feature.'}");
  }
  finalize::TemplateBindingSpec spec;
  if (!read_text(value, "default_template_id", "template_binding.default_template_id must be a string",
                 "template_binding.default_template_id cannot be empty", spec.default_template_id)) {
    return false;
  }
  std::optional<std::string> prefix;
  if (!read_text(value, "feature_prefix", "template_binding.feature_prefix must be a string",
                 "template_binding.feature_prefix cannot be empty", prefix)) {
    return false;
  }
  // Only a given prefix replaces the spec's own feature_prefix value; an absent key keeps it.
  if (prefix) spec.feature_prefix = std::move(*prefix);
  if (!read_map(value, "by_page_template",
                MapMessages{"template_binding.by_page_template must be a dict[str, str]",
                            "template_binding.by_page_template keys must be strings",
                            "template_binding.by_page_template values must be strings",
                            "template_binding.by_page_template entries cannot be empty"},
                spec.by_page_template)) {
    return false;
  }
  if (!read_map(value, "by_feature",
                MapMessages{"template_binding.by_feature must be a dict[str, str]",
                            "template_binding.by_feature keys must be strings",
                            "template_binding.by_feature values must be strings",
                            "template_binding.by_feature entries cannot be empty"},
                spec.by_feature)) {
    return false;
  }
  out = std::move(spec);
  return true;
}

}  // namespace vellora::python
