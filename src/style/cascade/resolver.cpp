// Building the style resolver: the built-in and author sheets walked into normal and !important rule lists with
// one source order, @media evaluated once, root deltas, selector flags and the construction debug lines.
#include "style/cascade/resolver.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "base/ascii.h"
#include "base/unicode.h"
#include "css/stylesheet.h"
#include "debug/json.h"
#include "style/cascade/media.h"
#include "style/declarations/declarations.h"
#include "style/declarations/known_loss.h"
#include "style/values/tokens.h"

namespace vellora::style {

namespace {

std::string_view json_bool(bool b) { return b ? "true" : "false"; }

// The pieces of a selector list split at every comma, also inside brackets and quotes.
std::vector<std::string_view> split_at_commas(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // The loop runs one past the end so that the last piece is always pushed, even when it is empty:
  // "a, b:is(c,d)," gives "a", " b:is(c", "d)" and "".
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ',') {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool is_positional(const PseudoClass& p) {
  using Kind = PseudoClass::Kind;
  switch (p.kind) {
    case Kind::FirstChild:
    case Kind::LastChild:
    case Kind::NthEven:
    case Kind::NthOdd:
    case Kind::NthIndex:
    case Kind::NthFormula:
      return true;
    default:
      return false;
  }
}

// Positional pseudo-classes of the compounds and of their `not()` arguments, one level deep.
bool uses_positional(const SelectorPattern& pattern) {
  for (const SimpleSelector& compound : pattern.compounds) {
    for (const PseudoClass& p : compound.pseudos) {
      if (is_positional(p)) return true;
      // Only a :not() that holds a parsed argument is looked into; a positional pseudo inside a
      // deeper :not() is not seen here.
      if (p.kind == PseudoClass::Kind::Not && p.negated) {
        for (const PseudoClass& q : p.negated->pseudos) {
          if (is_positional(q)) return true;
        }
      }
    }
  }
  return false;
}

// Whether the selector uses the + or ~ combinator; adds the tags of the compounds on either side of each such
// combinator, "*" for a compound without a tag, that the list does not hold yet.
bool add_sibling_compound_tags(const SelectorPattern& pattern, std::vector<std::string>& tags) {
  bool any = false;
  // The second bound keeps k + 1 a valid compound index even when the pattern has as many
  // combinators as compounds.
  for (std::size_t k = 0; k < pattern.combinators.size() && k + 1 < pattern.compounds.size(); ++k) {
    if (pattern.combinators[k] != Combinator::Adjacent && pattern.combinators[k] != Combinator::GeneralSibling) {
      continue;
    }
    any = true;
    // Both neighbours of the combinator count: "h1 + p" adds "h1" and "p", and ".note ~ p" adds
    // "*" and "p".
    for (const SimpleSelector* compound : {&pattern.compounds[k], &pattern.compounds[k + 1]}) {
      const std::string tag = compound->tag.value_or("*");
      if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
    }
  }
  return any;
}

// The state one construction threads through both sheets: lists, the shared source-order counter and flags.
struct RuleListBuilder {
  // Every reference points into the resolver under construction or into a local of the
  // constructor, so the builder must not outlive either of them.
  std::vector<RuleEntry>& normal_rules;
  std::vector<RuleEntry>& important_rules;
  uint64_t& source_order;
  std::vector<SharedDelta>& root_normal_deltas;
  std::vector<SharedDelta>& root_important_deltas;
  const debug::DebugLogger* log;
  bool& has_positional_selectors;
  bool& has_sibling_selectors;
  std::vector<std::string>& sibling_compound_tags;
  types::Pt viewport_width;
  types::Pt viewport_height;
  bool prefer_print;

  void append_rule_list(const std::vector<css::Rule>& rules);
  void append_style_rule(const css::StyleRule& rule);
  void log_rule(const css::StyleRule& rule, const std::string& selector_text) const;
};

void RuleListBuilder::append_rule_list(const std::vector<css::Rule>& rules) {
  for (const css::Rule& rule : rules) {
    // A media rule whose queries fail drops its whole body, nested media rules included, so the
    // counters below only ever see nested media rules whose parent matched.
    if (rule.kind == css::Rule::Kind::Media && rule.media) {
      const bool matched =
          media_list_matches(rule.media->queries, viewport_width, viewport_height, prefer_print, log);
      if (log) {
        log->increment("css.media.rules", 1);
        log->increment(matched ? "css.media.rules_matched" : "css.media.rules_skipped", 1);
      }
      if (matched) append_rule_list(rule.media->rules);
    } else if (rule.kind == css::Rule::Kind::Style && rule.style) {
      append_style_rule(*rule.style);
    }
  }
}

void RuleListBuilder::log_rule(const css::StyleRule& rule, const std::string& selector_text) const {
  // Runs only when a logger is present, so dereferencing `log` is valid here.
  log_declaration_no_effects(rule.block, selector_text, *log);
  // One css.rule line for each comma piece, including pieces that fail to parse; only those
  // failures raise css.selector_unparsed.
  for (std::string_view part : split_at_commas(selector_text)) {
    const std::string_view t = base::trim_unicode_white_space(part);
    const bool parsed = parse_selector_pattern(t).has_value();
    std::string line = "{\"type\":\"css.rule\",\"selector\":\"";
    debug::append_json_escaped(line, t);
    line += "\",\"parsed\":";
    line += json_bool(parsed);
    line += "}";
    log->log_json(line);
    if (!parsed) log->increment("css.selector_unparsed", 1);
  }
  std::vector<std::string> custom_lines;
  // Custom-property declarations of both halves are logged after all the selector lines, with the
  // same escaped token text in "value" and in "tokens".
  for (const auto* list : {&rule.block.normal, &rule.block.important}) {
    for (const css::Declaration& d : *list) {
      if (d.form != css::DeclarationForm::Custom) continue;
      const std::string value = debug::json_escape(tokens_debug_string(d.raw));
      custom_lines.push_back("{\"type\":\"css.custom\",\"name\":\"" + debug::json_escape(d.name) + "\",\"value\":\"" +
                             value + "\",\"tokens\":\"" + value + "\"}");
    }
  }
  for (const std::string& line : custom_lines) log->log_json(line);
}

void RuleListBuilder::append_style_rule(const css::StyleRule& rule) {
  // The rule's declarations are split into the normal half and the !important half; an empty half
  // is stored as null and adds no entries to its list.
  auto [normal_delta, important_delta] = style_from_declarations(rule.block);
  // Each half is stored once, holding only what the rule sets, and shared by all the rule's entries.
  const SharedDelta normal = normal_delta.is_empty() ? nullptr : share_delta(std::move(normal_delta));
  const SharedDelta important = important_delta.is_empty() ? nullptr : share_delta(std::move(important_delta));
  const std::string selector_text = css::serialize_selector_list(rule);
  if (log) log_rule(rule, selector_text);
  const std::vector<std::string_view> parts = split_at_commas(selector_text);
  // Room for all of the rule's entries at once, still growing geometrically: a rule of many selectors does not
  // leave the list at twice its size after its last reallocation.
  auto make_room = [n = parts.size()](std::vector<RuleEntry>& list) {
    // Example: size 10, capacity 12, n 5: the 2 free slots are too few, so it reserves max(15, 24)
    // = 24.
    if (list.capacity() - list.size() < n) list.reserve(std::max(list.size() + n, 2 * list.capacity()));
  };
  if (normal) make_room(normal_rules);
  if (important) make_room(important_rules);
  for (std::string_view part : parts) {
    const std::string_view t = base::trim_unicode_white_space(part);
    // parse_selector_pattern trims its input itself, so the untrimmed piece gives the same
    // pattern; the trimmed `t` is kept as the entry's text.
    auto pattern = parse_selector_pattern(part);
    if (!pattern) {
      // An unparsed piece that contains ":root", in any letter case, still sends the rule's deltas
      // to the root element; any other unparsed piece is dropped.
      if (base::ascii_lower(t).find(":root") != std::string::npos) {
        if (normal) root_normal_deltas.push_back(normal);
        if (important) root_important_deltas.push_back(important);
      }
      continue;
    }
    // The flags and sibling tags come only from selectors that parse.
    if (uses_positional(*pattern)) has_positional_selectors = true;
    if (add_sibling_compound_tags(*pattern, sibling_compound_tags)) has_sibling_selectors = true;
    Specificity specificity;
    // The entry's specificity is the sum over all its compounds.
    for (const SimpleSelector& compound : pattern->compounds) specificity += compound.specificity();
    if (normal) {
      // The normal entry copies the pattern because the !important entry below may still need it
      // and moves it in last.
      normal_rules.push_back(RuleEntry{normal, *pattern, std::string(t), specificity, source_order});
    }
    if (important) {
      important_rules.push_back(RuleEntry{important, std::move(*pattern), std::string(t), specificity, source_order});
    }
  }
  // The counter advances once per style rule, not per selector. Every entry of a rule therefore
  // shares one source order, and a rule that adds no entry still uses up a number.
  ++source_order;
}

}  // namespace

StyleResolver StyleResolver::new_with_debug_and_viewport(std::string_view css,
                                                         std::optional<debug::DebugLogger> debug,
                                                         std::optional<types::Size> viewport) {
  StyleResolver r;
  // With no viewport, media queries are evaluated against 0 by 0.
  const types::Size vp = viewport.value_or(types::Size{});
  // The built-in sheet is parsed on every construction; if it fails to parse, the resolver simply
  // has no built-in rules.
  auto builtin = css::parse_stylesheet(builtin_style_sheet());
  std::optional<css::Stylesheet> author;
  // Author CSS that is empty after trimming is never parsed, so it can never be recorded as a
  // rejection.
  const std::string_view trimmed = base::trim_unicode_white_space(css);
  if (!trimmed.empty()) {
    auto parsed = css::parse_stylesheet(trimmed);
    if (parsed.ok()) {
      author = std::move(*parsed);
    } else {
      // Refused whole: no author rule applies, as specified, but the refusal is reported, not silent.
      r.author_css_rejection_ = CssRejection{parsed.error().offset, parsed.error().reason};
      if (debug) debug->log_json(css_rejected_json("author", *r.author_css_rejection_));
    }
  }
  // The print preference must be known before the walk, because every media evaluation reads it;
  // either sheet holding print media turns it on.
  const bool prefer_print = (builtin.ok() && stylesheet_has_print_media(builtin->rules)) ||
                            (author && stylesheet_has_print_media(author->rules));
  uint64_t source_order = 0;
  // The pointer refers to the local `debug`, so every use of it has to come before `debug` is
  // moved into the resolver below.
  const debug::DebugLogger* log = debug ? &*debug : nullptr;
  RuleListBuilder builder{r.normal_rules_,   r.important_rules_, source_order, r.root_normal_deltas_,
                          r.root_important_deltas_, log,       r.has_positional_selectors_,
                          r.has_sibling_selectors_, r.sibling_compound_tags_, vp.width, vp.height, prefer_print};
  // The built-in rules are walked first, so their source orders are always lower than those of the
  // author rules.
  if (builtin.ok()) builder.append_rule_list(builtin->rules);
  if (author) builder.append_rule_list(author->rules);
  // The indexes are built only after both sheets are walked, because they store positions into the
  // finished lists.
  r.normal_index_ = RuleIndex(r.normal_rules_);
  r.important_index_ = RuleIndex(r.important_rules_);
  if (log) {
    log->log_json(std::string("{\"type\":\"css.flags\",\"has_positional_selectors\":") +
                  std::string(json_bool(r.has_positional_selectors_)) + ",\"has_sibling_selectors\":" +
                  std::string(json_bool(r.has_sibling_selectors_)) + "}");
    log->log_json(std::string("{\"type\":\"css.media.prefer_print\",\"enabled\":") +
                  std::string(json_bool(prefer_print)) + "}");
  }
  // Pt::from_milli takes thousandths of a point, hence the factor 1000.
  r.base_font_size_ = types::Pt::from_milli(kBaseFontSizePt * 1000);
  r.viewport_width_ = vp.width;
  r.viewport_height_ = vp.height;
  r.debug_logger_ = std::move(debug);
  // Computed once here and copied as the start of each element's style.
  r.initial_ = style::default_style(r.base_font_size_);
  return r;
}

bool StyleResolver::sibling_rules_reach(std::string_view tag) const {
  for (const std::string& t : sibling_compound_tags_) {
    // "*" marks a combinator next to a compound without a tag, which can reach any tag; the
    // comparison is exact, so the caller passes a lower-case tag.
    if (t == "*" || t == tag) return true;
  }
  return false;
}

ComputedStyle StyleResolver::default_style() const { return style::default_style(base_font_size_); }

// The source and the reason are both JSON-escaped; the offset is written as a bare number.
std::string css_rejected_json(std::string_view source, const CssRejection& rejection) {
  std::string line = "{\"type\":\"css.rejected\",\"source\":\"";
  debug::append_json_escaped(line, source);
  line += "\",\"offset\":" + std::to_string(rejection.offset) + ",\"reason\":\"";
  debug::append_json_escaped(line, rejection.reason);
  line += "\"}";
  return line;
}

std::string author_css_rejected_message(uint64_t doc_id, const CssRejection& rejection) {
  return "[vellora][css] doc " + std::to_string(doc_id) + ": author CSS rejected at byte " +
         std::to_string(rejection.offset) + ": " + rejection.reason + "; no author rules applied";
}

void report_author_css_rejected(uint64_t doc_id, const CssRejection& rejection) {
  const std::string line = author_css_rejected_message(doc_id, rejection) + "\n";
  // Writes the message and its line feed with a single fwrite to standard error.
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace vellora::style
