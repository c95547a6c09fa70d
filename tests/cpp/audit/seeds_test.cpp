/*
 * Tests for the accessibility adapter layer: mode parsing, the claim-path table, the CSS focus
 * scan, the seed findings appended after the core run, pre-render diagnostics and the report plan
 * that combines them. seeds() runs the core on a page and then appends seed findings, using claim
 * flags and a CSS file written to the test temp directory. flags_with turns outer/inner path names
 * into the flag array indexed like kClaimPaths. The plan tests feed core and seed findings to
 * plan_a11y_report and check counts, gate, status and claim readiness.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include <unistd.h>

#include "audit/a11y_report.h"
#include "audit/seeds.h"

namespace vellora::audit {
namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

// Wraps a fragment in main inside a page that has a lang and a title.
std::string d0_with(const std::string& body) {
  return "<html lang=\"en\"><head><title>T</title></head><body><main>" + body + "</main></body></html>";
}
const std::string kD0 = d0_with("<p>x</p>");

// CTest runs each test in its own process, side by side: the file name carries the process id so two tests never
// share (and rewrite) one file.
std::string write_css(const std::string& name, const std::string& text) {
  const std::string path =
      testing::TempDir() + "seeds_test_" + std::to_string(::getpid()) + "_" + name + ".css";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // its path is returned.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Every call reuses this process's "seeds" CSS file and overwrites it with the given text.
std::vector<A11yVerifierFinding> seeds(const std::string& html, const ClaimFlags& flags = {},
                                       const std::string& css = "", const std::string& profile = "strict") {
  const auto core = verify_accessibility_html_core(std::nullopt, std::nullopt, html, profile).value();
  std::vector<A11yVerifierFinding> out;
  append_adapter_seed_findings(out, core, flags, write_css("seeds", css));
  return out;
}

// Sets each flag whose outer and inner names both match. An unknown pair records a non-fatal
// failure and sets nothing.
ClaimFlags flags_with(std::initializer_list<std::pair<const char*, const char*>> on) {
  ClaimFlags f{};
  for (const auto& [outer, inner] : on) {
    bool found = false;
    for (size_t i = 0; i < kClaimPathCount; ++i) {
      if (std::string(kClaimPaths[i].outer) == outer && std::string(kClaimPaths[i].inner) == inner) {
        f[i] = true;
        found = true;
      }
    }
    EXPECT_TRUE(found) << outer << "." << inner;
  }
  return f;
}

TEST(A11yMode, TrimsFoldsAsciiAndDefaultsToError) {
  const std::pair<const char*, const char*> cases[] = {
      {" WARN ", "warn"}, {"Off", "off"}, {"", "error"}, {"   ", "error"}, {"error", "error"}, {"\u00a0off\n", "off"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(parse_a11y_mode(in), std::optional<std::string>(out)) << in;
  for (const char* bad : {"strict", " bad ", "OFF!", "\u212aeep"}) EXPECT_FALSE(parse_a11y_mode(bad)) << bad;
  EXPECT_EQ(invalid_a11y_mode_message("strict"), "invalid mode \"strict\" (expected off|warn|error)");
  EXPECT_EQ(invalid_a11y_mode_message(" bad "), "invalid mode \" bad \" (expected off|warn|error)");
  // The error message quotes the raw, untrimmed input, escaping newlines, quotes and backslashes.
  EXPECT_EQ(invalid_a11y_mode_message("a\nb\"\\"), "invalid mode \"a\\nb\\\"\\\\\" (expected off|warn|error)");
}

TEST(ClaimPaths, SixtySevenDistinctPathsInReadingOrder) {
  std::set<std::string> seen;
  // Every outer.inner pair must be unique.
  for (const ClaimPath& p : kClaimPaths) EXPECT_TRUE(seen.insert(std::string(p.outer) + "." + p.inner).second);
  EXPECT_EQ(seen.size(), 67u);
  EXPECT_EQ(std::string(kClaimPaths[2].inner), "consistent_identification_assessed");
  EXPECT_EQ(std::string(kClaimPaths[66].inner), "nara_exception_determination_recorded");
}

TEST(CssScan, PlainLowerCasedSubstringCounts) {
  // Matching is on lower-cased plain substrings: ":focus-visible" and text inside CSS comments
  // both count. One space after the colon still matches, but two spaces, a tab or a space before
  // the colon do not.
  const std::tuple<const char*, uint64_t, uint64_t> cases[] = {
      {"a:FOCUS{outline:none}", 1, 1},   {"input{OUTLINE: 0}", 0, 1},      {"a:focus-visible{outline:2px solid}", 1, 0},
      {"a{outline : none}", 0, 0},       {"a{outline:  none}", 0, 0},      {"a{outline:\tnone}", 0, 0},
      {"a{outline:0px;outline-width:0}", 0, 2}, {":focus:focus", 2, 0}, {"", 0, 0},
      {"/* :focus */ a{outline-width: 0}", 1, 1}};
  for (const auto& [css, focus, outline] : cases) {
    EXPECT_EQ(css_focus_signal_counts(css), (CssFocusSignals{focus, outline})) << css;
  }
  // A file with invalid UTF-8, or a missing file, gives zero counts.
  EXPECT_EQ(css_file_focus_signal_counts(write_css("bad_utf8", "a:focus{}\xff")), CssFocusSignals{});
  EXPECT_EQ(css_file_focus_signal_counts(testing::TempDir() + "no_such_file.css"), CssFocusSignals{});
}

