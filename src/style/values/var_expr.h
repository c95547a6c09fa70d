// var() references: finding referenced names in texts and token lists, and reducing var()/calc() length
// expressions to a name times a factor.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "css/items.h"
#include "style/style_delta.h"

namespace vellora::style {

// One element of a flattened var()/calc() expression: a number, an operator ("*", "/" or "-") or a name.
struct VarExprToken {
  enum class Kind : uint8_t { Number, Op, Var };
  Kind kind = Kind::Number;
  float number = 0.0f;
  char op = 0;
  std::string name;
  bool operator==(const VarExprToken&) const = default;
};

// A text that is one whole var() call: its lower-cased name and an optional, non-empty fallback text.
struct VarCall {
  std::string name;
  std::optional<std::string> fallback;
  bool operator==(const VarCall&) const = default;
};

// The name of the first var() call in a value text, lower-cased.
std::optional<std::string> var_name_from_string(std::string_view text);

// The first custom-property reference at the top level of a token list.
std::optional<std::string> var_name_from_tokens(const css::RawList& tokens);

// The last custom-property reference anywhere in a token list, nested arguments included.
std::optional<std::string> last_var_name_from_tokens(const css::RawList& tokens);

// Recognises a text that is one var() call.
std::optional<VarCall> parse_var_function(std::string_view text);

// Appends the flattened expression of a token list (calc() nesting flattened away).
void flatten_var_expr_tokens(const css::RawList& tokens, std::vector<VarExprToken>& out);

// The first reference of a length expression and the constant factor next to it.
std::optional<LengthVarExpr> length_var_expr_from_tokens(const css::RawList& tokens);

}  // namespace vellora::style
