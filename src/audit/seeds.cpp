/*
 * Turns accessibility facts and the caller's claim flags into adapter seed findings, one for each
 * seed number from 1 to 29. It also maps pre-render diagnostics and rule verdicts to findings.
 * append_adapter_seed_findings runs first_group and then second_group through a SeedOut, which
 * fills the fixed adapter fields and looks up each message in the two seed tables by seed number
 * and outcome. Claims reads flags by their position in kClaimPaths, so ClaimFlags must keep that
 * order. The focus-visible seed reads the stylesheet at the given path on every call.
 */
#include "audit/seeds.h"

#include <utility>

#include "audit_contract/coverage.h"
#include "base/ascii.h"
#include "base/debug_quote.h"
#include "base/file_io.h"
#include "base/unicode.h"

namespace vellora::audit {

namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

// Evidence values are strings, so counts and flags are converted here; flag writes exactly "true"
// or "false".
std::string num(uint64_t v) { return std::to_string(v); }
std::string flag(bool v) { return v ? "true" : "false"; }

}  // namespace

// A VLR_W2 name adds its _assessed and _basis_recorded paths under wcag20. VLR_W3 puts
// _scope_declared in front of those, so only W3 names can back a scoped seed.
#define VLR_W2(x) ClaimPath{"wcag20", x "_assessed"}, ClaimPath{"wcag20", x "_basis_recorded"}
#define VLR_W3(x) ClaimPath{"wcag20", x "_scope_declared"}, VLR_W2(x)

// Each entry's position is the index into ClaimFlags that Claims reads. Inserting or reordering an
// entry shifts which flag every later path means.
const std::array<ClaimPath, kClaimPathCount> kClaimPaths = {
    ClaimPath{"technology_support", "assessed"},
    ClaimPath{"technology_support", "basis_recorded"},
    VLR_W2("consistent_identification"),
    VLR_W3("multiple_ways"),
    VLR_W2("keyboard"),
    VLR_W2("keyboard_trap"),
    VLR_W3("error_suggestion"),
    VLR_W3("error_prevention"),
    VLR_W2("on_input"),
    VLR_W2("on_focus"),
    VLR_W3("timing_adjustable"),
    VLR_W3("pause_stop_hide"),
    VLR_W3("three_flashes"),
    VLR_W3("audio_control"),
    VLR_W3("use_of_color"),
    VLR_W3("resize_text"),
    VLR_W3("images_of_text"),
    VLR_W3("prerecorded_av_alternative"),
    VLR_W3("prerecorded_captions"),
    VLR_W3("prerecorded_audio_description_or_media_alternative"),
    VLR_W3("live_captions"),
    VLR_W3("prerecorded_audio_description"),
    VLR_W3("meaningful_sequence"),
    VLR_W3("consistent_navigation"),
    ClaimPath{"section508", "scope_declared"},
    ClaimPath{"section508", "public_facing_determination_recorded"},
    ClaimPath{"section508", "official_communications_determination_recorded"},
    ClaimPath{"section508", "nara_exception_determination_recorded"},
};

#undef VLR_W3
#undef VLR_W2

