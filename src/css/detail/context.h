// Private to the css module: the token array of one parse with bracket matches, and the helpers that read it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "css/items.h"
#include "css/stylesheet.h"
#include "css/tokenizer.h"

namespace vellora::css::detail {

inline constexpr uint32_t kNoMatch = UINT32_MAX;

// The tokens of one preprocessed text; match[i] is the index of the closer of an opener at i.
struct Context {
  std::string source;
  Tokenizer tokenizer{std::string_view()};
  std::vector<Token> tokens;
  std::vector<uint32_t> match;

  std::string_view value(uint32_t i) const { return tokenizer.value(tokens[i]); }
  TokenKind kind(uint32_t i) const { return tokens[i].kind; }
};

// Preprocesses and tokenizes `text`, matching brackets iteratively; an error for unbalanced brackets,
// unterminated strings or urls, bad strings and bad urls.
std::optional<ParseError> prepare(Context& ctx, std::string_view text);

// The source between tokens [b, e): comments replaced by one blank (or dropped), whitespace runs collapsed
// to one blank, trimmed; strings, urls and escapes as written.
std::string normalized_text(const Context& ctx, uint32_t b, uint32_t e, bool drop_comments);
std::string normalized_source(std::string_view text, bool drop_comments);

// The raw list of tokens [b, e), with promotion.
RawList build_raw_list(const Context& ctx, uint32_t b, uint32_t e);

// Greatest block/function nesting inside tokens [b, e).
uint32_t nesting_depth(const Context& ctx, uint32_t b, uint32_t e);

// Declaration classification: fills form, typed value or raw list from the value tokens [b, e).
void classify_declaration(const Context& ctx, Declaration& d, uint32_t b, uint32_t e);

// Media query list of the prelude tokens [b, e).
std::vector<MediaQuery> parse_media_query_list(const Context& ctx, uint32_t b, uint32_t e);

// Helpers shared by the module's files.
bool is_opener(TokenKind k);

}  // namespace vellora::css::detail

namespace vellora::css::detail {

// Index after the token or block at i.
inline uint32_t skip_one(const Context& ctx, uint32_t i) {
  return is_opener(ctx.kind(i)) ? ctx.match[i] + 1 : i + 1;
}

// The significant (non-whitespace) top-level component starts of [b, e).
std::vector<uint32_t> components(const Context& ctx, uint32_t b, uint32_t e);

// A colour written as the whole of [b, e) (whitespace trimmed): keyword, hash or colour function.
std::optional<Color> color_from_tokens(const Context& ctx, uint32_t b, uint32_t e);

// Result type of a calc() expression.
enum class CalcType : uint8_t { Number, Length, Percentage, LengthPercentage, Other };

// A math function at token i (a Function token): its tree and type, or none when malformed.
struct CalcResult {
  std::shared_ptr<const CalcNode> node;
  CalcType type = CalcType::Other;
  std::optional<float> folded;  // the number, when the whole expression folds to one
};
std::optional<CalcResult> parse_math_function(const Context& ctx, uint32_t i);
bool is_math_function_name(std::string_view lower_name);

// One component at i read as a length or percentage. Unitless 0 is a length unless `zero_is_number`.
std::optional<LengthPercentage> lp_at(const Context& ctx, uint32_t i, bool allow_percent);

}  // namespace vellora::css::detail

namespace vellora::css::detail {

// Colour readers shared by promotion, typed values and parse_color.
bool is_color_function_name(std::string_view lower_name);
std::optional<Color> color_keyword(std::string_view word);
std::optional<Color> hex_color(std::string_view hex);
std::optional<Color> color_at(const Context& ctx, uint32_t i);

}  // namespace vellora::css::detail
