// The HTML owner of drawn content: which element a flowable, a text run or an event came from, read from the
// `vlr.owner.*` markers or from an event's owner fields; its grouping key, label and the two aggregations.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "traces/fields.h"
#include "traces/value.h"

namespace vellora::traces {

struct TraceOwnerContext {
  std::optional<std::string> selector;
  std::optional<std::string> dom_path;
  std::optional<std::string> role;
  std::optional<std::string> component;
  std::optional<std::string> tag;
  std::optional<std::string> id;
  std::optional<std::string> classes;

  // Sets or clears the one field a `vlr.owner.<name>` key names (exact key; value trimmed of Unicode white
  // space, empty clears). Any other key changes nothing.
  void apply_meta(std::string_view key, std::string_view value);
  // The first present of selector, dom_path, component, role, id, tag (classes never count).
  std::optional<std::string> stable_key() const;
  // The first present of component, selector, dom_path, role, tag.
  std::optional<std::string> label() const;
  // None when all fields but classes are absent.
  bool reportable() const;

  bool operator==(const TraceOwnerContext&) const = default;
};

// The owner carried by a pagination event's "owner_<name>_b64" fields.
TraceOwnerContext owner_from_trace_fields(const TraceFields& fields);

// The owner as its trace dict (selector … classes, label), or None.
TraceValue trace_owner_value(const TraceOwnerContext& owner);
TraceValue trace_owner_value(TraceOwnerContext&& owner);

// Aggregations keyed by stable key (bytewise order); the first owner added under a key is the one kept.
struct OwnerHint {
  TraceOwnerContext owner;
  uint64_t count = 0;
};
struct OwnerScore {
  TraceOwnerContext owner;
  double score = 0.0;
};
using OwnerHints = std::map<std::string, OwnerHint>;
using OwnerScores = std::map<std::string, OwnerScore>;

// Counts one occurrence (saturating); an owner without a stable key is ignored.
void accumulate_owner_hint(OwnerHints& hints, const TraceOwnerContext& owner);
// Adds max(score, 0) (NaN adds 0); an owner without a stable key is ignored.
void accumulate_owner_score(OwnerScores& scores, const TraceOwnerContext& owner, double score);

}  // namespace vellora::traces