// Messages keyed by seed number and outcome for seeds 1 to 19, which first_group emits. Seed 2
// alone has a manual_needed_pointer outcome and a warn line.
const std::vector<SeedMessage> kSeedMessagesFirstGroup = {
    {1, "manual_needed",
     "Transactional/profile process conformance requires complete-process scope evidence; manual review required."},
    {1, "not_applicable",
     "Complete-processes conformance requirement not applicable without a declared multi-step process scope."},
    {2, "not_applicable",
     "No interactive links, form controls, or custom click-handlers detected; keyboard-operable seed not "
     "applicable."},
    {2, "manual_needed", "Interactive components detected; keyboard-operability review requires manual evidence."},
    {2, "manual_needed_pointer",
     "Custom click-handlers without keyboard handlers/tabindex were detected on non-native elements; "
     "keyboard-operability review requires manual evidence."},
    {2, "warn",
     "Custom click-handlers without keyboard handlers/tabindex were detected on non-native elements; keyboard "
     "review evidence is recorded but manual follow-up remains required."},
    {2, "pass", "Keyboard-operability review evidence is recorded for interactive components."},
    {3, "not_applicable", "No interactive links or form controls detected; no-keyboard-trap seed not applicable."},
    {3, "pass", "No-keyboard-trap review evidence is recorded for interactive components."},
    {3, "manual_needed", "Interactive components detected; no-keyboard-trap review requires manual evidence."},
    {4, "not_applicable",
     "Error-suggestion criterion not applicable without a declared form-flow error-handling scope."},
    {4, "pass", "Error-suggestion review evidence is recorded for the declared form-flow scope."},
    {4, "manual_needed",
     "Error-suggestion criterion is in scope for the declared form-flow; manual evidence is required."},
    {5, "not_applicable",
     "Error-prevention (legal/financial/data) criterion not applicable without a declared transactional/legal data "
     "form-flow scope."},
    {5, "pass",
     "Error-prevention (legal/financial/data) review evidence is recorded for the declared transactional/legal data "
     "form-flow scope."},
    {5, "manual_needed",
     "Error-prevention (legal/financial/data) criterion is in scope for the declared form-flow; manual evidence is "
     "required."},
    {6, "not_applicable", "No form controls detected; on-input behavior seed not applicable."},
    {6, "pass", "On-input behavior review evidence is recorded for detected form controls."},
    {6, "manual_needed", "Form controls detected; on-input behavior review requires manual evidence."},
    {7, "not_applicable", "No interactive links or form controls detected; on-focus behavior seed not applicable."},
    {7, "pass", "On-focus behavior review evidence is recorded for interactive components."},
    {7, "manual_needed", "Interactive components detected; on-focus behavior review requires manual evidence."},
    {8, "not_applicable", "Timing-adjustable criterion not applicable without a declared timed-interaction scope."},
    {8, "pass", "Timing-adjustable review evidence is recorded for the declared timed-interaction scope."},
    {8, "manual_needed",
     "Timing-adjustable criterion is in scope for the declared timed-interaction flow; manual evidence is "
     "required."},
    {9, "not_applicable",
     "Pause/stop/hide criterion not applicable without a declared moving/blinking/updating content scope."},
    {9, "pass",
     "Pause/stop/hide review evidence is recorded for the declared moving/blinking/updating content scope."},
    {9, "manual_needed",
     "Pause/stop/hide criterion is in scope for declared moving/blinking/updating content; manual evidence is "
     "required."},
    {10, "not_applicable", "Three-flashes criterion not applicable without a declared flashing-content scope."},
    {10, "pass", "Three-flashes review evidence is recorded for the declared flashing-content scope."},
    {10, "manual_needed",
     "Three-flashes criterion is in scope for declared flashing content; manual evidence is required."},
    {11, "not_applicable",
     "Audio-control criterion not applicable without a declared autoplay/audio playback scope."},
    {11, "pass", "Audio-control review evidence is recorded for the declared autoplay/audio playback scope."},
    {11, "manual_needed",
     "Audio-control criterion is in scope for declared autoplay/audio playback content; manual evidence is "
     "required."},
    {12, "not_applicable", "Use-of-color criterion not applicable without a declared color-only meaning scope."},
    {12, "pass", "Use-of-color review evidence is recorded for the declared color-only meaning scope."},
    {12, "manual_needed",
     "Use-of-color criterion is in scope for declared color-only meaning content; manual evidence is required."},
    {13, "not_applicable", "Resize-text criterion not applicable without a declared text-resize review scope."},
    {13, "pass", "Resize-text review evidence is recorded for the declared text-resize scope."},
    {13, "manual_needed", "Resize-text criterion is in scope for declared text content; manual evidence is required."},
    {14, "not_applicable",
     "Images-of-text criterion not applicable without a declared images-of-text review scope."},
    {14, "pass", "Images-of-text review evidence is recorded for the declared images-of-text scope."},
    {14, "manual_needed", "Images-of-text criterion is in scope for declared content; manual evidence is required."},
    {15, "not_applicable",
     "Prerecorded audio-only/video-only alternative criterion not applicable without a declared media-alternative "
     "review scope."},
    {15, "pass", "Prerecorded audio-only/video-only alternative review evidence is recorded for the declared scope."},
    {15, "manual_needed",
     "Prerecorded audio-only/video-only alternative criterion is in scope for declared media content; manual "
     "evidence is required."},
    {16, "not_applicable",
     "Prerecorded captions criterion not applicable without a declared prerecorded-media captions review scope."},
    {16, "pass", "Prerecorded captions review evidence is recorded for the declared media scope."},
    {16, "manual_needed",
     "Prerecorded captions criterion is in scope for declared prerecorded media; manual evidence is required."},
    {17, "not_applicable",
     "Prerecorded audio-description/media-alternative criterion not applicable without a declared review scope."},
    {17, "pass",
     "Prerecorded audio-description/media-alternative review evidence is recorded for the declared media scope."},
    {17, "manual_needed",
     "Prerecorded audio-description/media-alternative criterion is in scope for declared prerecorded media; manual "
     "evidence is required."},
    {18, "not_applicable",
     "Live-captions criterion not applicable without a declared live-media captions review scope."},
    {18, "pass", "Live captions review evidence is recorded for the declared live-media scope."},
    {18, "manual_needed", "Live-captions criterion is in scope for declared live media; manual evidence is required."},
    {19, "not_applicable",
     "Prerecorded audio-description criterion not applicable without a declared prerecorded-audio-description "
     "review scope."},
    {19, "pass", "Prerecorded audio-description review evidence is recorded for the declared media scope."},
    {19, "manual_needed",
     "Prerecorded audio-description criterion is in scope for declared prerecorded media; manual evidence is "
     "required."},
};

