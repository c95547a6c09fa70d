/*
 * Builds a paged-media rank report for one HTML text: it parses the accessibility facts once,
 * appends audits in a fixed order (document metadata, layout counts, structure, artifacts), then
 * scores and gates the collected list. Each audit's category, weight, severity and stage come from
 * its contract record, looked up by id in pmr_push_contract_audit; an id without a record adds
 * nothing. score_and_gate reads r.audits, so it must run after every audit group has been pushed.
 * The engine overload takes the expected lang and title from the engine's PDF options.
 */
#include "audit/pmr_core.h"

#include <algorithm>
#include <cmath>

#include "audit_contract/gate_levels.h"
#include "base/ascii.h"
#include "base/unicode.h"
#include "lib/vellora.h"

namespace vellora::audit {

namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

std::string num(uint64_t v) { return std::to_string(v); }
std::string snum(int64_t v) { return std::to_string(v); }

// Wraps the values in a single evidence record; selector and ref stay empty unless given.
std::vector<PmrCoreEvidence> one(Values values, std::optional<std::string> selector = std::nullopt,
                                 std::optional<std::string> ref = std::nullopt) {
  return {PmrCoreEvidence{std::move(selector), std::move(ref), std::move(values)}};
}

// Rounds to two decimals: 87.456 becomes 8745.6, rounds to 8746, then 87.46.
double round2(double x) { return std::round(x * 100.0) / 100.0; }

// The trim only catches a blank text; any white space that remains then fails the character loop.
// "en-US" passes; "-en", "en-" and "en_US" fail.
bool lang_valid(std::string_view l) {
  if (base::trim_unicode_white_space(l).empty() || l.front() == '-' || l.back() == '-') return false;
  for (char c : l)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

// Every audit pushed through here is machine-verified and scored, so its verdict sets a score.
void push(std::vector<PmrCoreAudit>& a, const char* id, const char* verdict, std::string message,
          std::vector<PmrCoreEvidence> evidence = {}) {
  pmr_push_contract_audit(a, id, "machine", verdict, true, std::move(message), std::move(evidence));
}

void document_audits(std::vector<PmrCoreAudit>& a, const A11yVerifierFacts& f, const std::optional<std::string>& lang,
                     const std::optional<std::string>& title) {
  const std::string l = f.html_lang.value_or("");
  const std::string el = lang.value_or("");
  // Starts failed so a missing attribute fails; only the valid-and-matching branch clears it.
  bool lang_failed = true;
  {
    const char* kind = "missing";
    std::string message = "HTML lang attribute is missing.";
    if (f.html_lang) {
      if (!lang_valid(l)) {
        kind = "invalid";
        message = "HTML lang attribute is present but invalid.";
      } else if (!lang || *lang == l) {
        kind = "none";
        message = "HTML lang is present and valid.";
        lang_failed = false;
      } else {
        kind = "metadata_mismatch";
        message = "HTML lang is present and valid in the emitted DOM, but engine metadata persistence mismatched "
                  "(observed DOM=" + l + ", expected metadata=" + el + ").";
      }
    }
    push(a, "pmr.doc.lang_present_valid", lang_failed ? "fail" : "pass", std::move(message),
         one({{"lang", l}, {"observed_lang", l}, {"expected_document_lang", el}, {"failure_kind", kind}}, "html"));
  }
  bool title_failed = true;
  {
    const std::string& t = f.title;
    const std::string et = title.value_or("");
    const char* kind = "none";
    std::string message;
    // A blank title counts as missing even when an expected title is given; otherwise the
    // untrimmed DOM title must equal the expected one exactly.
    if (base::trim_unicode_white_space(t).empty()) {
      kind = "missing";
      message = "Document title is missing or empty.";
    } else if (title && t != et) {
      kind = "metadata_mismatch";
      message = "Document title is present in the emitted DOM, but engine metadata persistence mismatched "
                "(observed DOM=" + t + ", expected metadata=" + et + ").";
    } else {
      message = "Document title is present and non-empty.";
      title_failed = false;
    }
    push(a, "pmr.doc.title_present_nonempty", title_failed ? "fail" : "pass", std::move(message),
         one({{"title", t}, {"observed_title", t}, {"expected_document_title", et}, {"failure_kind", kind}},
             "head > title"));
  }
  // Unscored and manual when neither expected value is supplied. Otherwise it fails whenever
  // either check above failed, including a missing or invalid value and not only a mismatch.
  if (!lang && !title)
    pmr_push_contract_audit(a, "pmr.doc.metadata_engine_persistence", "manual", "manual_needed", false,
                            "Expected metadata not supplied; cannot verify engine persistence.", {});
  else if (lang_failed || title_failed)
    push(a, "pmr.doc.metadata_engine_persistence", "fail", "Engine metadata persistence check failed.");
  else
    push(a, "pmr.doc.metadata_engine_persistence", "pass", "Engine metadata persisted into emitted HTML.");
}

void layout_audits(std::vector<PmrCoreAudit>& a, const PmrCoreInputs& in) {
  const auto& summary = in.pagination_trace_summary;
  {
    // The pagination trace count wins over the component-validation count; with neither, the count
    // is 0 and the audit passes. For example, trace 2 and component 0 gives 2, a fail.
    const std::optional<int64_t> s = summary ? summary->overflow_event_count : std::nullopt;
    const std::optional<int64_t> c = in.overflow_count;
    const int64_t n = s ? *s : c.value_or(0);
    Values v{{"overflow_count", snum(n)}};
    if (s) v.emplace_back("pagination_overflow_event_count", snum(*s));
    if (c) v.emplace_back("component_validation_overflow_count", snum(*c));
    push(a, "pmr.layout.overflow_none", n == 0 ? "pass" : "fail",
         n == 0 ? std::string("No overflow placements detected.") : "Overflow placements detected (" + snum(n) + ").",
         one(std::move(v), std::nullopt,
             std::string(s ? "pagination_trace_summary.overflow_event_count" : "component_validation.overflow_count")));
  }
  {
    // An absent known-loss count is treated as 0 and passes.
    const int64_t k = in.known_loss_count.value_or(0);
    push(a, "pmr.layout.known_loss_none_critical", k == 0 ? "pass" : "fail",
         k == 0 ? std::string("No critical known-loss events detected.")
                : "Known-loss events detected (" + snum(k) + ").",
         one({{"known_loss_count", snum(k)}}, std::nullopt, std::string("component_validation.known_loss_count")));
  }
  {
    const std::optional<int64_t> q = in.source_page_count;
    const std::optional<int64_t> p = summary ? summary->page_count : std::nullopt;
    const std::optional<int64_t> r = in.render_page_count;
    // Needs the source count and at least one render count, the trace count being preferred.
    // Source 3, trace 4, runtime 3 fails on 3 against 4. The evidence ref is set only when the
    // trace count is used.
    if (!q || (!p && !r)) {
      pmr_push_contract_audit(a, "pmr.layout.page_count_target", "manual", "manual_needed", false,
                              "Page-count target could not be evaluated.", {});
    } else {
      const int64_t rendered = p ? *p : *r;
      Values v{{"source_page_count", snum(*q)}, {"render_page_count", snum(rendered)}};
      if (p) v.emplace_back("pagination_trace_page_count", snum(*p));
      if (r) v.emplace_back("runtime_render_page_count", snum(*r));
      std::optional<std::string> ref;
      if (p) ref = "pagination_trace_summary.page_count";
      push(a, "pmr.layout.page_count_target", *q == rendered ? "pass" : "fail",
           *q == rendered ? std::string("Page-count target satisfied.")
                          : "Page-count parity mismatch (source=" + snum(*q) + ", render=" + snum(rendered) + ").",
           one(std::move(v), std::nullopt, std::move(ref)));
    }
  }
}

void structure_audits(std::vector<PmrCoreAudit>& a, const A11yVerifierFacts& f, std::string_view profile) {
  const uint64_t d = f.duplicate_ids.size(), m = f.missing_id_references.size();
  // Passes only when there are no duplicate ids and no dangling id references.
  push(a, "pmr.forms.id_ref_integrity", d == 0 && m == 0 ? "pass" : "fail",
       d == 0 && m == 0 ? "ID and IDREF integrity checks passed." : "Duplicate IDs or missing IDREF targets detected.",
       one({{"duplicate_id_count", num(d)}, {"missing_idref_count", num(m)}}));
  if (f.tables.empty()) {
    pmr_push_contract_audit(a, "pmr.tables.semantic_table_headers", "machine", "not_applicable", false,
                            "No table elements detected.", {});
  } else {
    std::vector<PmrCoreEvidence> evidence;
    bool sound = true;
    for (size_t i = 0; i < f.tables.size(); ++i) {
      const A11yTableFacts& t = f.tables[i];
      // A table without th cells neither adds evidence nor affects the verdict. Each table with th
      // cells needs a caption or at least one scoped th. If no table has th cells, the audit
      // passes with a single table_count record.
      if (t.th_count == 0) continue;
      evidence.push_back(PmrCoreEvidence{std::nullopt, std::nullopt,
                                         {{"table_index", num(i)},
                                          {"has_caption", t.has_caption ? "true" : "false"},
                                          {"th_count", num(t.th_count)},
                                          {"th_scope_count", num(t.th_scope_count)}}});
      sound = sound && (t.has_caption || t.th_scope_count > 0);
    }
    if (evidence.empty())
      evidence.push_back(PmrCoreEvidence{std::nullopt, std::nullopt, {{"table_count", num(f.tables.size())}}});
    push(a, "pmr.tables.semantic_table_headers", sound ? "pass" : "fail",
         sound ? "Semantic table header checks passed." : "Semantic table header checks failed.", std::move(evidence));
  }
  // The profile is compared case-insensitively. The body is lower-cased only for the two signed
  // profiles; the CAV check below reuses it, and "cav" is one of them, so it is filled there.
  const std::string p = base::ascii_lower(profile);
  const bool signed_profile = p == "transactional" || p == "cav";
  const std::string body = signed_profile ? base::ascii_lower(f.body_text) : std::string();
  if (!signed_profile) {
    pmr_push_contract_audit(a, "pmr.signatures.text_semantics_present", "machine", "not_applicable", false,
                            "Not applicable for this profile.", {});
  } else {
    // Substring search, so words that merely contain "signed" or "signature" count as cues too.
    const bool cue = body.find("signature") != std::string::npos || body.find("signed") != std::string::npos;
    const uint64_t g = f.signature_semantic_count;
    auto ev = one({{"signature_semantic_count", num(g)}, {"signature_cue_text_present", cue ? "true" : "false"}});
    // Semantics present pass even without cues; cues without semantics fail; neither is not
    // applicable. Every branch keeps the same evidence.
    if (g > 0) push(a, "pmr.signatures.text_semantics_present", "pass", "Text signature semantics detected.", ev);
    else if (cue) push(a, "pmr.signatures.text_semantics_present", "fail", "No text signature semantics detected.", ev);
    else
      pmr_push_contract_audit(
          a, "pmr.signatures.text_semantics_present", "machine", "not_applicable", false,
          "No signature-bearing content cues detected; signature semantics check not applicable.", ev);
  }
  if (p != "cav") {
    pmr_push_contract_audit(a, "pmr.cav.document_only_content", "machine", "not_applicable", false,
                            "Not a CAV profile.", {});
  } else {
    std::string hits;
    // Each marker found anywhere in the lower-cased body is listed once, joined by ", ".
    for (const char* marker : PMR_CAV_LEAKAGE_MARKERS)
      if (body.find(marker) != std::string::npos) {
        if (!hits.empty()) hits += ", ";
        hits += marker;
      }
    if (!hits.empty())
      push(a, "pmr.cav.document_only_content", "fail",
           "Potential remediation/provenance note leakage detected in CAV deliverable body.", one({{"hits", hits}}));
    else
      push(a, "pmr.cav.document_only_content", "pass", "CAV deliverable body contains document-only content.");
  }
}

void artifact_audits(std::vector<PmrCoreAudit>& a, const A11yVerifierFacts& f, std::string_view html,
                     const PmrCoreInputs& in) {
  // The caller's byte count wins over the size of the text that was parsed.
  const uint64_t h = in.html_bytes.value_or(html.size());
  push(a, "pmr.artifacts.html_emitted", h == 0 ? "fail" : "pass",
       h == 0 ? "HTML artifact missing or empty." : "HTML artifact emitted.");
  // Fails only when a CSS size is given and is zero; an absent size passes.
  const bool css_empty = in.css_bytes && *in.css_bytes == 0;
  push(a, "pmr.artifacts.css_emitted", css_empty ? "fail" : "pass",
       css_empty ? "CSS artifact missing or empty." : "CSS artifact emitted.");
  std::string hrefs;
  for (const std::string& href : f.stylesheet_hrefs) {
    if (!hrefs.empty()) hrefs += ", ";
    hrefs += href;
  }
  auto ev = one({{"hrefs", hrefs}}, std::string("link[rel~=stylesheet]"));
  // Unscored either way; only the warn carries a fix hint.
  if (f.has_linked_stylesheet)
    pmr_push_contract_audit(a, "pmr.artifacts.linked_css_reference", "machine", "pass", false,
                            "HTML artifact includes linked CSS reference.", std::move(ev));
  else
    pmr_push_contract_audit(a, "pmr.artifacts.linked_css_reference", "machine", "warn", false,
                            "HTML artifact does not include linked CSS reference (separate artifact mode).",
                            std::move(ev), "Enable CSS link injection packaging mode for standalone HTML artifacts.");
}

void score_and_gate(PmrCoreReport& r, std::string_view profile, std::string_view mode, const PmrCoreInputs& in) {
  const int64_t queue = in.review_queue_items.value_or(0);
  // A negative queue size is clamped to 0 items.
  const uint64_t n = queue > 0 ? static_cast<uint64_t>(queue) : 0;
  r.manual_debt_item_count = n;
  if (n > 0)
    r.manual_debt.push_back(PmrCoreManualDebtItem{"manual.transcription_quality.review_queue",
                                                  num(n) + " review-queue item(s) require human verification.",
                                                  "medium", std::nullopt});
  double weight_sum = 0.0, score_sum = 0.0, confidence_sum = 0.0;
  // Categories come from the contract list in its order, so a category with no audits still
  // appears, with score 100.
  for (const audit_contract::PmrCategoryDef& def : audit_contract::PMR_CATEGORIES) {
    PmrCoreCategory c;
    c.id = def.id;
    c.name = def.name;
    c.weight = def.weight;
    double s = 0.0, w = 0.0;
    bool any_scored = false;
    uint64_t manual = 0;
    for (const PmrCoreAudit& a : r.audits) {
      if (a.category != def.id) continue;
      ++c.audit_count;
      c.fail_count += a.verdict == "fail";
      c.warn_count += a.verdict == "warn";
      manual += a.verdict == "manual_needed";
      // Only scored audits with a score count. pmr_push_contract_audit gives pass 1, warn 0.5 and
      // fail 0, and leaves manual_needed and not_applicable without a score.
      if (a.scored && a.score) {
        any_scored = true;
        s += *a.score * a.weight;
        w += a.weight;
      }
    }
    // Guards the division when the scored weights sum to zero; any_scored then decides the score
    // anyway.
    if (w == 0.0) w = 1.0;
    // Weighted pass rate as a percentage. A pass of weight 2 and a fail of weight 1 give 2/3,
    // which is 66.67; a category with nothing scored gets 100.
    c.score = any_scored ? std::round(s / w * 100.0 * 100.0) / 100.0 : 100.0;
    // One manual, one warn and two fails give 100 - 10 - 3 - 10 = 77, clamped to the range 0 to
    // 100.
    const double confidence = 100.0 - 10.0 * static_cast<double>(manual) - 3.0 * static_cast<double>(c.warn_count) -
                              5.0 * static_cast<double>(c.fail_count);
    c.confidence = round2(std::clamp(confidence, 0.0, 100.0));
    weight_sum += c.weight;
    score_sum += c.weight * c.score;
    confidence_sum += c.weight * c.confidence;
    r.categories.push_back(std::move(c));
  }
  // The overall score is the category-weighted mean of the category scores; the guard keeps an
  // empty list from dividing by zero.
  if (weight_sum == 0.0) weight_sum = 1.0;
  const double raw = score_sum / weight_sum;
  r.score = r.raw_score = round2(raw);
  double c = confidence_sum / weight_sum;
  // Each review-queue item costs 3 confidence points, up to 25: 4 items cost 12, 10 items cost 25.
  if (n > 0) c = std::clamp(c - std::min(3.0 * static_cast<double>(n), 25.0), 0.0, 100.0);
  r.confidence = round2(c);
  // The band uses the unrounded score, so 94.996 is "good" even though the reported score rounds
  // to 95.00.
  r.band = raw >= 95.0 ? "excellent" : raw >= 85.0 ? "good" : raw >= 70.0 ? "watch" : "poor";

  const std::string_view trimmed = base::trim_unicode_white_space(mode);
  // A blank mode means "error"; any other mode is lower-cased and used as given.
  r.gate.mode = trimmed.empty() ? std::string("error") : base::ascii_lower(trimmed);
  // Only fail and warn verdicts reach the gate. Mode "off" or a per-profile level "off" skips
  // them. A fail at level "error" in mode "error" becomes a gate error; every other case counts as
  // a warning.
  for (const PmrCoreAudit& a : r.audits) {
    if (a.verdict != "fail" && a.verdict != "warn") continue;
    const std::string_view level = audit_contract::pmr_effective_gate_level(profile, a.audit_id);
    if (r.gate.mode == "off" || level == "off") continue;
    if (r.gate.mode == "warn" || a.verdict == "warn" || level != "error") {
      ++r.gate.warn_count;
    } else {
      r.gate.failed_audit_ids.push_back(a.audit_id);
      ++r.gate.error_count;
    }
  }
  // The gate is ok whenever no audit reached error, however many warnings there are.
  r.gate.ok = r.gate.error_count == 0;
  r.mode = r.gate.mode;
  r.evaluated_audit_count = r.audits.size();
  // Counted over the final audit list, so the counts match what the report carries.
  for (const PmrCoreAudit& a : r.audits) {
    r.applicable_audit_count += a.verdict != "not_applicable";
    r.scored_audit_count += a.scored;
    r.manual_needed_count += a.verdict == "manual_needed";
  }
}

}  // namespace

// Builds one audit from its contract record plus the verdict and evidence given here, and appends
// it to the list.
void pmr_push_contract_audit(std::vector<PmrCoreAudit>& audits, std::string_view audit_id,
                             std::string_view verification_mode, std::string_view verdict, bool scored,
                             std::string message, std::vector<PmrCoreEvidence> evidence,
                             std::optional<std::string> fix_hint) {
  const audit_contract::PmrAuditDef* def = audit_contract::pmr_audit_def(audit_id);
  if (def == nullptr) return;  // every id the core passes has a record (a test checks); never abort the host
  PmrCoreAudit a;
  a.audit_id = def->id;
  a.category = def->category;
  a.weight = def->weight;
  a.audit_class = def->audit_class;
  a.verification_mode = verification_mode;
  a.severity = def->severity;
  a.stage = def->stage;
  a.source = "vellora";
  a.verdict = verdict;
  a.scored = scored;
  // A score is set only for a scored audit whose verdict is pass, warn or fail; a scored audit
  // with any other verdict keeps no score and is left out of category scoring.
  if (scored) {
    if (verdict == "pass") a.score = 1.0;
    else if (verdict == "warn") a.score = 0.5;
    else if (verdict == "fail") a.score = 0.0;
  }
  a.message = std::move(message);
  a.fix_hint = std::move(fix_hint);
  a.evidence = std::move(evidence);
  audits.push_back(std::move(a));
}

base::Result<PmrCoreReport> verify_paged_media_rank_html_core(const std::optional<std::string>& document_lang,
                                                              const std::optional<std::string>& document_title,
                                                              std::string_view html, std::string_view profile,
                                                              std::string_view mode, const PmrCoreInputs& inputs) {
  // A parse failure is returned as is, and no audits are built.
  base::Result<A11yVerifierFacts> facts = verify_accessibility_html_facts(html);
  if (!facts) return base::make_error(std::move(facts).error());
  PmrCoreReport r;
  r.profile = std::string(profile);
  r.facts = std::move(facts).value();
  // The order fixes the order of audits in the report; scoring must come last.
  document_audits(r.audits, r.facts, document_lang, document_title);
  layout_audits(r.audits, inputs);
  structure_audits(r.audits, r.facts, profile);
  artifact_audits(r.audits, r.facts, html, inputs);
  score_and_gate(r, profile, mode, inputs);
  return r;
}

base::Result<PmrCoreReport> verify_paged_media_rank_html_core(const Vellora& engine, std::string_view html,
                                                              std::string_view profile, std::string_view mode,
                                                              const PmrCoreInputs& inputs) {
  // Uses the engine's PDF options as the expected lang and title; when they are empty, the
  // metadata checks become lenient or manual.
  return verify_paged_media_rank_html_core(engine.pdf_options().lang, engine.pdf_options().title, html, profile, mode,
                                           inputs);
}

}  // namespace vellora::audit
