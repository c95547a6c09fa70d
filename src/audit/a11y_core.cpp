/*
 * Turns facts measured from emitted HTML into a list of accessibility verdicts.
 * verify_accessibility_html_core first gathers the facts through verify_accessibility_html_facts
 * and stores them in the report. It then runs four rule groups in fixed order, each appending to
 * the report's findings. Most rules emit through push_direct, which records per-rule
 * applicability, verification mode and confidence; push_a11y_finding emits always-applicable
 * machine findings of certain confidence. The expected language and title come from the caller or
 * the engine's PDF options, and they are only compared when present.
 */
#include "audit/a11y_core.h"

#include "base/ascii.h"
#include "base/debug_quote.h"
#include "base/number_text.h"
#include "base/unicode.h"
#include "lib/vellora.h"

namespace vellora::audit {

namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

// Counts go into evidence as decimal text, e.g. 3 becomes "3".
std::string num(uint64_t v) { return std::to_string(v); }

// Wraps name/value pairs as a single evidence entry with no element selector, the form most rules
// here use.
std::vector<A11yVerifierEvidence> values_only(Values values) {
  return {A11yVerifierEvidence{std::nullopt, std::move(values)}};
}

// A rule's id paired with its verification mode ("machine" or "hybrid" in this file), handed to
// push_direct.
struct Direct {
  const char* rule_id;
  const char* mode;
};

// Builds one finding. When applicable is false the verdict becomes "not_applicable" whatever
// verdict was passed, which is why callers pass "" there. The adapter flag switches stage and
// source from "post-emit"/"vellora" to "adapter"; only the non-interference rule sets it.
void push_direct(std::vector<A11yVerifierFinding>& out, const Direct& rule, bool applicable, const char* verdict,
                 const char* severity, const char* confidence, const char* message,
                 std::vector<A11yVerifierEvidence> evidence, bool adapter = false) {
  A11yVerifierFinding f;
  f.rule_id = rule.rule_id;
  f.applicability = applicable ? "applicable" : "not_applicable";
  f.verification_mode = rule.mode;
  f.verdict = applicable ? verdict : "not_applicable";
  f.severity = severity;
  f.confidence = confidence;
  f.stage = adapter ? "adapter" : "post-emit";
  f.source = adapter ? "adapter" : "vellora";
  f.message = message;
  f.evidence = std::move(evidence);
  out.push_back(std::move(f));
}

// Language, language-of-parts, title and single-main rules. lang and title are the expected
// metadata; when absent, only the DOM values are judged.
void rules_1_to_4(std::vector<A11yVerifierFinding>& out, const A11yVerifierFacts& f,
                  const std::optional<std::string>& lang, const std::optional<std::string>& title) {
  {
    // Checks run missing, then invalid, then metadata mismatch, so each finding carries one
    // failure_kind. For example html_lang "en" with expected "de" is valid, so it fails as
    // metadata_mismatch; with no expected lang it passes.
    const std::string l = f.html_lang.value_or("");
    const std::string e = lang.value_or("");
    const char* kind = "none";
    std::string message;
    if (!f.html_lang) {
      kind = "missing";
      message = "HTML lang attribute is missing.";
    } else if (!a11y_lang_value_is_valid(l)) {
      kind = "invalid";
      message = "HTML lang attribute is present but invalid.";
    } else if (lang && l != e) {
      kind = "metadata_mismatch";
      message = "HTML lang attribute is present and valid in the emitted DOM, but engine metadata persistence "
                "mismatched (observed DOM=" + l + ", expected metadata=" + e + ").";
    } else {
      message = "HTML lang attribute is present and valid.";
    }
    // Any failure_kind other than "none" fails. The evidence repeats the DOM value under both lang
    // and observed_lang, and an absent expected value shows as empty text.
    push_a11y_finding(out, "vlr.a11y.html.lang_present_valid", std::string_view(kind) == "none" ? "pass" : "fail",
                      "high", std::move(message),
                      {A11yVerifierEvidence{"html", Values{{"lang", l}, {"observed_lang", l},
                                                           {"expected_document_lang", e}, {"failure_kind", kind}}}});
  }
  {
    // Not applicable when no descendant carries lang; otherwise a single invalid or empty
    // declaration fails the rule.
    const Direct rule{"vlr.a11y.language.parts_declared_valid_seed", "hybrid"};
    Values v{{"part_lang_attr_count", num(f.part_lang_attr_count)},
             {"invalid_part_lang_attr_count", num(f.invalid_part_lang_attr_count)}};
    if (f.part_lang_attr_count == 0)
      push_direct(out, rule, false, "", "low", "high",
                  "No inline lang declarations on descendant elements detected; language-of-parts rule not "
                  "applicable for this document.",
                  values_only(std::move(v)));
    else if (f.invalid_part_lang_attr_count > 0)
      push_direct(out, rule, true, "fail", "medium", "high",
                  "Invalid or empty inline language-of-parts declarations detected.", values_only(std::move(v)));
    else
      push_direct(out, rule, true, "pass", "low", "high",
                  "Inline language-of-parts declarations are syntactically valid.", values_only(std::move(v)));
  }
  {
    const std::string& t = f.title;
    const std::string e = title.value_or("");
    const char* kind = "none";
    std::string message;
    // Whitespace-only titles count as missing, but the mismatch test compares the untrimmed title,
    // so " Report" against expected "Report" fails as metadata_mismatch.
    if (base::trim_unicode_white_space(t).empty()) {
      kind = "missing";
      message = "Document title is missing or empty.";
    } else if (title && t != e) {
      kind = "metadata_mismatch";
      message = "Document title is present in the emitted DOM, but engine metadata persistence mismatched "
                "(observed DOM=" + t + ", expected metadata=" + e + ").";
    } else {
      message = "Document title is present and non-empty.";
    }
    push_a11y_finding(out, "vlr.a11y.html.title_present_nonempty",
                      std::string_view(kind) == "none" ? "pass" : "fail", "high", std::move(message),
                      {A11yVerifierEvidence{"head > title", Values{{"title", t}, {"observed_title", t},
                                                                   {"expected_document_title", e},
                                                                   {"failure_kind", kind}}}});
  }
  // Both zero and several main elements fail; the message reports the count found.
  push_a11y_finding(out, "vlr.a11y.structure.single_main", f.main_count == 1 ? "pass" : "fail", "medium",
                    f.main_count == 1 ? std::string("Single primary content root detected.")
                                      : "Expected exactly one <main>; found " + num(f.main_count) + ".",
                    {A11yVerifierEvidence{"main", Values{{"count", num(f.main_count)}}}});
}

// Naming, image-alternative and the three informative-figure rules.
void rules_5_to_9(std::vector<A11yVerifierFinding>& out, const A11yVerifierFacts& f) {
  {
    const Direct rule{"vlr.a11y.headings_labels.present_nonempty", "hybrid"};
    // Empty headings, labels and aria-labels are summed: any of them fails, and only when all are
    // zero can an unlabeled region lower the verdict to warn. The clean pass is reported at medium
    // confidence.
    const uint64_t n = f.empty_heading_count + f.empty_label_count + f.empty_aria_label_count;
    auto ev = [&] {
      return values_only({{"empty_heading_count", num(f.empty_heading_count)},
                          {"empty_label_count", num(f.empty_label_count)},
                          {"empty_aria_label_count", num(f.empty_aria_label_count)},
                          {"unlabeled_region_count", num(f.unlabeled_region_count)}});
    };
    if (n > 0)
      push_direct(out, rule, true, "fail", "high", "high", "Empty heading/label naming signals detected.", ev());
    else if (f.unlabeled_region_count > 0)
      push_direct(out, rule, true, "warn", "medium", "high",
                  "Headings/labels are non-empty, but some region landmarks are unlabeled.", ev());
    else
      push_direct(out, rule, true, "pass", "medium", "medium",
                  "No empty headings/labels or unlabeled regions detected.", ev());
  }
  {
    const Direct rule{"vlr.a11y.images.alt_or_decorative", "machine"};
    auto ev = [&] {
      return values_only({{"image_count", num(f.image_count)},
                          {"image_missing_alt_count", num(f.image_missing_alt_count)},
                          {"image_title_only_count", num(f.image_title_only_count)},
                          {"image_semantic_conflict_count", num(f.image_semantic_conflict_count)}});
    };
    // Images with missing alt or conflicting semantics fail before title-only images get a chance
    // to warn; the not-applicable finding carries no evidence.
    if (f.image_count == 0)
      push_direct(out, rule, false, "", "low", "high",
                  "No img/svg elements detected; non-text-content image rule not applicable.", {});
    else if (f.image_missing_alt_count > 0 || f.image_semantic_conflict_count > 0)
      push_direct(out, rule, true, "fail", "high", "high", "Image text alternative errors detected.", ev());
    else if (f.image_title_only_count > 0)
      push_direct(out, rule, true, "warn", "medium", "high",
                  "Some images rely on title without alt/ARIA text alternatives.", ev());
    else
      push_direct(out, rule, true, "pass", "medium", "high",
                  "Image text alternatives/decorative semantics look consistent.", ev());
  }
  // Shared gate for the three figure rules: with no informative figures all three are not
  // applicable, even if their problem counts are nonzero.
  const bool figures = f.figure_informative_count > 0;
  // Each figure rule tests one problem count against zero. The severity argument applies to both
  // the problem and pass findings, while the not-applicable one is always low severity.
  auto figure_rule = [&](const char* id, const char* na_message, uint64_t count, const char* bad_verdict,
                         const char* bad_message, const char* good_message, const char* severity, Values values) {
    const Direct rule{id, "machine"};
    if (!figures) push_direct(out, rule, false, "", "low", "high", na_message, values_only(std::move(values)));
    else if (count > 0) push_direct(out, rule, true, bad_verdict, severity, "high", bad_message, values_only(values));
    else push_direct(out, rule, true, "pass", severity, "high", good_message, values_only(std::move(values)));
  };
  figure_rule("vlr.a11y.figure.alt_length_budget_seed",
              "No informative figures detected; figure alt-length budget rule not applicable.",
              f.figure_alt_over_budget_count, "warn", "Figure alternative text exceeds recommended length budget.",
              "Informative figure alternative text lengths are within the recommended budget.", "medium",
              {{"figure_informative_count", num(f.figure_informative_count)},
               {"figure_alt_length_budget", num(f.figure_alt_length_budget)},
               {"figure_alt_over_budget_count", num(f.figure_alt_over_budget_count)},
               {"figure_max_alt_len", num(f.figure_max_alt_len)}});
  // The threshold is printed in shortest form and the highest similarity seen with three decimals.
  figure_rule("vlr.a11y.figure.caption_redundancy_seed",
              "No informative figures detected; figure caption-redundancy rule not applicable.",
              f.figure_caption_redundancy_count, "warn",
              "Figure alt and figcaption content appear near-duplicate; announce-once optimization recommended.",
              "Figure alt and figcaption content are sufficiently distinct.", "medium",
              {{"figure_informative_count", num(f.figure_informative_count)},
               {"figure_caption_redundancy_threshold", base::format_shortest(f.figure_caption_redundancy_threshold)},
               {"figure_caption_redundancy_count", num(f.figure_caption_redundancy_count)},
               {"figure_max_caption_similarity", base::format_fixed(f.figure_max_caption_similarity, 3)}});
  // The only figure rule whose problem verdict is fail rather than warn, and the only one at high
  // severity.
  figure_rule("vlr.a11y.figure.missing_effective_text_seed",
              "No informative figures detected; missing-effective-figure-text rule not applicable.",
              f.figure_missing_effective_text_count, "fail",
              "Informative figure(s) missing effective text alternatives (alt/ARIA/caption).",
              "Informative figures expose effective text alternatives (alt/ARIA/caption).", "high",
              {{"figure_informative_count", num(f.figure_informative_count)},
               {"figure_missing_effective_text_count", num(f.figure_missing_effective_text_count)}});
}

// Description-list, form, focus-order, link-purpose and sensory-phrase rules.
void rules_10_to_16(std::vector<A11yVerifierFinding>& out, const A11yVerifierFacts& f) {
  // Description-list rules are always applicable: a nonzero problem count warns, zero passes, and
  // both carry the dl block count beside the problem count.
  auto dl_rule = [&](const char* id, uint64_t count, const char* count_name, const char* warn, const char* pass) {
    push_direct(out, Direct{id, "machine"}, true, count > 0 ? "warn" : "pass", "medium", "high",
                count > 0 ? warn : pass,
                values_only({{"dl_block_count", num(f.dl_block_count)}, {count_name, num(count)}}));
  };
  dl_rule("vlr.a11y.dl.fragmentation_seed", f.dl_fragmentation_count, "dl_fragmentation_count",
          "Adjacent description-list siblings detected; consolidate into a single logical list where possible.",
          "No adjacent description-list fragmentation detected.");
  dl_rule("vlr.a11y.dl.group_consistency_seed", f.dl_group_consistency_count, "dl_group_consistency_count",
          "Repeated tiny description-list groups detected with similar structure; unify group semantics.",
          "Description-list grouping consistency looks stable.");
  // Form rules are not applicable, with no evidence, when the population count is zero. Otherwise
  // any problem fails with high severity and none passes with medium severity, both at medium
  // confidence.
  auto form_rule = [&](const char* id, const char* pop_name, uint64_t pop, const char* prob_name, uint64_t prob,
                       const char* na, const char* fail, const char* pass) {
    const Direct rule{id, "hybrid"};
    if (pop == 0) push_direct(out, rule, false, "", "low", "high", na, {});
    else
      push_direct(out, rule, true, prob > 0 ? "fail" : "pass", prob > 0 ? "high" : "medium", "medium",
                  prob > 0 ? fail : pass, values_only({{pop_name, num(pop)}, {prob_name, num(prob)}}));
  };
  form_rule("vlr.a11y.forms.labels_or_instructions_present", "form_control_count", f.form_control_count,
            "unlabeled_form_control_count", f.unlabeled_form_control_count,
            "No form controls detected; labels/instructions rule not applicable.", "Unlabeled form controls detected.",
            "Detected form controls have label/ARIA naming signals.");
  // This rule's population is the invalid controls, so a form with no invalid controls is not
  // applicable here even if it has many controls.
  form_rule("vlr.a11y.forms.error_identification_present", "invalid_form_control_count", f.invalid_form_control_count,
            "unidentified_error_form_control_count", f.unidentified_error_form_control_count,
            "No invalid form controls detected; error-identification rule not applicable.",
            "Invalid form controls without associated error-identification text detected.",
            "Invalid form controls expose associated error-identification text signals.");
  {
    const Direct rule{"vlr.a11y.focus.order_seed", "hybrid"};
    // Focus targets are links plus form controls, and tabindex is only judged when at least one
    // exists. Positive tabindex is reported ahead of invalid tabindex, and both only warn, asking
    // for manual review.
    const uint64_t targets = f.form_control_count + f.link_count;
    auto ev = [&] {
      return values_only({{"interactive_focus_target_count", num(targets)},
                          {"link_count", num(f.link_count)},
                          {"form_control_count", num(f.form_control_count)},
                          {"tabindex_attr_count", num(f.tabindex_attr_count)},
                          {"positive_tabindex_count", num(f.positive_tabindex_count)},
                          {"invalid_tabindex_count", num(f.invalid_tabindex_count)}});
    };
    if (targets == 0)
      push_direct(out, rule, false, "", "medium", "high",
                  "No interactive links or form controls detected; focus-order seed not applicable.", ev());
    else if (f.positive_tabindex_count > 0)
      push_direct(out, rule, true, "warn", "medium", "medium",
                  "Positive tabindex values detected; focus order may diverge from DOM order and requires manual "
                  "review.",
                  ev());
    else if (f.invalid_tabindex_count > 0)
      push_direct(out, rule, true, "warn", "medium", "medium",
                  "Invalid tabindex values detected; focus order behavior may be inconsistent and requires manual "
                  "review.",
                  ev());
    else
      push_direct(out, rule, true, "pass", "medium", "medium",
                  "No positive/invalid tabindex focus-order override signals detected for interactive content.", ev());
  }
  {
    const Direct rule{"vlr.a11y.links.purpose_in_context", "hybrid"};
    auto ev = [&] {
      return values_only({{"link_count", num(f.link_count)},
                          {"unnamed_link_count", num(f.unnamed_link_count)},
                          {"generic_link_text_count", num(f.generic_link_text_count)}});
    };
    // Unnamed links fail before generic link text is considered; generic text alone only warns.
    if (f.link_count == 0)
      push_direct(out, rule, false, "", "low", "high", "No links detected; link-purpose rule not applicable.", {});
    else if (f.unnamed_link_count > 0)
      push_direct(out, rule, true, "fail", "high", "medium", "Links without discernible text purpose signals detected.",
                  ev());
    else if (f.generic_link_text_count > 0)
      push_direct(out, rule, true, "warn", "medium", "medium",
                  "Generic link text detected; contextual purpose may require manual review.", ev());
    else
      push_direct(out, rule, true, "pass", "medium", "medium", "Detected links have discernible text purpose signals.",
                  ev());
  }
  {
    // Matched as plain substrings of the lower-cased body text, each phrase counted once however
    // often it appears. For "On the left side" both "on the left" and "left side" hit, giving
    // count 2 and hits "on the left|left side".
    static constexpr const char* kPhrases[] = {"see above",       "see below",         "shown above", "shown below",
                                               "on the left",     "on the right",      "left side",   "right side",
                                               "top of the page", "bottom of the page", "red button",  "green button",
                                               "blue button"};
    const std::string text = base::ascii_lower(f.body_text);
    std::string hits;
    uint64_t count = 0;
    for (const char* p : kPhrases)
      if (text.find(p) != std::string::npos) {
        // The separator goes before every hit after the first, so hits keeps table order without a
        // leading or trailing bar.
        if (count++ > 0) hits.push_back('|');
        hits += p;
      }
    // Always applicable: any hit warns at medium confidence, while no hits pass at high
    // confidence.
    push_direct(out, Direct{"vlr.a11y.instructions.sensory_characteristics_seed", "hybrid"}, true,
                count > 0 ? "warn" : "pass", "medium", count > 0 ? "medium" : "high",
                count > 0 ? "Potential sensory-characteristics instruction phrases detected; manual review required."
                          : "No obvious sensory-characteristics instruction phrases detected.",
                values_only({{"sensory_phrase_hit_count", num(count)}, {"sensory_phrase_hits", hits}}));
  }
}

// Id and ARIA-reference rules, redundant-semantics rules, the profile-gated signature rule and the
// non-interference rule.
void rules_17_to_22(std::vector<A11yVerifierFinding>& out, const A11yVerifierFacts& f, std::string_view profile) {
  // One critical failure per duplicate id, in the facts' order; a single pass is emitted only when
  // the list is empty.
  for (const std::string& id : f.duplicate_ids)
    push_a11y_finding(out, "vlr.a11y.ids.duplicate_id", "fail", "critical",
                      "Duplicate id " + base::debug_quote(id) + " detected.", values_only({{"id", id}}));
  if (f.duplicate_ids.empty())
    push_a11y_finding(out, "vlr.a11y.ids.duplicate_id", "pass", "critical", "No duplicate IDs detected.", {});
  // Same pattern for ARIA references: each pair is the referencing attribute and the id it names,
  // giving one failure per pair.
  for (const auto& [attr, target] : f.missing_id_references)
    push_a11y_finding(out, "vlr.a11y.aria.reference_target_exists", "fail", "critical",
                      attr + " references missing id " + base::debug_quote(target) + ".",
                      values_only({{"attr", attr}, {"target_id", target}}));
  if (f.missing_id_references.empty())
    push_a11y_finding(out, "vlr.a11y.aria.reference_target_exists", "pass", "critical",
                      "No broken ARIA ID references detected.", {});
  // Redundant explicit roles and redundant ARIA states only ever warn, never fail.
  push_a11y_finding(out, "vlr.a11y.aria.redundant_role_native_seed", f.redundant_role_native_count > 0 ? "warn" : "pass",
                    "medium",
                    f.redundant_role_native_count > 0
                        ? "Explicit roles duplicate native semantics on one or more elements."
                        : "No obvious redundant explicit-role/native-semantic duplication detected.",
                    values_only({{"redundant_role_native_count", num(f.redundant_role_native_count)}}));
  push_a11y_finding(out, "vlr.a11y.aria.redundant_state_native_seed",
                    f.redundant_state_native_count > 0 ? "warn" : "pass", "medium",
                    f.redundant_state_native_count > 0
                        ? "ARIA state/property duplicates equivalent native HTML state on one or more elements."
                        : "No obvious redundant ARIA state/native-state duplication detected.",
                    values_only({{"redundant_state_native_count", num(f.redundant_state_native_count)}}));
  // The profile is compared case-insensitively; the signature rule is emitted only for
  // "transactional" or "cav" and is absent from other reports.
  const std::string p = base::ascii_lower(profile);
  if (p == "transactional" || p == "cav") {
    const std::string text = base::ascii_lower(f.body_text);
    // A plain substring test, so any word containing "signed" or "signature" counts as a cue.
    const bool cue = text.find("signature") != std::string::npos || text.find("signed") != std::string::npos;
    // Signature semantics pass even without a cue; a cue without them fails; neither gives a
    // not_applicable verdict through the always-applicable helper.
    const char* verdict = f.signature_semantic_count > 0 ? "pass" : cue ? "fail" : "not_applicable";
    const char* message = f.signature_semantic_count > 0 ? "Signature fields include text-first semantics."
                          : cue ? "No text-first signature semantics detected."
                                : "No signature-bearing content cues detected; signature semantics check not "
                                  "applicable.";
    push_a11y_finding(out, "vlr.a11y.signatures.text_semantics_present", verdict, "medium", message,
                      values_only({{"signature_semantic_count", num(f.signature_semantic_count)},
                                   {"signature_cue_text_present", cue ? "true" : "false"}}));
  }
  // Sum of six active-content counts, so any one being nonzero warns. This is the only finding
  // staged as adapter output.
  const uint64_t risk = f.script_element_count + f.embedded_active_content_count + f.autoplay_media_count +
                        f.blink_marquee_count + f.inline_event_handler_attr_count + f.meta_refresh_count;
  push_direct(out, Direct{"vlr.a11y.claim.non_interference_seed", "hybrid"}, true, risk > 0 ? "warn" : "pass",
              "medium", risk > 0 ? "medium" : "high",
              risk > 0 ? "Potential non-interference risk signals detected; manual review required."
                       : "No obvious active-content non-interference risk signals detected in emitted HTML.",
              values_only({{"script_element_count", num(f.script_element_count)},
                           {"embedded_active_content_count", num(f.embedded_active_content_count)},
                           {"autoplay_media_count", num(f.autoplay_media_count)},
                           {"blink_marquee_count", num(f.blink_marquee_count)},
                           {"inline_event_handler_attr_count", num(f.inline_event_handler_attr_count)},
                           {"meta_refresh_count", num(f.meta_refresh_count)}}),
              true);
}

}  // namespace