// Seeds 20 to 29, emitted by second_group, with lines matching the verdicts their code can reach.
// Seed 23 has no not_applicable line, seeds 24 to 26 only have pass and manual_needed, and seed 27
// only has not_applicable.
const std::vector<SeedMessage> kSeedMessagesSecondGroup = {
    {20, "not_applicable",
     "Meaningful-sequence criterion not applicable without a declared sequence-dependent content scope."},
    {20, "pass", "Meaningful-sequence review evidence is recorded for the declared content sequence scope."},
    {20, "manual_needed",
     "Meaningful-sequence criterion is in scope for declared content; manual evidence is required."},
    {21, "not_applicable",
     "Multiple-ways criterion not applicable without a declared page-set navigation scope."},
    {21, "pass",
     "Multiple-ways navigation/access-path review evidence is recorded for the declared page-set scope."},
    {21, "manual_needed",
     "Multiple-ways criterion is in scope for the declared page-set; manual evidence is required."},
    {22, "not_applicable",
     "Consistent-navigation criterion not applicable without a declared page-set navigation scope."},
    {22, "pass", "Consistent-navigation review evidence is recorded for the declared page-set scope."},
    {22, "manual_needed",
     "Consistent-navigation criterion is in scope for the declared page-set; manual evidence is required."},
    {23, "warn",
     "Potential technology support risk signals detected; accessibility-supported technology claim requires "
     "manual evidence."},
    {23, "pass",
     "Accessibility-supported technology claim evidence is recorded and no obvious technology-risk signals were "
     "detected."},
    {23, "manual_needed",
     "No obvious technology-support risk signals detected, but accessibility-supported technology claim still "
     "requires manual evidence."},
    {24, "pass", "Section 508 E205.2 public-facing applicability decision evidence is recorded."},
    {24, "manual_needed",
     "Section 508 E205.2 public-facing applicability requires agency/content scope evidence; manual review "
     "required."},
    {25, "pass", "Section 508 E205.3 official communications applicability decision evidence is recorded."},
    {25, "manual_needed",
     "Section 508 E205.3 agency official communications applicability requires agency communication-scope "
     "evidence; manual review required."},
    {26, "pass", "Section 508 E205.3 NARA exception applicability decision evidence is recorded."},
    {26, "manual_needed",
     "Section 508 E205.3 NARA exception applicability requires organization/content stewardship evidence; manual "
     "review required."},
    {27, "not_applicable",
     "Section 508 E205.4 Exception and E205.4.1 word-substitution rules are not applicable to HTML deliverables "
     "(non-web document path not in scope)."},
    {28, "not_applicable",
     "No interactive links or form controls detected; consistent-identification seed not applicable."},
    {28, "pass", "Consistent-identification review evidence is recorded for interactive components."},
    {28, "manual_needed",
     "Interactive components detected; consistent-identification review requires manual evidence."},
    {29, "not_applicable", "No interactive links or form controls detected; focus-visible seed not applicable."},
    {29, "pass", "Focus-style selector signals detected in CSS for interactive content."},
    {29, "warn",
     "Outline suppression signals detected without focus-style selector signals; focus visibility may be "
     "reduced."},
    {29, "manual_needed",
     "Interactive content detected but no explicit focus-style CSS signals found; manual review required."},
};

// Searches both tables in order. A seed/outcome pair found in neither yields an empty message, so
// a new outcome in the code also needs a table line.
const char* seed_message(int seed, std::string_view outcome) {
  for (const auto* table : {&kSeedMessagesFirstGroup, &kSeedMessagesSecondGroup}) {
    for (const SeedMessage& m : *table) {
      if (m.seed == seed && outcome == m.outcome) return m.message;
    }
  }
  return "";
}

std::optional<std::string> parse_a11y_mode(std::string_view mode) {
  // Trims Unicode white space and lowercases ASCII, so " WARN " gives "warn". Blank input defaults
  // to "error", and any other word gives nullopt.
  const std::string m = base::ascii_lower(base::trim_unicode_white_space(mode));
  if (m.empty()) return std::string("error");
  if (m == "off" || m == "warn" || m == "error") return m;
  return std::nullopt;
}

// The quoted text is the raw mode, untrimmed, as the caller gave it.
std::string invalid_a11y_mode_message(std::string_view mode) {
  return "invalid mode " + base::debug_quote(mode) + " (expected off|warn|error)";
}

namespace {

// Counts non-overlapping matches by resuming after each whole match, so "aaaa" holds "aa" twice.
// Callers pass only non-empty literals.
uint64_t count_occurrences(std::string_view text, std::string_view needle) {
  uint64_t n = 0;
  for (size_t pos = text.find(needle); pos != std::string_view::npos; pos = text.find(needle, pos + needle.size()))
    ++n;
  return n;
}

}  // namespace

