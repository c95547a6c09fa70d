// Display texts of every engine error kind.
#include <gtest/gtest.h>

#include <errno.h>

#include "base/result.h"
#include "error/error.h"

namespace {

using vellora::base::IoError;
using vellora::error::VelloraError;

// Each entry pairs an error value with the exact text its to_string must give, so any change to a
// kind's wording fails DisplayTexts.
struct TextCase {
  VelloraError error;
  const char* text;
};

// The list covers every constructor: details are appended after a colon and space even when empty,
// and the range kinds carry fixed texts under the invalid configuration prefix.
TEST(VelloraError, DisplayTexts) {
  const TextCase cases[] = {
      {VelloraError::no_page_template(), "no page template available"},
      {VelloraError::flowable_too_large("Paragraph 20x900"), "flowable cannot fit on any page: Paragraph 20x900"},
      {VelloraError::flowable_too_large(""), "flowable cannot fit on any page: "},
      {VelloraError::no_documents(), "no documents provided to merge"},
      {VelloraError::inconsistent_page_sizes(), "documents have inconsistent page sizes"},
      {VelloraError::invalid_config("x"), "invalid configuration: x"},
      {VelloraError::page_size_out_of_range(), "invalid configuration: page size must be between 1 and 14400 pt"},
      {VelloraError::margins_out_of_range(), "invalid configuration: margins must be finite and not negative"},
      {VelloraError::margins_leave_no_room(), "invalid configuration: margins leave no room on the page"},
      {VelloraError::asset("invalid font data for a.ttf"), "asset error: invalid font data for a.ttf"},
      {VelloraError(IoError::from_errno(ENOENT)), "io error: No such file or directory (os error 2)"},
      {VelloraError::io(IoError::custom("unknown spill command tag 44")), "io error: unknown spill command tag 44"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.to_string(), c.text);
}

// os_error_text puts the system's message for the number before "(os error N)"; a number with no
// message still gets "Unknown error N".
TEST(VelloraError, OsErrorText) {
  EXPECT_EQ(vellora::base::os_error_text(EACCES), "Permission denied (os error 13)");
  EXPECT_EQ(vellora::base::os_error_text(99999), "Unknown error 99999 (os error 99999)");
}

// Odd input, negative odd numbers included since v % 2 is then nonzero, gives an invalid_config
// error; even input gives its half, so 4 gives 2 and 3 gives the "odd" error.
vellora::base::Result<int> half(int v) {
  if (v % 2) return vellora::base::make_error(VelloraError::invalid_config("odd"));
  return v / 2;
}

TEST(Result, CarriesValueOrError) {
  auto ok = half(4);
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, 2);
  auto bad = half(3);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().to_string(), "invalid configuration: odd");
  // An I/O error converts into the Io kind.
  vellora::base::Result<int> io = vellora::base::make_error(IoError::from_errno(ENOENT));
  // make_error over an IoError, assigned into a Result<int>, ends up as a VelloraError of kind Io.
  EXPECT_EQ(io.error().kind(), VelloraError::Kind::Io);
  // A value and an error of one type stay apart.
  vellora::base::Result<std::string, std::string> s = std::string("v");
  // With the same type for value and error, make_error's wrapper is what marks "m" as the error.
  vellora::base::Result<std::string, std::string> e = vellora::base::make_error(std::string("m"));
  EXPECT_TRUE(s.ok());
  EXPECT_FALSE(e.ok());
  EXPECT_EQ(e.error(), "m");
  // A default Result<void> holds success.
  vellora::base::Result<void> done;
  EXPECT_TRUE(done.ok());
}

}  // namespace
