// CSS Syntax Level 3 tokenizer (section 4): tokens are spans into the preprocessed source, never copies.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellora::css {

// The kinds of token of CSS Syntax Level 3 section 4; comments never become tokens.
enum class TokenKind : uint8_t {
  Ident,
  Function,
  AtKeyword,
  Hash,
  String,
  BadString,
  Url,
  BadUrl,
  Delim,
  Number,
  Percentage,
  Dimension,
  Whitespace,
  Cdo,
  Cdc,
  Colon,
  Semicolon,
  Comma,
  OpenParen,
  CloseParen,
  OpenSquare,
  CloseSquare,
  OpenCurly,
  CloseCurly,
  EndOfInput,
};

// A byte range [begin, end) of a source text.
struct Span {
  uint32_t begin = 0;
  uint32_t end = 0;
  bool operator==(const Span&) const = default;
};

// One token. Its text fields are spans: into the source, or into the tokenizer's escape buffer when escaped.
struct Token {
  TokenKind kind = TokenKind::EndOfInput;
  Span span;       // the source text of the whole token
  Span value;      // ident/function/at-keyword/hash name, string content, url, or dimension unit
  bool value_escaped = false;  // `value` indexes the escape buffer, not the source
  bool id_hash = false;        // a hash whose name would start an identifier
  bool has_integer = false;    // number written without "." or exponent
  bool unterminated = false;   // a string or url that reached the end of input
  char32_t delim = 0;          // the code point of a delim token
  float number = 0.0f;         // number, percentage (as a fraction) or dimension value
  int32_t integer = 0;         // saturated integer value when has_integer
};

// Input preprocessing (CSS Syntax 3.3): invalid UTF-8 and NUL become U+FFFD, CR LF / CR / FF become LF and a
// leading byte-order mark is dropped. Returns the input unchanged when nothing needs replacing.
std::string preprocess_css(std::string_view input);

// Tokenizes a preprocessed source (see preprocess_css) in one linear pass.
class Tokenizer {
 public:
  explicit Tokenizer(std::string_view preprocessed) : src_(preprocessed) {}

  // The next token; EndOfInput forever once the source is consumed.
  Token next();

  // A token's value text (name, string content, url or unit), unescaped.
  std::string_view value(const Token& t) const;
  std::string_view source() const { return src_; }
  std::string_view text(Span s) const { return src_.substr(s.begin, s.end - s.begin); }

 private:
  char32_t peek(std::size_t ahead = 0) const;
  char32_t consume();
  bool starts_ident(std::size_t at) const;
  bool valid_escape(std::size_t at) const;
  bool starts_number(std::size_t at) const;
  char32_t consume_escape();
  void consume_name(Token& t);
  void consume_numeric(Token& t, std::size_t start);
  void consume_ident_like(Token& t);
  void consume_string(Token& t, char32_t quote);
  void consume_url(Token& t);
  void skip_comments();

  std::string_view src_;
  std::size_t pos_ = 0;
  std::string escapes_;  // decoded names of escaped tokens, appended once each
};

// The whole token list of a preprocessed source, without the final EndOfInput.
std::vector<Token> tokenize_all(Tokenizer& tokenizer);

}  // namespace vellora::css
