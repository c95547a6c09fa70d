// The os-error text: glibc's untranslated, thread-safe description, never strerror's locale form.
#include "error/os_error.h"

#include <string.h>

#include <charconv>

namespace vellora::base {

std::string os_error_text(int errnum) {
  char num[16];
  auto end = std::to_chars(num, num + sizeof num, errnum).ptr;
  std::string digits(num, end);
  const char* desc = ::strerrordesc_np(errnum);
  std::string out = desc ? std::string(desc) : "Unknown error " + digits;
  out += " (os error ";
  out += digits;
  out += ')';
  return out;
}

}  // namespace vellora::base
