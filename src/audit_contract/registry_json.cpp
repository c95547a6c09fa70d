// Everything that reads the registries as JSON: the parsed documents, the accessibility gate maps and coverage.
// The only file of the module that sees the JSON reader.
#include <nlohmann/json.hpp>

#include <set>

#include "audit_contract/coverage.h"
#include "audit_contract/gate_levels.h"
#include "audit_contract/registry_texts.h"
#include "base/ascii.h"
#include "base/unicode.h"

namespace vellora::audit_contract {

namespace {

using Json = nlohmann::json;

// The configure step proves the embedded texts parse; a text that does not (only a synthetic one can) reads as
// an empty document, so no path aborts the process.
Json parse_registry(std::string_view text) {
  // With no callback and exceptions off, malformed text yields a discarded value rather than a
  // throw.
  Json value = Json::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded()) return Json::object();
  return value;
}

const Json& audit_registry_value() {
  // A function-local static, so the text is parsed once, on the first call, and every later call
  // returns the same document.
  static const Json value = parse_registry(audit_registry_text());
  return value;
}
const Json& wcag20aa_registry_value() {
  static const Json value = parse_registry(wcag20aa_registry_text());
  return value;
}
const Json& section508_html_registry_value() {
  static const Json value = parse_registry(section508_html_registry_text());
  return value;
}

// Returns null for a non-object as well as for a missing key, so callers may pass any JSON value,
// such as a non-object array element.
const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const std::string* string_member(const Json& object, const char* key) {
  const Json* v = member(object, key);
  return v != nullptr && v->is_string() ? v->get_ptr<const std::string*>() : nullptr;
}

// Only a JSON integer held as unsigned qualifies; a negative number, a float or a string gives
// nothing, and the caller's fallback is used.
std::optional<uint64_t> count_member(const Json* object, const char* key) {
  if (object == nullptr) return std::nullopt;
  const Json* v = member(*object, key);
  if (v == nullptr || !v->is_number_unsigned()) return std::nullopt;
  return v->get<uint64_t>();
}

// A prefix test: rfind starting at position 0 can only match at the start.
bool starts_with_a11y(const std::string& id) { return id.rfind("vlr.a11y.", 0) == 0; }

// Builds both maps from one registry. Any part that is missing or of the wrong type contributes
// nothing, so a malformed registry still gives usable, possibly empty, maps.
A11yGateTables gate_tables(const Json& registry) {
  A11yGateTables out;
  if (const Json* entries = member(registry, "entries"); entries != nullptr && entries->is_array()) {
    for (const Json& entry : *entries) {
      const std::string* id = string_member(entry, "id");
      if (id == nullptr || !starts_with_a11y(*id)) continue;
      const std::string* level = string_member(entry, "default_gate_level");
      // A missing or non-string level defaults to "warn". A repeated id keeps the level of its
      // last entry.
      out.defaults[*id] = level != nullptr ? base::ascii_lower(*level) : std::string("warn");
    }
  }
  const Json* profiles = member(registry, "profiles");
  if (profiles == nullptr || !profiles->is_object()) return out;
  // The reader keeps object keys in byte order, so a later key of the same lower-cased name replaces an earlier one.
  for (auto it = profiles->begin(); it != profiles->end(); ++it) {
    GateLevelMap inner;
    if (const Json* overrides = member(it.value(), "overrides"); overrides != nullptr && overrides->is_array()) {
      for (const Json& o : *overrides) {
        const std::string* id = string_member(o, "id");
        const std::string* level = string_member(o, "level");
        // An override must have string "id" and "level" fields and an a11y id; anything else is
        // skipped rather than rejected.
        if (id == nullptr || level == nullptr || !starts_with_a11y(*id)) continue;
        inner[*id] = base::ascii_lower(*level);
      }
    }
    // Every profile object gets a map, even one without usable overrides, so a lookup finds the
    // profile and then falls through to the defaults.
    out.overrides[base::ascii_lower(it.key())] = std::move(inner);
  }
  return out;
}

const A11yGateTables& embedded_gate_tables() {
  // Built once from the cached parsed registry; the two public accessors below share this single
  // instance.
  static const A11yGateTables tables = gate_tables(audit_registry_value());
  return tables;
}

// ---- coverage ----

using VerdictsByRule = std::map<std::string, std::vector<std::string>, std::less<>>;

// Groups verdicts by trimmed rule id and keeps input order within each rule, e.g. (" r1 ",
// "pass"), ("r1", "fail") gives r1: ["pass", "fail"]. An id that is empty after trimming is
// dropped. The transparent comparator lets find take the trimmed view without a copy.
VerdictsByRule verdicts_by_rule(const RuleVerdicts& input) {
  VerdictsByRule out;
  for (const auto& [rule_id, verdict] : input) {
    const std::string_view id = base::trim_unicode_white_space(rule_id);
    if (id.empty()) continue;
    auto it = out.find(id);
    if (it == out.end()) it = out.emplace(std::string(id), std::vector<std::string>()).first;
    it->second.push_back(verdict);
  }
  return out;
}

// Array elements that are not objects are dropped, so an entry whose mapping array holds no
// objects counts as unmapped.
std::vector<const Json*> entry_mappings(const Json& entry) {
  std::vector<const Json*> out;
  const Json* mapping = member(entry, "vellora_rule_mapping");
  if (mapping == nullptr || !mapping->is_array()) return out;
  for (const Json& m : *mapping)
    if (m.is_object()) out.push_back(&m);
  return out;
}

enum class EntryClass { Implemented, SupportingOnly, PlannedOnly };

// Any "implemented" status wins. "supporting" counts only when no "planned" is present, so
// {supporting, planned} and a set with no recognised status both classify as PlannedOnly.
EntryClass classify(const std::vector<const Json*>& mappings) {
  std::set<std::string> statuses;
  for (const Json* m : mappings)
    if (const std::string* s = string_member(*m, "status")) statuses.insert(*s);
  if (statuses.count("implemented")) return EntryClass::Implemented;
  if (statuses.count("supporting") && !statuses.count("planned")) return EntryClass::SupportingOnly;
  return EntryClass::PlannedOnly;
}

void tally(VerdictCounts& counts, const std::string& verdict) {
  if (verdict == "pass") ++counts.pass;
  else if (verdict == "fail") ++counts.fail;
  else if (verdict == "warn") ++counts.warn;
  else if (verdict == "manual_needed") ++counts.manual_needed;
  else if (verdict == "not_applicable") ++counts.not_applicable;
  else ++counts.unknown;
}

void add_counts(VerdictCounts& to, const VerdictCounts& from) {
  to.pass += from.pass;
  to.fail += from.fail;
  to.warn += from.warn;
  to.manual_needed += from.manual_needed;
  to.not_applicable += from.not_applicable;
  to.unknown += from.unknown;
}

struct EntryFigures {
  uint64_t entries = 0;
  uint64_t success_criteria = 0;
  uint64_t conformance_requirements = 0;
  uint64_t mapped = 0;
  uint64_t mapped_success_criteria = 0;
  uint64_t mapped_conformance_requirements = 0;
  uint64_t implemented = 0;
  uint64_t evaluated = 0;
  uint64_t pending = 0;
  uint64_t supporting_only = 0;
  uint64_t planned_only = 0;
  VerdictCounts counts;
};

// Every array element counts as an entry, even a non-object, which then has no kind and no
// mappings. For each entry, mapped = implemented + supporting_only + planned_only, and implemented
// = evaluated + pending.
EntryFigures evaluate_entries(const Json& registry, const VerdictsByRule& by_rule) {
  EntryFigures f;
  const Json* entries = member(registry, "entries");
  if (entries == nullptr || !entries->is_array()) return f;
  for (const Json& entry : *entries) {
    ++f.entries;
    const std::string* kind = string_member(entry, "kind");
    // A missing or unrecognised kind counts toward neither total, so the kind totals need not add
    // up to entries.
    const bool sc = kind != nullptr && *kind == "success_criterion";
    const bool conf = kind != nullptr && *kind == "conformance_requirement";
    f.success_criteria += sc;
    f.conformance_requirements += conf;
    const std::vector<const Json*> mappings = entry_mappings(entry);
    if (mappings.empty()) continue;
    ++f.mapped;
    f.mapped_success_criteria += sc;
    f.mapped_conformance_requirements += conf;
    switch (classify(mappings)) {
      case EntryClass::SupportingOnly: ++f.supporting_only; continue;
      case EntryClass::PlannedOnly: ++f.planned_only; continue;
      case EntryClass::Implemented: break;
    }
    ++f.implemented;
    std::vector<std::string> verdicts;
    for (const Json* m : mappings) {
      const std::string* status = string_member(*m, "status");
      const std::string* id = string_member(*m, "id");
      // Only implemented mappings contribute verdicts. Given mappings {a: implemented} and {b:
      // supporting} with verdicts a: [pass, warn] and b: [fail], the entry's worst is "warn".
      // Mapping ids are looked up untrimmed.
      if (status == nullptr || *status != "implemented" || id == nullptr) continue;
      auto it = by_rule.find(*id);
      if (it != by_rule.end()) verdicts.insert(verdicts.end(), it->second.begin(), it->second.end());
    }
    // One verdict per entry is tallied, the worst across all of its implemented rules. An
    // implemented entry whose rules never appear in the input counts as pending instead.
    if (std::optional<std::string> worst = worst_verdict(verdicts)) {
      ++f.evaluated;
      tally(f.counts, *worst);
    } else {
      ++f.pending;
    }
  }
  return f;
}

// Saturates at zero, e.g. a scope total of 50 against 60 counted mapped entries gives 0 unmapped
// rather than wrapping around.
uint64_t minus_floor0(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

std::string string_or(const Json& registry, const char* key, const char* fallback) {
  const std::string* s = string_member(registry, key);
  return s != nullptr ? *s : std::string(fallback);
}

const Json* scope_of(const Json& registry) {
  const Json* scope = member(registry, "scope");
  return scope != nullptr && scope->is_object() ? scope : nullptr;
}

// Totals stated in the registry's "scope" object take precedence over the counted ones. Unmapped
// is that total minus the counted mapped entries, so the two may come from different sources.
Wcag20AaCoverageSummary wcag_summary(const Json& registry, const RuleVerdicts& input) {
  const EntryFigures f = evaluate_entries(registry, verdicts_by_rule(input));
  const Json* scope = scope_of(registry);
  Wcag20AaCoverageSummary s;
  s.registry_id = string_or(registry, "schema", "wcag20aa_registry.v1");
  // A missing or non-unsigned version reads as 1.
  s.registry_version = count_member(&registry, "version").value_or(1);
  s.wcag_version = string_or(registry, "wcag_version", "2.0");
  s.target_level = string_or(registry, "target_level", "AA");
  s.total_entries = count_member(scope, "total_entries").value_or(f.entries);
  s.success_criteria_total = count_member(scope, "total_success_criteria").value_or(f.success_criteria);
  s.conformance_requirements_total =
      count_member(scope, "total_conformance_requirements").value_or(f.conformance_requirements);
  s.mapped_entry_count = f.mapped;
  s.mapped_success_criteria_count = f.mapped_success_criteria;
  s.mapped_conformance_requirement_count = f.mapped_conformance_requirements;
  s.implemented_mapped_entry_count = f.implemented;
  s.implemented_mapped_entry_evaluated_count = f.evaluated;
  s.implemented_mapped_entry_pending_count = f.pending;
  s.supporting_only_mapped_entry_count = f.supporting_only;
  s.planned_only_mapped_entry_count = f.planned_only;
  s.unmapped_entry_count = minus_floor0(s.total_entries, f.mapped);
  s.implemented_mapped_result_counts = f.counts;
  return s;
}

Section508HtmlCoverageSummary section508_summary(const Json& wcag_registry, const Json& registry,
                                                 const RuleVerdicts& input) {
  // The WCAG part is computed in full from its own registry, and the input is regrouped separately
  // for the Section 508 entries.
  const Wcag20AaCoverageSummary w = wcag_summary(wcag_registry, input);
  const EntryFigures f = evaluate_entries(registry, verdicts_by_rule(input));
  const Json* scope = scope_of(registry);
  Section508HtmlCoverageSummary s;
  s.registry_id = string_or(registry, "schema", "section508_html_registry.v1");
  s.registry_version = count_member(&registry, "version").value_or(1);
  s.profile_id = string_or(registry, "profile_id", "section508.revised.e205.html");
  s.specific_entries_total = count_member(scope, "total_specific_entries").value_or(f.entries);
  s.inherited_wcag_entries_total = count_member(scope, "inherited_wcag_entry_count").value_or(w.total_entries);
  // With no stated total, the total is inherited plus specific, e.g. 50 + 10 = 60; with 40 + 6
  // mapped, unmapped is then 60 - 46 = 14.
  s.total_entries =
      count_member(scope, "total_entries").value_or(s.inherited_wcag_entries_total + s.specific_entries_total);
  s.mapped_entry_count = w.mapped_entry_count + f.mapped;
  s.implemented_mapped_entry_count = w.implemented_mapped_entry_count + f.implemented;
  s.implemented_mapped_entry_evaluated_count = w.implemented_mapped_entry_evaluated_count + f.evaluated;
  s.implemented_mapped_entry_pending_count = w.implemented_mapped_entry_pending_count + f.pending;
  s.supporting_only_mapped_entry_count = w.supporting_only_mapped_entry_count + f.supporting_only;
  s.planned_only_mapped_entry_count = w.planned_only_mapped_entry_count + f.planned_only;
  s.unmapped_entry_count = minus_floor0(s.total_entries, s.mapped_entry_count);
  s.specific_mapped_entry_count = f.mapped;
  s.specific_implemented_mapped_entry_count = f.implemented;
  s.specific_implemented_mapped_entry_evaluated_count = f.evaluated;
  s.specific_implemented_mapped_entry_pending_count = f.pending;
  s.specific_unmapped_entry_count = minus_floor0(s.specific_entries_total, f.mapped);
  s.inherited_wcag_registry_id = w.registry_id;
  s.inherited_wcag_implemented_mapped_entry_count = w.implemented_mapped_entry_count;
  s.inherited_wcag_implemented_mapped_entry_evaluated_count = w.implemented_mapped_entry_evaluated_count;
  s.inherited_wcag_unmapped_entry_count = w.unmapped_entry_count;
  // The result counts are the WCAG counts plus the specific counts, field by field.
  s.implemented_mapped_result_counts = w.implemented_mapped_result_counts;
  add_counts(s.implemented_mapped_result_counts, f.counts);
  return s;
}

}  // namespace

const GateLevelMap& a11y_default_gate_levels() { return embedded_gate_tables().defaults; }
const ProfileOverrideMap& a11y_profile_gate_overrides() { return embedded_gate_tables().overrides; }

A11yGateTables a11y_gate_tables_from(std::string_view audit_registry_json) {
  return gate_tables(parse_registry(audit_registry_json));
}

Wcag20AaCoverageSummary wcag20aa_coverage_from_rule_verdicts(const RuleVerdicts& verdicts) {
  return wcag_summary(wcag20aa_registry_value(), verdicts);
}

Section508HtmlCoverageSummary section508_html_coverage_from_rule_verdicts(const RuleVerdicts& verdicts) {
  return section508_summary(wcag20aa_registry_value(), section508_html_registry_value(), verdicts);
}

// Unlike the embedded registries, a given text is parsed again on every call.
Wcag20AaCoverageSummary wcag20aa_coverage_over(std::string_view wcag_registry_json, const RuleVerdicts& verdicts) {
  return wcag_summary(parse_registry(wcag_registry_json), verdicts);
}

Section508HtmlCoverageSummary section508_html_coverage_over(std::string_view wcag_registry_json,
                                                            std::string_view section508_registry_json,
                                                            const RuleVerdicts& verdicts) {
  return section508_summary(parse_registry(wcag_registry_json), parse_registry(section508_registry_json), verdicts);
}

}  // namespace vellora::audit_contract
