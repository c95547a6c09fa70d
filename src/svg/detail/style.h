// Private to the svg module: style sheets from style elements, the selector subset and its matching, and the
// cascade that resolves each element's style.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "css/stylesheet.h"
#include "svg/svg.h"
#include "xml/dom.h"

namespace vellora::svg {

// One compound: optional type (lower-cased), optional id, classes.
struct SvgSimpleSelector {
  std::optional<std::string> tag;
  std::optional<std::string> id;
  std::vector<std::string> classes;
  bool operator==(const SvgSimpleSelector&) const = default;
};

// Compounds left to right joined by descendant combinators; specificity (ids, classes, types).
struct SvgSelector {
  std::vector<SvgSimpleSelector> parts;
  std::array<uint16_t, 3> specificity{0, 0, 0};
  bool operator==(const SvgSelector&) const = default;
};

// A rule's declaration text as the CSS parser reads it, parsed once per document.
struct ParsedDeclarations {
  bool accepted = false;
  css::DeclarationBlock block;
};

// One selector of a style rule with the rule's serialised declarations and source order.
struct SvgCssRule {
  SvgSelector selector;
  std::string declarations;
  uint32_t order = 0;
  std::shared_ptr<const ParsedDeclarations> parsed;
};

// The document's rules in collection order, indexed by the key of each selector's last compound.
struct SvgStylesheet {
  std::vector<SvgCssRule> rules;

  // Builds the index; call after the last rule is collected.
  void index();
  // The rules whose selector matches the element, sorted stably by (ids, classes, types, order).
  std::vector<const SvgCssRule*> matching(const xml::Document& doc, xml::NodeId el) const;

 private:
  std::unordered_map<std::string, std::vector<uint32_t>> by_id_, by_class_, by_tag_;
  std::vector<uint32_t> rest_;
};

// Reads one trimmed selector of the subset; none when it is rejected.
std::optional<SvgSelector> parse_svg_selector(std::string_view piece);
// Appends the rules of a parsed sheet (@media blocks included, unevaluated), advancing the order counter.
void collect_svg_style_rules(const css::Stylesheet& sheet, SvgStylesheet& out, uint32_t& order);

bool svg_simple_selector_matches(const xml::Document& doc, xml::NodeId el, const SvgSimpleSelector& s);
bool svg_selector_matches(const xml::Document& doc, xml::NodeId el, const std::vector<SvgSimpleSelector>& parts);

// The presentation attributes an element carries, in the fixed order.
void apply_presentation_attributes(const xml::Document& doc, xml::NodeId el, SvgStyle& style);
// Declaration text split by the program itself; importance is not recognised.
void apply_style_string_legacy(std::string_view text, SvgStyle& style);
// Declarations the CSS parser typed; raw and custom ones are ignored.
void apply_svg_property_list(const std::vector<css::Declaration>& declarations, SvgStyle& style);

// The element's style: `style` holds the parent's on entry and the element's on return.
void cascade_element(const xml::Document& doc, xml::NodeId el, const SvgStylesheet& sheet, SvgStyle& style);

}  // namespace vellora::svg
