/*
 * Parses emitted HTML once and gathers the counts and values the accessibility rules judge:
 * document language and title, main count, per-element checks, tables, figures and description
 * lists. element_pass walks every element in document order, filling counters while it collects
 * ids, ARIA references, label targets and form controls. It resolves references and labels after
 * the walk, so references to later elements still count. figures and description_lists run their
 * own passes, and has_linked_stylesheet is derived last from the hrefs the element pass found.
 */
#include "audit/facts.h"

#include <map>

#include "base/ascii.h"
#include "base/unicode.h"
#include "html/dom.h"
#include "html/select.h"

namespace vellora::audit {

namespace {

using html::Dom;
using html::NodeId;

std::string_view trim(std::string_view s) { return base::trim_unicode_white_space(s); }

// Pieces of the text between runs of Unicode White_Space.
std::vector<std::string_view> ws_tokens(std::string_view text) {
  // The views point into text and must not outlive it; e.g. "  read   more " gives "read" and
  // "more".
  std::vector<std::string_view> out;
  size_t pos = 0;
  size_t start = std::string_view::npos;
  while (pos < text.size()) {
    const size_t at = pos;
    const char32_t c = base::next_code_point(text, pos);
    if (base::is_unicode_white_space(c)) {
      if (start != std::string_view::npos) out.push_back(text.substr(start, at - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = at;
    }
  }
  if (start != std::string_view::npos) out.push_back(text.substr(start));
  return out;
}

// True only when the value holds at least one non-white token, so aria-labelledby="  " does not
// count as labelling.
bool has_ws_token(std::optional<std::string_view> v) { return v && !ws_tokens(*v).empty(); }

// Holds a reference to the DOM and must not outlive it; every lookup goes back to dom.attribute.
struct Element {
  const Dom& dom;
  NodeId n;
  std::optional<std::string_view> attr(std::string_view name) const { return dom.attribute(n, name); }
  bool has(std::string_view name) const { return attr(name).has_value(); }
  std::string_view trimmed(std::string_view name) const {
    auto v = attr(name);
    return v ? trim(*v) : std::string_view();
  }
  std::string lowered(std::string_view name) const { return base::ascii_lower(trimmed(name)); }
  // Compared case-insensitively after trimming; any other value, including an empty one, is false.
  bool truthy(std::string_view name) const {
    if (!has(name)) return false;
    const std::string v = lowered(name);
    return v == "1" || v == "on" || v == "yes" || v == "true";
  }
};

bool decorative_signal(const Element& e) {
  const std::string role = e.lowered("role");
  if (role == "none" || role == "presentation") return true;
  if (e.truthy("aria-hidden") || e.truthy("data-vlr-a11y-decorative")) return true;
  auto alt = e.attr("alt");
  // An alt that is present but empty is decorative; alt=" " is not, because it is not trimmed
  // here.
  return alt && alt->empty();
}

bool text_alternative(const Element& e) {
  // A title attribute is not an alternative; it only separates title-only images from those
  // missing alt.
  return !e.trimmed("aria-label").empty() || has_ws_token(e.attr("aria-labelledby")) || !e.trimmed("alt").empty();
}

bool is_hidden_input(const Element& e) { return base::ascii_lower(e.trimmed("type")) == "hidden"; }

bool has_link_href(const Element& e) { return !e.trimmed("href").empty(); }

// A signed 32-bit decimal: one optional sign, then digits only, no overflow.
std::optional<int64_t> parse_i32(std::string_view s) {
  // Accepts "+5", "-7" and "007"; rejects "", "-" and "5px".
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return std::nullopt;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
    // The bound stops the value growing past 2^31, so it cannot overflow; 2147483648 is let
    // through only so that -2147483648 parses.
    if (v > 2147483648LL) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return std::nullopt;
  return v;
}

std::string_view native_role(const Element& e, std::string_view tag) {
  // An anchor has the native link role only when its href is non-empty after trimming.
  if (tag == "a") return has_link_href(e) ? "link" : "";
  if (tag == "ul" || tag == "ol") return "list";
  if (tag == "li") return "listitem";
  if (tag == "nav") return "navigation";
  if (tag == "img") return "img";
  if (tag == "main") return "main";
  if (tag == "form") return "form";
  if (tag == "aside") return "complementary";
  if (tag == "table") return "table";
  if (tag == "button") return "button";
  return "";
}

bool inside_label(const Dom& dom, NodeId n) {
  // A label ancestor at any depth counts.
  for (auto p = dom.parent(n); p; p = dom.parent(*p))
    if (dom.is_element(*p) && dom.name(*p) == "label") return true;
  return false;
}

struct Control {
  std::string id;
  bool labelled = false;  // inside a label, aria-label or aria-labelledby
  std::string describedby;
  std::string errormessage;
  bool invalid = false;
};

// True when any token names an id seen anywhere in the document.
bool any_token_in(std::string_view value, const std::map<std::string, uint64_t, std::less<>>& ids) {
  for (std::string_view t : ws_tokens(value))
    if (ids.find(t) != ids.end()) return true;
  return false;
}

void element_pass(const Dom& dom, A11yVerifierFacts& f) {
  std::map<std::string, uint64_t, std::less<>> ids;
  std::vector<std::pair<std::string, std::string>> references;
  std::set<std::string, std::less<>> label_targets;
  std::vector<Control> controls;
  for (NodeId n : dom.elements()) {
    const Element e{dom, n};
    const std::string_view tag = dom.name(n);
    if (tag == "script") ++f.script_element_count;
    if (tag == "iframe" || tag == "frame" || tag == "object" || tag == "embed") ++f.embedded_active_content_count;
    if (tag == "blink" || tag == "marquee") ++f.blink_marquee_count;
    for (const html::Attribute& a : dom.attributes(n)) {
      // Any attribute whose lowercased name starts with "on" and has at least one more character
      // counts, so a bare "on" does not.
      const std::string name = base::ascii_lower(a.name);
      if (name.size() >= 3 && name.compare(0, 2, "on") == 0) ++f.inline_event_handler_attr_count;
    }
    if (const std::string_view id = e.trimmed("id"); !id.empty()) {
      auto it = ids.find(id);
      if (it == ids.end()) it = ids.emplace(std::string(id), 0).first;
      // An id is recorded once, at its second occurrence; a third occurrence adds nothing.
      if (++it->second == 2) f.duplicate_ids.emplace_back(id);
    }
    // Tokens come from the untrimmed value and are checked against ids only after the walk, so a
    // reference to a later element resolves.
    for (const char* attr : {"aria-labelledby", "aria-describedby"})
      if (auto v = e.attr(attr))
        for (std::string_view t : ws_tokens(*v)) references.emplace_back(attr, std::string(t));
    if (e.has("data-vlr-a11y-signature-status")) ++f.signature_semantic_count;
    if (e.has("aria-label") && e.trimmed("aria-label").empty()) ++f.empty_aria_label_count;
    if (e.has("tabindex")) {
      ++f.tabindex_attr_count;
      const std::optional<int64_t> v = parse_i32(e.trimmed("tabindex"));
      if (!v) ++f.invalid_tabindex_count;
      else if (*v > 0) ++f.positive_tabindex_count;
    }
    // The root element's lang is read separately as the document language.
    if (tag != "html" && e.has("lang")) {
      ++f.part_lang_attr_count;
      if (!a11y_lang_value_is_valid(e.trimmed("lang"))) ++f.invalid_part_lang_attr_count;
    }
    if ((tag == "audio" || tag == "video") && e.has("autoplay")) ++f.autoplay_media_count;
    if (tag == "meta" && base::ascii_lower(e.trimmed("http-equiv")) == "refresh") ++f.meta_refresh_count;
    const std::string role = e.lowered("role");
    if (const std::string_view native = native_role(e, tag); !native.empty()) {
      // Counts when any role token equals the implicit role, e.g. <ul role="list">; an anchor
      // without href has no implicit role to repeat.
      for (std::string_view t : ws_tokens(role))
        if (t == native) {
          ++f.redundant_role_native_count;
          break;
        }
    }
    // Each native/ARIA pair is counted separately, so one element can add several.
    if (e.has("disabled") && e.truthy("aria-disabled")) ++f.redundant_state_native_count;
    if (e.has("required") && e.truthy("aria-required")) ++f.redundant_state_native_count;
    if (e.has("readonly") && e.truthy("aria-readonly")) ++f.redundant_state_native_count;
    if (tag == "input" && e.has("checked") && e.truthy("aria-checked")) {
      const std::string type = e.lowered("type");
      if (type == "radio" || type == "checkbox") ++f.redundant_state_native_count;
    }
    if (tag == "option" && e.has("selected") && e.truthy("aria-selected")) ++f.redundant_state_native_count;
    // A region is named by a non-blank aria-label or any aria-labelledby token, whether or not the
    // target exists.
    if (role == "region" && e.trimmed("aria-label").empty() && !has_ws_token(e.attr("aria-labelledby")))
      ++f.unlabeled_region_count;
    if (tag == "img" || tag == "svg") {
      ++f.image_count;
      const bool decorative = decorative_signal(e);
      const bool alternative = text_alternative(e);
      // Both signals at once is a conflict; with neither, a non-blank title turns a missing alt
      // into title-only.
      if (decorative && alternative) ++f.image_semantic_conflict_count;
      else if (!decorative && !alternative) {
        if (!e.trimmed("title").empty()) ++f.image_title_only_count;
        else ++f.image_missing_alt_count;
      }
    }
    if (tag == "label")
      if (const std::string_view target = e.trimmed("for"); !target.empty()) label_targets.emplace(target);
    if (tag == "textarea" || tag == "select" || (tag == "input" && !is_hidden_input(e))) {
      Control c;
      c.id = std::string(e.trimmed("id"));
      // Labelling through label[for] is resolved after the walk, once every label target is known.
      c.labelled = inside_label(dom, n) || !e.trimmed("aria-label").empty() ||
                   has_ws_token(e.attr("aria-labelledby"));
      c.describedby = std::string(e.attr("aria-describedby").value_or(""));
      c.errormessage = std::string(e.attr("aria-errormessage").value_or(""));
      if (e.has("aria-invalid")) {
        const std::string v = e.lowered("aria-invalid");
        // Any non-empty value other than 0, no, off or false counts as invalid, so "grammar" does
        // too.
        c.invalid = !v.empty() && v != "0" && v != "no" && v != "off" && v != "false";
      }
      controls.push_back(std::move(c));
    }
    const bool link = tag == "a" && has_link_href(e);
    // Text content only where a fact reads it: links, headings, labels.
    const bool heading = tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6';
    if (link || heading || tag == "label") {
      const std::string text = dom.text_content(n);
      if (link) {
        ++f.link_count;
        // Generic text is compared after whitespace collapsing and ASCII lowercasing, e.g. " Read
        // More " matches "read more"; a title attribute does not name a link.
        const std::string link_text = base::ascii_lower(a11y_normalize_text(text));
        const bool named =
            !e.trimmed("aria-label").empty() || has_ws_token(e.attr("aria-labelledby")) || !link_text.empty();
        if (!named) ++f.unnamed_link_count;
        else if (link_text == "here" || link_text == "more" || link_text == "more..." || link_text == "read more" ||
                 link_text == "click here" || link_text == "learn more")
          ++f.generic_link_text_count;
      }
      // Only headings and labels with no non-white text count here; empty links were judged above.
      if (trim(text).empty()) {
        if (heading) ++f.empty_heading_count;
        if (tag == "label") ++f.empty_label_count;
      }
    }
    // Any element carrying rel is checked, not only link, and the value is lowercased so
    // "StyleSheet" matches.
    if (auto rel = e.attr("rel")) {
      const std::string lowered = base::ascii_lower(*rel);
      for (std::string_view t : ws_tokens(lowered))
        if (t == "stylesheet") {
          if (const std::string_view href = e.trimmed("href"); !href.empty()) f.stylesheet_hrefs.emplace_back(href);
          break;
        }
    }
    if (e.has("onclick")) {
      const bool native = link || (tag == "input" && !is_hidden_input(e)) || tag == "button" || tag == "select" ||
                          tag == "summary" || tag == "textarea";
      if (!native) {
        ++f.custom_click_handler_count;
        // A tabindex or any key handler keeps the element out of the pointer-only count.
        if (!e.has("onkeydown") && !e.has("onkeyup") && !e.has("onkeypress") && !e.has("tabindex"))
          ++f.pointer_only_click_handler_count;
      }
    }
  }
  // Each unresolved token is its own entry, repeats included.
  for (auto& [attr, target] : references)
    if (ids.find(target) == ids.end()) f.missing_id_references.emplace_back(std::move(attr), std::move(target));
  f.form_control_count = controls.size();
  for (const Control& c : controls) {
    // Unlabeled when the control has no labelling of its own and no label's for matches its id; an
    // empty id never matches.
    if (!c.labelled && (c.id.empty() || label_targets.find(c.id) == label_targets.end()))
      ++f.unlabeled_form_control_count;
    if (c.invalid) {
      ++f.invalid_form_control_count;
      // An invalid control counts as identified when any token of aria-describedby or
      // aria-errormessage resolves to an id.
      if (!any_token_in(c.describedby, ids) && !any_token_in(c.errormessage, ids))
        ++f.unidentified_error_form_control_count;
    }
  }
}

void figures(const Dom& dom, A11yVerifierFacts& f) {
  for (NodeId fig : html::select(dom, Dom::document(), "figure")) {
    std::string caption_raw;
    bool first = true;
    // Caption texts are joined with single spaces and then whitespace-normalized as one string.
    for (NodeId cap : html::select(dom, fig, "figcaption")) {
      if (cap == fig) continue;
      if (!first) caption_raw.push_back(' ');
      first = false;
      dom.append_text_content(cap, caption_raw);
    }
    const std::string caption = a11y_normalize_text(caption_raw);
    uint64_t informative = 0;
    bool any_alternative = false;
    uint64_t longest = 0;
    std::string longest_alt;
    bool have_alt = false;
    for (NodeId img : html::select(dom, fig, "img, svg")) {
      if (img == fig) continue;
      const Element e{dom, img};
      // Decorative images are skipped entirely, so a figure with only decorative images adds to no
      // figure count.
      if (decorative_signal(e)) continue;
      ++informative;
      any_alternative = any_alternative || text_alternative(e);
      if (auto alt = e.attr("alt")) {
        std::string normalized = a11y_normalize_text(*alt);
        // An alt of only white space neither becomes the longest alternative nor sets have_alt.
        if (normalized.empty()) continue;
        const uint64_t len = a11y_char_count(normalized);
        // The longest alternative, the later one on a tie.
        if (!have_alt || len >= longest) longest_alt = std::move(normalized);
        longest = std::max(longest, len);
        have_alt = true;
      }
    }
    if (informative == 0) continue;
    ++f.figure_informative_count;
    f.figure_max_alt_len = std::max(f.figure_max_alt_len, longest);
    // The length budget and the redundancy threshold are read from the facts object's own fields.
    if (longest > f.figure_alt_length_budget) ++f.figure_alt_over_budget_count;
    if (!any_alternative && caption.empty()) ++f.figure_missing_effective_text_count;
    if (have_alt && !caption.empty()) {
      const std::set<std::string> a = a11y_text_tokens(longest_alt);
      const std::set<std::string> c = a11y_text_tokens(caption);
      double similarity = 0.0;
      if (!a.empty() && !c.empty()) {
        size_t both = 0;
        for (const std::string& t : a) both += c.count(t);
        // Jaccard similarity of token sets: alt {red, car} against caption {red, car, parked}
        // gives 2 / (2 + 3 - 2) ≈ 0.67.
        similarity = static_cast<double>(both) / static_cast<double>(a.size() + c.size() - both);
      }
      f.figure_max_caption_similarity = std::max(f.figure_max_caption_similarity, similarity);
      if (similarity >= f.figure_caption_redundancy_threshold) ++f.figure_caption_redundancy_count;
    }
  }
}

void description_lists(const Dom& dom, A11yVerifierFacts& f) {
  const html::SelectorList dt = *html::SelectorList::parse("dt");
  const html::SelectorList dd = *html::SelectorList::parse("dd");
  // A run of n adjacent dl siblings adds n - 1 to fragmentation, and n - 1 to group consistency
  // when every dl in it has fewer than three dt or fewer than three dd.
  auto close_run = [&](uint64_t run, bool all_tiny) {
    if (run >= 2) {
      f.dl_fragmentation_count += run - 1;
      if (all_tiny) f.dl_group_consistency_count += run - 1;
    }
  };
  for (NodeId parent : dom.elements()) {
    uint64_t run = 0;
    bool all_tiny = true;
    for (NodeId child : dom.children(parent)) {
      if (dom.is_element(child) && dom.name(child) == "dl") {
        ++f.dl_block_count;
        uint64_t dts = 0, dds = 0;
        // Relies on a subtree occupying the node ids from child + 1 up to subtree_end; terms of a
        // nested dl also count toward the outer one.
        for (NodeId d = child + 1; d < dom.subtree_end(child); ++d) {
          if (!dom.is_element(d)) continue;
          dts += dt.matches(dom, d);
          dds += dd.matches(dom, d);
        }
        if (run == 0) all_tiny = true;
        all_tiny = all_tiny && std::min(dts, dds) < 3;
        ++run;
      } else {
        // Any other child returned by dom.children ends the run, whether it is an element or not.
        close_run(run, all_tiny);
        run = 0;
      }
    }
    // Closes a run that reaches the last child.
    close_run(run, all_tiny);
  }
}

}  // namespace

uint64_t a11y_char_count(std::string_view utf8) {
  uint64_t n = 0;
  // Counts code points as next_code_point decodes them, not bytes: "café" gives 4.
  for (size_t pos = 0; pos < utf8.size(); ++n) base::next_code_point(utf8, pos);
  return n;
}

std::set<std::string> a11y_text_tokens(std::string_view text) {
  std::set<std::string> out;
  std::string token;
  auto end_token = [&] {
    if (!token.empty()) out.insert(std::move(token));
    token.clear();
  };
  size_t pos = 0;
  std::string one;
  while (pos < text.size()) {
    const char32_t c = base::next_code_point(text, pos);
    // ASCII letters and digits are lowercased into the token; any other ASCII character ends it,
    // so "Red-car!" gives {red, car}.
    if (c < 0x80) {
      const char a = base::ascii_lower(static_cast<char>(c));
      if ((a >= 'a' && a <= 'z') || (a >= '0' && a <= '9')) token.push_back(a);
      else end_token();
      continue;
    }
    one.clear();
    base::append_utf8(one, c);
    // A non-ASCII character adds to a token only where its full lowercase form yields ASCII
    // letters or digits; every other character ends the token, so an accented letter splits a
    // word.
    const std::string lowered = base::to_lower_full(one);
    size_t lp = 0;
    while (lp < lowered.size()) {
      const char32_t l = base::next_code_point(lowered, lp);
      if ((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9')) token.push_back(static_cast<char>(l));
      else end_token();
    }
  }
  end_token();
  return out;
}

std::string a11y_normalize_text(std::string_view text) {
  std::string out;
  // Joining tokens with single spaces drops leading and trailing white space and collapses inner
  // runs.
  for (std::string_view t : ws_tokens(text)) {
    if (!out.empty()) out.push_back(' ');
    out.append(t);
  }
  return out;
}

bool a11y_lang_value_is_valid(std::string_view value) {
  const std::string_view v = trim(value);
  // E.g. "en-US" passes, while "-en", "en-", "en_US" and a blank value fail; only ASCII letters,
  // digits and hyphens are accepted.
  if (v.empty() || v.front() == '-' || v.back() == '-') return false;
  for (char c : v)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

base::Result<A11yVerifierFacts> verify_accessibility_html_facts(std::string_view html_text) {
  A11yVerifierFacts f;
  auto parsed = Dom::parse(html_text);
  // A parse failure becomes an invalid-config error carrying the parser's message, and no facts
  // are returned.
  if (!parsed) return base::make_error(error::VelloraError::invalid_config(std::move(parsed).error().message));
  const Dom& dom = *parsed;
  if (auto root = html::select_first(dom, Dom::document(), "html")) {
    // A blank lang leaves html_lang unset rather than empty.
    if (auto lang = dom.attribute(*root, "lang"); lang && !trim(*lang).empty()) f.html_lang = std::string(trim(*lang));
  }
  // The first match supplies the title, trimmed but not collapsed.
  if (auto title = html::select_first(dom, Dom::document(), "head title, title"))
    f.title = std::string(trim(dom.text_content(*title)));
  // Counts every main element, nested ones included.
  f.main_count = html::select(dom, Dom::document(), "main").size();
  // Must run before has_linked_stylesheet is set below, since it fills stylesheet_hrefs.
  element_pass(dom, f);
  if (auto body = html::select_first(dom, Dom::document(), "body"))
    f.body_text = a11y_normalize_text(dom.text_content(*body));
  for (NodeId table : html::select(dom, Dom::document(), "table")) {
    A11yTableFacts t;
    t.th_count = html::select(dom, table, "th").size();
    t.th_scope_count = html::select(dom, table, "th[scope]").size();
    t.has_caption = !html::select(dom, table, "caption").empty();
    f.tables.push_back(t);
  }
  figures(dom, f);
  description_lists(dom, f);
  f.has_linked_stylesheet = !f.stylesheet_hrefs.empty();
  return f;
}

}  // namespace vellora::audit
