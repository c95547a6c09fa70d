// Reads selector text character by character into selector records. The grammar is deliberately small: quotes
// open only inside parentheses or brackets, everything after a compound's first top-level colon is pseudo
// material, attribute values keep their first word, and a backslash is an ordinary character.
#include "style/cascade/selector.h"

#include <charconv>
#include <limits>
#include <system_error>

#include "base/ascii.h"
#include "base/unicode.h"

namespace vellora::style {

PseudoClass PseudoClass::nth_index(std::uint64_t n) {
  PseudoClass p(Kind::NthIndex);
  p.index = n;
  return p;
}

PseudoClass PseudoClass::nth_formula(std::int32_t a, std::int32_t b) {
  PseudoClass p(Kind::NthFormula);
  p.a = a;
  p.b = b;
  return p;
}

PseudoClass PseudoClass::negation(SimpleSelector argument) {
  PseudoClass p(Kind::Not);
  p.negated = std::make_unique<SimpleSelector>(std::move(argument));
  return p;
}

// The :not() argument is copied deeply, so a copy never shares its argument with the original.
PseudoClass::PseudoClass(const PseudoClass& o)
    : kind(o.kind),
      index(o.index),
      a(o.a),
      b(o.b),
      negated(o.negated ? std::make_unique<SimpleSelector>(*o.negated) : nullptr) {}

PseudoClass& PseudoClass::operator=(const PseudoClass& o) {
  // Builds a full copy first and then move-assigns it.
  if (this != &o) *this = PseudoClass(o);
  return *this;
}

PseudoClass::PseudoClass(PseudoClass&&) noexcept = default;
PseudoClass& PseudoClass::operator=(PseudoClass&&) noexcept = default;
PseudoClass::~PseudoClass() = default;

bool PseudoClass::operator==(const PseudoClass& o) const {
  if (kind != o.kind || index != o.index || a != o.a || b != o.b) return false;
  // Two pseudo-classes without arguments are equal here; if only one side has an argument, they
  // differ.
  if (!negated || !o.negated) return !negated && !o.negated;
  return *negated == *o.negated;
}

namespace {

constexpr char32_t kNoCodePoint = 0;

bool is_quote(char c) { return c == '"' || c == '\''; }

using base::ascii_iequals;
using base::ascii_lower;

void ascii_lower_in_place(std::string& s) {
  for (char& c : s) c = ascii_lower(c);
}

std::string_view trim(std::string_view s) { return base::trim_unicode_white_space(s); }

// The next character of `s` at `pos` (advanced past it): its bytes, and its code point when it is not ASCII.
// ASCII characters are read as single bytes, which never occur inside a multi-byte sequence.
std::string_view next_char(std::string_view s, std::size_t& pos, char32_t& cp) {
  const std::size_t start = pos;
  if (static_cast<unsigned char>(s[pos]) < 0x80) {
    cp = static_cast<unsigned char>(s[pos]);
    ++pos;
  } else {
    cp = base::next_code_point(s, pos);
  }
  return s.substr(start, pos - start);
}

// Parenthesis and bracket depths with the quote state that only they can open.
struct Nesting {
  std::size_t parens = 0;
  std::size_t brackets = 0;
  char quote = 0;

  bool top_level() const { return parens == 0 && brackets == 0; }

