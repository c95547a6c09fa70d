// The cascade's own selector language: parsed selector records, their specificity, and matching against element
// descriptions.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "style/cascade/element_info.h"

namespace vellora::style {

// A `not(` argument nested deeper than this is unreadable and its piece is dropped, so hostile selectors cannot
// exhaust the stack.
inline constexpr std::size_t kMaxNotDepth = 32;

// How two neighbouring compounds of a selector relate.
enum class Combinator : std::uint8_t {
  Descendant = 0,  // whitespace
  Child = 1,       // ">"
  Adjacent = 2,    // "+"
  GeneralSibling = 3,  // "~"
};

// The operator of an attribute test.
enum class AttrOp : std::uint8_t {
  Exists = 0,     // [a]
  Equals = 1,     // [a=v]
  Includes = 2,   // [a~=v]
  DashMatch = 3,  // [a|=v]
  Prefix = 4,     // [a^=v]
  Suffix = 5,     // [a$=v]
  Substring = 6,  // [a*=v]
};

// One attribute test; the name is ASCII-lower-cased, the value keeps its letter case.
struct AttrSelector {
  std::string name;
  AttrOp op = AttrOp::Exists;
  std::optional<std::string> value;
  bool operator==(const AttrSelector&) const = default;
};

// Which box a match is asked for: the element's own, or its ::before or ::after content.
enum class PseudoElement : std::uint8_t { None = 0, Before = 1, After = 2 };

// Selector weight, compared ids first, then classes, then types; sums wrap modulo 65536.
struct Specificity {
  std::uint16_t ids = 0;
  std::uint16_t classes = 0;
  std::uint16_t types = 0;

  Specificity& operator+=(const Specificity& o) {
    ids = static_cast<std::uint16_t>(ids + o.ids);
    classes = static_cast<std::uint16_t>(classes + o.classes);
    types = static_cast<std::uint16_t>(types + o.types);
    return *this;
  }
  auto operator<=>(const Specificity&) const = default;
};

struct SimpleSelector;

// One pseudo-class or pseudo-element of a compound: a kind with the payload that kind carries.
struct PseudoClass {
  enum class Kind : std::uint8_t {
    Root,
    FirstChild,
    LastChild,
    NthEven,
    NthOdd,
    NthIndex,     // payload `index`, at least 1
    NthFormula,   // payload `a`, `b`: positions a·k + b, k >= 0
    Hover,        // accepted, never matches
    Before,
    After,
    Unsupported,  // any other name; accepted, never matches
    Not,          // payload `negated`
  };

  Kind kind = Kind::Unsupported;
  std::uint64_t index = 0;
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::unique_ptr<SimpleSelector> negated;

  PseudoClass() = default;
  explicit PseudoClass(Kind k) : kind(k) {}
  static PseudoClass nth_index(std::uint64_t n);
  static PseudoClass nth_formula(std::int32_t a, std::int32_t b);
  static PseudoClass negation(SimpleSelector argument);

  // Copies are deep, through the argument of `Not`.
  PseudoClass(const PseudoClass& o);
  PseudoClass& operator=(const PseudoClass& o);
  PseudoClass(PseudoClass&&) noexcept;
  PseudoClass& operator=(PseudoClass&&) noexcept;
  ~PseudoClass();

  bool operator==(const PseudoClass& o) const;
};

// One compound selector. A parsed compound always holds at least one test.
struct SimpleSelector {
  std::optional<std::string> tag;  // "*" is the universal selector
  std::optional<std::string> id;
  std::vector<std::string> classes;
  std::vector<AttrSelector> attrs;
  std::vector<PseudoClass> pseudos;

  // The weight of this compound; `Not` adds its argument's weight, every other pseudo counts as a class.
  Specificity specificity() const;
  // Whether the element passes every test of this compound, for the box named by `pseudo`.
  bool matches_with_pseudo(const ElementInfo& element, PseudoElement pseudo) const;
  // A deep copy.
  SimpleSelector clone() const { return *this; }
  bool operator==(const SimpleSelector&) const = default;
};

// One parsed selector: compounds leftmost first, and one combinator between each neighbouring pair.
struct SelectorPattern {
  std::vector<SimpleSelector> compounds;
  std::vector<Combinator> combinators;

  // Matches right to left against the element, its ancestors (root first, parent last) and preceding siblings.
  // Descendant and general-sibling steps commit to the nearest match and never backtrack.
  bool matches_with_pseudo(const ElementInfo& element, std::span<const ElementInfo> ancestors,
                           PseudoElement pseudo) const;
  bool operator==(const SelectorPattern&) const = default;
};

// The collector modes of a compound's tag, id and class text.
enum class SelectorPartMode : std::uint8_t { Tag = 0, Id = 1, Class = 2 };

// Parses one selector; none when it is blank, holds no compound, or a compound fails.
std::optional<SelectorPattern> parse_selector_pattern(std::string_view text);
// Parses one compound selector; none when it is blank or no test at all was found in it.
std::optional<SimpleSelector> parse_simple_selector(std::string_view text);
// Reads the an+b argument of nth-child() or nth-of-type() as (a, b).
std::optional<std::pair<std::int32_t, std::int32_t>> parse_nth_formula(std::string_view text);
// Stores the collected piece as the compound's tag, id or next class (an empty piece is dropped) and empties it.
void flush_selector_part(SelectorPartMode mode, std::string& piece, SimpleSelector& compound);

}  // namespace vellora::style
