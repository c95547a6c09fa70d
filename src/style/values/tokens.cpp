// Printing raw token lists and splitting value text at top-level separators.
#include "style/values/tokens.h"

#include <algorithm>
#include <cmath>

#include "base/ascii.h"
#include "base/number_text.h"
#include "base/unicode.h"
#include "types/pt.h"

namespace vellora::style {
namespace {

// Writes six lowercase hex digits and drops alpha. Below alpha 1 each channel is first blended
// over white, so a channel of 0.5 at alpha 0.5 becomes 0.75, rounds to 191 and prints "bf". A
// colour with no sRGB form prints the word "color" instead.
void print_color(std::string& out, const css::Color& color) {
  auto rgba = color.to_srgb();
  if (!rgba) {
    out.append("color");
    return;
  }
  float alpha = std::min((*rgba)[3], 1.0f);
  out.push_back('#');
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 3; ++i) {
    float c = (*rgba)[i];
    if (alpha < 1.0f) c = alpha * c + (1.0f - alpha);
    c = std::clamp(c, 0.0f, 1.0f);
    auto byte = static_cast<unsigned>(std::round(c * 255.0f));
    out.push_back(kHex[(byte >> 4) & 0xF]);
    out.push_back(kHex[byte & 0xF]);
  }
}

// Points of an absolute length, through the fixed-point Pt: (value × px factor × 0.75) in f32.
void print_length(std::string& out, const css::Item& item) {
  using css::LengthUnit;
  // Font-relative units have no fixed size here, so they keep their number and unit. Every other
  // unit goes through the px conversion below, and one that cannot convert prints "length".
  if (item.unit == LengthUnit::Em || item.unit == LengthUnit::Rem) {
    base::append_shortest(out, item.number);
    out.append(item.unit == LengthUnit::Em ? "em" : "rem");
    return;
  }
  css::Length length;
  length.value = item.number;
  length.unit = item.unit;
  auto px = css::to_css_px(length);
  if (!px) {
    out.append("length");
    return;
  }
  // Rounding through Pt makes the printed value match what a stored length would hold; 16px gives
  // 12 points.
  float pt = types::Pt::from_f32(*px * 0.75f).to_f32();
  base::append_fixed(out, pt, 3);
  out.append("pt");
}

void print_token(std::string& out, const css::Item& item) {
  using css::TokenKind;
  switch (item.token) {
    case TokenKind::Ident: out.append(item.text); break;
    case TokenKind::Hash:
      out.push_back('#');
      out.append(item.text);
      break;
    case TokenKind::String:
    case TokenKind::Delim: out.append(item.text); break;
    case TokenKind::Number: base::append_shortest(out, item.number); break;
    // The number holds a fraction, so 0.5 prints as "50%".
    case TokenKind::Percentage:
      base::append_shortest(out, item.number * 100.0f);
      out.push_back('%');
      break;
    case TokenKind::Dimension:
      base::append_shortest(out, item.number);
      out.append(item.text);
      break;
    case TokenKind::Whitespace: out.push_back(' '); break;
    case TokenKind::Comma: out.push_back(','); break;
    default: out.append("token"); break;
  }
}

// Declared ahead because function and var() fallback children print through print_item, which
// calls back into this.
void print(std::string& out, const css::RawList& list);

void print_item(std::string& out, const css::Item& item) {
  using css::ItemKind;
  // Kinds that keep their source text print it unchanged; only when it is empty is the fallback
  // word written.
  auto css_or = [&](std::string_view fallback) { out.append(item.css.empty() ? fallback : item.css); };
  switch (item.kind) {
    case ItemKind::Token: print_token(out, item); break;
    case ItemKind::Color: print_color(out, item.color); break;
    case ItemKind::UnresolvedColor: out.append("color"); break;
    case ItemKind::Url: css_or("url"); break;
    case ItemKind::VarRef: {
      out.append("var(");
      out.append(item.text);
      if (item.has_fallback) {
        // The fallback is printed into its own string first so that an empty child list adds no ",
        // ", giving "var(--x)" rather than "var(--x, )".
        std::string fallback;
        print(fallback, item.children);
        if (!fallback.empty()) {
          out.append(", ");
          out.append(fallback);
        }
      }
      out.push_back(')');
      break;
    }
    case ItemKind::EnvRef:
      out.append("env(");
      out.append(item.text);
      out.push_back(')');
      break;
    case ItemKind::Function:
      out.append(item.text);
      out.push_back('(');
      print(out, item.children);
      out.push_back(')');
      break;
    case ItemKind::TypedLength: print_length(out, item); break;
    case ItemKind::Angle: css_or("angle"); break;
    case ItemKind::Time: css_or("time"); break;
    case ItemKind::Resolution: css_or("resolution"); break;
    case ItemKind::DashedIdent: out.append(item.text); break;
    case ItemKind::AnimationName: css_or("animation-name"); break;
  }
}

void print(std::string& out, const css::RawList& list) {
  for (const css::Item& item : list) print_item(out, item);
}

bool is_ascii_ws(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

enum class Cut : uint8_t { Comma, AsciiWhitespace, UnicodeWhitespace };

// The common walk: cut at separators where every tracked depth is 0; pieces trimmed.
std::vector<std::string> split(std::string_view text, Cut cut, bool squares, bool keep_empty) {
  std::vector<std::string> pieces;
  std::string current;
  // Bracket depths. A ")" or "]" at depth 0 is ignored rather than driving the count negative, so
  // a stray closer does not hide later separators.
  int round = 0, square = 0;
  auto flush = [&] {
    std::string_view t = base::trim_unicode_white_space(current);
    if (!t.empty() || keep_empty) pieces.emplace_back(t);
    current.clear();
  };
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t start = pos;
    // Decodes one code point and advances pos past it; the bytes from start to pos are copied as
    // they are, so multi-byte characters survive.
    char32_t c = base::next_code_point(text, pos);
    bool top = round == 0 && square == 0;
    bool sep = cut == Cut::Comma                ? c == ','
               : cut == Cut::AsciiWhitespace    ? is_ascii_ws(c)
                                                : base::is_unicode_white_space(c);
    // A separator inside brackets stays in the current piece: "a, f(b, c)" cut at commas gives "a"
    // and "f(b, c)".
    if (sep && top) {
      flush();
      continue;
    }
    if (c == '(') ++round;
    if (c == ')' && round > 0) --round;
    if (squares && c == '[') ++square;
    if (squares && c == ']' && square > 0) --square;
    current.append(text.substr(start, pos - start));
  }
  // Empty input gives no pieces at all. With keep_empty, "a,,b," gives "a", "", "b": the inner
  // empty piece stays and only the trailing one is dropped.
  if (!text.empty()) {
    flush();
    if (keep_empty && !pieces.empty() && pieces.back().empty()) pieces.pop_back();
  }
  return pieces;
}

}  // namespace