CssFocusSignals css_focus_signal_counts(std::string_view css) {
  // Lowercasing first lets ":FOCUS" count. Matching is by substring, so ":focus-visible" and
  // ":focus-within" also count as focus selectors.
  const std::string lower = base::ascii_lower(css);
  CssFocusSignals out;
  out.focus_selector_signal_count = count_occurrences(lower, ":focus");
  // Each spelling is counted separately, and the spaced and unspaced forms never match the same
  // text, so one declaration counts once. "outline:0" also matches inside a longer value such as
  // "outline:0px".
  for (std::string_view literal :
       {"outline:none", "outline: none", "outline:0", "outline: 0", "outline-width:0", "outline-width: 0"})
    out.outline_suppression_signal_count += count_occurrences(lower, literal);
  return out;
}

CssFocusSignals css_file_focus_signal_counts(const std::string& path) {
  // The caller names this file; it is read whole, as the focus scan has always read it.
  auto text = base::read_document_file(path, UINT64_MAX);
  // A failed read or invalid UTF-8 gives zero counts, which the focus-visible seed cannot tell
  // apart from a stylesheet with no signals.
  if (!text.ok() || !base::is_valid_utf8(text.value())) return {};
  return css_focus_signal_counts(text.value());
}

namespace {

// The claim flags by path name.
class Claims {
 public:
  // Holds the flags by reference, so the ClaimFlags must outlive this object, as they do inside
  // append_adapter_seed_findings.
  explicit Claims(const ClaimFlags& flags) : flags_(flags) {}
  // Scans kClaimPaths and returns the flag at the matching index; a path not in the list reads as
  // false.
  bool operator()(std::string_view outer, std::string_view inner) const {
    for (size_t i = 0; i < kClaimPathCount; ++i) {
      if (outer == kClaimPaths[i].outer && inner == kClaimPaths[i].inner) return flags_[i];
    }
    return false;
  }
  // Shorthand for the wcag20 group; the key must carry its suffix, as in "keyboard_assessed".
  bool wcag(const std::string& key) const { return (*this)("wcag20", key); }

 private:
  const ClaimFlags& flags_;
};

// Appends each seed finding to the referenced vector in call order.
struct SeedOut {
  std::vector<A11yVerifierFinding>& out;

  // verdict and outcome are separate so that the message key can differ from the verdict: seed 2
  // reports manual_needed with the outcome manual_needed_pointer.
  void push(const char* rule_id, const char* severity, bool applicable, const char* verdict, const char* confidence,
            int seed, std::string_view outcome, Values values) {
    A11yVerifierFinding f;
    f.rule_id = rule_id;
    f.applicability = applicable ? "applicable" : "not_applicable";
    // Every seed finding is hybrid, has the adapter stage and source, and carries one evidence
    // item with no selector.
    f.verification_mode = "hybrid";
    f.verdict = verdict;
    f.severity = severity;
    f.confidence = confidence;
    f.stage = "adapter";
    f.source = "adapter";
    f.message = seed_message(seed, outcome);
    f.evidence.push_back(A11yVerifierEvidence{std::nullopt, std::move(values)});
    out.push_back(std::move(f));
  }

  // Not applicable; applies with the review recorded (pass); applies without it (manual_needed).
  void common(const char* rule_id, const char* severity, int seed, bool applies, bool recorded, Values values) {
    // Confidence is high for not applicable, medium for pass and low for manual_needed, when the
    // verdict rests on missing evidence.
    if (!applies)
      push(rule_id, severity, false, "not_applicable", "high", seed, "not_applicable", std::move(values));
    else if (recorded)
      push(rule_id, severity, true, "pass", "medium", seed, "pass", std::move(values));
    else
      push(rule_id, severity, true, "manual_needed", "low", seed, "manual_needed", std::move(values));
  }

