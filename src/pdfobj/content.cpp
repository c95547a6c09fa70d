// The content-stream reader over the library's tokenizer. Operands are kept as plain values (no library objects),
// so reading millions of operators costs no more than their text.
#include "pdfobj/content.h"

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <charconv>
#include <exception>
#include <utility>

#include "pdfobj/limits.h"

namespace vellora::pdfobj {

namespace {

// The PDF white-space bytes: NUL, tab, LF, FF, CR and space.
bool is_white(unsigned char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

// Used to decide where an inline image's "EI" ends.
bool is_delimiter(unsigned char c) {
  switch (c) {
    case '%': case '(': case ')': case '/': case '<': case '>': case '[': case ']': case '{': case '}': return true;
    default: return is_white(c);
  }
}

double parse_double(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc()) {
    // Forms like "-.5" or "5." parse; anything the tokenizer calls a real but from_chars refuses counts as 0.
    if (s.size() > 1 && s[0] == '-') {
      r = std::from_chars(s.data() + 1, s.data() + s.size(), v);
      return r.ec == std::errc() ? -v : 0.0;
    }
    return 0.0;
  }
  return v;
}

}  // namespace

float ContentOperand::number_f32() const {
  // Only integers and reals convert; every other kind gives 0.
  if (kind == Kind::Integer) return static_cast<float>(integer);
  if (kind == Kind::Real) return static_cast<float>(real);
  return 0.0f;
}

// State kept across next() calls: the tokenizer, the input position, the end flag and a pending
// inline image. The input reads the caller's bytes through the string_view, so they must outlive
// the reader.
struct ContentReader::Impl {
  std::string_view bytes;
  Buffer buffer;
  std::shared_ptr<InputSource> input;
  QPDFTokenizer tokenizer;
  bool done = false;
  // The data of an inline image whose "ID" was just handed out; it comes next as "EI".
  bool has_pending_image = false;
  std::string pending_image;

  explicit Impl(std::string_view b)
      : bytes(b),
        buffer(reinterpret_cast<unsigned char*>(const_cast<char*>(b.data())), b.size()),
        input(std::make_shared<BufferInputSource>("content stream", &buffer, false)) {
    // The tokenizer hands back tt_eof at the end of the bytes instead of a bad token.
    tokenizer.allowEOF();
  }

  ReadError fail(const std::string& what, int64_t offset) const {
    return ReadError{"content stream, offset " + std::to_string(offset) + ": " + what};
  }

