// The ordered value tree every trace is built as before it becomes a Python dictionary: None, bool, integers,
// floats, text, lists and dicts with keys in insertion order. Lists and dicts are nodes: copying a value shares
// its node, and a node reached twice becomes one Python object reached twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vellora::traces {

class TraceValue;
using TraceList = std::vector<TraceValue>;

// A dict key: a string literal, kept by address (the fast case, and the one the Python conversion caches), or an
// owned text such as a role name.
class TraceKey {
 public:
  template <size_t N>
  TraceKey(const char (&literal)[N]) : literal_(literal), size_(N - 1) {}  // NOLINT(google-explicit-constructor)
  TraceKey(std::string owned) : owned_(std::move(owned)) {}                // NOLINT(google-explicit-constructor)

  std::string_view view() const { return literal_ != nullptr ? std::string_view(literal_, size_) : owned_; }
  // The literal's address, or nullptr for an owned key.
  const char* literal() const { return literal_; }
  bool operator==(const TraceKey& o) const { return view() == o.view(); }

 private:
  const char* literal_ = nullptr;
  size_t size_ = 0;
  std::string owned_;
};

using TraceItems = std::vector<std::pair<TraceKey, TraceValue>>;

// A dict node: keys in insertion order (a repeated key replaces nothing; builders never repeat one).
struct TraceDict {
  TraceItems items;
  // The value under `key`, or nullptr (linear; for tests and small dicts).
  const TraceValue* find(std::string_view key) const;
};

class TraceValue {
 public:
  using ListPtr = std::shared_ptr<TraceList>;
  using DictPtr = std::shared_ptr<TraceDict>;
  using Storage = std::variant<std::monostate, bool, uint64_t, int64_t, double, std::string, ListPtr, DictPtr>;

  TraceValue() = default;  // None
  static TraceValue none() { return TraceValue(); }
  static TraceValue boolean(bool v) { return TraceValue(Storage(v)); }
  static TraceValue u64(uint64_t v) { return TraceValue(Storage(v)); }
  static TraceValue i64(int64_t v) { return TraceValue(Storage(v)); }
  // A single-precision value, widened exactly.
  static TraceValue f32(float v) { return TraceValue(Storage(static_cast<double>(v))); }
  static TraceValue f64(double v) { return TraceValue(Storage(v)); }
  static TraceValue text(std::string v) { return TraceValue(Storage(std::move(v))); }
  static TraceValue opt_text(const std::optional<std::string>& v) { return v ? text(*v) : none(); }
  static TraceValue opt_text(std::optional<std::string>&& v) { return v ? text(std::move(*v)) : none(); }
  static TraceValue opt_u64(const std::optional<uint64_t>& v) { return v ? u64(*v) : none(); }
  static TraceValue opt_f32(const std::optional<float>& v) { return v ? f32(*v) : none(); }
  static TraceValue list(TraceList items = {}) {
    return TraceValue(Storage(std::make_shared<TraceList>(std::move(items))));
  }
  static TraceValue dict(TraceItems items = {}) {
    return TraceValue(Storage(std::make_shared<TraceDict>(TraceDict{std::move(items)})));
  }

  const Storage& storage() const { return v_; }
  bool is_none() const { return std::holds_alternative<std::monostate>(v_); }
  // The node of a list or dict value (nullptr for other kinds).
  TraceList* as_list() const;
  TraceDict* as_dict() const;

  // Appends to a list value; sets a key of a dict value (both no-ops for other kinds).
  TraceValue& push(TraceValue item);
  TraceValue& set(TraceKey key, TraceValue value);

  // Deep equality: nodes compare by content; a float equals a float of the same bits' value (NaN equals NaN).
  bool operator==(const TraceValue& o) const;

 private:
  explicit TraceValue(Storage v) : v_(std::move(v)) {}
  Storage v_;
};

namespace detail {
inline void add_trace_items(TraceItems&) {}
template <class K, class V, class... Rest>
void add_trace_items(TraceItems& items, K&& key, V&& value, Rest&&... rest) {
  items.emplace_back(TraceKey(std::forward<K>(key)), TraceValue(std::forward<V>(value)));
  add_trace_items(items, std::forward<Rest>(rest)...);
}
}  // namespace detail

// A dict from alternating keys and values, moved in (an initializer list would copy every value).
template <class... Args>
TraceValue trace_dict(Args&&... args) {
  static_assert(sizeof...(Args) % 2 == 0, "keys and values alternate");
  TraceItems items;
  items.reserve(sizeof...(Args) / 2);
  detail::add_trace_items(items, std::forward<Args>(args)...);
  return TraceValue::dict(std::move(items));
}

// A compact JSON-like text of a value, for test failure messages.
std::string trace_value_debug_text(const TraceValue& v);

}  // namespace vellora::traces
