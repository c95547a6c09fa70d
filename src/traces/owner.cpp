// Owner fields, keys, labels and aggregations.
#include "traces/owner.h"

#include <cmath>

#include "base/unicode.h"

namespace vellora::traces {

namespace {

using Field = std::optional<std::string> TraceOwnerContext::*;

// Pairs one `vlr.owner.<name>` marker key with the member of TraceOwnerContext it sets.
struct MetaKey {
  std::string_view key;
  Field field;
};

// apply_meta scans this table in order and stops at the first key that matches. Each key appears
// once, so at most one field changes per marker. classes is settable here even though stable_key,
// label and reportable ignore it.
constexpr MetaKey kMetaKeys[] = {
    {"vlr.owner.selector", &TraceOwnerContext::selector}, {"vlr.owner.dom_path", &TraceOwnerContext::dom_path},
    {"vlr.owner.role", &TraceOwnerContext::role},         {"vlr.owner.component", &TraceOwnerContext::component},
    {"vlr.owner.tag", &TraceOwnerContext::tag},           {"vlr.owner.id", &TraceOwnerContext::id},
    {"vlr.owner.classes", &TraceOwnerContext::classes},
};

// Returns a pointer to the first engaged field in the order given, or nullptr when none is
// engaged. The pointer aims into `o`, so it is valid only as long as that owner lives.
const std::optional<std::string>* first_present(const TraceOwnerContext& o,
                                                std::initializer_list<Field> order) {
  for (Field f : order) {
    if ((o.*f).has_value()) return &(o.*f);
  }
  return nullptr;
}

}  // namespace

void TraceOwnerContext::apply_meta(std::string_view key, std::string_view value) {
  for (const MetaKey& k : kMetaKeys) {
    // The key must match exactly; a key that is not in the table falls through the loop and
    // changes nothing.
    if (k.key != key) continue;
    std::string_view trimmed = base::trim_unicode_white_space(value);
    // A value that is blank after trimming resets the field. A marker with only spaces therefore
    // clears a value set by an earlier marker, rather than storing an empty string.
    if (trimmed.empty()) {
      (this->*k.field).reset();
    } else {
      this->*k.field = std::string(trimmed);
    }
    return;
  }
}

std::optional<std::string> TraceOwnerContext::stable_key() const {
  using T = TraceOwnerContext;
  // The order here decides grouping. For an owner with role "main" and tag "div", the key is
  // "main". If component is also set, the key is the component, because component comes before
  // role.
  const auto* f = first_present(*this, {&T::selector, &T::dom_path, &T::component, &T::role, &T::id, &T::tag});
  return f != nullptr ? *f : std::nullopt;
}

std::optional<std::string> TraceOwnerContext::label() const {
  using T = TraceOwnerContext;
  // label uses a different order from stable_key: component beats selector, and id is never used.
  // An owner with only an id is reportable and has a key, but no label.
  const auto* f = first_present(*this, {&T::component, &T::selector, &T::dom_path, &T::role, &T::tag});
  return f != nullptr ? *f : std::nullopt;
}

bool TraceOwnerContext::reportable() const {
  // classes is left out, so an owner carrying only classes is reported as None.
  return selector || dom_path || role || component || tag || id;
}

TraceOwnerContext owner_from_trace_fields(const TraceFields& fields) {
  TraceOwnerContext o;
  o.selector = trace_b64_string(fields, "owner_selector_b64");
  o.dom_path = trace_b64_string(fields, "owner_dom_path_b64");
  o.role = trace_b64_string(fields, "owner_role_b64");
  o.component = trace_b64_string(fields, "owner_component_b64");
  o.tag = trace_b64_string(fields, "owner_tag_b64");
  o.id = trace_b64_string(fields, "owner_id_b64");
  o.classes = trace_b64_string(fields, "owner_classes_b64");
  return o;
}

// Copies the owner, then defers to the rvalue overload, which moves the fields out of its own
// copy.
TraceValue trace_owner_value(const TraceOwnerContext& owner) { return trace_owner_value(TraceOwnerContext(owner)); }

TraceValue trace_owner_value(TraceOwnerContext&& owner) {
  if (!owner.reportable()) return TraceValue::none();
  // The label is computed before the fields are moved out below, because the moved-from strings
  // would no longer hold their values.
  std::optional<std::string> label = owner.label();
  return trace_dict("selector", TraceValue::opt_text(std::move(owner.selector)),
                    "dom_path", TraceValue::opt_text(std::move(owner.dom_path)),
                    "role", TraceValue::opt_text(std::move(owner.role)),
                    "component", TraceValue::opt_text(std::move(owner.component)),
                    "tag", TraceValue::opt_text(std::move(owner.tag)),
                    "id", TraceValue::opt_text(std::move(owner.id)),
                    "classes", TraceValue::opt_text(std::move(owner.classes)),
                    "label", TraceValue::opt_text(std::move(label)));
}

void accumulate_owner_hint(OwnerHints& hints, const TraceOwnerContext& owner) {
  std::optional<std::string> key = owner.stable_key();
  if (!key) return;
  auto it = hints.find(*key);
  // Only the first owner seen under a key is stored; later owners with the same key only raise the
  // count. A new entry starts at 0 and is raised to 1 on the next line.
  if (it == hints.end()) it = hints.emplace(std::move(*key), OwnerHint{owner, 0}).first;
  sat_add(it->second.count);
}

void accumulate_owner_score(OwnerScores& scores, const TraceOwnerContext& owner, double score) {
  std::optional<std::string> key = owner.stable_key();
  if (!key) return;
  auto it = scores.find(*key);
  // As with hints, the owner kept is the first one added under the key, and a new score starts at
  // 0.0.
  if (it == scores.end()) it = scores.emplace(std::move(*key), OwnerScore{owner, 0.0}).first;
  // fmax drops a NaN operand, so a NaN score adds 0.
  it->second.score += std::fmax(score, 0.0);
}

}  // namespace vellora::traces
