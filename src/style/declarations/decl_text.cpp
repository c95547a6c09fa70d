// Text and list declarations: alignment, transform, white space, word breaking, spacing, decoration, overflow.
#include "style/declarations/declarations.h"
#include "style/declarations/detail/decl_families.h"
#include "style/values/value_edges.h"
#include "style/values/value_length.h"

namespace vellora::style {

namespace {

using flowable::LengthSpec;
using flowable::WordBreakMode;
using K = css::PropertyKind;
using PK = css::ValuePart::Kind;

// Matching is exact and case-sensitive, so the caller must pass an already lower-cased word. Any
// other word gives nullopt, and the typed path then leaves the white-space slot as it was.
std::optional<WhiteSpaceMode> white_space_of(const std::string& w) {
  if (w == "normal") return WhiteSpaceMode::Normal;
  if (w == "pre") return WhiteSpaceMode::Pre;
  if (w == "nowrap") return WhiteSpaceMode::NoWrap;
  if (w == "pre-wrap") return WhiteSpaceMode::PreWrap;
  if (w == "break-spaces") return WhiteSpaceMode::BreakSpaces;
  if (w == "pre-line") return WhiteSpaceMode::PreLine;
  return std::nullopt;
}

// "break-word" yields the same BreakWord mode that overflow-wrap produces. The two properties feed
// one word_break slot, so whichever comes later in a declaration list wins.
std::optional<WordBreakMode> word_break_of(const std::string& w) {
  if (w == "normal") return WordBreakMode::Normal;
  if (w == "break-word") return WordBreakMode::BreakWord;
  if (w == "break-all") return WordBreakMode::BreakAll;
  if (w == "keep-all") return WordBreakMode::KeepAll;
  return std::nullopt;
}

// Only "anywhere" maps to Anywhere, and that happens only here. "break-all" and "keep-all" are not
// accepted for overflow-wrap and give nullopt.
std::optional<WordBreakMode> overflow_wrap_of(const std::string& w) {
  if (w == "normal") return WordBreakMode::Normal;
  if (w == "break-word") return WordBreakMode::BreakWord;
  if (w == "anywhere") return WordBreakMode::Anywhere;
  return std::nullopt;
}

// This never fails: any word not matched falls to Left. For example "justify" gives Left and "end"
// gives Right, whatever the text direction.
TextAlignMode text_align_of(const std::string& w) {
  if (w == "center") return TextAlignMode::Center;
  if (w == "end" || w == "right") return TextAlignMode::Right;
  return TextAlignMode::Left;  // start, left, justify, match-parent, justify-all
}

// Only the first part is judged. Keywords such as "baseline", "sub" or "text-top" also end as Top,
// because only middle, bottom and text-bottom are singled out.
VerticalAlignMode vertical_align_of(const css::ValuePart& p) {
  if (p.kind != PK::Keyword) return VerticalAlignMode::Top;  // a length or percentage
  if (p.keyword == "middle") return VerticalAlignMode::Middle;
  if (p.keyword == "bottom" || p.keyword == "text-bottom") return VerticalAlignMode::Bottom;
  return VerticalAlignMode::Top;
}

std::optional<TextTransformMode> text_transform_of(const std::string& w) {
  if (w == "none") return TextTransformMode::None;
  if (w == "uppercase") return TextTransformMode::Uppercase;
  if (w == "lowercase") return TextTransformMode::Lowercase;
  if (w == "capitalize") return TextTransformMode::Capitalize;
  return std::nullopt;
}

// list-style-type "none" is None; any other type is Auto. In list-style, only the type part counts.
ListStyleTypeMode list_style_of(const std::vector<css::ValuePart>& parts) {
  // For example "none inside" skips "inside" and returns None, while "square none" returns Auto as
  // soon as it reaches "square". A lone "inside" also returns Auto, because saw_none stays false.
  bool saw_none = false;
  for (const auto& p : parts) {
    // A string part, such as a quoted marker, decides Auto at once, before any later "none" is
    // seen.
    if (p.kind == PK::String) return ListStyleTypeMode::Auto;
    // Non-keyword parts, such as images, and the two position keywords are passed over without
    // deciding anything.
    if (p.kind != PK::Keyword || p.keyword == "inside" || p.keyword == "outside") continue;
    if (p.keyword != "none") return ListStyleTypeMode::Auto;
    saw_none = true;
  }
  return saw_none ? ListStyleTypeMode::None : ListStyleTypeMode::Auto;
}

}  // namespace

// unset and both revert forms are treated as inherit here. Any first word other than these
// CSS-wide keywords, such as "pre", leaves the slot untouched on the raw path.
void apply_inherit_initial_white_space(const css::RawList& tokens, StyleDelta& d) {
  auto word = first_ident(tokens);
  if (!word) return;
  if (*word == "inherit" || *word == "unset" || *word == "revert" || *word == "revert-layer") {
    d.white_space = KeywordOr<WhiteSpaceMode>::Inherit();
  } else if (*word == "initial") {
    d.white_space = KeywordOr<WhiteSpaceMode>::Initial();
  }
}

// Unlike white-space, unset and revert map to Initial here. The raw path also accepts clip and
// ellipsis directly, and only the first identifier counts, so "ellipsis clip" gives Ellipsis.
void apply_inherit_initial_text_overflow(const css::RawList& tokens, StyleDelta& d) {
  auto word = first_ident(tokens);
  if (!word) return;
  if (*word == "inherit") {
    d.text_overflow = KeywordOr<TextOverflowMode>::Inherit();
  } else if (*word == "initial" || *word == "unset" || *word == "revert" || *word == "revert-layer") {
    d.text_overflow = KeywordOr<TextOverflowMode>::Initial();
  } else if (*word == "clip") {
    d.text_overflow = KeywordOr<TextOverflowMode>::Of(TextOverflowMode::Clip);
  } else if (*word == "ellipsis") {
    d.text_overflow = KeywordOr<TextOverflowMode>::Of(TextOverflowMode::Ellipsis);
  }
}

// initial and normal share one result: the same default-built point length that the typed path
// writes for "normal".
void apply_inherit_initial_letter_spacing(const css::RawList& tokens, StyleDelta& d) {
  auto word = first_ident(tokens);
  if (!word) return;
  if (*word == "inherit" || *word == "unset" || *word == "revert" || *word == "revert-layer") {
    d.letter_spacing = LengthSpec::Inherit();
  } else if (*word == "initial" || *word == "normal") {
    d.letter_spacing = LengthSpec::Points({});
  }
}

// Only "initial" and the four words text_transform_of knows write the slot. Any other first
// identifier, including inherit or unset, leaves the slot unchanged.
void apply_inherit_initial_text_transform(const css::RawList& tokens, StyleDelta& d) {
  auto word = first_ident(tokens);
  if (!word) return;
  if (*word == "initial") {
    d.text_transform = TextTransformMode::None;
  } else if (auto m = text_transform_of(*word)) {
    d.text_transform = m;
  }
}

// Only the first identifier reaches parse_text_decoration_str, so "underline overline" is parsed
// as "underline" alone. If the parse fails, the slot is left unchanged.
void apply_inherit_initial_text_decoration(const css::RawList& tokens, StyleDelta& d) {
  auto word = first_ident(tokens);
  if (!word) return;
  if (*word == "inherit") {
    d.text_decoration = TextDecorationSpec::Inherit();
  } else if (*word == "initial" || *word == "unset" || *word == "revert" || *word == "revert-layer") {
    d.text_decoration = TextDecorationSpec::Initial();
  } else if (*word == "none") {
    d.text_decoration = TextDecorationSpec::Lines({});
  } else if (auto lines = parse_text_decoration_str(*word)) {
    d.text_decoration = TextDecorationSpec::Lines(*lines);
  }
}

namespace detail {

// Some cases assign an optional as is (text-transform, word-break, overflow-wrap). For those, an
// unrecognised value writes nullopt over what an earlier declaration in the same list set.
// White-space and text-decoration write only on success.
void apply_text_typed(K k, const css::Declaration& decl, StyleDelta& d) {
  const auto& parts = decl.typed.parts;
  // This keyword is used as given from the part, without lower-casing.
  const std::string first = parts.empty() ? std::string() : parts[0].keyword;
  switch (k) {
    case K::VerticalAlign:
      if (!parts.empty()) d.vertical_align = vertical_align_of(parts[0]);
      break;
    case K::TextTransform:
      // This goes through typed_text, which trims and lower-cases, so "UPPERCASE" still matches.
      d.text_transform = text_transform_of(typed_text(decl));
      break;
    case K::WhiteSpace:
      if (auto m = white_space_of(first)) d.white_space = KeywordOr<WhiteSpaceMode>::Of(*m);
      break;
    case K::WordBreak:
      d.word_break = word_break_of(first);
      break;
    case K::OverflowWrap:
    case K::WordWrap:
      d.word_break = overflow_wrap_of(first);
      break;
    case K::TextAlign:
      d.text_align = text_align_of(first);
      break;
    case K::LetterSpacing: {
      std::string text = typed_text(decl);
      // std::optional wraps the "normal" branch so that both arms of the conditional have the same
      // type as length_spec_from_string's result.
      d.letter_spacing = text == "normal" ? std::optional(LengthSpec::Points({})) : length_spec_from_string(text);
      break;
    }
    case K::TextOverflow:
      // Any first keyword other than "ellipsis" gives Clip, including a value whose first part is
      // not a keyword.
      d.text_overflow = KeywordOr<TextOverflowMode>::Of(first == "ellipsis" ? TextOverflowMode::Ellipsis
                                                                             : TextOverflowMode::Clip);
      break;
    case K::TextDecorationLine: {
      // The flags are ORed across every part, so "underline line-through" sets two flags. "none"
      // sets none, which is the same empty Lines that the raw path writes for none.
      TextDecorationLines lines;
      for (const auto& p : parts) {
        lines.underline = lines.underline || p.keyword == "underline";
        lines.overline = lines.overline || p.keyword == "overline";
        lines.line_through = lines.line_through || p.keyword == "line-through";
      }
      d.text_decoration = TextDecorationSpec::Lines(lines);
      break;
    }
    case K::TextDecoration:
      if (auto lines = parse_text_decoration_str(typed_text(decl))) {
        d.text_decoration = TextDecorationSpec::Lines(*lines);
      }
      break;
    case K::ListStyleType:
    case K::ListStyle:
      // The list-style shorthand and list-style-type both go through list_style_of, which reads
      // only the type-like parts.
      d.list_style_type = list_style_of(parts);
      break;
    default:
      break;
  }
}

// Every Text kind that raw_family keeps has a case below. The text kinds it routes to None go to
// apply_raw_fallback and never reach this switch.
void apply_text_raw(K k, const css::RawList& tokens, StyleDelta& d) {
  switch (k) {
    case K::TextOverflow:
      apply_inherit_initial_text_overflow(tokens, d);
      break;
    case K::TextTransform:
      apply_inherit_initial_text_transform(tokens, d);
      break;
    case K::WhiteSpace:
      apply_inherit_initial_white_space(tokens, d);
      break;
    case K::LetterSpacing:
      apply_inherit_initial_letter_spacing(tokens, d);
      break;
    case K::TextDecorationLine:
    case K::TextDecoration:
      apply_inherit_initial_text_decoration(tokens, d);
      break;
    default:
      break;
  }
}

}  // namespace detail

}  // namespace vellora::style
