// The style resolver: the built-in and the author style sheets as indexed rule lists, built once per render and
// shared read-only, and the cascade that computes element and ::before/::after styles from them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "debug/debug_logger.h"
#include "style/cascade/element_info.h"
#include "style/cascade/rule_index.h"
#include "style/cascade/selector.h"
#include "style/computed_style.h"
#include "style/declarations/compact_delta.h"
#include "style/style_delta.h"
#include "types/pt.h"
#include "types/values.h"

namespace vellora::style {

// One selector of one style rule with one half (normal or !important) of the rule's declarations, which every
// entry of the rule shares.
struct RuleEntry {
  SharedDelta delta;
  SelectorPattern pattern;
  std::string selector_text;  // the selector as written, trimmed
  Specificity specificity;
  uint64_t source_order = 0;  // the number of the style rule, built-in rules first
};

// The first ::before or ::after a selector names, compounds left to right and pseudos in written order (not
// looking inside :not()); None when it names neither.
PseudoElement first_pseudo_element(const SelectorPattern& pattern);

// The text of the built-in style sheet, whose 15 style rules come before every author rule.
std::string_view builtin_style_sheet();

// Where and why the CSS parser refused a style sheet or a `style` attribute whole.
struct CssRejection {
  uint32_t offset = 0;  // byte offset in the text the parser read
  std::string reason;
  bool operator==(const CssRejection&) const = default;
};

// {"type":"css.rejected","source":"<source>","offset":N,"reason":"<reason>"}: the debug line written where a
// refused author sheet ("author") or `style` attribute ("@inline " + node path) is parsed.
std::string css_rejected_json(std::string_view source, const CssRejection& rejection);

// "[vellora][css] doc {doc_id}: author CSS rejected at byte {offset}: {reason}; no author rules applied", without
// the line feed: the standard-error line of a document whose author sheet was refused.
std::string author_css_rejected_message(uint64_t doc_id, const CssRejection& rejection);

// Writes that line and a line feed to standard error; the render entry point calls it once per such document.
void report_author_css_rejected(uint64_t doc_id, const CssRejection& rejection);

// Rule lists, their indexes and the facts about selectors the document walk needs. Never changed after
// construction, so any number of threads may style documents with one resolver at once.
class StyleResolver {
 public:
  // Reads the built-in sheet and the author CSS (a sheet the CSS parser rejects adds no rule), evaluating @media
  // rules once against the viewport (0 by 0 when none is given). Writes the construction lines and counters to
  // `debug` when one is given.
  static StyleResolver new_with_debug_and_viewport(std::string_view css, std::optional<debug::DebugLogger> debug,
                                                   std::optional<types::Size> viewport);

  // The initial style, the parent of the document's root element.
  ComputedStyle default_style() const;

  // The computed style of an element: inherited values from `parent`, then root deltas, normal rules, the
  // `style` attribute, and their !important halves, then var() resolution. `ancestors` run root first.
  ComputedStyle compute_style(const ElementInfo& element, const ComputedStyle& parent,
                              std::optional<std::string_view> inline_style,
                              std::span<const ElementInfo> ancestors) const;

  // The normal and !important rule entries that apply to an element's own box, each list in cascade order.
  struct MatchedRules {
    std::vector<const RuleEntry*> normal;
    std::vector<const RuleEntry*> important;
  };
  MatchedRules match_rules(const ElementInfo& element, std::span<const ElementInfo> ancestors) const;
  // compute_style with the element's matched rules already found; it reads nothing else of the element's
  // match, so equal inputs give equal styles.
  ComputedStyle compute_style_from(const ElementInfo& element, const MatchedRules& matched,
                                   const ComputedStyle& parent, std::optional<std::string_view> inline_style,
                                   std::span<const ElementInfo> ancestors) const;

  // The style of the element's ::before or ::after box from the normal rules naming that pseudo-element; none
  // when the request is None or the box has no non-empty content.
  std::optional<ComputedStyle> compute_pseudo_style(const ElementInfo& element, const ComputedStyle& element_style,
                                                    std::span<const ElementInfo> ancestors,
                                                    PseudoElement request) const;

  const std::vector<RuleEntry>& normal_rules() const { return normal_rules_; }
  const std::vector<RuleEntry>& important_rules() const { return important_rules_; }
  const RuleIndex& normal_index() const { return normal_index_; }
  const RuleIndex& important_index() const { return important_index_; }
  // Deltas of selectors that mention :root but do not parse; they reach the root element only.
  const std::vector<SharedDelta>& root_normal_deltas() const { return root_normal_deltas_; }
  const std::vector<SharedDelta>& root_important_deltas() const { return root_important_deltas_; }
  types::Pt base_font_size() const { return base_font_size_; }
  types::Pt viewport_width() const { return viewport_width_; }
  types::Pt viewport_height() const { return viewport_height_; }
  const std::optional<debug::DebugLogger>& debug_logger() const { return debug_logger_; }
  // Set when the parser refused the author CSS; the resolver then holds the built-in rules only.
  const std::optional<CssRejection>& author_css_rejection() const { return author_css_rejection_; }
  // Some parsed selector uses first-child, last-child, nth-child or nth-of-type.
  bool has_positional_selectors() const { return has_positional_selectors_; }
  // Some parsed selector uses the + or ~ combinator, so elements need their preceding siblings.
  bool has_sibling_selectors() const { return has_sibling_selectors_; }
  // Some + or ~ combinator stands next to a compound of this (lower-case) tag or of no tag, so elements of the
  // tag may differ in style by their preceding siblings alone.
  bool sibling_rules_reach(std::string_view tag) const;

 private:
  StyleResolver() = default;

  // The initial style with the inherited fields of `parent`.
  ComputedStyle starting_style(const ComputedStyle& parent) const;
  // The matching entries among a list's candidates for the element, stably ordered by specificity, then source
  // order; `pseudo` None matches the element's own box.
  std::vector<const RuleEntry*> matching_entries(const std::vector<RuleEntry>& rules, const RuleIndex& index,
                                                 const ElementInfo& element, std::span<const ElementInfo> ancestors,
                                                 PseudoElement pseudo) const;

  std::vector<RuleEntry> normal_rules_;
  std::vector<RuleEntry> important_rules_;
  RuleIndex normal_index_;
  RuleIndex important_index_;
  std::vector<SharedDelta> root_normal_deltas_;
  std::vector<SharedDelta> root_important_deltas_;
  types::Pt base_font_size_ = types::Pt::from_milli(kBaseFontSizePt * 1000);
  types::Pt viewport_width_;
  types::Pt viewport_height_;
  std::optional<debug::DebugLogger> debug_logger_;
  std::optional<CssRejection> author_css_rejection_;
  bool has_positional_selectors_ = false;
  bool has_sibling_selectors_ = false;
  std::vector<std::string> sibling_compound_tags_;  // each once; "*" for a compound without a tag
  ComputedStyle initial_;  // default_style(), copied as the start of every element
};

}  // namespace vellora::style
