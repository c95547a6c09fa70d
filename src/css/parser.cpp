// Rule and declaration-list parsing (CSS Syntax Level 3 section 5) with the module's accept/reject policy.
#include <cctype>
#include <string>

#include "base/unicode.h"
#include "css/detail/context.h"
#include "css/limits.h"

namespace vellora::css::detail {

bool is_opener(TokenKind k) {
  return k == TokenKind::Function || k == TokenKind::OpenParen || k == TokenKind::OpenSquare ||
         k == TokenKind::OpenCurly;
}

namespace {

TokenKind closer_of(TokenKind k) {
  switch (k) {
    case TokenKind::OpenSquare: return TokenKind::CloseSquare;
    case TokenKind::OpenCurly: return TokenKind::CloseCurly;
    default: return TokenKind::CloseParen;
  }
}

}  // namespace

std::optional<ParseError> prepare(Context& ctx, std::string_view text) {
  ctx.source = preprocess_css(text);
  ctx.tokenizer = Tokenizer(ctx.source);
  ctx.tokens = tokenize_all(ctx.tokenizer);
  // The match table has one slot per token, so any token index can be looked up. An opener's slot
  // is filled with its closer's index when the pair is found; every other slot stays kNoMatch.
  ctx.match.assign(ctx.tokens.size(), kNoMatch);
  // Iterative matching: the open-bracket stack lives on the heap, so depth never touches the call stack.
  std::vector<uint32_t> open;
  for (uint32_t i = 0; i < ctx.tokens.size(); ++i) {
    const Token& t = ctx.tokens[i];
    switch (t.kind) {
      case TokenKind::BadString:
        return ParseError{t.span.begin, "bad string"};
      case TokenKind::BadUrl:
        return ParseError{t.span.begin, "bad url"};
      case TokenKind::String:
      case TokenKind::Url:
        if (t.unterminated) return ParseError{t.span.begin, "unterminated " +
                                                                std::string(t.kind == TokenKind::Url ? "url" : "string")};
        break;
      case TokenKind::Function:
      case TokenKind::OpenParen:
      case TokenKind::OpenSquare:
      case TokenKind::OpenCurly:
        open.push_back(i);
        break;
      case TokenKind::CloseParen:
      case TokenKind::CloseSquare:
      case TokenKind::CloseCurly:
        // A closer is rejected when no bracket is open, as with a leading "}", or when it does not
        // close the innermost opener. In "f(a]" the Function token expects ")", so the "]" fails.
        if (open.empty() || closer_of(ctx.tokens[open.back()].kind) != t.kind) {
          return ParseError{t.span.begin, "unbalanced closing bracket"};
        }
        // On success every opener has a match. skip() and the parsers jump through these matches
        // without checking them again.
        ctx.match[open.back()] = i;
        open.pop_back();
        break;
      default:
        break;
    }
  }
  // Any brackets still open are reported at the innermost one. For "a { b (" the offset is that of
  // "(".
  if (!open.empty()) return ParseError{ctx.tokens[open.back()].span.begin, "unclosed bracket"};
  return std::nullopt;
}

// Gives the deepest bracket nesting reached in [b, e). For "f(g(x))", f( gives depth 1 and g(
// gives depth 2, so the result is 2. A closer seen at depth 0 is ignored, so a range that starts
// inside a group never goes below zero.
uint32_t nesting_depth(const Context& ctx, uint32_t b, uint32_t e) {
  uint32_t depth = 0, max_depth = 0;
  for (uint32_t i = b; i < e; ++i) {
    TokenKind k = ctx.kind(i);
    if (is_opener(k)) {
      if (++depth > max_depth) max_depth = depth;
    } else if (k == TokenKind::CloseParen || k == TokenKind::CloseSquare || k == TokenKind::CloseCurly) {
      if (depth > 0) --depth;
    }
  }
  return max_depth;
}

std::string normalized_source(std::string_view s, bool drop_comments) {
  std::string out;
  out.reserve(s.size());
  bool pending_blank = false;
  auto blank = [&] {
    if (!out.empty()) pending_blank = true;
  };
  auto put = [&](std::string_view piece) {
    if (pending_blank) out.push_back(' ');
    pending_blank = false;
    out.append(piece);
  };
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      blank();
      ++i;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      std::size_t close = s.find("*/", i + 2);
      i = close == std::string_view::npos ? s.size() : close + 2;
      if (!drop_comments) blank();
    } else if (c == '"' || c == '\'') {
      std::size_t j = i + 1;
      while (j < s.size() && s[j] != c) j += (s[j] == '\\' && j + 1 < s.size()) ? 2 : 1;
      j = j < s.size() ? j + 1 : s.size();
      put(s.substr(i, j - i));
      i = j;
    } else if (c == '\\' && i + 1 < s.size()) {
      // The escape and the byte after it form one piece, so an escaped space or quote is never
      // read as a separator or as a string start.
      put(s.substr(i, 2));
      i += 2;
    } else if ((c == 'u' || c == 'U') && i + 3 < s.size() && base::ascii_iequals(s.substr(i, 4), "url(") &&
               (i == 0 || !(std::isalnum(static_cast<unsigned char>(s[i - 1])) || s[i - 1] == '-' ||
                            s[i - 1] == '_'))) {
      // An unquoted url keeps its text as written, "/*" included.
      std::size_t j = i + 4;
      while (j < s.size() && (s[j] == ' ' || s[j] == '\t' || s[j] == '\n')) ++j;
      // This branch only runs for "url(" not glued to a preceding letter, digit, "-" or "_", so
      // "xurl(" is plain text. For a quoted url only "url(" is written here; the quote branch then
      // copies the string.
      if (j < s.size() && (s[j] == '"' || s[j] == '\'')) {
        put(s.substr(i, 4));
        i += 4;
      } else {
        // An unquoted url is copied up to and including its first ")". An unclosed one takes the
        // rest of the input.
        std::size_t close = s.find(')', j);
        std::size_t end = close == std::string_view::npos ? s.size() : close + 1;
        put(s.substr(i, end - i));
        i = end;
      }
    } else {
      // A plain run stops at every byte that could start another branch. For "button" the run "b"
      // stops at 'u'. The 'u' is not "url(", so it starts the run "utton". Because no space is
      // pending, the pieces join back into "button".
      std::size_t j = i + 1;
      while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '\n' && s[j] != '"' && s[j] != '\'' &&
             s[j] != '\\' && s[j] != '/' && s[j] != 'u' && s[j] != 'U' && s[j] != '\r' && s[j] != '\f') {
        ++j;
      }
      put(s.substr(i, j - i));
      i = j;
    }
  }
  return out;
}

