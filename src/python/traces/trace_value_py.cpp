// One recursive conversion with a key cache (trace dicts repeat a few dozen keys many thousand times) and a memo
// of shared nodes.
#include "python/traces/trace_value_py.h"

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "traces/fields.h"

namespace vellora::python {

namespace {

// A dict sized for its keys up front where the interpreter offers it (it grows twice on the way to a dozen keys
// otherwise).
PyObject* new_dict(size_t keys) {
#if PY_VERSION_HEX < 0x030D0000
  return _PyDict_NewPresized(static_cast<Py_ssize_t>(keys));
#else
  (void)keys;
  return PyDict_New();
#endif
}

class Converter {
 public:
  PyRef convert(const traces::TraceValue& v) {
    const traces::TraceValue::Storage& s = v.storage();
    switch (s.index()) {
      case 0:
        return PyRef::borrow(Py_None);
      case 1:
        return PyRef::borrow(std::get<bool>(s) ? Py_True : Py_False);
      case 2:
        return PyRef::steal(PyLong_FromUnsignedLongLong(std::get<uint64_t>(s)));
      case 3:
        return PyRef::steal(PyLong_FromLongLong(std::get<int64_t>(s)));
      case 4:
        return PyRef::steal(PyFloat_FromDouble(std::get<double>(s)));
      case 5: {
        const std::string& t = std::get<std::string>(s);
        return PyRef::steal(PyUnicode_DecodeUTF8(t.data(), static_cast<Py_ssize_t>(t.size()), "replace"));
      }
      case 6:
        return node(std::get<traces::TraceValue::ListPtr>(s), [&](const traces::TraceList& l) { return list(l); });
      case 7:
        return node(std::get<traces::TraceValue::DictPtr>(s), [&](const traces::TraceDict& d) { return dict(d); });
      default:
        return PyRef::borrow(Py_None);
    }
  }

 private:
  template <class T, class Make>
  PyRef node(const std::shared_ptr<T>& p, Make make) {
    if (p.use_count() <= 1) return make(*p);
    auto it = shared_.find(p.get());
    if (it != shared_.end()) return PyRef::borrow(it->second);
    PyRef made = make(*p);
    // The parent that receives it keeps it alive for as long as the memo is used.
    if (made) shared_.emplace(p.get(), made.get());
    return made;
  }

  PyRef list(const traces::TraceList& l) {
    PyRef out = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(l.size())));
    if (!out) return out;
    for (size_t i = 0; i < l.size(); ++i) {
      PyRef item = convert(l[i]);
      if (!item) return PyRef();
      PyList_SET_ITEM(out.get(), static_cast<Py_ssize_t>(i), item.release());
    }
    return out;
  }

  PyRef dict(const traces::TraceDict& d) {
    PyRef out = PyRef::steal(new_dict(d.items.size()));
    if (!out) return out;
    for (const auto& [k, v] : d.items) {
      PyObject* key = key_object(k);
      if (key == nullptr) return PyRef();
      PyRef value = convert(v);
      if (!value || PyDict_SetItem(out.get(), key, value.get()) != 0) return PyRef();
    }
    return out;
  }

  // Literal keys are cached by address, owned ones by text.
  PyObject* key_object(const traces::TraceKey& k) {
    if (k.literal() != nullptr) {
      auto it = literal_keys_.find(k.literal());
      if (it != literal_keys_.end()) return it->second.get();
      PyObject* made = make_key(k.view());
      if (made != nullptr) literal_keys_.emplace(k.literal(), PyRef::steal(made));
      return made;
    }
    auto it = owned_keys_.find(k.view());
    if (it != owned_keys_.end()) return it->second.get();
    PyObject* made = make_key(k.view());
    if (made != nullptr) owned_keys_.emplace(std::string(k.view()), PyRef::steal(made));
    return made;
  }

  static PyObject* make_key(std::string_view k) {
    return PyUnicode_DecodeUTF8(k.data(), static_cast<Py_ssize_t>(k.size()), "replace");
  }

  std::unordered_map<const char*, PyRef> literal_keys_;
  std::map<std::string, PyRef, std::less<>> owned_keys_;
  std::unordered_map<const void*, PyObject*> shared_;
};

// Pauses the cyclic collector while a tree is converted: the new objects hold no cycles, and collections
// triggered by a few hundred thousand fresh containers would only rescan them.
class CollectorPause {
 public:
#if PY_VERSION_HEX >= 0x030A0000
  CollectorPause() : was_enabled_(PyGC_Disable()) {}
  ~CollectorPause() {
    if (was_enabled_ == 1) PyGC_Enable();
  }

 private:
  int was_enabled_;
#endif
};

}  // namespace

PyRef trace_value_to_py(const traces::TraceValue& value) {
  CollectorPause pause;
  Converter c;
  return c.convert(value);
}

PyRef finish_render_time_trace(const traces::TraceValue& trace) {
  PyRef dict = trace_value_to_py(trace);
  if (!dict) return dict;
  PyRef stamp = PyRef::steal(PyLong_FromLongLong(traces::trace_unix_ms_now()));
  if (!stamp || PyDict_SetItemString(dict.get(), "generated_at_unix_ms", stamp.get()) != 0) return PyRef();
  return dict;
}

PyRef trace_owner_to_py(const traces::TraceOwnerContext& owner) {
  return trace_value_to_py(traces::trace_owner_value(owner));
}

}  // namespace vellora::python