  // The seeds that apply when the caller declares the criterion's scope.
  void scoped(const char* rule_id, int seed, const Claims& c, const std::string& profile, const std::string& x,
              Values extra) {
    // Applicability comes only from the declared scope, never from the counts in extra, which are
    // evidence only. A pass needs both assessed and basis: scope true, assessed true and basis
    // false give manual_needed at low confidence.
    const bool scope = c.wcag(x + "_scope_declared");
    const bool assessed = c.wcag(x + "_assessed");
    const bool basis = c.wcag(x + "_basis_recorded");
    Values v{{"profile", profile},
             {x + "_scope_declared", flag(scope)},
             {x + "_assessed", flag(assessed)},
             {x + "_basis_recorded", flag(basis)}};
    // The profile and the three claim fields come first and the extra values after, so every
    // scoped seed's evidence starts the same way.
    v.insert(v.end(), extra.begin(), extra.end());
    common(rule_id, "medium", seed, scope, assessed && basis, std::move(v));
  }
};

void first_group(SeedOut& s, const A11yVerifierCoreReport& core, const Claims& c) {
  const A11yVerifierFacts& f = core.facts;
  const std::string& profile = core.profile;
  // Interactive targets count links and form controls but not click handlers.
  const uint64_t interactive = f.form_control_count + f.link_count;
  // Autoplay media plus blink or marquee elements; the same sum is reported as both the
  // pause/stop/hide and the flash signal count.
  const uint64_t media = f.autoplay_media_count + f.blink_marquee_count;

  // Only a transactional profile, compared ignoring ASCII case, makes seed 1 apply, and then
  // always as manual_needed. Its evidence always records that no process scope was declared.
  if (base::ascii_iequals(profile, "transactional"))
    s.push("vlr.a11y.claim.complete_processes_scope_seed", "medium", true, "manual_needed", "medium", 1,
           "manual_needed", {{"profile", profile}, {"process_scope_declared", "false"}});
  else
    s.push("vlr.a11y.claim.complete_processes_scope_seed", "medium", false, "not_applicable", "high", 1,
           "not_applicable", {{"profile", profile}, {"process_scope_declared", "false"}});

  {
    const bool assessed = c.wcag("keyboard_assessed");
    const bool basis = c.wcag("keyboard_basis_recorded");
    Values v{{"interactive_keyboard_target_count", num(interactive)},
             {"custom_click_handler_count", num(f.custom_click_handler_count)},
             {"pointer_only_click_handler_count", num(f.pointer_only_click_handler_count)},
             {"link_count", num(f.link_count)},
             {"form_control_count", num(f.form_control_count)},
             {"keyboard_assessed", flag(assessed)},
             {"keyboard_basis_recorded", flag(basis)}};
    const char* id = "vlr.a11y.keyboard.operable_seed";
    // Pointer-only handlers decide between the two manual messages and, once the review is
    // recorded, between warn and pass.
    const bool pointer = f.pointer_only_click_handler_count > 0;
    // Unlike the other interactive seeds, click handlers alone make this one applicable. A missing
    // review wins over pointer-only handlers: with no claims and one pointer-only handler the
    // verdict is manual_needed with the pointer message, and with both claims set the same handler
    // gives warn.
    if (f.form_control_count == 0 && f.link_count == 0 && f.custom_click_handler_count == 0)
      s.push(id, "medium", false, "not_applicable", "high", 2, "not_applicable", std::move(v));
    else if (!(assessed && basis))
      s.push(id, "medium", true, "manual_needed", "low", 2, pointer ? "manual_needed_pointer" : "manual_needed",
             std::move(v));
    else if (pointer)
      s.push(id, "medium", true, "warn", "medium", 2, "warn", std::move(v));
    else
      s.push(id, "medium", true, "pass", "medium", 2, "pass", std::move(v));
  }

  {
    const bool a = c.wcag("keyboard_trap_assessed"), b = c.wcag("keyboard_trap_basis_recorded");
    // Applies only with links or form controls, so click handlers alone leave it not applicable
    // even when seed 2 applies.
    s.common("vlr.a11y.keyboard.no_trap_seed", "medium", 3, interactive > 0, a && b,
             {{"interactive_keyboard_target_count", num(interactive)},
              {"link_count", num(f.link_count)},
              {"form_control_count", num(f.form_control_count)},
              {"keyboard_trap_assessed", flag(a)},
              {"keyboard_trap_basis_recorded", flag(b)}});
  }
  s.scoped("vlr.a11y.forms.error_suggestion_seed", 4, c, profile, "error_suggestion", {});
  s.scoped("vlr.a11y.forms.error_prevention_legal_financial_data_seed", 5, c, profile, "error_prevention", {});
  {
    const bool a = c.wcag("on_input_assessed"), b = c.wcag("on_input_basis_recorded");
    // Only form controls matter here; links alone do not make on-input applicable.
    s.common("vlr.a11y.forms.on_input_behavior_seed", "medium", 6, f.form_control_count > 0, a && b,
             {{"profile", profile},
              {"form_control_count", num(f.form_control_count)},
              {"on_input_assessed", flag(a)},
              {"on_input_basis_recorded", flag(b)}});
  }
  {
    const bool a = c.wcag("on_focus_assessed"), b = c.wcag("on_focus_basis_recorded");
    s.common("vlr.a11y.focus.on_focus_behavior_seed", "medium", 7, interactive > 0, a && b,
             {{"profile", profile},
              {"interactive_focus_target_count", num(interactive)},
              {"link_count", num(f.link_count)},
              {"form_control_count", num(f.form_control_count)},
              {"on_focus_assessed", flag(a)},
              {"on_focus_basis_recorded", flag(b)}});
  }
  // The autoplay count is converted once and shared by the several scoped seeds that record it.
  const std::string autoplay = num(f.autoplay_media_count);
  s.scoped("vlr.a11y.timing.adjustable_seed", 8, c, profile, "timing_adjustable",
           {{"meta_refresh_count", num(f.meta_refresh_count)}});
  s.scoped("vlr.a11y.timing.pause_stop_hide_seed", 9, c, profile, "pause_stop_hide",
           {{"autoplay_media_count", autoplay},
            {"blink_marquee_count", num(f.blink_marquee_count)},
            {"pause_stop_hide_signal_count", num(media)}});
  s.scoped("vlr.a11y.seizures.three_flashes_seed", 10, c, profile, "three_flashes",
           {{"autoplay_media_count", autoplay},
            {"blink_marquee_count", num(f.blink_marquee_count)},
            {"flash_signal_count", num(media)}});
  s.scoped("vlr.a11y.audio.control_seed", 11, c, profile, "audio_control", {{"autoplay_media_count", autoplay}});
  s.scoped("vlr.a11y.color.use_of_color_seed", 12, c, profile, "use_of_color", {});
  s.scoped("vlr.a11y.text.resize_seed", 13, c, profile, "resize_text",
           {{"link_count", num(f.link_count)}, {"form_control_count", num(f.form_control_count)}});
  s.scoped("vlr.a11y.images.of_text_seed", 14, c, profile, "images_of_text",
           {{"image_count", num(f.image_count)}, {"image_title_only_count", num(f.image_title_only_count)}});
  // The five media seeds record only the autoplay count, and it never changes their verdicts.
  s.scoped("vlr.a11y.media.prerecorded_audio_video_alternative_seed", 15, c, profile, "prerecorded_av_alternative",
           {{"autoplay_media_count", autoplay}});
  s.scoped("vlr.a11y.media.prerecorded_captions_seed", 16, c, profile, "prerecorded_captions",
           {{"autoplay_media_count", autoplay}});
  s.scoped("vlr.a11y.media.prerecorded_audio_description_or_media_alternative_seed", 17, c, profile,
           "prerecorded_audio_description_or_media_alternative", {{"autoplay_media_count", autoplay}});
  s.scoped("vlr.a11y.media.live_captions_seed", 18, c, profile, "live_captions", {{"autoplay_media_count", autoplay}});
  s.scoped("vlr.a11y.media.prerecorded_audio_description_seed", 19, c, profile, "prerecorded_audio_description",
           {{"autoplay_media_count", autoplay}});
}

void second_group(SeedOut& s, const A11yVerifierCoreReport& core, const Claims& c,
                  const std::string& css_path) {
  const A11yVerifierFacts& f = core.facts;
  const std::string& profile = core.profile;
  const uint64_t interactive = f.form_control_count + f.link_count;

  // The table and character counts are evidence only; as in every scoped seed, the declared scope
  // alone decides applicability.
  s.scoped("vlr.a11y.sequence.meaningful_sequence_seed", 20, c, profile, "meaningful_sequence",
           {{"table_count", num(f.tables.size())}, {"body_text_char_count", num(a11y_char_count(f.body_text))}});
  // These two record only the profile and their three claim flags.
  s.scoped("vlr.a11y.navigation.multiple_ways_seed", 21, c, profile, "multiple_ways", {});
  s.scoped("vlr.a11y.navigation.consistent_navigation_seed", 22, c, profile, "consistent_navigation", {});

  {
    const bool a = c("technology_support", "assessed"), b = c("technology_support", "basis_recorded");
    // Any of these six counts makes the seed warn. The check comes before the claims, so recorded
    // claims cannot turn it into a pass: one script element with both flags true still warns.
    // css_linked is evidence only.
    const uint64_t risk = f.script_element_count + f.embedded_active_content_count + f.autoplay_media_count +
                          f.blink_marquee_count + f.inline_event_handler_attr_count + f.meta_refresh_count;
    Values v{{"embedded_active_content_count", num(f.embedded_active_content_count)},
             {"script_element_count", num(f.script_element_count)},
             {"autoplay_media_count", num(f.autoplay_media_count)},
             {"blink_marquee_count", num(f.blink_marquee_count)},
             {"inline_event_handler_attr_count", num(f.inline_event_handler_attr_count)},
             {"meta_refresh_count", num(f.meta_refresh_count)},
             {"css_linked", flag(f.has_linked_stylesheet)},
             {"technology_support_assessed", flag(a)},
             {"technology_support_basis_recorded", flag(b)}};
    const char* id = "vlr.a11y.claim.accessibility_supported_technologies_seed";
    if (risk > 0)
      s.push(id, "medium", true, "warn", "medium", 23, "warn", std::move(v));
    else if (a && b)
      s.push(id, "medium", true, "pass", "medium", 23, "pass", std::move(v));
    else
      s.push(id, "medium", true, "manual_needed", "low", 23, "manual_needed", std::move(v));
  }

  // The Section 508 scope flag gates the public-facing and official-communications seeds but not
  // the exception seed below.
  const bool scope508 = c("section508", "scope_declared");
  // These seeds are always applicable: a missing determination gives manual_needed at low
  // confidence, never not_applicable.
  auto determination = [&](const char* id, const char* severity, int seed, bool holds, Values v) {
    if (holds)
      s.push(id, severity, true, "pass", "medium", seed, "pass", std::move(v));
    else
      s.push(id, severity, true, "manual_needed", "low", seed, "manual_needed", std::move(v));
  };
  {
    const bool d = c("section508", "public_facing_determination_recorded");
    determination("vlr.a11y.claim.section508.public_facing_content_applicability_seed", "medium", 24, scope508 && d,
                  {{"delivery_target", "html"},
                   {"section508_scope_declared", flag(scope508)},
                   {"public_facing_determination_recorded", flag(d)}});
  }
  {
    const bool d = c("section508", "official_communications_determination_recorded");
    determination("vlr.a11y.claim.section508.official_communications_applicability_seed", "medium", 25,
                  scope508 && d,
                  {{"delivery_target", "html"},
                   {"section508_scope_declared", flag(scope508)},
                   {"official_communications_determination_recorded", flag(d)}});
  }
  {
    const bool d = c("section508", "nara_exception_determination_recorded");
    // Needs only its own determination and carries low severity.
    determination("vlr.a11y.claim.section508.nara_exception_applicability_seed", "low", 26, d,
                  {{"delivery_target", "html"}, {"nara_exception_determination_recorded", flag(d)}});
  }
  // Always not applicable with fixed evidence, because the delivery target recorded here is always
  // HTML.
  s.push("vlr.a11y.claim.section508.non_web_document_exceptions_html_seed", "low", false, "not_applicable", "high",
         27, "not_applicable", {{"delivery_target", "html"}, {"non_web_document_path", "false"}});
  {
    const bool a = c.wcag("consistent_identification_assessed");
    const bool b = c.wcag("consistent_identification_basis_recorded");
    s.common("vlr.a11y.identification.consistent_identification_seed", "medium", 28, interactive > 0, a && b,
             {{"interactive_identification_target_count", num(interactive)},
              {"link_count", num(f.link_count)},
              {"form_control_count", num(f.form_control_count)},
              {"consistent_identification_assessed", flag(a)},
              {"consistent_identification_basis_recorded", flag(b)}});
  }
  {
    // The stylesheet is read before the interactive check, so it is read even when the seed ends
    // up not applicable.
    const CssFocusSignals css = css_file_focus_signal_counts(css_path);
    Values v{{"interactive_focus_target_count", num(interactive)},
             {"link_count", num(f.link_count)},
             {"form_control_count", num(f.form_control_count)},
             {"focus_selector_signal_count", num(css.focus_selector_signal_count)},
             {"outline_suppression_signal_count", num(css.outline_suppression_signal_count)}};
    const char* id = "vlr.a11y.focus.visible_seed";
    if (interactive == 0)
      s.push(id, "medium", false, "not_applicable", "high", 29, "not_applicable", std::move(v));
    else if (css.focus_selector_signal_count > 0)
      s.push(id, "medium", true, "pass", "medium", 29, "pass", std::move(v));
    else if (css.outline_suppression_signal_count > 0)
      s.push(id, "medium", true, "warn", "medium", 29, "warn", std::move(v));
    else
      s.push(id, "medium", true, "manual_needed", "low", 29, "manual_needed", std::move(v));
  }
}

}  // namespace