std::string normalized_text(const Context& ctx, uint32_t b, uint32_t e, bool drop_comments) {
  if (b >= e) return std::string();
  // The text runs from the first token's start to the last token's end, so comments between the
  // tokens are part of it and drop_comments decides their fate.
  uint32_t from = ctx.tokens[b].span.begin, to = ctx.tokens[e - 1].span.end;
  return normalized_source(std::string_view(ctx.source).substr(from, to - from), drop_comments);
}

namespace {

bool is_ws(const Context& ctx, uint32_t i) { return ctx.kind(i) == TokenKind::Whitespace; }

// The sixteen page-margin boxes of CSS Paged Media.
bool is_margin_rule_name(std::string_view name) {
  // The match is ASCII case-insensitive, so "@TOP-LEFT" counts.
  static constexpr std::string_view kNames[] = {
      "top-left-corner", "top-left", "top-center", "top-right", "top-right-corner", "bottom-left-corner",
      "bottom-left", "bottom-center", "bottom-right", "bottom-right-corner", "left-top", "left-middle",
      "left-bottom", "right-top", "right-middle", "right-bottom"};
  for (std::string_view n : kNames) {
    if (base::ascii_iequals(name, n)) return true;
  }
  return false;
}

// Parses rule lists and declaration lists over one context; the recursion is bounded by kMaxRuleDepth
// because deeper blocks are skipped through their precomputed matches.
class RuleParser {
 public:
  // Only a reference is kept, so the Context must outlive the parser.
  explicit RuleParser(const Context& ctx) : ctx_(ctx) {}

