// Trace value nodes: appending, setting, deep equality and a debug text.
#include "traces/value.h"

#include <cmath>
#include <cstdio>

namespace vellora::traces {

// Linear scan that returns the first match, so with a repeated key the earliest entry wins.
const TraceValue* TraceDict::find(std::string_view key) const {
  for (const auto& [k, v] : items) {
    if (k.view() == key) return &v;
  }
  return nullptr;
}

// The node pointer is non-const even from a const value. Since copies share a node, pushing
// through any copy changes all of them.
TraceList* TraceValue::as_list() const {
  const ListPtr* p = std::get_if<ListPtr>(&v_);
  return p != nullptr ? p->get() : nullptr;
}

TraceDict* TraceValue::as_dict() const {
  const DictPtr* p = std::get_if<DictPtr>(&v_);
  return p != nullptr ? p->get() : nullptr;
}

TraceValue& TraceValue::push(TraceValue item) {
  if (TraceList* l = as_list()) l->push_back(std::move(item));
  return *this;
}

// Always appends, even for a key already present.
TraceValue& TraceValue::set(TraceKey key, TraceValue value) {
  if (TraceDict* d = as_dict()) d->items.emplace_back(std::move(key), std::move(value));
  return *this;
}

bool TraceValue::operator==(const TraceValue& o) const {
  // Checking the alternative first guarantees that std::get on `o` below cannot throw. A shared
  // node compares equal at once; otherwise the elements are compared recursively, and dict keys
  // are compared by text.
  if (v_.index() != o.v_.index()) return false;
  if (const TraceList* a = as_list()) {
    const TraceList* b = o.as_list();
    return a == b || *a == *b;
  }
  if (const TraceDict* a = as_dict()) {
    const TraceDict* b = o.as_dict();
    return a == b || a->items == b->items;
  }
  if (const double* a = std::get_if<double>(&v_)) {
    double b = std::get<double>(o.v_);
    return (*a == b) || (std::isnan(*a) && std::isnan(b));
  }
  return v_ == o.v_;
}

namespace {

// Escapes only the quote and the backslash; other characters, control ones included, are copied
// raw.
void append_quoted(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

void append_debug(std::string& out, const TraceValue& v) {
  const TraceValue::Storage& s = v.storage();
  if (std::holds_alternative<std::monostate>(s)) {
    out += "None";
  } else if (const bool* b = std::get_if<bool>(&s)) {
    out += *b ? "True" : "False";
  } else if (const uint64_t* u = std::get_if<uint64_t>(&s)) {
    out += std::to_string(*u);
  } else if (const int64_t* i = std::get_if<int64_t>(&s)) {
    out += std::to_string(*i);
  } else if (const double* d = std::get_if<double>(&s)) {
    char buf[64];
    // Seventeen significant digits are enough to print any double so that it reads back to the
    // same value.
    std::snprintf(buf, sizeof buf, "%.17g", *d);
    out += buf;
  } else if (const std::string* t = std::get_if<std::string>(&s)) {
    append_quoted(out, *t);
  } else if (const TraceList* l = v.as_list()) {
    out += '[';
    for (size_t i = 0; i < l->size(); ++i) {
      if (i > 0) out += ", ";
      append_debug(out, (*l)[i]);
    }
    out += ']';
  } else if (const TraceDict* d = v.as_dict()) {
    out += '{';
    for (size_t i = 0; i < d->items.size(); ++i) {
      if (i > 0) out += ", ";
      append_quoted(out, d->items[i].first.view());
      out += ": ";
      append_debug(out, d->items[i].second);
    }
    out += '}';
  }
}

}  // namespace

std::string trace_value_debug_text(const TraceValue& v) {
  std::string out;
  append_debug(out, v);
  return out;
}

}  // namespace vellora::traces