void append_adapter_seed_findings(std::vector<A11yVerifierFinding>& out, const A11yVerifierCoreReport& core,
                                  const ClaimFlags& flags, const std::string& css_path) {
  // Appends to out without clearing it, first_group then second_group, so the new findings arrive
  // as seeds 1 through 29 in order.
  SeedOut s{out};
  const Claims c(flags);
  first_group(s, core, c);
  second_group(s, core, c, css_path);
}

namespace {

struct CodeRule {
  const char* code;
  const char* rule_id;
};

// Maps trimmed diagnostic codes to rule ids, and several codes share one rule. A code not listed
// produces no finding.
constexpr CodeRule kDiagnosticCodes[] = {
    {"LABEL_EMPTY", "vlr.a11y.headings_labels.present_nonempty"},
    {"HEADING_EMPTY", "vlr.a11y.headings_labels.present_nonempty"},
    {"ARIA_LABEL_EMPTY", "vlr.a11y.headings_labels.present_nonempty"},
    {"REGION_UNLABELED", "vlr.a11y.headings_labels.present_nonempty"},
    {"ID_DUPLICATE", "vlr.a11y.ids.duplicate_id"},
    {"IDREF_MISSING", "vlr.a11y.aria.reference_target_exists"},
    {"MAIN_MULTIPLE", "vlr.a11y.structure.single_main"},
    {"DOCUMENT_TITLE_MISSING", "vlr.a11y.html.title_present_nonempty"},
    {"IMAGE_ALT_MISSING", "vlr.a11y.images.alt_or_decorative"},
    {"IMAGE_SEMANTIC_CONFLICT", "vlr.a11y.images.alt_or_decorative"},
    {"IMAGE_ALT_MISSING_TITLE_PRESENT", "vlr.a11y.images.alt_or_decorative"},
    {"SIGNATURE_STATUS_INVALID", "vlr.a11y.signatures.text_semantics_present"},
    {"SIGNATURE_METHOD_INVALID", "vlr.a11y.signatures.text_semantics_present"},
};

}  // namespace