  // The first error set here stops every parsing loop, since each one checks it. The public entry
  // points then throw away whatever was built.
  std::optional<ParseError> error;

  // A list of rules in [b, e); `top` skips CDO/CDC.
  std::vector<Rule> rule_list(uint32_t b, uint32_t e, uint32_t depth, bool top) {
    std::vector<Rule> rules;
    uint32_t i = b;
    while (i < e && !error) {
      TokenKind k = ctx_.kind(i);
      // CDO and CDC are skipped only at the top level. Inside @media they fall through and become
      // part of a qualified rule's prelude.
      if (k == TokenKind::Whitespace || (top && (k == TokenKind::Cdo || k == TokenKind::Cdc))) {
        ++i;
        continue;
      }
      if (k == TokenKind::AtKeyword) {
        // The at-rule is parsed in rule-list mode (not nested, no margin list), so @media and
        // @page get their structured forms.
        i = at_rule(i, e, depth, rules, nullptr, false);
        continue;
      }
      // A qualified rule: the prelude runs to the first "{" at this level.
      uint32_t j = i;
      while (j < e && ctx_.kind(j) != TokenKind::OpenCurly) j = skip(j);
      // A prelude that reaches the end without "{" rejects the whole text, for example a trailing
      // "a > b". The error is reported at the start of the prelude.
      if (j >= e) {
        error = ParseError{ctx_.tokens[i].span.begin, "rule without a block"};
        break;
      }
      i = style_rule(i, j, depth, rules);
    }
    return rules;
  }

  // A declaration list in [b, e) (a style rule, @page or margin block, or a style attribute).
  DeclarationBlock declaration_list(uint32_t b, uint32_t e, uint32_t depth,
                                    std::vector<MarginRule>* margins = nullptr) {
    DeclarationBlock block;
    uint32_t i = b;
    while (i < e && !error) {
      TokenKind k = ctx_.kind(i);
      // Stray semicolons are allowed, so ";;color:red;" parses.
      if (k == TokenKind::Whitespace || k == TokenKind::Semicolon) {
        ++i;
        continue;
      }
      if (k == TokenKind::AtKeyword) {
        // At-rules here run in nested mode, so only @page margin boxes, when a margin list is
        // given, keep their contents.
        i = at_rule(i, e, depth, block.nested, margins, true);
        continue;
      }
      // A custom property: its value runs to the next ";" at this level, blocks included.
      if (k == TokenKind::Ident && ctx_.value(i).substr(0, 2) == "--") {
        uint32_t c = next_non_ws(i + 1, e);
        // A "--" name with no colon after it falls through to the general path below.
        if (c < e && ctx_.kind(c) == TokenKind::Colon) {
          uint32_t end = c + 1;
          while (end < e && ctx_.kind(end) != TokenKind::Semicolon) end = skip(end);
          declaration(block, i, c + 1, end, depth);
          i = end;
          continue;
        }
      }
      uint32_t end = i;
      while (end < e && ctx_.kind(end) != TokenKind::Semicolon && ctx_.kind(end) != TokenKind::OpenCurly) {
        end = skip(end);
      }
      // A "{" before any ";" makes the whole run a nested style rule, even when it starts with an
      // ident and a colon, as in "a:hover { x: y }".
      if (end < e && ctx_.kind(end) == TokenKind::OpenCurly) {
        i = style_rule(i, end, depth, block.nested);
        continue;
      }
      // A run that is neither a rule nor an ident-led declaration rejects the whole text, for
      // example "5px;".
      if (k != TokenKind::Ident) {
        error = ParseError{ctx_.tokens[i].span.begin, "declaration name is not an identifier"};
        break;
      }
      uint32_t c = next_non_ws(i + 1, end);
      // An ident without a colon, such as "color red;", rejects the whole text.
      if (c >= end || ctx_.kind(c) != TokenKind::Colon) {
        error = ParseError{ctx_.tokens[i].span.begin, "declaration without a colon"};
        break;
      }
      declaration(block, i, c + 1, end, depth);
      i = end;
    }
    return block;
  }