  // Feeds one ASCII character; true when it is quoted text, a quote or a bracket, which are kept as text.
  bool track(char c) {
    // Inside quotes, everything up to the matching quote is text, and brackets there do not count.
    if (quote != 0) {
      if (c == quote) quote = 0;
      return true;
    }
    if (is_quote(c)) {
      // A quote at top level is kept as text but does not open quoted text, since quotes open only
      // inside parentheses or brackets.
      if (!top_level()) quote = c;
      return true;
    }
    switch (c) {
      case '(': ++parens; return true;
      // A closing parenthesis or bracket with nothing open leaves the depth at 0.
      case ')': if (parens > 0) --parens; return true;
      case '[': ++brackets; return true;
      case ']': if (brackets > 0) --brackets; return true;
      default: return false;
    }
  }
};

// A signed 32-bit decimal: an optional sign, then digits only.
std::optional<std::int32_t> read_i32(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::int64_t v = 0;
  for (char c : s) {
    v = v * 10 + (c - '0');
    // Stops once the magnitude passes 2^31, so the 64-bit value cannot overflow. The limit still
    // admits 2147483648, so that "-2147483648" becomes INT32_MIN, while "2147483648" is refused by
    // the check after the sign.
    if (v > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

// A plain positive position: digits only after at most one "+", within 64 bits, not 0.
std::optional<std::uint64_t> read_positive_index(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t v = 0;
  // Leading zeros are accepted ("+007" gives 7). A value too large for 64 bits makes from_chars
  // report an error, and 0 is refused like any non-digit text.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || v == 0) return std::nullopt;
  return v;
}

// The argument of a functional pseudo piece: what follows `prefix`, every trailing ")" removed, then trimmed.
std::string_view function_argument(std::string_view piece, std::size_t prefix) {
  // Example: "nth-child( 3 ))" with a prefix of 10 gives "3".
  std::string_view arg = piece.substr(prefix);
  while (!arg.empty() && arg.back() == ')') arg.remove_suffix(1);
  return trim(arg);
}

std::optional<SimpleSelector> parse_compound(std::string_view text, std::size_t not_depth);

// One pseudo piece to a pseudo-class; none drops the piece.
std::optional<PseudoClass> parse_pseudo_piece(std::string_view piece, std::size_t not_depth) {
  using Kind = PseudoClass::Kind;
  if (piece.size() > 3 && piece.starts_with("not(")) {
    // When the nesting limit is reached, or the argument fails to parse, only this piece is
    // dropped; the compound around it can still be valid.
    if (not_depth >= kMaxNotDepth) return std::nullopt;
    auto argument = parse_compound(function_argument(piece, 4), not_depth + 1);
    if (!argument) return std::nullopt;
    return PseudoClass::negation(std::move(*argument));
  }
  static constexpr std::pair<std::string_view, Kind> kNames[] = {
      {"root", Kind::Root},   {"first-child", Kind::FirstChild}, {"last-child", Kind::LastChild},
      {"hover", Kind::Hover}, {"before", Kind::Before},          {"after", Kind::After},
  };
  // Plain names match in any letter case; the "not(" and "nth-" prefixes below match only in lower
  // case.
  for (const auto& [name, kind] : kNames) {
    if (ascii_iequals(piece, name)) return PseudoClass(kind);
  }
  for (std::string_view prefix : {std::string_view("nth-child("), std::string_view("nth-of-type(")}) {
    if (!piece.starts_with(prefix)) continue;
    std::string_view arg = function_argument(piece, prefix.size());
    // Checked in order: "odd"/"even", then a plain position, then a formula. So "3" becomes an
    // index, not the formula 0n+3, and an argument that is none of these drops the piece.
    if (ascii_iequals(arg, "odd")) return PseudoClass(Kind::NthOdd);
    if (ascii_iequals(arg, "even")) return PseudoClass(Kind::NthEven);
    if (auto n = read_positive_index(arg)) return PseudoClass::nth_index(*n);
    if (auto ab = parse_nth_formula(arg)) return PseudoClass::nth_formula(ab->first, ab->second);
    return std::nullopt;
  }
  // An unknown pseudo is kept as Unsupported rather than dropped, so a compound made only of it
  // still parses.
  return PseudoClass(Kind::Unsupported);
}

// One bracketed attribute text (without its brackets) to a test.
AttrSelector parse_attribute(std::string_view text) {
  text = trim(text);
  static constexpr std::pair<std::string_view, AttrOp> kTwoCharOps[] = {
      {"~=", AttrOp::Includes}, {"|=", AttrOp::DashMatch}, {"^=", AttrOp::Prefix},
      {"$=", AttrOp::Suffix},   {"*=", AttrOp::Substring},
  };
  std::size_t op_pos = text.size();
  std::size_t op_len = 0;
  AttrOp op = AttrOp::Exists;
  char quote = 0;
  // The scan stops at the first operator outside quotes. Two-character operators are tried before
  // "=", so "href^=x" gives the name "href" with Prefix, not "href^" with Equals.
  for (std::size_t i = 0; i < text.size() && op_len == 0; ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    if (is_quote(c)) {
      quote = c;
      continue;
    }
    if (i + 1 < text.size()) {
      for (const auto& [sym, kind] : kTwoCharOps) {
        if (text.substr(i, 2) == sym) {
          op = kind;
          op_len = 2;
          break;
        }
      }
    }
    if (op_len == 0 && c == '=') {
      op = AttrOp::Equals;
      op_len = 1;
    }
    if (op_len != 0) op_pos = i;
  }

  AttrSelector attr;
  if (op_len == 0) {
    attr.name = std::string(text);
  } else {
    // With no operator, the whole text is the name and the test is Exists.
    attr.name = std::string(trim(text.substr(0, op_pos)));
    attr.op = op;
    std::string_view value = trim(text.substr(op_pos + op_len));
    if (!value.empty()) {
      // The first word only: this drops a trailing case flag and cuts a quoted value at its first space.
      std::size_t pos = 0;
      while (pos < value.size()) {
        const std::size_t start = pos;
        char32_t cp = kNoCodePoint;
        next_char(value, pos, cp);
        if (base::is_unicode_white_space(cp)) {
          value = value.substr(0, start);
          break;
        }
      }
      while (!value.empty() && value.front() == '"') value.remove_prefix(1);
      while (!value.empty() && value.back() == '"') value.remove_suffix(1);
      while (!value.empty() && value.front() == '\'') value.remove_prefix(1);
      while (!value.empty() && value.back() == '\'') value.remove_suffix(1);
      attr.value = std::string(value);
    }
  }
  // Only the name is lower-cased; the value keeps its case.
  ascii_lower_in_place(attr.name);
  return attr;
}

std::optional<SimpleSelector> parse_compound(std::string_view text, std::size_t not_depth) {
  text = trim(text);
  if (text.empty()) return std::nullopt;

  // Split at top-level colons: the base text, then the pseudo pieces.
  std::string_view base_text = text;
  std::vector<std::string_view> pieces;
  {
    Nesting nesting;
    std::size_t piece_start = 0;
    bool seen_colon = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      // Bytes at 0x80 or above belong to multi-byte characters and are skipped, so only an ASCII
      // colon outside brackets and parentheses splits the text.
      if (static_cast<unsigned char>(c) >= 0x80 || nesting.track(c)) continue;
      if (c != ':' || !nesting.top_level()) continue;
      std::string_view piece = text.substr(piece_start, i - piece_start);
      // Example: "p::before" gives the base text "p", skips the empty piece between the two
      // colons, and ends with the piece "before".
      if (!seen_colon) {
        base_text = piece;
        seen_colon = true;
      } else if (!trim(piece).empty()) {
        pieces.push_back(trim(piece));
      }
      piece_start = i + 1;
    }
    if (seen_colon) {
      std::string_view last = trim(text.substr(piece_start));
      if (!last.empty()) pieces.push_back(last);
    }
  }

  // Attribute texts come out of the base text; the rest holds tag, id and classes.
  std::string rest;
  std::vector<std::string_view> attribute_texts;
  {
    // Each bracketed text is cut out of the base text, and an unclosed bracket runs to the end.
    // Quotes are honoured only inside brackets.
    bool in_attr = false;
    char quote = 0;
    std::size_t attr_start = 0;
    auto close_attr = [&](std::size_t end) {
      std::string_view a = base_text.substr(attr_start, end - attr_start);
      if (!trim(a).empty()) attribute_texts.push_back(a);
      in_attr = false;
    };
    for (std::size_t i = 0; i < base_text.size(); ++i) {
      const char c = base_text[i];
      if (!in_attr) {
        if (c == '[') {
          in_attr = true;
          attr_start = i + 1;
        } else {
          rest.push_back(c);
        }
      } else if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (is_quote(c)) {
        quote = c;
      } else if (c == ']') {
        close_attr(i);
      }
    }
    if (in_attr) close_attr(base_text.size());
  }

  SimpleSelector compound;
  {
    // The text before the first '#' or '.' is the tag, and each later run is an id or a class:
    // "div#main.a.b" gives the tag div, the id main and the classes a and b. A second id replaces
    // the first.
    SelectorPartMode mode = SelectorPartMode::Tag;
    std::string piece;
    for (char c : rest) {
      if (c == '#' || c == '.') {
        flush_selector_part(mode, piece, compound);
        mode = c == '#' ? SelectorPartMode::Id : SelectorPartMode::Class;
      } else {
        piece.push_back(c);
      }
    }
    flush_selector_part(mode, piece, compound);
  }

  // Pseudo pieces that return none are left out silently.
  for (std::string_view piece : pieces) {
    if (auto pseudo = parse_pseudo_piece(piece, not_depth)) compound.pseudos.push_back(std::move(*pseudo));
  }
  for (std::string_view a : attribute_texts) compound.attrs.push_back(parse_attribute(a));

  // A compound with nothing in it is refused. "*" is kept, because it sets the tag "*".
  if (!compound.tag && !compound.id && compound.classes.empty() && compound.attrs.empty() &&
      compound.pseudos.empty()) {
    return std::nullopt;
  }
  if (compound.tag) ascii_lower_in_place(*compound.tag);
  if (compound.id) ascii_lower_in_place(*compound.id);
  for (std::string& c : compound.classes) ascii_lower_in_place(c);
  return compound;
}

}  // namespace

// An empty piece sets nothing. The piece is cleared in every case, so the caller can reuse it
// after it has been moved from.
void flush_selector_part(SelectorPartMode mode, std::string& piece, SimpleSelector& compound) {
  if (!piece.empty()) {
    switch (mode) {
      case SelectorPartMode::Tag: compound.tag = std::move(piece); break;
      case SelectorPartMode::Id: compound.id = std::move(piece); break;
      case SelectorPartMode::Class: compound.classes.push_back(std::move(piece)); break;
    }
  }
  piece.clear();
}

std::optional<SimpleSelector> parse_simple_selector(std::string_view text) { return parse_compound(text, 0); }

std::optional<std::pair<std::int32_t, std::int32_t>> parse_nth_formula(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (char c : text) {
    // Only ASCII spaces are removed, and the rest is lower-cased: " 2N + 1" becomes "2n+1".
    if (c != ' ') s.push_back(ascii_lower(c));
  }
  const std::size_t n = s.find('n');
  // With no 'n', the text is the offset alone: "5" gives (0, 5).
  if (n == std::string::npos) {
    auto b = read_i32(s);
    if (!b) return std::nullopt;
    return std::pair{0, *b};
  }
  std::string_view a_text = std::string_view(s).substr(0, n);
  std::string_view b_text = std::string_view(s).substr(n + 1);
  while (!b_text.empty() && b_text.front() == 'n') b_text.remove_prefix(1);

  std::int32_t a = 0;
  // A coefficient that is missing, or only a sign, means 1 or -1: "n" gives (1, 0), "-n+3" gives
  // (-1, 3) and "2n+1" gives (2, 1).
  if (a_text.empty() || a_text == "+") {
    a = 1;
  } else if (a_text == "-") {
    a = -1;
  } else if (auto v = read_i32(a_text)) {
    a = *v;
  } else {
    return std::nullopt;
  }
  std::int32_t b = 0;
  if (!b_text.empty()) {
    auto v = read_i32(b_text);
    if (!v) return std::nullopt;
    b = *v;
  }
  return std::pair{a, b};
}

std::optional<SelectorPattern> parse_selector_pattern(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;

  SelectorPattern pattern;
  std::optional<Combinator> pending;
  std::string collector;
  bool failed = false;
  // An empty collector adds nothing, and a combinator is recorded only between two compounds. A
  // leading or trailing combinator is therefore dropped: "> p" and "p >" both give the single
  // compound p.
  auto flush = [&] {
    if (!trim(collector).empty()) {
      auto compound = parse_compound(collector, 0);
      if (!compound) {
        failed = true;
      } else {
        if (!pattern.compounds.empty()) {
          // When whitespace has already set Descendant, a following '>', '+' or '~' replaces it,
          // so "p > q" gives p Child q.
          pattern.combinators.push_back(pending.value_or(Combinator::Descendant));
          pending.reset();
        }
        pattern.compounds.push_back(std::move(*compound));
      }
    }
    collector.clear();
  };

  Nesting nesting;
  std::size_t pos = 0;
  while (pos < text.size() && !failed) {
    char32_t cp = kNoCodePoint;
    const std::string_view ch = next_char(text, pos, cp);
    const bool ascii = cp < 0x80;
    // Inside brackets or parentheses, whitespace and combinator characters stay in the compound,
    // so "li:nth-child(2n + 1)" remains one compound.
    if ((ascii && nesting.track(static_cast<char>(cp))) || !nesting.top_level()) {
      collector.append(ch);
      continue;
    }
    if (cp == '>' || cp == '+' || cp == '~') {
      flush();
      pending = cp == '>' ? Combinator::Child : cp == '+' ? Combinator::Adjacent : Combinator::GeneralSibling;
    } else if (base::is_unicode_white_space(cp)) {
      // Whitespace ends a compound only when something has been collected, so runs of spaces and
      // spaces before a combinator add no extra compound.
      if (!trim(collector).empty()) {
        flush();
        pending = Combinator::Descendant;
      }
    } else {
      collector.append(ch);
    }
  }
  // If any compound fails to parse, the whole selector fails, and the rule entry for this piece is
  // never made.
  if (!failed) flush();
  if (failed || pattern.compounds.empty()) return std::nullopt;
  return pattern;
}

}  // namespace vellora::style