std::optional<A11yVerifierFinding> pre_render_finding(const PreRenderDiagnostic& d) {
  // The code is trimmed but compared case-sensitively, while the severity below is compared
  // ignoring ASCII case.
  const std::string_view code = base::trim_unicode_white_space(d.code);
  const char* rule_id = nullptr;
  for (const CodeRule& r : kDiagnosticCodes) {
    // The scan continues after a match; each code appears once in the table, so the result is that
    // code's rule.
    if (code == r.code) rule_id = r.rule_id;
  }
  if (rule_id == nullptr) return std::nullopt;
  // Only an error severity fails; any other value, including a blank one, gives warn at medium
  // severity.
  const bool error = base::ascii_iequals(base::trim_unicode_white_space(d.severity), "error");
  const std::string_view rule(rule_id);
  // Errors on the duplicate-id and reference-target rules are critical, and other errors are high:
  // code " ID_DUPLICATE " with severity "Error" gives fail, critical.
  const bool critical = rule == "vlr.a11y.ids.duplicate_id" || rule == "vlr.a11y.aria.reference_target_exists";
  A11yVerifierFinding f;
  f.rule_id = rule_id;
  // Every mapped diagnostic is applicable, machine-verified and high confidence.
  f.applicability = "applicable";
  f.verification_mode = "machine";
  f.verdict = error ? "fail" : "warn";
  f.severity = error ? (critical ? "critical" : "high") : "medium";
  f.confidence = "high";
  f.stage = "pre-render";
  f.source = "a11y_contract";
  // A blank message falls back to the raw code. The evidence keeps the code and path untrimmed and
  // sets the selector only when the path has non-space text.
  f.message = base::trim_unicode_white_space(d.message).empty() ? d.code : d.message;
  A11yVerifierEvidence e;
  if (!base::trim_unicode_white_space(d.path).empty()) e.selector = d.path;
  e.values = {{"code", d.code}, {"dom_path", d.path}};
  f.evidence.push_back(std::move(e));
  return f;
}