 private:
  // A style rule with its prelude at [b, open) and its block at `open`; skipped whole past the depth cap.
  // Returns the index after the block.
  uint32_t style_rule(uint32_t b, uint32_t open, uint32_t depth, std::vector<Rule>& out) {
    // open must be an OpenCurly, whose match is its "}". Past kMaxRuleDepth the block is passed
    // over by that match with no recursion, and no rule is recorded.
    uint32_t close = ctx_.match[open];
    if (depth + 1 <= kMaxRuleDepth) {
      Rule r;
      r.kind = Rule::Kind::Style;
      r.style = std::make_shared<StyleRule>();
      // The prelude is kept as raw source; serialize_selector_list normalises it later.
      r.style->prelude = source_of(b, open);
      r.style->block = declaration_list(open + 1, close, depth + 1);
      out.push_back(std::move(r));
    }
    return close + 1;
  }

  // An opener jumps to just past its matching closer; any other token moves on by one. Ranges
  // passed in are balanced, so a closer is never met at the level being scanned.
  uint32_t skip(uint32_t i) const { return is_opener(ctx_.kind(i)) ? ctx_.match[i] + 1 : i + 1; }

  uint32_t next_non_ws(uint32_t i, uint32_t e) const {
    while (i < e && is_ws(ctx_, i)) ++i;
    return i;
  }

  std::string source_of(uint32_t b, uint32_t e) const {
    if (b >= e) return std::string();
    uint32_t from = ctx_.tokens[b].span.begin, to = ctx_.tokens[e - 1].span.end;
    // These are raw bytes, comments included, not normalised.
    return ctx_.source.substr(from, to - from);
  }

  // An at-rule at i: prelude to ";" or a block; returns the index after it.
  // Inside a declaration list (`nested`), at-rules other than @page margin rules are kept by name only.
  uint32_t at_rule(uint32_t i, uint32_t e, uint32_t depth, std::vector<Rule>& out,
                   std::vector<MarginRule>* margins, bool nested = false) {
    std::string_view name = ctx_.value(i);
    uint32_t j = i + 1;
    while (j < e && ctx_.kind(j) != TokenKind::Semicolon && ctx_.kind(j) != TokenKind::OpenCurly) j = skip(j);
    bool has_block = j < e && ctx_.kind(j) == TokenKind::OpenCurly;
    uint32_t next = has_block ? ctx_.match[j] + 1 : (j < e ? j + 1 : e);
    // Block at-rules beyond the depth cap are dropped without trace. Statement at-rules are still
    // recorded, since they add no depth.
    if (has_block && depth + 1 > kMaxRuleDepth) return next;
    // Margin boxes are only collected from an @page block's declaration list, the only caller that
    // passes a margin list, and only when they have a block.
    if (has_block && margins != nullptr && is_margin_rule_name(name)) {
      MarginRule m;
      m.name = base::ascii_lower(name);
      m.block = declaration_list(j + 1, ctx_.match[j], depth + 1);
      margins->push_back(std::move(m));
      return next;
    }
    Rule r;
    // Inside a declaration list every other at-rule, @media included, is kept by name only.
    if (nested) {
      r.kind = Rule::Kind::Other;
      r.other.name = std::string(name);
    } else if (has_block && base::ascii_iequals(name, "media")) {
      r.kind = Rule::Kind::Media;
      r.media = std::make_shared<MediaRule>();
      // The media queries are read from the tokens between the at-keyword and "{".
      r.media->queries = parse_media_query_list(ctx_, i + 1, j);
      // Passing top = false means CDO and CDC inside @media are not skipped.
      r.media->rules = rule_list(j + 1, ctx_.match[j], depth + 1, false);
    } else if (has_block && base::ascii_iequals(name, "page")) {
      r.kind = Rule::Kind::Page;
      r.page = std::make_shared<PageRule>();
      r.page->selectors = page_selectors(i + 1, j);
      r.page->block = declaration_list(j + 1, ctx_.match[j], depth + 1, &r.page->margin_rules);
    } else {
      r.kind = Rule::Kind::Other;
      r.other.name = std::string(name);
    }
    out.push_back(std::move(r));
    return next;
  }