TEST(Seeds, EveryMessageComesFromTheTablesAndEveryOutcomeIsDistinct) {
  std::set<std::pair<int, std::string>> keys;
  for (const auto* table : {&kSeedMessagesFirstGroup, &kSeedMessagesSecondGroup}) {
    for (const SeedMessage& m : *table) {
      // Each (seed, outcome) pair appears in only one table entry, and no message is empty.
      EXPECT_TRUE(keys.insert({m.seed, m.outcome}).second) << m.seed << " " << m.outcome;
      EXPECT_NE(std::string(m.message), "");
    }
  }
  std::set<std::string> messages;
  for (const auto* table : {&kSeedMessagesFirstGroup, &kSeedMessagesSecondGroup})
    for (const SeedMessage& m : *table) messages.insert(m.message);
  ClaimFlags all;
  all.fill(true);
  for (const std::string& html : {kD0, d0_with("<a href=x>go</a><input><div onclick=f()>x</div><script></script>")}) {
    for (const ClaimFlags& f : {ClaimFlags{}, all}) {
      for (const char* profile : {"strict", "TRANSACTIONAL"}) {
        const auto out = seeds(html, f, "a:focus{}", profile);
        // Across both pages, no flags or all flags, and both profiles, there are always 29 seeds.
        // Each uses a table message, comes from the adapter stage with hybrid mode, never fails,
        // and has one evidence entry without a selector.
        ASSERT_EQ(out.size(), 29u);
        for (const A11yVerifierFinding& s : out) {
          EXPECT_EQ(messages.count(s.message), 1u) << s.rule_id << ": " << s.message;
          EXPECT_EQ(s.stage, "adapter");
          EXPECT_EQ(s.verification_mode, "hybrid");
          EXPECT_NE(s.verdict, "fail");
          ASSERT_EQ(s.evidence.size(), 1u);
          EXPECT_FALSE(s.evidence[0].selector.has_value());
        }
      }
    }
  }
}

TEST(Seeds, KeyboardSeedWithRecordedReview) {
  const auto out = seeds(d0_with("<a href=\"x\">go</a>"),
                         flags_with({{"wcag20", "keyboard_assessed"}, {"wcag20", "keyboard_basis_recorded"}}));
  // Index 1 is the keyboard seed.
  const A11yVerifierFinding& s = out[1];
  EXPECT_EQ(s.rule_id, "vlr.a11y.keyboard.operable_seed");
  EXPECT_EQ(s.verdict, "pass");
  EXPECT_EQ(s.message, "Keyboard-operability review evidence is recorded for interactive components.");
  std::vector<std::string> v;
  for (const auto& [k, x] : s.evidence[0].values) v.push_back(x);
  // The evidence values in order: one link, three zero counts (one of them zero-valued besides the
  // link), and the two recorded flags as "true".
  EXPECT_EQ(v, (std::vector<std::string>{"1", "0", "0", "1", "0", "true", "true"}));
}

TEST(Seeds, ClickHandlerOnlyDocument) {
  const auto out = seeds(d0_with("<div onclick=\"f()\">x</div>"));
  EXPECT_EQ(out[1].verdict, "manual_needed");
  // With no keyboard target the keyboard seed falls back to seed 2's pointer message.
  EXPECT_EQ(out[1].message, seed_message(2, "manual_needed_pointer"));
  EXPECT_EQ(out[1].evidence[0].values[0],
            (std::pair<std::string, std::string>{"interactive_keyboard_target_count", "0"}));
  // Seeds are numbered from 1, so seed n sits at index n - 1.
  for (int seed : {3, 7, 28, 29}) EXPECT_EQ(out[seed - 1].verdict, "not_applicable") << seed;
}

