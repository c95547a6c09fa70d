// Content streams read into operations: each operator with the operands written before it. The reader stops at
// the first bad token or unterminated construct (string, array, dictionary, inline image), which callers use to
// fall back to a cleaned copy of the content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdfobj/pdfobj.h"

namespace vellora::pdfobj {

// One operand as written in the content: numbers, names (bytes after the slash, #xx decoded), strings (the bytes
// they stand for), arrays and dictionaries (keys and values alternating, keys as names).
struct ContentOperand {
  enum class Kind : uint8_t { Null, Bool, Integer, Real, Name, String, Array, Dictionary };
  Kind kind = Kind::Null;
  bool boolean = false;
  int64_t integer = 0;
  double real = 0;
  std::string bytes;
  std::vector<ContentOperand> items;

  bool is_number() const { return kind == Kind::Integer || kind == Kind::Real; }
  // An integer as the nearest float, a real as read; 0 for anything else.
  float number_f32() const;
};

struct ContentOperation {
  std::string op;
  std::vector<ContentOperand> operands;
};

// Reads one operation at a time. Inline images come out as "BI", "ID" (the image dictionary's keys and values as
// operands) and "EI" (one string operand: the image data).
class ContentReader {
 public:
  explicit ContentReader(std::string_view content);
  ~ContentReader();
  ContentReader(const ContentReader&) = delete;
  ContentReader& operator=(const ContentReader&) = delete;

  // The next operation into `out`: true when one was read, false at the end of the content.
  ReadResult<bool> next(ContentOperation& out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The whole content as operations, or the first failure.
ReadResult<std::vector<ContentOperation>> parse_content(std::string_view content);

// Reads the whole content without keeping it: the number of operations, or the first failure.
ReadResult<uint64_t> check_content(std::string_view content);

}  // namespace vellora::pdfobj