  // Splits the prelude at commas on this level. The loop uses i <= e so that an empty piece after
  // a final comma is still produced. "toc:left" gives name "toc" and pseudo-class "left". ":first"
  // gives no name and "first".
  std::vector<PageSelector> page_selectors(uint32_t b, uint32_t e) const {
    std::vector<PageSelector> out;
    uint32_t i = b;
    while (i <= e) {
      uint32_t j = i;
      while (j < e && ctx_.kind(j) != TokenKind::Comma) j = skip(j);
      uint32_t s = i, t = j;
      while (s < t && is_ws(ctx_, s)) ++s;
      while (t > s && is_ws(ctx_, t - 1)) --t;
      // A prelude with nothing in it is a plain @page with no selectors. A lone "," still yields
      // unparsed empty selectors.
      if (s == t && out.empty() && j >= e) break;  // a plain @page
      PageSelector sel;
      sel.text = normalized_text(ctx_, s, t, false);
      uint32_t p = s;
      bool ok = s < t;
      if (p < t && ctx_.kind(p) == TokenKind::Ident) sel.name = std::string(ctx_.value(p++));
      // Only Colon immediately followed by Ident is read. Any gap, as in "toc :left" or ": left",
      // marks the selector unparsed.
      while (ok && p < t) {
        if (p + 1 < t && ctx_.kind(p) == TokenKind::Colon && ctx_.kind(p + 1) == TokenKind::Ident) {
          sel.pseudo_classes.push_back(base::ascii_lower(ctx_.value(p + 1)));
          p += 2;
        } else {
          ok = false;
        }
      }
      // An unreadable selector keeps only its normalised text.
      if (!ok) {
        sel.unparsed = true;
        sel.name.reset();
        sel.pseudo_classes.clear();
      }
      out.push_back(std::move(sel));
      if (j >= e) break;
      i = j + 1;
    }
    return out;
  }

  // Name at n, value tokens [b, e): importance, depth cap, then classification.
  void declaration(DeclarationBlock& block, uint32_t n, uint32_t b, uint32_t e, uint32_t) {
    Declaration d;
    d.name = std::string(ctx_.value(n));
    // Trimming the whitespace tokens at both ends makes the value span and the "!important" check
    // ignore spacing.
    uint32_t s = b, t = e;
    while (s < t && is_ws(ctx_, s)) ++s;
    while (t > s && is_ws(ctx_, t - 1)) --t;
    // "!important" at the end, whitespace (and so comments) allowed between.
    if (t > s && ctx_.kind(t - 1) == TokenKind::Ident && base::ascii_iequals(ctx_.value(t - 1), "important")) {
      uint32_t bang = t - 1;
      while (bang > s && is_ws(ctx_, bang - 1)) --bang;
      // "red ! important" is also accepted. A value of just "!important" leaves an empty range,
      // because t ends up at s.
      if (bang > s && ctx_.kind(bang - 1) == TokenKind::Delim && ctx_.tokens[bang - 1].delim == '!') {
        d.important = true;
        t = bang - 1;
        while (t > s && is_ws(ctx_, t - 1)) --t;
      }
    }
    // A value nested deeper than kMaxValueDepth is dropped without an error; the rest of the block
    // is kept.
    if (nesting_depth(ctx_, s, t) > kMaxValueDepth) return;
    classify_declaration(ctx_, d, s, t);
    (d.important ? block.important : block.normal).push_back(std::move(d));
  }

  const Context& ctx_;
};

}  // namespace
}  // namespace vellora::css::detail