TEST(Seeds, ProfileScopeAndDeterminations) {
  // The profile matches in any case, but a leading space stops the match, leaving the first seed
  // not applicable.
  EXPECT_EQ(seeds(kD0, {}, "", "Transactional")[0].confidence, "medium");
  EXPECT_EQ(seeds(kD0, {}, "", " transactional")[0].verdict, "not_applicable");
  const auto timing = seeds(kD0, flags_with({{"wcag20", "timing_adjustable_assessed"},
                                             {"wcag20", "timing_adjustable_basis_recorded"}}))[7];
  EXPECT_EQ(timing.verdict, "not_applicable");
  // The two recorded timing flags appear as "true" at evidence positions 2 and 3.
  EXPECT_EQ(timing.evidence[0].values[2].second, "true");
  EXPECT_EQ(timing.evidence[0].values[3].second, "true");
  EXPECT_EQ(seeds(kD0, flags_with({{"section508", "nara_exception_determination_recorded"}}))[25].verdict, "pass");
  EXPECT_EQ(seeds(kD0, flags_with({{"section508", "public_facing_determination_recorded"}}))[23].verdict,
            "manual_needed");
  const auto tech = seeds(d0_with("<script></script>"),
                          flags_with({{"technology_support", "assessed"}, {"technology_support", "basis_recorded"}}));
  EXPECT_EQ(tech[22].verdict, "warn");
  // The body text "é" is two bytes but counts as one character.
  EXPECT_EQ(seeds(d0_with("\xc3\xa9"))[19].evidence[0].values.back(),
            (std::pair<std::string, std::string>{"body_text_char_count", "1"}));
}

TEST(Seeds, FocusVisibleFollowsTheCssScan) {
  const std::string link = d0_with("<a href=\"x\">go</a>");
  const std::pair<const char*, const char*> cases[] = {{"a:FOCUS{outline:none}", "pass"},
                                                       {"input{OUTLINE: 0}", "warn"},
                                                       {"a{outline : none}", "manual_needed"},
                                                       {"", "manual_needed"}};
  // The last seed follows the scan: a focus rule passes, an outline reset without a focus rule
  // warns, and neither gives manual_needed.
  for (const auto& [css, verdict] : cases) EXPECT_EQ(seeds(link, {}, css)[28].verdict, verdict) << css;
}

TEST(PreRender, CodesSeveritiesMessagesAndPaths) {
  // The code is trimmed and case-folded to find the rule, but the evidence keeps it as given. The
  // DOM path becomes the selector.
  auto f = pre_render_finding({" ID_DUPLICATE ", "ERROR", "dup", "html > body"});
  ASSERT_TRUE(f);
  EXPECT_EQ(f->rule_id, "vlr.a11y.ids.duplicate_id");
  EXPECT_EQ(f->verdict, "fail");
  EXPECT_EQ(f->severity, "critical");
  EXPECT_EQ(f->evidence[0].values[0].second, " ID_DUPLICATE ");
  EXPECT_EQ(f->evidence[0].selector, std::optional<std::string>("html > body"));
  EXPECT_FALSE(pre_render_finding({"id_duplicate", "error", "", ""}));
  // A blank message falls back to the code, and an empty DOM path gives no selector while still
  // being recorded in the values.
  f = pre_render_finding({"MAIN_MULTIPLE", "Error ", "   ", ""});
  EXPECT_EQ(f->verdict, "fail");
  EXPECT_EQ(f->severity, "high");
  EXPECT_EQ(f->message, "MAIN_MULTIPLE");
  EXPECT_FALSE(f->evidence[0].selector.has_value());
  EXPECT_EQ(f->evidence[0].values, (Values{{"code", "MAIN_MULTIPLE"}, {"dom_path", ""}}));
  for (const char* severity : {"warning", ""}) {
    // Both "warning" and an empty severity map to a medium warn.
    f = pre_render_finding({"LABEL_EMPTY", severity, "m", ""});
    EXPECT_EQ(f->verdict, "warn");
    EXPECT_EQ(f->severity, "medium");
  }
}

