// Specificity of compounds and matching of selectors against element descriptions, right to left, without
// backtracking.
#include <cstdint>
#include <string_view>

#include "base/unicode.h"
#include "style/cascade/selector.h"

namespace vellora::style {

namespace {

// Whether one of the whitespace-separated words of `value` equals `word`.
bool has_word(std::string_view value, std::string_view word) {
  // `start` holds the offset of the code point about to be read and `pos` moves past it, so at
  // whitespace the word is the bytes from `word_start` up to `start`. Runs of whitespace yield
  // empty words, which is why Includes rejects an empty value before calling here.
  std::size_t pos = 0;
  std::size_t word_start = 0;
  while (pos < value.size()) {
    const std::size_t start = pos;
    if (base::is_unicode_white_space(base::next_code_point(value, pos))) {
      if (value.substr(word_start, start - word_start) == word) return true;
      word_start = pos;
    }
  }
  // The last word has no whitespace after it, so it is compared once the loop ends; for "a b" and
  // "b" this compare returns true.
  return value.substr(word_start) == word;
}

bool attribute_passes(const AttrSelector& test, std::string_view v) {
  if (test.op == AttrOp::Exists) return true;
  // Every operator other than Exists needs a value, and a test without one never passes.
  if (!test.value) return false;
  const std::string_view x = *test.value;
  switch (test.op) {
    case AttrOp::Exists: return true;
    case AttrOp::Equals: return v == x;
    case AttrOp::Includes: return !x.empty() && has_word(v, x);
    // With "en", DashMatch accepts "en" and "en-us" but not "english".
    case AttrOp::DashMatch: return v == x || (v.size() > x.size() && v.starts_with(x) && v[x.size()] == '-');
    case AttrOp::Prefix: return v.starts_with(x);
    case AttrOp::Suffix: return v.ends_with(x);
    case AttrOp::Substring: return v.find(x) != std::string_view::npos;
  }
  return false;
}

// Positions a·k + b for whole k >= 0, in wrapping signed 32-bit arithmetic.
bool nth_formula_holds(std::uint64_t child_index, std::int32_t a, std::int32_t b) {
  auto wrap_sub = [](std::int32_t x, std::int32_t y) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(x) - static_cast<std::uint32_t>(y));
  };
  // For a = 2, b = 1 and position 5: 5 >= 1 and (5 - 1) % 2 == 0, so the formula holds.
  const auto g = static_cast<std::int32_t>(child_index);
  if (a == 0) return g == b;
  if (a > 0) return g >= b && wrap_sub(g, b) % a == 0;
  // -a wraps to itself for the smallest a, which is still a valid (negative) divisor.
  const auto neg_a = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a));
  // With a negative step the accepted positions lie at or below b: a = -2, b = 5 accepts 5, 3 and
  // 1, since (5 - 3) % 2 == 0, and rejects 4.
  return g <= b && wrap_sub(b, g) % neg_a == 0;
}

bool pseudo_holds(const PseudoClass& p, const ElementInfo& e, PseudoElement request) {
  using Kind = PseudoClass::Kind;
  switch (p.kind) {
    case Kind::Root: return e.is_root;
    case Kind::FirstChild: return e.child_index == 1;
    case Kind::LastChild: return e.child_index == e.sibling_count;
    case Kind::NthEven: return e.child_index % 2 == 0;
    case Kind::NthOdd: return e.child_index % 2 == 1;
    case Kind::NthIndex: return e.child_index == p.index;
    case Kind::NthFormula: return nth_formula_holds(e.child_index, p.a, p.b);
    case Kind::Hover: return false;
    // Before and After test the pseudo-element being requested, not the element itself.
    case Kind::Before: return request == PseudoElement::Before;
    case Kind::After: return request == PseudoElement::After;
    case Kind::Unsupported: return false;
    // A :not without an argument never matches; otherwise it passes when its argument, tested with
    // the same request, fails.
    case Kind::Not: return p.negated && !p.negated->matches_with_pseudo(e, request);
  }
  return false;
}

}  // namespace