namespace vellora::css {

base::Result<Stylesheet, ParseError> parse_stylesheet(std::string_view text) {
  detail::Context ctx;
  // Tokenizer and bracket errors reject the text before any rule parsing starts.
  if (auto err = detail::prepare(ctx, text)) return base::make_error(std::move(*err));
  detail::RuleParser parser(ctx);
  Stylesheet sheet;
  // top = true, so CDO and CDC are skipped only here.
  sheet.rules = parser.rule_list(0, static_cast<uint32_t>(ctx.tokens.size()), 0, true);
  if (parser.error) return base::make_error(std::move(*parser.error));
  return sheet;
}

base::Result<DeclarationBlock, ParseError> parse_declaration_list(std::string_view text) {
  detail::Context ctx;
  if (auto err = detail::prepare(ctx, text)) return base::make_error(std::move(*err));
  detail::RuleParser parser(ctx);
  // No margin list is given, so at-rules in a style attribute are kept by name only.
  DeclarationBlock block = parser.declaration_list(0, static_cast<uint32_t>(ctx.tokens.size()), 0);
  if (parser.error) return base::make_error(std::move(*parser.error));
  return block;
}

namespace {

// CSSOM "serialize an identifier": names decoded from escapes are escaped again so the text re-parses.
void append_identifier(std::string& out, std::string_view name) {
  // Escapes are written as lower-case hex followed by a space. For "1a" the first code point 0x31
  // is a digit, giving "\31 a". For "-5" the second character is a digit after "-", giving "-\35
  // ".
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t pos = 0, index = 0;
  char32_t first = 0;
  while (pos < name.size()) {
    char32_t c = base::next_code_point(name, pos);
    if (index == 0) first = c;
    bool digit = c >= '0' && c <= '9';
    // A leading U+FEFF is escaped too: preprocessing would drop it as a byte-order mark.
    if ((c >= 1 && c <= 0x1F) || c == 0x7F || (index == 0 && (digit || c == 0xFEFF)) ||
        (index == 1 && digit && first == '-')) {
      out.push_back('\\');
      std::string hex;
      // The hex digits are built most significant first. For 0x1F the loop inserts 'f', then '1',
      // giving "1f".
      for (char32_t v = c; v != 0 || hex.empty(); v >>= 4) hex.insert(hex.begin(), kHex[v & 0xF]);
      out.append(hex);
      // The space ends the escape, so a following hex-looking character, such as the 'a' in "1a",
      // is not read as part of it.
      out.push_back(' ');
    } else if (index == 0 && c == '-' && name.size() == 1) {
      // An identifier that is just "-" becomes "\-".
      out.append("\\-");
    } else if (c >= 0x80 || c == '-' || c == '_' || digit || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      base::append_utf8(out, c);
    } else {
      // Any other ASCII punctuation is backslash-escaped, so ":" becomes "\:".
      out.push_back('\\');
      base::append_utf8(out, c);
    }
    ++index;
  }
}

}  // namespace

std::string serialize_selector_list(const StyleRule& rule) { return detail::normalized_source(rule.prelude, true); }

std::string serialize_value(const Declaration& declaration) {
  // A typed value uses its serialised text; raw and custom values use the normalised value text.
  return declaration.form == DeclarationForm::Typed ? declaration.typed.text : declaration.value_text;
}

std::string serialize_block(const DeclarationBlock& block) {
  std::string out;
  auto add = [&](const Declaration& d, bool important) {
    if (!out.empty()) out.append("; ");
    append_identifier(out, d.name);
    out.append(": ");
    std::string value = serialize_value(d);
    out.append(value);
    // A lone backslash at the end would escape the next character; a line feed keeps it a delimiter.
    std::size_t last = value.find_last_not_of('\\');
    // Counts the trailing backslashes. For a value ending in one backslash, slashes is 1 and is
    // odd, so a line feed follows. For two it is 2 and nothing is added. A value made only of
    // backslashes counts all of them.
    std::size_t slashes = last == std::string::npos ? value.size() : value.size() - last - 1;
    if (slashes % 2 == 1) out.push_back('\n');
    if (important) out.append(" !important");
  };
  for (const Declaration& d : block.normal) add(d, false);
  for (const Declaration& d : block.important) add(d, true);
  return out;
}

}  // namespace vellora::css
