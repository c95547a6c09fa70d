// Debug log: lines as given, sorted saturating counters, summary lines, and the JSON escaper.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "debug/debug_logger.h"
#include "debug/json.h"

namespace {

namespace fs = std::filesystem;
using vellora::debug::DebugLogger;
using vellora::debug::json_escape;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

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
  };
  for (const auto& c : cases) EXPECT_EQ(json_escape(c.in), c.out) << c.in;
}

TEST(DebugLog, LinesCountersAndSummaries) {
  auto path = temp_log("main.log");
  {
    auto log = DebugLogger::create(path.string());
    ASSERT_TRUE(log);
    DebugLogger copy = *log;
    log->log_json("{\"type\":\"css.rule\"}");
    copy.increment("b", 2);
    log->increment("a", 1);
    log->increment("b", 0);
    log->emit_summary("render_pdf");
    log->emit_summary("ctx\"2");
    log->increment("max", std::numeric_limits<uint64_t>::max());
    log->increment("max", 5);
    log->emit_summary("c");
    log->flush();
    EXPECT_EQ(slurp(path),
              "{\"type\":\"css.rule\"}\n"
              "{\"type\":\"debug.summary\",\"context\":\"render_pdf\",\"counts\":{\"a\":1,\"b\":2}}\n"
              "{\"type\":\"debug.summary\",\"context\":\"ctx\\\"2\",\"counts\":{}}\n"
              "{\"type\":\"debug.summary\",\"context\":\"c\",\"counts\":{\"max\":18446744073709551615}}\n");
  }
  fs::remove(path);
}

TEST(DebugLog, BufferWrittenWhenLastHandleGoes) {
  auto path = temp_log("close.log");
  {
    auto log = DebugLogger::create(path.string());
    ASSERT_TRUE(log);
    log->log_json("x");
    EXPECT_EQ(slurp(path), "");  // still buffered
  }
  EXPECT_EQ(slurp(path), "x\n");
  fs::remove(path);
}

TEST(DebugLog, OpenFailure) {
  auto log = DebugLogger::create("/nonexistent-dir/x/debug.log");
  ASSERT_FALSE(log);
  EXPECT_EQ(log.error().os_code, ENOENT);
}

}  // namespace