// Emits an applicable, machine-verified finding with certain confidence at the post-emit stage;
// callers choose only the rule, verdict, severity, message and evidence.
void push_a11y_finding(std::vector<A11yVerifierFinding>& findings, std::string_view rule_id, std::string_view verdict,
                       std::string_view severity, std::string message, std::vector<A11yVerifierEvidence> evidence) {
  A11yVerifierFinding f;
  f.rule_id = rule_id;
  f.applicability = "applicable";
  f.verification_mode = "machine";
  f.verdict = verdict;
  f.severity = severity;
  f.confidence = "certain";
  f.stage = "post-emit";
  f.source = "vellora";
  f.message = std::move(message);
  f.evidence = std::move(evidence);
  findings.push_back(std::move(f));
}

// Fails only if fact extraction fails, returning that error unchanged with no findings.
base::Result<A11yVerifierCoreReport> verify_accessibility_html_core(const std::optional<std::string>& document_lang,
                                                                    const std::optional<std::string>& document_title,
                                                                    std::string_view html, std::string_view profile) {
  base::Result<A11yVerifierFacts> facts = verify_accessibility_html_facts(html);
  if (!facts) return base::make_error(std::move(facts).error());
  A11yVerifierCoreReport report;
  report.profile = std::string(profile);
  report.facts = std::move(facts).value();
  // Rules read the facts already moved into the report, so the stored facts are exactly what the
  // findings were judged from.
  const A11yVerifierFacts& f = report.facts;
  // Group order fixes the order of findings in the report.
  rules_1_to_4(report.findings, f, document_lang, document_title);
  rules_5_to_9(report.findings, f);
  rules_10_to_16(report.findings, f);
  rules_17_to_22(report.findings, f, profile);
  return report;
}

// Uses the engine's PDF options lang and title as the expected metadata for the lang and title
// rules.
base::Result<A11yVerifierCoreReport> verify_accessibility_html_core(const Vellora& engine, std::string_view html,
                                                                    std::string_view profile) {
  return verify_accessibility_html_core(engine.pdf_options().lang, engine.pdf_options().title, html, profile);
}

}  // namespace vellora::audit
