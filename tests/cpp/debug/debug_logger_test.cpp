// Debug log: lines as given, sorted saturating counters, summary lines, and the JSON escaper.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cmath>
#include <limits>
#include <sstream>

#include "debug/debug_logger.h"
#include "debug/json.h"
#include "debug/json_lines.h"

namespace {

namespace fs = std::filesystem;
using vellora::debug::DebugLogger;
using vellora::debug::json_escape;

// Reads in binary mode so every byte, including NULs and line ends, comes back as written and can
// be compared exactly.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The process id keeps test binaries running at the same time off each other's files, and the name
// keeps tests in one process apart.
fs::path temp_log(const char* name) {
  return fs::temp_directory_path() / ("vellora_debug_test_" + std::to_string(::getpid()) + "_" + name);
}

TEST(JsonEscape, Table) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"\n\\", "\\n\\\\"},
      {"a\"b", "a\\\"b"},
      {"\r\t", "\\r\\t"},
      {"\f", "\\u000c"},
      {std::string("\0\x01\x1f", 3), "\\u0000\\u0001\\u001f"},
      {"\x7f", "\x7f"},
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
      // Invalid UTF-8 becomes U+FFFD, one per maximal subpart; valid text (U+FFFD itself included) is kept.
      {"\xff", "\xef\xbf\xbd"},
      {"\xe2\x82" "x", "\xef\xbf\xbd" "x"},
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"a\xc3", "a\xef\xbf\xbd"},
      {"\xf0\x9f\x98\x80\xef\xbf\xbd", "\xf0\x9f\x98\x80\xef\xbf\xbd"},
      {"\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd"},
  };
  // Streaming the raw input on failure shows which case broke.
  for (const auto& c : cases) EXPECT_EQ(json_escape(c.in), c.out) << c.in;
}

TEST(DebugLog, LinesCountersAndSummaries) {
  auto path = temp_log("main.log");
  {
    auto log = DebugLogger::create(path.string());
    ASSERT_TRUE(log);
    // The copy shares state with the original: the 2 added to "b" through the copy shows up in the
    // summary emitted through log.
    DebugLogger copy = *log;
    log->log_json("{\"type\":\"css.rule\"}");
    copy.increment("b", 2);
    log->increment("a", 1);
    // Adding zero leaves "b" at 2 and changes no order.
    log->increment("b", 0);
    // Counters print sorted by name ("a" before "b" though "b" came first) and are cleared, so the
    // next summary has an empty counts object.
    log->emit_summary("render_pdf");
    // The context is JSON-escaped, so the embedded quote becomes \" in the line.
    log->emit_summary("ctx\"2");
    log->increment("max", std::numeric_limits<uint64_t>::max());
    // Saturating: max plus 5 stays at 18446744073709551615 instead of wrapping to 4.
    log->increment("max", 5);
    log->emit_summary("c");
    // Lines are buffered, so the file is read only after flush.
    log->flush();
    EXPECT_EQ(slurp(path),
              "{\"type\":\"css.rule\"}\n"
              "{\"type\":\"debug.summary\",\"context\":\"render_pdf\",\"counts\":{\"a\":1,\"b\":2}}\n"
              "{\"type\":\"debug.summary\",\"context\":\"ctx\\\"2\",\"counts\":{}}\n"
              "{\"type\":\"debug.summary\",\"context\":\"c\",\"counts\":{\"max\":18446744073709551615}}\n");
  }
  // Removed after the block so every logger handle is gone first.
  fs::remove(path);
}

TEST(DebugLog, BufferWrittenWhenLastHandleGoes) {
  auto path = temp_log("close.log");
  {
    auto log = DebugLogger::create(path.string());
    ASSERT_TRUE(log);
    // log_json writes the text as given, with no check that it is JSON, and appends a newline.
    log->log_json("x");
    EXPECT_EQ(slurp(path), "");  // still buffered
  }
  // Dropping the last handle wrote the buffered line.
  EXPECT_EQ(slurp(path), "x\n");
  fs::remove(path);
}

