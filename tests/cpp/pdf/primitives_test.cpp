// Number text, escaping and object framing.
#include "pdf/primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vellora::pdf {
namespace {

// format_milli prints thousandths as a decimal with trailing zeros dropped, e.g. 841890 becomes
// "841.89" and 1010 becomes "1.01"; the two int64 extremes show that INT64_MIN prints its full
// magnitude rather than overflowing on negation.
TEST(PdfPrimitives, FormatMilli) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0"},         {612000, "612"},  {841890, "841.89"}, {-5, "-0.005"},     {100, "0.1"},
      {1500, "1.5"},    {1010, "1.01"},   {1, "0.001"},       {-250, "-0.25"},    {-3000, "-3"},
      {INT64_MIN, "-9223372036854775.808"}, {INT64_MAX, "9223372036854775.807"},
  };
  for (auto [m, text] : cases) EXPECT_EQ(format_milli(m), text) << m;
}

// fmt prints NaN, both infinities and -0 as "0", rounds to three decimals (0.0015 gives "0.002"),
// and clamps large magnitudes to ±2147483.648, so 1e20 and -1e30 land on the bounds.
TEST(PdfPrimitives, FloatText) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::pair<float, const char*> cases[] = {
      {std::nanf(""), "0"}, {inf, "0"},           {-inf, "0"},
      {1.0f, "1"},          {0.1f, "0.1"},        {0.3333333f, "0.333"},
      {1e-7f, "0"},         {0.0015f, "0.002"},   {0.12345f, "0.123"},
      {0.0625f, "0.063"},   {-0.0625f, "-0.063"}, {0.00049f, "0"},
      {-0.0f, "0"},         {1e20f, "2147483.648"}, {-1e30f, "-2147483.648"},
      {std::nextafter(0.0005f, 0.0f), "0.001"},  // through the fixed-point form, not v * 1000 directly
  };
  for (auto [v, text] : cases) EXPECT_EQ(fmt(v), text) << v;
}

// escape_pdf_name writes '#' and two upper-case hex digits for '/', space, '_', '.', '#' and each
// non-ASCII byte, drops NUL bytes, and falls back to "Span" when nothing is left.
TEST(PdfPrimitives, Names) {
  EXPECT_EQ(escape_pdf_name(""), "Span");
  EXPECT_EQ(escape_pdf_name("Figure"), "Figure");
  EXPECT_EQ(escape_pdf_name("H-1"), "H-1");
  EXPECT_EQ(escape_pdf_name("a/b"), "a#2Fb");
  EXPECT_EQ(escape_pdf_name("Watermark Layer_1."), "Watermark#20Layer#5F1#2E");
  EXPECT_EQ(escape_pdf_name("\xC3\xA9#"), "#C3#A9#23");
  EXPECT_EQ(escape_pdf_name(std::string("a\0b", 3)), "ab");
  EXPECT_EQ(escape_pdf_name(std::string("\0", 1)), "Span");
}

// Only parentheses, backslash, newline and carriage return are escaped; tab and UTF-8 bytes pass
// through raw.
TEST(PdfPrimitives, Strings) {
  EXPECT_EQ(escape_pdf_string("a(b)"), "a\\(b\\)");
  EXPECT_EQ(escape_pdf_string("a\\b"), "a\\\\b");
  EXPECT_EQ(escape_pdf_string("x\ny\rz"), "x\\ny\\rz");
  EXPECT_EQ(escape_pdf_string("t\tu\xC3\xA9"), "t\tu\xC3\xA9");
}

// The slot for object n takes the byte count before the object, and the count then grows by the
// bytes written: "7 0 obj\n<< >>\nendobj\n" is 21 bytes, so 100 becomes 121.
TEST(PdfPrimitives, ObjectFraming) {
  std::string out;
  Sink sink = Sink::memory(out);
  std::vector<uint64_t> offsets(8, 0);
  uint64_t written = 100;
  ASSERT_TRUE(write_pdf_object(sink, written, offsets, 7, "<< >>").ok());
  EXPECT_EQ(offsets[7], 100u);
  EXPECT_EQ(written, 121u);
  EXPECT_EQ(out, "7 0 obj\n<< >>\nendobj\n");

  out.clear();
  // The extra dictionary text is trimmed and placed before /Length, which is the payload size, 3
  // for "abc".
  ASSERT_TRUE(write_pdf_stream_object(sink, written, offsets, 5, "  ", "abc").ok());
  EXPECT_EQ(out, "5 0 obj\n<< /Length 3 >>\nstream\nabc\nendstream\nendobj\n");
  // The stream object starts where the first object ended.
  EXPECT_EQ(offsets[5], 121u);
  EXPECT_EQ(written, 121u + out.size());

  out.clear();
  ASSERT_TRUE(write_pdf_stream_object(sink, written, offsets, 9, " /Filter /FlateDecode ", "").ok());
  EXPECT_EQ(out, "9 0 obj\n<< /Filter /FlateDecode /Length 0 >>\nstream\n\nendstream\nendobj\n");
  EXPECT_EQ(offsets.size(), 8u);  // beyond the table: written, no offset

  // The text form framed as an object equals the stream framing with no entries.
  std::string a, b;
  Sink sa = Sink::memory(a), sb = Sink::memory(b);
  uint64_t wa = 0, wb = 0;
  // stream_object builds the same dictionary and stream text that write_pdf_stream_object frames.
  ASSERT_TRUE(write_pdf_object(sa, wa, offsets, 2, stream_object("xyz")).ok());
  ASSERT_TRUE(write_pdf_stream_object(sb, wb, offsets, 2, "", "xyz").ok());
  EXPECT_EQ(a, b);
}

// A write to descriptor -1 fails with the OS error text, and neither the offset slot nor the byte
// count moves, so a failed write leaves the bookkeeping as it was.
TEST(PdfPrimitives, FileSinkReportsWriteErrors) {
  Sink sink = Sink::file(-1);
  std::vector<uint64_t> offsets(2, 0);
  uint64_t written = 15;
  auto r = write_pdf_object(sink, written, offsets, 1, "<< >>");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "Bad file descriptor (os error 9)");
  EXPECT_EQ(offsets[1], 15u);
  EXPECT_EQ(written, 15u);
}

}  // namespace
}  // namespace vellora::pdf