std::string tokens_debug_string(const css::RawList& tokens) {
  std::string out;
  print(out, tokens);
  return out;
}

std::vector<std::string> split_args(std::string_view text) { return split(text, Cut::Comma, false, false); }

std::vector<std::string> split_top_level_delimited(std::string_view text) {
  return split(text, Cut::Comma, false, true);
}

std::vector<std::string> split_top_level_whitespace(std::string_view text) {
  return split(text, Cut::AsciiWhitespace, false, false);
}

std::vector<std::string> split_ws_preserve_parens(std::string_view text) {
  return split(text, Cut::UnicodeWhitespace, false, false);
}

std::vector<std::string> split_top_level_whitespace_tokens(std::string_view text) {
  return split(text, Cut::UnicodeWhitespace, true, false);
}

std::optional<std::string> extract_function_args(std::string_view text, std::string_view function_name) {
  if (function_name.empty()) return std::nullopt;
  std::string lowered = base::ascii_lower(text);
  // The match is found in a lower-cased copy of the same length, so its offsets index the original
  // text and the arguments keep their case.
  std::size_t at = lowered.find(function_name);
  if (at == std::string::npos) return std::nullopt;
  // Points at the name's last character, which callers pass as "(", so the first loop step sets
  // depth to 1.
  std::size_t open = at + function_name.size() - 1;
  int depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    if (text[i] == '(') {
      ++depth;
    } else if (text[i] == ')') {
      // Only the ")" met at depth 1 ends the call: for "saturate(calc(2)) x" the inner ")" drops
      // depth to 1 and the next one returns "calc(2)".
      if (depth > 1) {
        --depth;
      } else {
        std::size_t from = at + function_name.size();
        return std::string(base::trim_unicode_white_space(text.substr(from, i - from)));
      }
    }
  }
  return std::nullopt;
}

}  // namespace vellora::style