TEST(JsonNumber, NonFiniteIsNull) {
  struct Case {
    double v;
    const char* out;
  };
  // Three decimals; -0.0005 keeps its sign and rounds to -0.001; NaN and both infinities become
  // null because JSON has no literal for them.
  const Case cases[] = {{1.5, "1.500"}, {-0.0005, "-0.001"}, {NAN, "null"}, {INFINITY, "null"}, {-INFINITY, "null"}};
  for (const auto& c : cases) {
    std::string out;
    // The value is appended to out, which starts empty on each pass.
    vellora::debug::append_json_fixed(out, c.v, 3);
    EXPECT_EQ(out, c.out) << c.v;
  }
}

TEST(DebugLog, LinesWithInvalidUtf8ParseAsJson) {
  auto path = temp_log("utf8.log");
  {
    auto log = DebugLogger::create(path.string());
    ASSERT_TRUE(log);
    // A control byte, a run of invalid UTF-8 and the backslash/quote/form-feed set, each embedded
    // after escaping because log_json escapes nothing itself.
    for (std::string text : {std::string("cls\x01name"), std::string("\xff\xe2\x82x\xed\xa0\x80"),
                             std::string("a\\b\"c\f")}) {
      log->log_json("{\"type\":\"css.match\",\"node\":\"" + json_escape(text) + "\"}");
    }
    // The summary context holds a cut sequence, so emit_summary must escape the context on its own
    // for the line to stay valid.
    log->emit_summary("ctx\xc3(");
  }
  vellora::debug::testing::expect_every_line_is_json(path.string());
  // The second text: the lone lead byte gives one replacement, the two-byte cut prefix one, "x"
  // stays, and the last three bytes give three, as in the escaper table.
  EXPECT_NE(slurp(path).find("\"node\":\"\xef\xbf\xbd\xef\xbf\xbdx\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"}"),
            std::string::npos);
  fs::remove(path);
}

// Two handles on one path, the second truncating the file while the first still buffers: every write lands at
// the end of the file, and the buffers hold whole lines, so the file has no NUL runs and no cut lines.
TEST(DebugLog, TwoLoggersOnOnePathLeaveWholeLines) {
  auto path = temp_log("shared.log");
  // The pad length i % 97 varies line sizes, so buffer edges fall at different points within
  // lines.
  auto line = [](char who, int i) {
    return std::string("{\"type\":\"t\",\"who\":\"") + who + "\",\"i\":" + std::to_string(i) + ",\"pad\":\"" +
           std::string(static_cast<size_t>(i % 97), 'x') + "\"}";
  };
  {
    auto first = DebugLogger::create(path.string());
    ASSERT_TRUE(first);
    for (int i = 0; i < 500; ++i) first->log_json(line('a', i));  // several buffers written, one partly full
    auto second = DebugLogger::create(path.string());                // truncates the file under the first
    ASSERT_TRUE(second);
    for (int i = 0; i < 300; ++i) {
      second->log_json(line('b', i));
      first->log_json(line('a', 1000 + i));
    }
    first->log_json(std::string(20000, ' ') + line('a', 5000));  // longer than the buffer: one write
    // Only first is flushed here; second writes its buffer when the block ends.
    first->flush();
  }
  const std::string text = slurp(path);
  // A write at an offset past the truncated end would leave a zero-filled gap in the file.
  EXPECT_EQ(text.find('\0'), std::string::npos);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  size_t start = 0, lines = 0;
  // A line spliced from two writes would show a second '{' or fail to end in '}'.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string_view l(text.data() + start, end - start);
    const size_t brace = l.find('{');
    ASSERT_NE(brace, std::string_view::npos);
    EXPECT_EQ(l.back(), '}');
    EXPECT_EQ(l.find('{', brace + 1), std::string_view::npos) << l;
    start = end + 1;
    ++lines;
  }
  // 300 lines from second, 300 from first and the long line are all written after the truncation,
  // so at least 601 survive.
  EXPECT_GE(lines, 601u);
  vellora::debug::testing::expect_every_line_is_json(path.string());
  fs::remove(path);
}

TEST(DebugLog, OpenFailure) {
  // The directory does not exist, so opening fails.
  auto log = DebugLogger::create("/nonexistent-dir/x/debug.log");
  ASSERT_FALSE(log);
  // The error carries the OS errno from the failed open.
  EXPECT_EQ(log.error().os_code, ENOENT);
}

}  // namespace
