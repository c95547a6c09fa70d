// Style sheets and declaration blocks: the rule model, declarations in their three forms, typed values and
// media queries, with the two parsing entry points. Everything is pure and thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "css/items.h"
#include "css/properties.h"
#include "css/values.h"

namespace vellora::css {

// Why a text was rejected whole: the byte offset (in the preprocessed text) and a short reason.
struct ParseError {
  uint32_t offset = 0;
  std::string reason;
};

// One piece of a typed value.
struct ValuePart {
  enum class Kind : uint8_t { Keyword, Length, Percentage, Number, Color, Url, Angle, String, Function, Slash, Comma };
  Kind kind = Kind::Keyword;
  std::string text;        // the piece's normalised source text
  std::string keyword;     // Keyword: lower-case; Function: lower-case name; String: content; Url: the url
  LengthPercentage lp;     // Length (length or calc of lengths) and Percentage
  float number = 0.0f;     // Number (a calc() in a number slot is folded here); Angle value
  bool has_integer = false;
  int32_t integer = 0;
  std::string unit;        // Angle unit, lower-case
  Color color;             // Color
  bool generic = false;    // font-family entry that is a generic name, CSS-wide keyword or "default"
  std::vector<ValuePart> args;  // Function: typed arguments for transform functions, otherwise empty
  bool operator==(const ValuePart&) const;
};

// The display value: a single keyword, or an outer/inner pair with a list-item flag.
struct DisplayValue {
  enum class Outer : uint8_t { Block, Inline, RunIn };
  enum class Inner : uint8_t { Flow, FlowRoot, Table, Flex, Grid, Ruby, LegacyBox };
  std::string keyword;  // non-empty for the keyword form (none, contents, table-row, ruby-text ...)
  Outer outer = Outer::Block;
  Inner inner = Inner::Flow;
  bool list_item = false;
  bool operator==(const DisplayValue&) const = default;
};

// A value that matched its property's grammar. `parts` hold the pieces in order; box-edge shorthands are
// expanded to top, right, bottom, left (logical pairs to start, end), flex to grow, shrink, basis.
struct TypedValue {
  std::string text;  // the serialised value (normalised source; font-weight numbers in shortest form)
  std::vector<ValuePart> parts;
  std::optional<DisplayValue> display;  // display only
};

// How a declaration arrived.
enum class DeclarationForm : uint8_t { Typed, Raw, Custom };

// One declaration: name as written, kind (none for custom), importance and value in one of three forms.
struct Declaration {
  std::string name;
  std::optional<PropertyKind> kind;
  bool important = false;
  DeclarationForm form = DeclarationForm::Custom;
  TypedValue typed;   // DeclarationForm::Typed
  RawList raw;        // Raw and Custom
  std::string value_text;  // the normalised value text (for every form)
  // The trimmed value without "!important", as a byte range of the preprocessed text (the input itself unless
  // it held CR, FF, NUL, invalid UTF-8 or a byte-order mark); empty for an empty value.
  Span value_span;
};

struct Rule;

// A declaration list: normal and !important declarations in written order, and the nested rules kept aside.
struct DeclarationBlock {
  std::vector<Declaration> normal;
  std::vector<Declaration> important;
  std::vector<Rule> nested;  // nested style rules and at-rules; every caller ignores them
};

// A media feature value.
struct MediaValue {
  enum class Kind : uint8_t { Length, Number, Integer, Ratio, Resolution, Ident };
  Kind kind = Kind::Ident;
  Length length;
  float number = 0.0f;       // Number, Resolution value, or Ratio numerator
  float denominator = 1.0f;  // Ratio
  int32_t integer = 0;
  std::string unit;          // Resolution unit, lower-case
  std::string ident;         // Ident, lower-case
  bool operator==(const MediaValue&) const = default;
};

// Comparison of a range feature test.
enum class MediaOp : uint8_t { Lt, Le, Gt, Ge, Eq };

// One media feature test: plain, boolean, range (name kept on the left) or interval.
struct MediaFeature {
  enum class Kind : uint8_t { Plain, Boolean, Range, Interval };
  Kind kind = Kind::Boolean;
  std::string name;  // lower-case, without min-/max- for the plain forms that carry them
  bool standard = false;
  MediaOp op = MediaOp::Eq;   // Range; or op1 of Interval
  MediaOp op2 = MediaOp::Eq;  // Interval
  MediaValue value;           // Plain, Range; or the start of Interval
  MediaValue end;             // Interval
};

// A media condition tree; deep or unreadable groups are kept as raw items.
struct MediaCondition {
  enum class Kind : uint8_t { Feature, Not, And, Or, Raw };
  Kind kind = Kind::Raw;
  MediaFeature feature;                  // Feature
  std::vector<MediaCondition> children;  // Not (one), And, Or
  RawList raw;                           // Raw
};

// One media query: qualifier, lower-case type ("all" for a bare condition) and optional condition.
struct MediaQuery {
  enum class Qualifier : uint8_t { None, Only, Not };
  Qualifier qualifier = Qualifier::None;
  std::string type = "all";
  std::optional<MediaCondition> condition;
};

// An @page selector: optional name and pseudo-classes; an unreadable one is kept as text and counts as named.
struct PageSelector {
  std::optional<std::string> name;
  std::vector<std::string> pseudo_classes;
  bool unparsed = false;
  std::string text;
};

// A style rule: its prelude (selector text, not validated), block, and rules nested in the block.
struct StyleRule {
  std::string prelude;  // raw source text of the prelude
  DeclarationBlock block;
};

// @media: the query list and the rules inside.
struct MediaRule {
  std::vector<MediaQuery> queries;
  std::vector<Rule> rules;
};

// A margin at-rule inside @page (@top-left ...), kept by name and ignored.
struct MarginRule {
  std::string name;  // lower-case, without "@"
  DeclarationBlock block;
};

// @page: selectors (empty for a plain @page), declarations and margin rules.
struct PageRule {
  std::vector<PageSelector> selectors;
  DeclarationBlock block;
  std::vector<MarginRule> margin_rules;
};

// Any other at-rule, consumed and never looked into.
struct OtherAtRule {
  std::string name;  // as written, without "@"
};

// One rule of a style sheet or of a nested list.
struct Rule {
  enum class Kind : uint8_t { Style, Media, Page, Other };
  Kind kind = Kind::Other;
  std::shared_ptr<StyleRule> style;
  std::shared_ptr<MediaRule> media;
  std::shared_ptr<PageRule> page;
  OtherAtRule other;
};

// A parsed style sheet.
struct Stylesheet {
  std::vector<Rule> rules;
};

// True for a width or height typed as one plain absolute length: px, in, cm, mm, q, pt or pc, unitless 0
// included, calc() excluded.
bool is_plain_absolute_length(const Declaration& declaration);

// Parses a whole style sheet; rejected whole on the syntax errors of the accept/reject policy.
base::Result<Stylesheet, ParseError> parse_stylesheet(std::string_view text);
// Parses a declaration list (a style attribute or a rule's block text); rejected whole like a sheet.
base::Result<DeclarationBlock, ParseError> parse_declaration_list(std::string_view text);

// The selector list of a style rule as text: normalised, comments dropped.
std::string serialize_selector_list(const StyleRule& rule);
// The CSS text of a declaration's value (typed or raw), normalised.
std::string serialize_value(const Declaration& declaration);
// "name: value" items, normal then important (" !important"), joined by "; ".
std::string serialize_block(const DeclarationBlock& block);

}  // namespace vellora::css