  // After "ID": the data runs from the byte after one white-space byte to the first "EI" that follows a
  // white-space byte and precedes a delimiter or the end.
  ReadResult<std::string> inline_image_data() {
    size_t start = static_cast<size_t>(input->tell());
    // At most one white-space byte after "ID" is skipped.
    if (start < bytes.size() && is_white(static_cast<unsigned char>(bytes[start]))) ++start;
    // The first search starts at `start` itself (at 1 when start is 0).
    size_t k = start == 0 ? 0 : start - 1;
    while (k + 2 < bytes.size()) {
      const size_t found = bytes.find("EI", k + 1);
      if (found == std::string_view::npos) break;
      k = found - 1;
      // A hit needs white space before "EI" and a delimiter or the end after it. For example, "abc
      // EI Q" keeps "abc", and reading resumes at the space after EI.
      if (is_white(static_cast<unsigned char>(bytes[k])) &&
          (k + 3 == bytes.size() || is_delimiter(static_cast<unsigned char>(bytes[k + 3])))) {
        // An "EI" at `start` gives empty data.
        std::string data(bytes.substr(start, k > start ? k - start : 0));
        input->seek(static_cast<qpdf_offset_t>(k + 3), SEEK_SET);
        return data;
      }
      // A rejected hit resumes the search just past its 'E'.
      k = found;
    }
    return base::make_error(fail("EOF while reading inline image data", static_cast<int64_t>(start)));
  }
};

ContentReader::ContentReader(std::string_view content) : impl_(std::make_unique<Impl>(content)) {}
ContentReader::~ContentReader() = default;

ReadResult<bool> ContentReader::next(ContentOperation& out) {
  out.op.clear();
  out.operands.clear();
  // A pending image is handed out before any further token is read.
  if (impl_->has_pending_image) {
    impl_->has_pending_image = false;
    out.op = "EI";
    ContentOperand data;
    data.kind = ContentOperand::Kind::String;
    data.bytes = std::move(impl_->pending_image);
    impl_->pending_image.clear();
    out.operands.push_back(std::move(data));
    return true;
  }
  // After the end or an error, every later call returns false.
  if (impl_->done) return false;
  // Open arrays and dictionaries, innermost last.
  std::vector<ContentOperand> open;
  // Values go into the innermost open array or dictionary, or straight to the operation when none
  // is open.
  auto add = [&](ContentOperand v) {
    if (open.empty()) {
      out.operands.push_back(std::move(v));
    } else {
      open.back().items.push_back(std::move(v));
    }
  };
  try {
    for (;;) {
      QPDFTokenizer::Token t = impl_->tokenizer.readToken(impl_->input, "content stream", true, 0);
      const int64_t offset = impl_->input->getLastOffset();
      switch (t.getType()) {
        case QPDFTokenizer::tt_bad:
          // A comment running to the end of the content is no fault: the tokenizer ends it as a bad token
          // without a message.
          if (t.getErrorMessage().empty() && static_cast<size_t>(impl_->input->tell()) >= impl_->bytes.size()) {
            impl_->done = true;
            if (!open.empty()) return base::make_error(impl_->fail("EOF inside an array or dictionary", offset));
            out.operands.clear();
            return false;
          }
          impl_->done = true;
          return base::make_error(impl_->fail(t.getErrorMessage(), offset));
        case QPDFTokenizer::tt_eof:
          impl_->done = true;
          if (!open.empty()) {
            return base::make_error(impl_->fail(
                open.back().kind == ContentOperand::Kind::Array ? "EOF inside an array" : "EOF inside a dictionary",
                offset));
          }
          // Operands with no operator after them are dropped.
          out.operands.clear();
          return false;
        case QPDFTokenizer::tt_array_open:
        case QPDFTokenizer::tt_dict_open: {
          // Nesting is capped; going past the cap ends reading with an error.
          if (open.size() >= kMaxOperandNesting) {
            impl_->done = true;
            return base::make_error(impl_->fail("operands nested too deeply", offset));
          }
          ContentOperand c;
          c.kind = t.getType() == QPDFTokenizer::tt_array_open ? ContentOperand::Kind::Array
                                                               : ContentOperand::Kind::Dictionary;
          open.push_back(std::move(c));
          break;
        }
        case QPDFTokenizer::tt_array_close:
        case QPDFTokenizer::tt_dict_close: {
          const auto want = t.getType() == QPDFTokenizer::tt_array_close ? ContentOperand::Kind::Array
                                                                         : ContentOperand::Kind::Dictionary;
          if (open.empty() || open.back().kind != want) {
            impl_->done = true;
            return base::make_error(impl_->fail("unexpected " + t.getRawValue(), offset));
          }
          ContentOperand c = std::move(open.back());
          open.pop_back();
          // A dictionary with an odd item count gets a default operand as the last value, so keys
          // and values still pair up: << /A 1 /B >> pairs /B with it.
          if (c.kind == ContentOperand::Kind::Dictionary && c.items.size() % 2 == 1) c.items.emplace_back();
          add(std::move(c));
          break;
        }
        // Braces are ignored.
        case QPDFTokenizer::tt_brace_open:
        case QPDFTokenizer::tt_brace_close:
          break;
        case QPDFTokenizer::tt_integer: {
          ContentOperand v;
          const std::string& raw = t.getRawValue();
          std::string_view s = raw;
          if (!s.empty() && s[0] == '+') s.remove_prefix(1);
          int64_t n = 0;
          auto r = std::from_chars(s.data(), s.data() + s.size(), n);
          // An integer that overflows int64 or does not parse whole is kept as a real.
          if (r.ec == std::errc() && r.ptr == s.data() + s.size()) {
            v.kind = ContentOperand::Kind::Integer;
            v.integer = n;
          } else {
            v.kind = ContentOperand::Kind::Real;
            v.real = parse_double(raw);
          }
          add(std::move(v));
          break;
        }
        case QPDFTokenizer::tt_real: {
          ContentOperand v;
          v.kind = ContentOperand::Kind::Real;
          v.real = parse_double(t.getRawValue());
          add(std::move(v));
          break;
        }
        case QPDFTokenizer::tt_name: {
          ContentOperand v;
          v.kind = ContentOperand::Kind::Name;
          const std::string& n = t.getValue();
          // The name is stored without its leading slash.
          v.bytes = !n.empty() && n[0] == '/' ? n.substr(1) : n;
          add(std::move(v));
          break;
        }
        case QPDFTokenizer::tt_string: {
          ContentOperand v;
          v.kind = ContentOperand::Kind::String;
          // The string is stored as the token's value, not its raw text.
          v.bytes = t.getValue();
          add(std::move(v));
          break;
        }
        case QPDFTokenizer::tt_bool: {
          ContentOperand v;
          v.kind = ContentOperand::Kind::Bool;
          v.boolean = t.getRawValue() == "true";
          add(std::move(v));
          break;
        }
        case QPDFTokenizer::tt_null:
          add(ContentOperand{});
          break;
        case QPDFTokenizer::tt_word: {
          if (!open.empty()) {
            // A stray word inside an array or dictionary is kept as text, as the library's own parser does.
            ContentOperand v;
            v.kind = ContentOperand::Kind::String;
            v.bytes = t.getRawValue();
            add(std::move(v));
            break;
          }
          // A word outside any container is the operator; the operands gathered so far belong to
          // it.
          out.op = t.getRawValue();
          if (out.op == "ID") {
            auto data = impl_->inline_image_data();
            if (!data) {
              impl_->done = true;
              return base::make_error(std::move(data).error());
            }
            // Hand "ID" now; the data follows as the operand of the next operation, "EI".
            impl_->pending_image = std::move(*data);
            impl_->has_pending_image = true;
          }
          return true;
        }
        default:
          break;
      }
    }
  } catch (const std::exception& e) {
    impl_->done = true;
    return base::make_error(ReadError{std::string("content stream: ") + e.what()});
  }
}

// Collects every operation; the first error discards all of them.
ReadResult<std::vector<ContentOperation>> parse_content(std::string_view content) {
  std::vector<ContentOperation> ops;
  ContentReader reader(content);
  for (;;) {
    ContentOperation op;
    auto r = reader.next(op);
    if (!r) return base::make_error(std::move(r).error());
    if (!*r) break;
    ops.push_back(std::move(op));
  }
  return ops;
}

// Counts operations without keeping them. An inline image counts as two, "ID" and "EI".
ReadResult<uint64_t> check_content(std::string_view content) {
  uint64_t n = 0;
  ContentReader reader(content);
  ContentOperation op;
  for (;;) {
    auto r = reader.next(op);
    if (!r) return base::make_error(std::move(r).error());
    if (!*r) break;
    ++n;
  }
  return n;
}

}  // namespace vellora::pdfobj