Specificity SimpleSelector::specificity() const {
  Specificity s;
  if (id) s.ids = 1;
  if (tag && *tag != "*") s.types = 1;
  // Classes and attribute tests count together at the class level.
  s.classes = static_cast<std::uint16_t>(classes.size() + attrs.size());
  for (const PseudoClass& p : pseudos) {
    if (p.kind == PseudoClass::Kind::Not) {
      // :not adds its argument's specificity instead of its own, and nothing when it has no
      // argument; every other kind, Before and After included, adds {0,1,0}.
      if (p.negated) s += p.negated->specificity();
    } else {
      s += Specificity{0, 1, 0};
    }
  }
  return s;
}

bool SimpleSelector::matches_with_pseudo(const ElementInfo& element, PseudoElement pseudo) const {
  // An absent or "*" tag accepts any element.
  if (tag && *tag != "*" && *tag != element.tag) return false;
  if (id && (!element.id || *element.id != *id)) return false;
  if (!classes.empty()) {
    // An element without classes fails at once when the compound asks for some; attributes get the
    // same shortcut below.
    if (element.classes.empty()) return false;
    for (const std::string& c : classes) {
      bool found = false;
      for (const std::string& ec : element.classes) {
        if (ec == c) {
          found = true;
          break;
        }
      }
      if (!found) return false;
    }
  }
  if (!attrs.empty()) {
    if (element.attributes.empty()) return false;
    for (const AttrSelector& test : attrs) {
      auto it = element.attributes.find(test.name);
      // A missing attribute fails every operator, Exists included.
      if (it == element.attributes.end() || !attribute_passes(test, it->second)) return false;
    }
  }
  for (const PseudoClass& p : pseudos) {
    if (!pseudo_holds(p, element, pseudo)) return false;
  }
  return true;
}

bool SelectorPattern::matches_with_pseudo(const ElementInfo& element, std::span<const ElementInfo> ancestors,
                                          PseudoElement pseudo) const {
  if (compounds.empty()) return false;
  if (!compounds.back().matches_with_pseudo(element, pseudo)) return false;

  const ElementInfo* current = &element;
  // `j` counts the ancestors still open to the search; ancestors[j - 1] is the nearest of them,
  // the parent while j equals the size.
  std::size_t j = ancestors.size();
  // Compounds are walked right to left; combinators[k] joins compounds[k] and compounds[k + 1],
  // and a missing entry counts as Descendant.
  for (std::size_t k = compounds.size() - 1; k-- > 0;) {
    const SimpleSelector& compound = compounds[k];
    const Combinator combinator = k < combinators.size() ? combinators[k] : Combinator::Descendant;
    switch (combinator) {
      case Combinator::Child: {
        if (j == 0 || !compound.matches_with_pseudo(ancestors[j - 1], pseudo)) return false;
        --j;
        current = &ancestors[j];
        break;
      }
      case Combinator::Descendant: {
        // The nearest matching ancestor is taken and kept: later compounds search only above it,
        // and no farther ancestor is tried if they fail.
        std::size_t i = j;
        while (i > 0 && !compound.matches_with_pseudo(ancestors[i - 1], pseudo)) --i;
        if (i == 0) return false;
        j = i - 1;
        current = &ancestors[j];
        break;
      }
      case Combinator::Adjacent: {
        // Sibling steps leave `j` unchanged, because siblings share the parent and all other
        // ancestors of `current`.
        const PrecedingSiblings& siblings = current->preceding_siblings;
        if (siblings.empty() || !compound.matches_with_pseudo(siblings.back(), pseudo)) return false;
        current = &siblings.back();
        break;
      }
      case Combinator::GeneralSibling: {
        const PrecedingSiblings& siblings = current->preceding_siblings;
        // The search runs from the nearest preceding sibling towards the first child and keeps the
        // first match.
        std::size_t i = siblings.size();
        while (i > 0 && !compound.matches_with_pseudo(siblings[i - 1], pseudo)) --i;
        if (i == 0) return false;
        current = &siblings[i - 1];
        break;
      }
    }
  }
  return true;
}

}  // namespace vellora::style
