// Operating-system errors as values, with the one text form every I/O error is shown in.
#pragma once

#include <string>

namespace vellora::base {

// "{description} (os error {errno})", the description untranslated and locale-independent.
std::string os_error_text(int errnum);

// An I/O error: the errno it came from (0 for errors the engine makes itself) and its display text.
struct IoError {
  int os_code = 0;
  std::string message;

  static IoError from_errno(int errnum) { return IoError{errnum, os_error_text(errnum)}; }
  static IoError custom(std::string text) { return IoError{0, std::move(text)}; }
  const std::string& to_string() const { return message; }
  bool operator==(const IoError&) const = default;
};

}  // namespace vellora::base