TEST(A11yPlan, CleanDocumentCountsGateAndReadiness) {
  const auto core = verify_accessibility_html_core(std::nullopt, std::nullopt, kD0, "strict").value();
  ASSERT_EQ(core.findings.size(), 21u);
  std::vector<A11yVerifierFinding> adapter;
  append_adapter_seed_findings(adapter, core, {}, write_css("empty", ""));
  const A11yReportPlan plan = plan_a11y_report(core, "error", {}, adapter, nullptr, nullptr);
  // The 21 core findings plus 29 seeds give 50. The 51st is the readiness scaffold finding, which
  // comes last. The five verdict counts below add up to 51.
  ASSERT_EQ(plan.dedup.findings.size(), 51u);
  EXPECT_EQ(plan.summary.pass_count, 12u);
  EXPECT_EQ(plan.summary.fail_count, 0u);
  EXPECT_EQ(plan.summary.warn_count, 1u);
  EXPECT_EQ(plan.summary.manual_needed_count, 4u);
  EXPECT_EQ(plan.summary.not_applicable_count, 34u);
  EXPECT_EQ(plan.status, "manual_review_required");
  EXPECT_TRUE(plan.gate.ok);
  EXPECT_EQ(plan.gate.warn_count, 1u);
  EXPECT_EQ(plan.readiness, (ClaimReadiness{"blocked_coverage_gaps", 0, 3}));
  const A11yVerifierFinding& last = plan.dedup.findings.back();
  EXPECT_EQ(last.message, "WCAG 2.0 AA conformance-level claim scaffold status: blocked_coverage_gaps.");
  EXPECT_EQ(plan.coverage.evaluated_rule_count, 51u);
  EXPECT_EQ(plan.coverage.applicable_rule_count, 17u);
  EXPECT_EQ(plan.coverage.machine_rule_count, 13u);
  EXPECT_EQ(plan.coverage.manual_rule_count, 0u);
}

TEST(A11yPlan, GuardsFailTheGateInEveryModeAndOnlyOnce) {
  const auto core = verify_accessibility_html_core(std::nullopt, std::nullopt, kD0, "strict").value();
  DiagnosticSignals s;
  s.page_count_mismatch = true;
  traces::PaginationTraceSummary summary;
  summary.low_coverage_page_count = 1;
  for (const char* mode : {"off", "warn", "error"}) {
    // The page-count signal and a low-coverage page in the trace summary each fail the gate even
    // in off mode, the page-count guard first and then the collapse guard.
    const A11yReportPlan plan = plan_a11y_report(core, mode, {}, {}, &summary, &s);
    EXPECT_FALSE(plan.gate.ok);
    EXPECT_EQ(plan.gate.failed_rule_ids,
              (std::vector<std::string>{"vlr.a11y.layout.page_count_guard", "vlr.a11y.layout.collapse_guard"}));
    EXPECT_EQ(plan.gate.reason_codes,
              (std::vector<std::string>{"page_count_mismatch", "layout_collapse_detected"}));
  }
  // Without the signals pointer, the low-coverage summary alone fails nothing.
  const A11yReportPlan without_signals = plan_a11y_report(core, "off", {}, {}, &summary, nullptr);
  EXPECT_TRUE(without_signals.gate.ok);
  EXPECT_TRUE(without_signals.gate.reason_codes.empty());
}

TEST(A11yPlan, FailingTitleCountsAnErrorAndTheReadinessWarning) {
  const auto core = verify_accessibility_html_core(
      std::nullopt, std::nullopt, "<html lang=en><head></head><body><main><p>x</p></main></body></html>", "strict")
                        .value();
  // A missing title fails the gate in error mode and blocks readiness on machine failures.
  const A11yReportPlan plan = plan_a11y_report(core, "error", {}, {}, nullptr, nullptr);
  EXPECT_EQ(plan.gate.failed_rule_ids, (std::vector<std::string>{"vlr.a11y.html.title_present_nonempty"}));
  EXPECT_GE(plan.gate.warn_count, 1u);
  EXPECT_EQ(plan.readiness.status, "blocked_machine_failures");
  const A11yReportPlan off = plan_a11y_report(core, "off", {}, {}, nullptr, nullptr);
  // In off mode no errors or warnings are counted, so the gate passes.
  EXPECT_EQ(off.gate.error_count + off.gate.warn_count, 0u);
  EXPECT_TRUE(off.gate.ok);
}

}  // namespace
}  // namespace vellora::audit
