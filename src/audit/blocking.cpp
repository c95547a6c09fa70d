/*
 * Picks the worst accessibility findings or paged-media audits for a blocking summary, and fills
 * each entry with locating and explaining values from the record's evidence. Both selectors share
 * one pipeline: sorted_candidates filters and orders record positions, and fill_entry reads the
 * first non-blank value of each evidence key. A key built from the id and the location then drops
 * repeats, and a few ids get a fixed remediation hint. The candidate cap is applied before repeats
 * are dropped, so a summary can hold fewer entries than the cap.
 */
#include "audit/blocking.h"

#include <algorithm>
#include <set>
#include <utility>

#include "audit/limits.h"
#include "base/unicode.h"

namespace vellora::audit {

namespace {

// Blank means empty after trimming Unicode white space, so a value of only spaces is treated as
// absent everywhere below.
bool blank(std::string_view s) { return base::trim_unicode_white_space(s).empty(); }

template <class Evidence>
std::optional<std::string> first_selector(const std::vector<Evidence>& evidence) {
  for (const Evidence& e : evidence) {
    // Evidence items are scanned in order; the first present, non-blank selector wins.
    if (e.selector && !blank(*e.selector)) return e.selector;
  }
  return std::nullopt;
}

template <class Evidence>
std::optional<std::string> first_value(const std::vector<Evidence>& evidence, std::string_view name) {
  for (const Evidence& e : evidence) {
    // The first evidence item carrying the name with a non-blank value wins; later items are never
    // consulted for that name.
    for (const auto& [k, v] : e.values) {
      if (k == name && !blank(v)) return v;
    }
  }
  return std::nullopt;
}

// An unsigned decimal with an optional leading "+", nothing else, within 64 bits.
std::optional<uint64_t> page_number(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view s = *text;
  // E.g. "+12" gives 12, while "", "+", "-1", "1.5" and " 12" all give none.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    // Rejects before multiplying whenever v * 10 + d would exceed UINT64_MAX, so the largest
    // 64-bit value itself still parses.
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

// The lookups every entry shares; the caller adds what differs between the two summaries.
template <class Evidence>
BlockingEntry fill_entry(size_t index, bool gate_failed, const std::vector<Evidence>& ev) {
  BlockingEntry e;
  e.index = index;
  e.gate_failed = gate_failed;
  e.selector = first_selector(ev);
  e.dom_path = first_value(ev, "dom_path");
  e.page = page_number(first_value(ev, "page"));
  e.component = first_value(ev, "component");
  e.role = first_value(ev, "role");
  e.tag = first_value(ev, "tag");
  e.id = first_value(ev, "id");
  e.classes = first_value(ev, "classes");
  e.owner_label = first_value(ev, "owner_label");
  e.owner_source = first_value(ev, "owner_source");
  e.suspect_cause_codes = evidence_list_value(first_value(ev, "suspect_cause_codes"));
  e.failure_kind = first_value(ev, "failure_kind");
  // Lang evidence is preferred; title evidence fills the same field only when no observed lang is
  // present.
  e.observed_value = first_value(ev, "observed_lang");
  if (!e.observed_value) e.observed_value = first_value(ev, "observed_title");
  e.expected_value = first_value(ev, "expected_document_lang");
  if (!e.expected_value) e.expected_value = first_value(ev, "expected_document_title");
  return e;
}

bool metadata_mismatch(const BlockingEntry& e) { return e.failure_kind && *e.failure_kind == "metadata_mismatch"; }

// Candidates sorted worst first: the gate-failed records and every fail, warn or manual_needed.
template <class Record, class IdOf>
std::vector<size_t> sorted_candidates(const std::vector<Record>& records, const std::set<std::string>& failed,
                                      IdOf id_of) {
  std::vector<size_t> out;
  for (size_t i = 0; i < records.size(); ++i) {
    const std::string& v = records[i].verdict;
    // A record whose id is gate-failed is kept even with a pass verdict, so every gate failure can
    // surface in the summary.
    if (failed.count(id_of(records[i])) > 0 || v == "fail" || v == "warn" || v == "manual_needed") out.push_back(i);
  }
  // Order is verdict rank descending, then severity rank descending, then id ascending; the stable
  // sort keeps input order on full ties, and unknown strings rank 0 and sort last.
  std::stable_sort(out.begin(), out.end(), [&](size_t a, size_t b) {
    const Record& x = records[a];
    const Record& y = records[b];
    const int vx = a11y_verdict_rank(x.verdict), vy = a11y_verdict_rank(y.verdict);
    if (vx != vy) return vx > vy;
    const int sx = a11y_severity_rank(x.severity), sy = a11y_severity_rank(y.severity);
    if (sx != sy) return sx > sy;
    return id_of(x) < id_of(y);
  });
  // Truncation happens here, before the callers drop entries with repeated keys.
  if (out.size() > kBlockingSummaryMaxCandidates) out.resize(kBlockingSummaryMaxCandidates);
  return out;
}

}  // namespace

// Ranks are compared exactly, and they order both the blocking candidates and the worst-verdict
// choice when findings merge.
int a11y_verdict_rank(std::string_view v) {
  if (v == "fail") return 5;
  if (v == "warn") return 4;
  if (v == "manual_needed") return 3;
  if (v == "pass") return 2;
  if (v == "not_applicable") return 1;
  return 0;
}

int a11y_severity_rank(std::string_view s) {
  if (s == "critical") return 5;
  if (s == "high") return 4;
  if (s == "medium") return 3;
  if (s == "low") return 2;
  if (s == "info") return 1;
  return 0;
}

std::optional<std::vector<std::string>> evidence_list_value(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::vector<std::string> out;
  std::string_view rest = *text;
  // Each piece runs to the next comma or to the end of the text; e.g. " a, ,b " yields ["a", "b"],
  // while "," and "" yield none.
  while (true) {
    const size_t comma = rest.find(',');
    const std::string_view piece = base::trim_unicode_white_space(rest.substr(0, comma));
    if (!piece.empty()) out.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::vector<BlockingEntry> select_a11y_blocking_entries(const std::vector<A11yVerifierFinding>& findings,
                                                        const std::vector<std::string>& failed_rule_ids) {
  // Membership is tested by id, so an id listed several times in failed_rule_ids behaves like one
  // listed once.
  const std::set<std::string> failed(failed_rule_ids.begin(), failed_rule_ids.end());
  auto id_of = [](const A11yVerifierFinding& f) -> const std::string& { return f.rule_id; };
  std::vector<BlockingEntry> out;
  std::set<std::string> seen;
  for (size_t i : sorted_candidates(findings, failed, id_of)) {
    const A11yVerifierFinding& f = findings[i];
    BlockingEntry e = fill_entry(i, failed.count(f.rule_id) > 0, f.evidence);
    // The same rule at the same selector, DOM path and page is reported once, as the first
    // occurrence in sorted order, which is the worst; a missing page leaves that field empty.
    const std::string key = f.rule_id + "|" + e.selector.value_or("") + "|" + e.dom_path.value_or("") + "|" +
                            (e.page ? std::to_string(*e.page) : std::string());
    if (!seen.insert(key).second) continue;
    if (f.rule_id == "vlr.a11y.ids.duplicate_id") {
      e.remediation_hint = "Make IDs unique and update any aria-labelledby/aria-describedby references.";
    } else if (f.rule_id == "vlr.a11y.aria.reference_target_exists") {
      e.remediation_hint = "Ensure every ARIA id reference resolves to an emitted element ID.";
    } else if ((f.rule_id == "vlr.a11y.html.lang_present_valid" ||
                f.rule_id == "vlr.a11y.html.title_present_nonempty") &&
               metadata_mismatch(e)) {
      // Metadata hints for lang and title apply only when the evidence names the failure kind
      // "metadata_mismatch".
      e.remediation_hint =
          "Set document metadata on the Document/PdfEngine path instead of mutating only emitted HTML.";
    }
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<BlockingEntry> select_pmr_blocking_entries(const std::vector<PmrCoreAudit>& audits,
                                                       const std::vector<std::string>& failed_audit_ids) {
  const std::set<std::string> failed(failed_audit_ids.begin(), failed_audit_ids.end());
  auto id_of = [](const PmrCoreAudit& a) -> const std::string& { return a.audit_id; };
  std::vector<BlockingEntry> out;
  std::set<std::string> seen;
  for (size_t i : sorted_candidates(audits, failed, id_of)) {
    const PmrCoreAudit& a = audits[i];
    BlockingEntry e = fill_entry(i, failed.count(a.audit_id) > 0, a.evidence);
    // The first non-blank diagnostic reference across the audit's evidence items is kept.
    for (const PmrCoreEvidence& ev : a.evidence) {
      if (ev.diagnostic_ref && !blank(*ev.diagnostic_ref)) {
        e.diagnostic_ref = ev.diagnostic_ref;
        break;
      }
    }
    // Paged-media entries are keyed by selector and diagnostic reference instead of DOM path and
    // page.
    const std::string key = a.audit_id + "|" + e.selector.value_or("") + "|" + e.diagnostic_ref.value_or("");
    if (!seen.insert(key).second) continue;
    if (a.audit_id == "pmr.layout.page_count_target") {
      e.remediation_hint =
          "Inspect pagination trace ownership and page-break attribution to find the first overflowing authored "
          "region.";
    } else if ((a.audit_id == "pmr.doc.lang_present_valid" || a.audit_id == "pmr.doc.title_present_nonempty") &&
               metadata_mismatch(e)) {
      e.remediation_hint =
          "Set document metadata on the Document/PdfEngine path instead of patching only emitted HTML.";
    }
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace vellora::audit
