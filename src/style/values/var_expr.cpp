// var() reference finders and the name-and-factor reduction of length expressions.
#include "style/values/var_expr.h"

#include "base/ascii.h"
#include "style/detail/text.h"
#include "style/values/tokens.h"

namespace vellora::style {

namespace {

// A name counts as dashed when it starts with "--"; the bare "--" counts too.
bool is_dashed_name(std::string_view s) { return s.size() >= 2 && s[0] == '-' && s[1] == '-'; }

bool is_token(const css::Item& item, css::TokenKind kind) {
  return item.kind == css::ItemKind::Token && item.token == kind;
}

bool is_ident(const css::Item& item) { return is_token(item, css::TokenKind::Ident); }

// A "--" identifier token. Parsed lists carry such names as dashed-identifier items instead, so this matches only
// lists built by hand: a bare `--a * 2` written in CSS is no var() reference.
bool is_dashed_ident(const css::Item& item) { return is_ident(item) && is_dashed_name(item.text); }

// Returns the first dashed identifier among the arguments, lower-cased; whitespace and any other
// item before it are skipped.
std::optional<std::string> first_dashed_argument(const css::RawList& args) {
  for (const auto& a : args) {
    if (is_dashed_ident(a)) return base::ascii_lower(a.text);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> var_name_from_string(std::string_view text) {
  // Lower-cased only to find "var(" case-insensitively; ASCII lower-casing keeps the length, so
  // the offsets also index the original text.
  std::string lower = base::ascii_lower(text);
  size_t open = lower.find("var(");
  if (open == std::string::npos) return std::nullopt;
  size_t body = open + 4;
  // The first ')' after the opening ends the search, so any parenthesis inside a fallback cuts it
  // short there.
  size_t close = text.find(')', body);
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view inside = text.substr(body, close - body);
  size_t start = 0;
  while (true) {
    size_t comma = inside.find(',', start);
    std::string_view piece =
        detail::trim(inside.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    // Each comma piece is tried in order and the first dashed one wins: "var( --Gap , 4px)" gives
    // "--gap".
    if (is_dashed_name(piece)) return base::ascii_lower(piece);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return std::nullopt;
}

std::optional<std::string> var_name_from_tokens(const css::RawList& tokens) {
  bool seen_var = false;
  for (const auto& item : tokens) {
    // A var-reference item with a dashed name is returned at once; one without such a name is
    // skipped.
    if (item.kind == css::ItemKind::VarRef) {
      if (is_dashed_name(item.text)) return base::ascii_lower(item.text);
      continue;
    }
    if (item.kind == css::ItemKind::Function) {
      if (base::ascii_iequals(item.text, "var")) {
        if (auto n = first_dashed_argument(item.children)) return n;
        // A var function whose arguments hold no dashed identifier still marks that a var was
        // seen, so a later dashed identifier is taken as its name.
        seen_var = true;
      }
      continue;
    }
    if (is_dashed_ident(item) && seen_var) return base::ascii_lower(item.text);
    if (is_ident(item)) {
      // A bare "var" identifier or function token starts the same state; once set it stays set for
      // the rest of the list.
      if (!seen_var) seen_var = base::ascii_iequals(item.text, "var");
      continue;
    }
    if (is_token(item, css::TokenKind::Function) && base::ascii_iequals(item.text, "var")) seen_var = true;
  }
  return std::nullopt;
}

// Walks the whole list and keeps the latest match, so "calc(var(--a) + var(--b))" yields "--b";
// non-var functions are searched recursively, while a var function gives only its first dashed
// argument.
std::optional<std::string> last_var_name_from_tokens(const css::RawList& tokens) {
  std::optional<std::string> candidate;
  for (const auto& item : tokens) {
    if (is_dashed_ident(item)) {
      candidate = base::ascii_lower(item.text);
    } else if (item.kind == css::ItemKind::VarRef && is_dashed_name(item.text)) {
      candidate = base::ascii_lower(item.text);
    } else if (item.kind == css::ItemKind::Function) {
      if (base::ascii_iequals(item.text, "var")) {
        if (auto n = first_dashed_argument(item.children)) candidate = n;
      } else if (auto n = last_var_name_from_tokens(item.children)) {
        candidate = n;
      }
    }
  }
  return candidate;
}

std::optional<VarCall> parse_var_function(std::string_view text) {
  std::string_view t = detail::trim(text);
  // The trimmed text must start with "var(" in any case and end with ')'; the inner text drops
  // both.
  if (t.size() <= 3 || !base::ascii_iequals(t.substr(0, 4), "var(") || t.back() != ')') return std::nullopt;
  std::string_view inner = t.substr(4, t.size() - 5);
  auto pieces = split_args(inner);
  if (pieces.empty()) return std::nullopt;
  std::string name = base::ascii_lower(pieces[0]);
  // The first argument, lower-cased, must be a dashed name, else the call is absent.
  if (!is_dashed_name(name)) return std::nullopt;
  VarCall call{name, std::nullopt};
  if (pieces.size() >= 2) {
    std::string joined;
    for (size_t i = 1; i < pieces.size(); ++i) {
      // The remaining pieces are joined again with commas, since a fallback may itself contain
      // commas; a fallback that trims to nothing stays absent.
      if (i > 1) joined += ',';
      joined += pieces[i];
    }
    std::string_view fallback = detail::trim(joined);
    if (!fallback.empty()) call.fallback = std::string(fallback);
  }
  return call;
}

// Appends a flat stream of variable names, numbers and the operators '*', '/' and '-'; whitespace,
// '+', units and any other items are dropped, calc() children are inlined and a nested var()
// contributes only its name.
void flatten_var_expr_tokens(const css::RawList& tokens, std::vector<VarExprToken>& out) {
  for (size_t i = 0; i < tokens.size(); ++i) {
    const css::Item& item = tokens[i];
    if (is_dashed_ident(item)) {
      out.push_back({VarExprToken::Kind::Var, 0.0f, 0, base::ascii_lower(item.text)});
    } else if (is_token(item, css::TokenKind::Delim) && (item.text == "*" || item.text == "/")) {
      out.push_back({VarExprToken::Kind::Op, 0.0f, item.text[0], {}});
    } else if (is_token(item, css::TokenKind::Delim) && item.text == "-") {
      // A '-' followed, past any blanks, by a number folds into one negative number, so "- 2"
      // becomes -2; otherwise it stays an operator.
      size_t j = i + 1;
      while (j < tokens.size() && is_token(tokens[j], css::TokenKind::Whitespace)) ++j;
      if (j < tokens.size() && is_token(tokens[j], css::TokenKind::Number)) {
        out.push_back({VarExprToken::Kind::Number, -tokens[j].number, 0, {}});
        i = j;
      } else {
        out.push_back({VarExprToken::Kind::Op, 0.0f, '-', {}});
      }
    } else if (is_token(item, css::TokenKind::Number)) {
      out.push_back({VarExprToken::Kind::Number, item.number, 0, {}});
    } else if (item.kind == css::ItemKind::VarRef) {
      out.push_back({VarExprToken::Kind::Var, 0.0f, 0, base::ascii_lower(item.text)});
    } else if (item.kind == css::ItemKind::Function) {
      std::string name = base::ascii_lower(item.text);
      if (name == "var") {
        if (auto n = var_name_from_tokens(item.children)) {
          out.push_back({VarExprToken::Kind::Var, 0.0f, 0, *n});
        }
      } else if (name == "calc") {
        flatten_var_expr_tokens(item.children, out);
      }
    }
  }
}

std::optional<LengthVarExpr> length_var_expr_from_tokens(const css::RawList& tokens) {
  std::vector<VarExprToken> t;
  flatten_var_expr_tokens(tokens, t);
  const size_t n = t.size();
  size_t k = 0;
  while (k < n && t[k].kind != VarExprToken::Kind::Var) ++k;
  if (k == n) return std::nullopt;
  auto is_op = [&](size_t i, char c) { return t[i].kind == VarExprToken::Kind::Op && (c == 0 || t[i].op == c); };
  auto is_num = [&](size_t i) { return t[i].kind == VarExprToken::Kind::Number; };
  float factor = 1.0f;
  // A "number *" right before the variable sets the factor, and a "* number" or "/ number" right
  // after multiplies it; "calc(2 * var(--w) / 4)" gives --w with 2 × 0.25 = 0.5.
  if (k >= 2 && is_num(k - 2) && is_op(k - 1, '*')) factor = t[k - 2].number;
  if (k + 2 < n && is_op(k + 1, 0) && is_num(k + 2)) {
    const float c = t[k + 2].number;
    if (t[k + 1].op == '/') {
      // Division by zero leaves the factor as it was.
      if (c != 0.0f) factor *= 1.0f / c;
    } else if (t[k + 1].op == '*') {
      factor *= c;
    }
  }
  // A '-' negates only when it opens the stream or follows another operator, so "-var(--a)" gives
  // factor -1, while after a number it is read as a subtraction and the factor keeps its sign.
  if (k >= 1 && is_op(k - 1, '-') && (k == 1 || is_op(k - 2, 0))) factor = -factor;
  return LengthVarExpr{t[k].name, factor};
}

}  // namespace vellora::style
