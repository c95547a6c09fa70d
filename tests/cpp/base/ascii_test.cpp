// Hexadecimal digit values over every byte: the digits and both letter cases, and -1 for all the others.
#include <gtest/gtest.h>

#include <string_view>

#include "base/ascii.h"

namespace vellora::base {
namespace {

TEST(AsciiHexDigit, EveryByte) {
  constexpr std::string_view kLower = "0123456789abcdef";
  constexpr std::string_view kUpper = "0123456789ABCDEF";
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const size_t lower = kLower.find(c), upper = kUpper.find(c);
    const int expected = lower != std::string_view::npos   ? static_cast<int>(lower)
                         : upper != std::string_view::npos ? static_cast<int>(upper)
                                                           : -1;
    EXPECT_EQ(ascii_hex_digit(c), expected) << "byte " << b;
  }
  static_assert(ascii_hex_digit('F') == 15 && ascii_hex_digit('g') == -1);
}

}  // namespace
}  // namespace vellora::base