ClaimReadiness claim_readiness_of(const std::vector<A11yVerifierFinding>& findings) {
  ClaimReadiness r;
  audit_contract::RuleVerdicts verdicts;
  for (const A11yVerifierFinding& f : findings) {
    // Only fail verdicts count as machine blockers; warn and manual_needed do not.
    if (f.verdict == "fail") ++r.machine_blocker_count;
    // Every finding goes into the verdict list for the coverage summary, whatever its verdict.
    verdicts.emplace_back(f.rule_id, f.verdict);
  }
  const audit_contract::Wcag20AaCoverageSummary s = audit_contract::wcag20aa_coverage_from_rule_verdicts(verdicts);
  // Gaps are the pending implemented entries plus the unmapped ones.
  r.coverage_gap_count = s.implemented_mapped_entry_pending_count + s.unmapped_entry_count;
  // Machine failures take priority over coverage gaps: two fails and five gaps give
  // blocked_machine_failures.
  r.status = r.machine_blocker_count > 0 ? "blocked_machine_failures"
             : r.coverage_gap_count > 0  ? "blocked_coverage_gaps"
                                         : "manual_evidence_required";
  return r;
}

A11yVerifierFinding claim_readiness_finding(const ClaimReadiness& r) {
  A11yVerifierFinding f;
  f.rule_id = "vlr.a11y.claim.wcag20aa_level_readiness";
  f.applicability = "applicable";
  f.verification_mode = "hybrid";
  // This finding never passes or fails. Blocked statuses warn, with high severity for machine
  // failures and medium for gaps; any other status, not only manual_evidence_required, gives
  // manual_needed.
  if (r.status == "blocked_machine_failures") {
    f.verdict = "warn";
    f.severity = "high";
  } else if (r.status == "blocked_coverage_gaps") {
    f.verdict = "warn";
    f.severity = "medium";
  } else {
    f.verdict = "manual_needed";
    f.severity = "medium";
  }
  f.confidence = "high";
  f.stage = "adapter";
  f.source = "adapter";
  // The status text is placed verbatim in both the message and the evidence.
  f.message = "WCAG 2.0 AA conformance-level claim scaffold status: " + r.status + ".";
  f.evidence.push_back(A11yVerifierEvidence{
      std::nullopt,
      {{"status", r.status},
       {"machine_blocker_count", num(r.machine_blocker_count)},
       {"coverage_gap_count", num(r.coverage_gap_count)}}});
  return f;
}

}  // namespace vellora::audit
