/*
 * Collapses pre-render findings into the single other finding of the same rule, for four
 * correlatable rules, and records what was merged. Findings are grouped by rule id. A group merges
 * only when it has at least one pre-render finding and exactly one other finding, which becomes
 * canonical. merge_group folds the members into one finding with the worst verdict and severity
 * and the lowest confidence, tags every evidence item with its origin, and returns a correlation
 * index entry. Stage and source counts are taken before and after, so the observability record
 * shows the effect.
 */
#include "audit/dedup.h"

#include <set>
#include <tuple>
#include <string_view>

#include "audit/blocking.h"
#include "base/unicode.h"

namespace vellora::audit {

namespace {

bool correlatable(std::string_view rule_id) {
  return rule_id == "vlr.a11y.html.title_present_nonempty" || rule_id == "vlr.a11y.structure.single_main" ||
         rule_id == "vlr.a11y.images.alt_or_decorative" || rule_id == "vlr.a11y.headings_labels.present_nonempty";
}

// Both stage and source must match; a pre-render finding from another source counts as a canonical
// candidate instead.
bool is_pre_render(const A11yVerifierFinding& f) { return f.stage == "pre-render" && f.source == "a11y_contract"; }

// Unrecognized confidences rank 0, the lowest, so a merge that contains one adopts it.
int confidence_rank(std::string_view c) {
  if (c == "certain") return 4;
  if (c == "high") return 3;
  if (c == "medium") return 2;
  if (c == "low") return 1;
  return 0;
}

// Everything up to the last character that is not Unicode white space.
std::string_view trim_end_white_space(std::string_view s) {
  // end moves past every code point that is not white space, so it stops just after the last one;
  // all-white text gives an empty view.
  size_t end = 0;
  size_t pos = 0;
  while (pos < s.size()) {
    const char32_t c = base::next_code_point(s, pos);
    if (!base::is_unicode_white_space(c)) end = pos;
  }
  return s.substr(0, end);
}

struct Merged {
  A11yVerifierFinding finding;
  A11yCorrelationIndexEntryRs entry;
};

// The canonical finding (group[0]) with the pre-render members merged into it; positions index `all`.
Merged merge_group(const std::vector<A11yVerifierFinding>& all, const std::vector<size_t>& group) {
  const A11yVerifierFinding& canonical = all[group[0]];
  std::vector<A11yVerifierFinding> members;
  for (size_t p : group) members.push_back(all[p]);
  const auto [stages, sources] = a11y_findings_count_by_stage_source(members);
  const uint64_t merged_count = group.size() - 1;

  Merged out;
  A11yVerifierFinding& m = out.finding;
  m = canonical;
  const A11yVerifierFinding* verdict_of = &members[0];
  const A11yVerifierFinding* severity_of = &members[0];
  const A11yVerifierFinding* confidence_of = &members[0];
  bool any_applicable = false;
  bool any_unknown = false;
  for (const A11yVerifierFinding& f : members) {
    // With >= a later member takes the verdict or severity on an equal rank, whereas confidence
    // uses < so the earliest of the lowest wins.
    if (a11y_verdict_rank(f.verdict) >= a11y_verdict_rank(verdict_of->verdict)) verdict_of = &f;
    if (a11y_severity_rank(f.severity) >= a11y_severity_rank(severity_of->severity)) severity_of = &f;
    if (confidence_rank(f.confidence) < confidence_rank(confidence_of->confidence)) confidence_of = &f;
    any_applicable = any_applicable || f.applicability == "applicable";
    any_unknown = any_unknown || f.applicability == "unknown";
  }
  m.verdict = verdict_of->verdict;
  m.severity = severity_of->severity;
  m.confidence = confidence_of->confidence;
  // A single applicable member makes the result applicable; otherwise any unknown member makes it
  // unknown.
  m.applicability = any_applicable ? "applicable" : any_unknown ? "unknown" : "not_applicable";
  // E.g. a post-emit canonical with two merged members ends "(Correlated 2 pre-render
  // diagnostic(s) into canonical post-emit finding.)".
  m.message = std::string(trim_end_white_space(canonical.message)) + " (Correlated " +
              std::to_string(merged_count) + " pre-render diagnostic(s) into canonical " + canonical.stage +
              " finding.)";

  m.evidence.clear();
  for (size_t i = 0; i < members.size(); ++i) {
    const A11yVerifierFinding& f = members[i];
    std::vector<A11yVerifierEvidence> items = f.evidence;
    // A member without evidence gets one empty item, so its origin still appears in the merged
    // evidence.
    if (items.empty()) items.emplace_back();
    for (A11yVerifierEvidence& item : items) {
      item.values.emplace_back("correlated_origin_stage", f.stage);
      item.values.emplace_back("correlated_origin_source", f.source);
      item.values.emplace_back("correlated_origin_verdict", f.verdict);
      item.values.emplace_back("correlated_primary", i == 0 ? "true" : "false");
      // The trailing number is the member's position in the list given to the dedup, not in its
      // output.
      item.values.emplace_back("correlated_origin_ref",
                               f.rule_id + ":" + f.stage + ":" + f.source + ":" + std::to_string(group[i]));
      m.evidence.push_back(std::move(item));
    }
  }
  A11yVerifierEvidence summary;
  summary.values.emplace_back("correlation_role", "summary");
  summary.values.emplace_back("merged_pre_render_count", std::to_string(merged_count));
  for (const auto& [stage, n] : stages) summary.values.emplace_back("stage_count:" + stage, std::to_string(n));
  for (const auto& [source, n] : sources) summary.values.emplace_back("source_count:" + source, std::to_string(n));
  m.evidence.push_back(std::move(summary));

  // Both counts hold the number of merged pre-render members, since only pre-render findings are
  // ever merged.
  out.entry = A11yCorrelationIndexEntryRs{canonical.rule_id, canonical.stage, canonical.source, m.verdict,
                                          merged_count, merged_count, stages, sources};
  return out;
}

}  // namespace

std::pair<CountMap, CountMap> a11y_findings_count_by_stage_source(const std::vector<A11yVerifierFinding>& findings) {
  std::pair<CountMap, CountMap> out;
  for (const A11yVerifierFinding& f : findings) {
    ++out.first[f.stage];
    ++out.second[f.source];
  }
  return out;
}

A11yDedupResult a11y_dedup_and_correlate_findings(std::vector<A11yVerifierFinding> findings) {
  A11yDedupResult out;
  A11yObservabilitySummaryRs& obs = out.observability;
  // Taken before any finding is moved out below.
  std::tie(obs.original_stage_counts, obs.original_source_counts) = a11y_findings_count_by_stage_source(findings);
  obs.original_finding_count = findings.size();

  std::map<std::string, std::vector<size_t>> groups;
  for (size_t i = 0; i < findings.size(); ++i) groups[findings[i].rule_id].push_back(i);

  // canonical position -> the group (canonical first, then its pre-render findings); merged positions dropped.
  std::map<size_t, std::vector<size_t>> plans;
  std::set<size_t> dropped;
  for (const auto& [rule_id, positions] : groups) {
    // Example: single_main at position 0 (post-emit) and positions 4 and 9 (pre-render) becomes
    // group {0, 4, 9}, and positions 4 and 9 are dropped; two non-pre-render findings of the rule
    // leave every finding of it unmerged.
    if (!correlatable(rule_id) || positions.size() < 2) continue;
    std::vector<size_t> pre;
    std::vector<size_t> rest;
    for (size_t p : positions) (is_pre_render(findings[p]) ? pre : rest).push_back(p);
    if (pre.empty() || rest.size() != 1) continue;
    std::vector<size_t> group{rest[0]};
    group.insert(group.end(), pre.begin(), pre.end());
    dropped.insert(pre.begin(), pre.end());
    plans.emplace(rest[0], std::move(group));
  }

  // Output keeps input order, with a merged finding at its canonical's position; merge_group may
  // read from findings because dropped positions are never moved and the canonical is read before
  // it is moved.
  for (size_t i = 0; i < findings.size(); ++i) {
    if (dropped.count(i) > 0) continue;
    const auto plan = plans.find(i);
    if (plan == plans.end()) {
      out.findings.push_back(std::move(findings[i]));
      continue;
    }
    Merged m = merge_group(findings, plan->second);
    ++obs.dedup_event_count;
    obs.dedup_merged_finding_count += m.entry.merged_finding_count;
    out.findings.push_back(std::move(m.finding));
    out.correlation_index.push_back(std::move(m.entry));
  }
  // Each merge event produces exactly one canonical finding, so the two counts always agree.
  obs.correlated_finding_count = obs.dedup_event_count;
  obs.reported_finding_count = out.findings.size();
  std::tie(obs.stage_counts, obs.source_counts) = a11y_findings_count_by_stage_source(out.findings);
  return out;
}

}  // namespace vellora::audit
