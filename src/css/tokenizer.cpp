// CSS Syntax Level 3 tokenizer: preprocessing (3.3) and token consumption (4.3), in one linear pass.
#include "css/tokenizer.h"

#include "base/ascii.h"
#include "base/number_text.h"
#include "base/unicode.h"

namespace vellora::css {
namespace {

// Any byte at or above 0x80 counts as a name-start byte, so every byte of a multi-byte UTF-8
// sequence passes and names can be scanned one byte at a time without decoding.
bool is_name_start_byte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
bool is_name_byte(unsigned char c) { return is_name_start_byte(c) || (c >= '0' && c <= '9') || c == '-'; }
bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_hex(char32_t c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Only space, tab and LF count, because preprocess_css has already turned CR, CR LF and FF into
// LF.
bool is_ws(char32_t c) { return c == ' ' || c == '\t' || c == '\n'; }
bool is_non_printable(char32_t c) { return c <= 8 || c == 0x0b || (c >= 0x0e && c <= 0x1f) || c == 0x7f; }
// Callers must pass a hex digit. For letters, OR-ing 0x20 folds upper case to lower, so 'C'
// becomes 'c' and yields 12.
int hex_value(char32_t c) {
  if (c <= '9') return static_cast<int>(c - '0');
  return static_cast<int>((c | 0x20) - 'a' + 10);
}
// A token's value: a source span until the first escape, from then on a decoded copy in the escape buffer.
class ValueBuilder {
 public:
  // `buffer` is the tokenizer's shared escape buffer, which outlives this builder. `begin` is the
  // source offset where the value starts.
  ValueBuilder(std::string& buffer, std::string_view src, std::size_t begin)
      : buffer_(buffer), src_(src), begin_(begin) {}

  // Called at an escape (position `pos`): switches to the decoded copy once.
  std::string& escape_at(std::size_t pos) {
    // The first escape copies the unescaped prefix src_[begin_, pos) into the buffer and records
    // where this value starts there. For the name `ab\63 d`, the buffer gets "ab", then the
    // decoded 'c' from the caller, then 'd' through plain().
    if (!escaped_) {
      escaped_ = true;
      buffer_begin_ = buffer_.size();
      buffer_.append(src_.substr(begin_, pos - begin_));
    }
    return buffer_;
  }
  void plain(char c) {
    // Before any escape, plain bytes are not copied, because the source span computed in finish()
    // already covers them.
    if (escaped_) buffer_.push_back(c);
  }
  // An escaped value spans the buffer from buffer_begin_ to its current end, so nothing else may
  // append to the buffer while this token is being built. An unescaped value spans the source up
  // to `src_end`, which the caller chooses, such as the position before a closing quote.
  void finish(Token& t, std::size_t src_end) const {
    t.value_escaped = escaped_;
    if (escaped_) {
      t.value = {static_cast<uint32_t>(buffer_begin_), static_cast<uint32_t>(buffer_.size())};
    } else {
      t.value = {static_cast<uint32_t>(begin_), static_cast<uint32_t>(src_end)};
    }
  }

 private:
  // The buffer only grows, and values are kept as offsets, so earlier tokens stay valid when it
  // reallocates.
  std::string& buffer_;
  std::string_view src_;
  std::size_t begin_;
  bool escaped_ = false;
  std::size_t buffer_begin_ = 0;
};

}  // namespace

std::string preprocess_css(std::string_view input) {
  // Drops a leading byte-order mark.
  bool bom = input.size() >= 3 && input.substr(0, 3) == "\xEF\xBB\xBF";
  // The fast path returns an unchanged copy when there is no BOM, the UTF-8 is valid and there is
  // no CR, FF or NUL. The explicit length 3 keeps the NUL in the search set, because a plain
  // literal would end at it.
  bool clean = !bom && base::is_valid_utf8(input) && input.find_first_of(std::string_view("\r\f\0", 3)) ==
                                                    std::string_view::npos;
  if (clean) return std::string(input);
  // After repair, multi-byte sequences contain only bytes of 0x80 and above, so the byte loop
  // below can never mistake part of one for CR, FF or NUL.
  std::string valid = base::utf8_lossy(bom ? input.substr(3) : input);
  std::string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size(); ++i) {
    char c = valid[i];
    if (c == '\r') {
      out.push_back('\n');
      // A CR LF pair becomes a single LF, so "a\r\nb" becomes "a\nb".
      if (i + 1 < valid.size() && valid[i + 1] == '\n') ++i;
    } else if (c == '\f') {
      out.push_back('\n');
    } else if (c == '\0') {
      // NUL becomes U+FFFD, as the header states.
      out.append("\xEF\xBF\xBD");
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Decodes ahead+1 code points from pos_ without moving it. It returns 0 past the end, and 0 cannot
// be a real code point because preprocessing replaced NUL.
char32_t Tokenizer::peek(std::size_t ahead) const {
  std::size_t p = pos_;
  char32_t c = 0;
  for (std::size_t i = 0; i <= ahead; ++i) {
    if (p >= src_.size()) return 0;
    c = base::next_code_point(src_, p);
  }
  return c;
}

// Advances pos_ by one whole code point. At the end it returns 0 and does not move.
char32_t Tokenizer::consume() {
  if (pos_ >= src_.size()) return 0;
  return base::next_code_point(src_, pos_);
}

bool Tokenizer::valid_escape(std::size_t at) const {
  // A backslash is an escape only if some byte follows it and that byte is not LF, so a backslash
  // as the last byte is not an escape.
  return at + 1 < src_.size() && src_[at] == '\\' && src_[at + 1] != '\n';
}

// Checks the bytes at `at` without consuming them. A '-' starts an identifier when followed by a
// name-start byte, another '-' (so "--x" qualifies) or an escape.
bool Tokenizer::starts_ident(std::size_t at) const {
  if (at >= src_.size()) return false;
  unsigned char c = static_cast<unsigned char>(src_[at]);
  if (c == '-') {
    if (at + 1 >= src_.size()) return false;
    unsigned char d = static_cast<unsigned char>(src_[at + 1]);
    return is_name_start_byte(d) || d == '-' || valid_escape(at + 1);
  }
  if (is_name_start_byte(c)) return true;
  return valid_escape(at);
}

// Matches the forms "7", ".5", "+1", "-1" and "-.5". The lambda yields 0 past the end, so a
// lookahead never reads out of range.
bool Tokenizer::starts_number(std::size_t at) const {
  auto byte = [&](std::size_t i) -> char32_t { return i < src_.size() ? static_cast<unsigned char>(src_[i]) : 0; };
  char32_t c = byte(at);
  if (c == '+' || c == '-') {
    if (is_digit(byte(at + 1))) return true;
    return byte(at + 1) == '.' && is_digit(byte(at + 2));
  }
  if (c == '.') return is_digit(byte(at + 1));
  return is_digit(c);
}

// CSS Syntax 4.3.7: called after the backslash.
char32_t Tokenizer::consume_escape() {
  // A backslash at the very end of input decodes to U+FFFD.
  if (pos_ >= src_.size()) return 0xFFFD;
  char32_t c = peek();
  if (is_hex(c)) {
    uint32_t v = 0;
    // Reads at most six hex digits. For "\41 x", v becomes 0x41 and the single following
    // whitespace is swallowed as the escape's terminator.
    for (int i = 0; i < 6 && pos_ < src_.size() && is_hex(static_cast<unsigned char>(src_[pos_])); ++i) {
      v = v * 16 + static_cast<uint32_t>(hex_value(static_cast<unsigned char>(src_[pos_])));
      ++pos_;
    }
    if (pos_ < src_.size() && is_ws(static_cast<unsigned char>(src_[pos_]))) ++pos_;
    // Zero, surrogates and values above U+10FFFF are replaced by U+FFFD.
    if (v == 0 || (v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) return 0xFFFD;
    return v;
  }
  // A non-hex escape yields the escaped code point itself, so "\." gives '.'.
  return consume();
}

// CSS Syntax 4.3.11: the name is a source span unless an escape forces a decoded copy.
void Tokenizer::consume_name(Token& t) {
  ValueBuilder v(escapes_, src_, pos_);
  while (pos_ < src_.size()) {
    unsigned char c = static_cast<unsigned char>(src_[pos_]);
    if (is_name_byte(c)) {
      v.plain(static_cast<char>(c));
      ++pos_;
    } else if (valid_escape(pos_)) {
      // escape_at runs before the backslash is skipped, so the copied prefix ends just before the
      // backslash.
      std::string& out = v.escape_at(pos_);
      ++pos_;
      base::append_utf8(out, consume_escape());
    } else {
      break;
    }
  }
  v.finish(t, pos_);
}

// CSS Syntax 4.3.3 and 4.3.12.
void Tokenizer::consume_numeric(Token& t, std::size_t start) {
  bool is_integer = true;
  // `start` was recorded by next() and includes this sign, so `repr` below keeps it.
  if (src_[pos_] == '+' || src_[pos_] == '-') ++pos_;
  auto digits = [&] {
    while (pos_ < src_.size() && is_digit(static_cast<unsigned char>(src_[pos_]))) ++pos_;
  };
  digits();
  // A fraction needs a digit after the dot. "1." stops at the dot, which next() then returns as a
  // delim.
  if (pos_ + 1 < src_.size() && src_[pos_] == '.' && is_digit(static_cast<unsigned char>(src_[pos_ + 1]))) {
    is_integer = false;
    ++pos_;
    digits();
  }
  // An exponent is taken only when a digit follows the 'e' and its optional sign. "1e3" is 1000
  // and not an integer, while in "1em" the 'e' starts the unit, giving a dimension with unit "em".
  if (pos_ + 1 < src_.size() && (src_[pos_] == 'e' || src_[pos_] == 'E')) {
    std::size_t p = pos_ + 1;
    if (p < src_.size() && (src_[p] == '+' || src_[p] == '-')) ++p;
    if (p < src_.size() && is_digit(static_cast<unsigned char>(src_[p]))) {
      is_integer = false;
      pos_ = p;
      digits();
    }
  }
  std::string_view repr = src_.substr(start, pos_ - start);
  // An unparsable representation falls back to 0.
  t.number = base::parse_f32(repr).value_or(0.0f);
  if (is_integer) {
    t.has_integer = true;
    // Parsing as a double and saturating clamps large integers, so "99999999999" stores INT32_MAX.
    t.integer = base::saturating_cast<int32_t>(base::parse_f64(repr).value_or(0.0));
  }
  if (starts_ident(pos_)) {
    t.kind = TokenKind::Dimension;
    consume_name(t);
  } else if (pos_ < src_.size() && src_[pos_] == '%') {
    ++pos_;
    t.kind = TokenKind::Percentage;
    // A percentage is stored as a fraction, so "50%" gives 0.5, and it never reports an integer.
    t.number = t.number / 100.0f;
    t.has_integer = false;
  } else {
    t.kind = TokenKind::Number;
  }
}

// CSS Syntax 4.3.4: url( with an unquoted argument becomes a url token; quoted, a function token.
void Tokenizer::consume_ident_like(Token& t) {
  // `name` may view the escape buffer, so it is only compared here, before consume_url can append
  // to that buffer.
  consume_name(t);
  std::string_view name = value(t);
  if (pos_ < src_.size() && src_[pos_] == '(') {
    ++pos_;
    // The match is ASCII case-insensitive, so "URL(" also qualifies.
    if (base::ascii_iequals(name, "url")) {
      std::size_t p = pos_;
      while (p < src_.size() && is_ws(static_cast<unsigned char>(src_[p]))) ++p;
      // For a quoted url, pos_ stays just after '(', so the whitespace and the string become
      // separate tokens after this function token.
      if (p < src_.size() && (src_[p] == '"' || src_[p] == '\'')) {
        t.kind = TokenKind::Function;
        return;
      }
      pos_ = p;
      consume_url(t);
      return;
    }
    t.kind = TokenKind::Function;
    return;
  }
  t.kind = TokenKind::Ident;
}

// CSS Syntax 4.3.5.
void Tokenizer::consume_string(Token& t, char32_t quote) {
  t.kind = TokenKind::String;
  ValueBuilder v(escapes_, src_, pos_);
  std::size_t end = 0;
  while (true) {
    // Reaching the end of input still yields a String token, flagged as unterminated.
    if (pos_ >= src_.size()) {
      t.unterminated = true;
      end = pos_;
      break;
    }
    unsigned char c = static_cast<unsigned char>(src_[pos_]);
    if (c == quote) {
      // The value ends before the closing quote, which is consumed.
      end = pos_++;
      break;
    }
    // A raw newline makes a BadString and is not consumed, so it becomes the next whitespace
    // token.
    if (c == '\n') {
      t.kind = TokenKind::BadString;
      end = pos_;
      break;
    }
    if (c == '\\') {
      std::string& out = v.escape_at(pos_);
      ++pos_;
      // A backslash at the end of input adds nothing. The next iteration then ends the string as
      // unterminated.
      if (pos_ >= src_.size()) continue;
      // An escaped newline is a line continuation: both characters are dropped from the value.
      if (src_[pos_] == '\n') {
        ++pos_;
        continue;
      }
      base::append_utf8(out, consume_escape());
      continue;
    }
    v.plain(static_cast<char>(c));
    ++pos_;
  }
  v.finish(t, end);
}

// CSS Syntax 4.3.6; called with leading whitespace consumed.
void Tokenizer::consume_url(Token& t) {
  t.kind = TokenKind::Url;
  ValueBuilder v(escapes_, src_, pos_);
  // Tracks where an unescaped value ends in the source, excluding trailing whitespace and the ')'.
  std::size_t vend_src = pos_;
  auto bad = [&] {
    // Consume the remnants of a bad url (4.3.14).
    t.kind = TokenKind::BadUrl;
    // Skips to just past the next ')'. An escape is decoded and discarded so that "\)" does not
    // end the url.
    while (pos_ < src_.size()) {
      if (src_[pos_] == ')') {
        ++pos_;
        return;
      }
      if (valid_escape(pos_)) {
        ++pos_;
        consume_escape();
      } else {
        ++pos_;
      }
    }
  };
  while (true) {
    if (pos_ >= src_.size()) {
      t.unterminated = true;
      vend_src = pos_;
      break;
    }
    unsigned char c = static_cast<unsigned char>(src_[pos_]);
    if (c == ')') {
      vend_src = pos_;
      ++pos_;
      break;
    }
    // Whitespace is allowed only before the closing ')'. "url(a )" is a Url with value "a", while
    // "url(a b)" becomes BadUrl.
    if (is_ws(c)) {
      vend_src = pos_;
      while (pos_ < src_.size() && is_ws(static_cast<unsigned char>(src_[pos_]))) ++pos_;
      if (pos_ >= src_.size()) {
        t.unterminated = true;
        break;
      }
      if (src_[pos_] == ')') {
        ++pos_;
        break;
      }
      bad();
      return;
    }
    // Quotes, '(' and non-printable characters are not allowed in an unquoted url.
    if (c == '"' || c == '\'' || c == '(' || is_non_printable(c)) {
      bad();
      return;
    }
    if (c == '\\') {
      // A backslash followed by a newline makes the url bad.
      if (!valid_escape(pos_)) {
        bad();
        return;
      }
      std::string& out = v.escape_at(pos_);
      ++pos_;
      base::append_utf8(out, consume_escape());
      continue;
    }
    v.plain(static_cast<char>(c));
    ++pos_;
  }
  v.finish(t, vend_src);
}

void Tokenizer::skip_comments() {
  // Consecutive comments are all skipped. An unclosed comment swallows the rest of the input.
  while (pos_ + 1 < src_.size() && src_[pos_] == '/' && src_[pos_ + 1] == '*') {
    std::size_t close = src_.find("*/", pos_ + 2);
    pos_ = close == std::string_view::npos ? src_.size() : close + 2;
  }
}

Token Tokenizer::next() {
  skip_comments();
  Token t;
  std::size_t start = pos_;
  // Every return goes through this lambda, so each token's span covers exactly the bytes consumed
  // since `start`.
  auto finish = [&]() -> Token {
    t.span = {static_cast<uint32_t>(start), static_cast<uint32_t>(pos_)};
    return t;
  };
  if (pos_ >= src_.size()) {
    t.kind = TokenKind::EndOfInput;
    // Once the source is consumed, each later call returns EndOfInput again with an empty span at
    // the end.
    return finish();
  }
  unsigned char c = static_cast<unsigned char>(src_[pos_]);
  if (is_ws(c)) {
    while (pos_ < src_.size() && is_ws(static_cast<unsigned char>(src_[pos_]))) ++pos_;
    t.kind = TokenKind::Whitespace;
    return finish();
  }
  switch (c) {
    case '"':
    case '\'':
      ++pos_;
      consume_string(t, c);
      return finish();
    case '#':
      // A '#' followed by a name byte or an escape starts a hash. id_hash records whether that
      // name would also start an identifier, so "#1a" is a hash but not an id hash.
      if (pos_ + 1 < src_.size() &&
          (is_name_byte(static_cast<unsigned char>(src_[pos_ + 1])) || valid_escape(pos_ + 1))) {
        ++pos_;
        t.kind = TokenKind::Hash;
        t.id_hash = starts_ident(pos_);
        consume_name(t);
        return finish();
      }
      break;
    case '(': ++pos_; t.kind = TokenKind::OpenParen; return finish();
    case ')': ++pos_; t.kind = TokenKind::CloseParen; return finish();
    case '[': ++pos_; t.kind = TokenKind::OpenSquare; return finish();
    case ']': ++pos_; t.kind = TokenKind::CloseSquare; return finish();
    case '{': ++pos_; t.kind = TokenKind::OpenCurly; return finish();
    case '}': ++pos_; t.kind = TokenKind::CloseCurly; return finish();
    case ',': ++pos_; t.kind = TokenKind::Comma; return finish();
    case ':': ++pos_; t.kind = TokenKind::Colon; return finish();
    case ';': ++pos_; t.kind = TokenKind::Semicolon; return finish();
    case '+':
    case '.':
      if (starts_number(pos_)) {
        consume_numeric(t, start);
        return finish();
      }
      break;
    case '-':
      if (starts_number(pos_)) {
        consume_numeric(t, start);
        return finish();
      }
      // This is checked before starts_ident because "-->" would otherwise start an identifier,
      // since '-' followed by '-' qualifies.
      if (src_.substr(pos_, 3) == "-->") {
        pos_ += 3;
        t.kind = TokenKind::Cdc;
        return finish();
      }
      if (starts_ident(pos_)) {
        consume_ident_like(t);
        return finish();
      }
      break;
    case '<':
      if (src_.substr(pos_, 4) == "<!--") {
        pos_ += 4;
        t.kind = TokenKind::Cdo;
        return finish();
      }
      break;
    case '@':
      // '@' becomes an at-keyword only when an identifier follows it. Otherwise it falls through
      // to a Delim.
      if (starts_ident(pos_ + 1)) {
        ++pos_;
        t.kind = TokenKind::AtKeyword;
        consume_name(t);
        return finish();
      }
      break;
    case '\\':
      if (valid_escape(pos_)) {
        consume_ident_like(t);
        return finish();
      }
      break;
    default:
      if (is_digit(c)) {
        consume_numeric(t, start);
        return finish();
      }
      if (is_name_start_byte(c)) {
        consume_ident_like(t);
        return finish();
      }
      break;
  }
  t.kind = TokenKind::Delim;
  // The fallback consumes one whole code point, so "*" yields Delim '*'.
  t.delim = consume();
  return finish();
}

std::string_view Tokenizer::value(const Token& t) const {
  // An escaped token's value offsets refer to escapes_, and an unescaped token's offsets refer to
  // the source.
  std::string_view base = t.value_escaped ? std::string_view(escapes_) : src_;
  return base.substr(t.value.begin, t.value.end - t.value.begin);
}

std::vector<Token> tokenize_all(Tokenizer& tokenizer) {
  std::vector<Token> out;
  // Reserves roughly one token per four source bytes, plus four, as an estimate.
  out.reserve(tokenizer.source().size() / 4 + 4);
  while (true) {
    Token t = tokenizer.next();
    if (t.kind == TokenKind::EndOfInput) break;
    out.push_back(t);
  }
  return out;
}

}  // namespace vellora::css
