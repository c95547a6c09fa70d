// Performance log: exact line formats, aggregation and the ranked hot summary written at the last handle.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "debug/json_lines.h"
#include "perf/perf_logger.h"

namespace {

namespace fs = std::filesystem;
using vellora::perf::PerfLogger;

// Reads the whole file as bytes; a missing file gives an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class PerfLog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own directory keyed by process id and test name, cleared before and
    // removed after.
    dir_ = fs::temp_directory_path() / ("vellora_perf_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(PerfLog, LineFormats) {
  auto path = (dir_ / "run.log").string();
  {
    auto log = PerfLogger::create(path);
    ASSERT_TRUE(log);
    // Quotes in names are escaped, an absent doc id is null, and ms carries three decimals.
    log->log_span_ms("a\"b", std::nullopt, 1.5);
    log->log_counts("t", 3, {});
    log->log_counts("layout.table.counts", 7, {{"cols", 3}, {"rows", 12}});
    // 0.0005 rounds up to 0.001 because its binary value lies just above the halfway point.
    log->log_span_ms("tie", 1, 0.0005);  // exact binary value is just above the tie
    log->flush();
    EXPECT_EQ(slurp(path),
              "{\"type\":\"perf.span\",\"name\":\"a\\\"b\",\"doc_id\":null,\"unit\":\"ms\",\"ms\":1.500}\n"
              "{\"type\":\"perf.counts\",\"name\":\"t\",\"doc_id\":3,\"counts\":{}}\n"
              "{\"type\":\"perf.counts\",\"name\":\"layout.table.counts\",\"doc_id\":7,"
              "\"counts\":{\"cols\":3,\"rows\":12}}\n"
              "{\"type\":\"perf.span\",\"name\":\"tie\",\"doc_id\":1,\"unit\":\"ms\",\"ms\":0.001}\n");
  }
}

// JSON has no NaN or infinity: such durations are written as null, in the line and in the summary.
TEST_F(PerfLog, NonFiniteDurationsAreNull) {
  auto path = (dir_ / "nan.log").string();
  {
    auto log = PerfLogger::create(path);
    ASSERT_TRUE(log);
    log->log_span_ms("n", 1, NAN);
    log->log_span_ms("i", std::nullopt, INFINITY);
    log->log_span_ms("m", std::nullopt, -INFINITY);
    log->log_span_ms("x", std::nullopt, 2.0);
    // A name that is not valid UTF-8 must still produce a line that parses as JSON.
    log->log_span_ms("bad\xff", std::nullopt, 1.0);
    log->flush();
    const std::string text = slurp(path);
    EXPECT_NE(text.find("{\"type\":\"perf.span\",\"name\":\"n\",\"doc_id\":1,\"unit\":\"ms\",\"ms\":null}\n"),
              std::string::npos);
    EXPECT_NE(text.find("\"name\":\"i\",\"doc_id\":null,\"unit\":\"ms\",\"ms\":null}"), std::string::npos);
    EXPECT_NE(text.find("\"ms\":2.000}"), std::string::npos);
  }
  vellora::debug::testing::expect_every_line_is_json(path);
  const std::string hot = slurp(dir_ / "nan_hot.log");
  // Finite totals rank first; the NaN total after every number.
  EXPECT_EQ(hot.find("\"rank\":1,\"name\":\"i\""), hot.find("\"rank\":1,"));
  // The five totals rank inf, 2, 1, −inf, then NaN at rank 5, whose sum and average are null.
  EXPECT_NE(hot.find("\"rank\":5,\"name\":\"n\",\"unit\":\"ms\",\"agg\":\"sum\",\"ms\":null,\"count\":1,\"avg_ms\":null}"),
            std::string::npos)
      << hot;
  vellora::debug::testing::expect_every_line_is_json((dir_ / "nan_hot.log").string());
}

TEST_F(PerfLog, HotSummaryRanksSpansThenCounts) {
  auto path = (dir_ / "run.json.log").string();
  {
    auto log = PerfLogger::create(path);
    ASSERT_TRUE(log);
    // The copy writes into the same log and summary as the original.
    PerfLogger copy = *log;
    log->log_span_ms("x", std::nullopt, 1.0);
    copy.log_span_ms("x", std::nullopt, 2.0);
    log->log_span_ms("y", std::nullopt, 10.0);
    log->log_counts("layout.table.counts", 1, {{"cols", 3}});
    log->log_counts("layout.table.counts", 2, {{"cols", 4}, {"rows", 1}});
    // The summary appears only when the last handle goes.
    EXPECT_FALSE(fs::exists(dir_ / "run.json_hot.log"));
  }
  // x sums 1 + 2 = 3 over 2 spans for an average of 1.5, ranking below y's 10; counts add per key,
  // cols 3 + 4 = 7, and are named after the record and key.
  EXPECT_EQ(slurp(dir_ / "run.json_hot.log"),
            "{\"type\":\"perf.hot.span\",\"rank\":1,\"name\":\"y\",\"unit\":\"ms\",\"agg\":\"sum\",\"ms\":10.000,"
            "\"count\":1,\"avg_ms\":10.000}\n"
            "{\"type\":\"perf.hot.span\",\"rank\":2,\"name\":\"x\",\"unit\":\"ms\",\"agg\":\"sum\",\"ms\":3.000,"
            "\"count\":2,\"avg_ms\":1.500}\n"
            "{\"type\":\"perf.hot.count\",\"rank\":1,\"name\":\"layout.table.counts.cols\",\"value\":7}\n"
            "{\"type\":\"perf.hot.count\",\"rank\":2,\"name\":\"layout.table.counts.rows\",\"value\":1}\n");
  // The log itself is complete once closed.
  EXPECT_NE(slurp(path).find("\"ms\":10.000}"), std::string::npos);
}

TEST_F(PerfLog, SummaryCapsAt100LinesEach) {
  auto path = (dir_ / "many.log").string();
  {
    auto log = PerfLogger::create(path);
    ASSERT_TRUE(log);
    for (int i = 0; i < 150; ++i) {
      // Durations 0..149 put s149 at rank 1; only the top 100 spans and the top 100 counts are
      // kept.
      log->log_span_ms("s" + std::to_string(i), std::nullopt, i);
      log->log_counts("c", std::nullopt, {{"k" + std::to_string(i), static_cast<uint64_t>(i)}});
    }
  }
  std::string hot = slurp(dir_ / "many_hot.log");
  size_t spans = 0, counts = 0, pos = 0;
  while ((pos = hot.find("perf.hot.span", pos)) != std::string::npos) ++spans, ++pos;
  pos = 0;
  while ((pos = hot.find("perf.hot.count", pos)) != std::string::npos) ++counts, ++pos;
  EXPECT_EQ(spans, 100u);
  EXPECT_EQ(counts, 100u);
  EXPECT_EQ(hot.rfind("{\"type\":\"perf.hot.span\",\"rank\":1,\"name\":\"s149\"", 0), 0u);
}

TEST_F(PerfLog, EmptyLogLeavesEmptySummary) {
  { auto log = PerfLogger::create((dir_ / "e.log").string()); }
  EXPECT_TRUE(fs::exists(dir_ / "e_hot.log"));
  EXPECT_EQ(slurp(dir_ / "e_hot.log"), "");
}

TEST(PerfSummaryPath, NamedAfterTheLog) {
  struct Case {
    const char* log;
    const char* hot;
  };
  // A final ".log" is replaced by "_hot.log", other names get it appended, and a ".." path places
  // a default-named file under it.
  const Case cases[] = {
      {"out/run.json.log", "out/run.json_hot.log"},
      {"out/.log", "out/_hot.log"},
      {"vellora_perf.log", "vellora_perf_hot.log"},
      {"/tmp/x/noext", "/tmp/x/noext_hot.log"},
      {"/tmp/x/..", "/tmp/x/../vellora_perf_hot.log"},
  };
  for (const auto& c : cases) EXPECT_EQ(vellora::perf::hot_summary_path(c.log), c.hot) << c.log;
}

TEST(PerfLogOpen, FailureIsAnIoError) {
  auto log = PerfLogger::create("/nonexistent-dir/x/perf.log");
  ASSERT_FALSE(log);
  EXPECT_EQ(log.error().to_string(), "No such file or directory (os error 2)");
}

TEST_F(PerfLog, ThreadsNeverInterleaveLines) {
  auto path = (dir_ / "mt.log").string();
  {
    auto log = PerfLogger::create(path);
    ASSERT_TRUE(log);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      // Each thread logs through its own copy; 8 × 500 = 4000 whole lines must come out.
      threads.emplace_back([copy = *log, t] {
        for (int i = 0; i < 500; ++i) copy.log_span_ms("layout.text.wrap", t, 0.25);
      });
    }
    for (auto& th : threads) th.join();
  }
  std::istringstream lines(slurp(path));
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) {
    ++n;
    ASSERT_EQ(line.rfind("{\"type\":\"perf.span\",\"name\":\"layout.text.wrap\",\"doc_id\":", 0), 0u);
    const std::string tail = ",\"unit\":\"ms\",\"ms\":0.250}";
    ASSERT_EQ(line.substr(line.size() - tail.size()), tail);
  }
  EXPECT_EQ(n, 4000);
  // 4000 spans of 0.25 sum to 1000.
  EXPECT_NE(slurp(dir_ / "mt_hot.log").find("\"ms\":1000.000,\"count\":4000,\"avg_ms\":0.250}"), std::string::npos);
}

// The calls one worker makes: spans and counts whose doc ids carry the worker and the call's rank.
void log_worker_calls(const PerfLogger& log, int worker, int calls) {
  for (int i = 0; i < calls; ++i) {
    // id = worker · 100000 + i, so id / 100000 is the worker and id % 100000 the call index, while
    // calls stay below 100000.
    const uint64_t id = static_cast<uint64_t>(worker) * 100000 + static_cast<uint64_t>(i);
    if (i % 3 == 2) {
      log.log_counts("doc", id, {{"pages", static_cast<uint64_t>(i % 7)}, {"commands", static_cast<uint64_t>(worker)}});
    } else {
      // Durations are multiples of 0.125, exact in binary.
      log.log_span_ms(i % 3 == 0 ? "layout" : "story.table.cell_style", id, 0.125 * (i % 5));
    }
  }
}

// Sorting makes two logs comparable regardless of how threads interleaved.
std::vector<std::string> sorted_lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  std::sort(out.begin(), out.end());
  return out;
}

// Lines buffered per thread give the same lines and totals as the same calls made on one thread, each thread's
// lines in the order it logged them; the drains on the way (far more than a buffer's worth) lose nothing.
TEST_F(PerfLog, PerThreadBuffersGiveTheLinesOfASingleThreadedLog) {
  constexpr int kWorkers = 8, kCalls = 3000;
  const auto threaded = (dir_ / "threaded.log").string(), single = (dir_ / "single.log").string();
  {
    auto log = PerfLogger::create(threaded);
    ASSERT_TRUE(log);
    std::vector<std::thread> threads;
    for (int t = 0; t < kWorkers; ++t) threads.emplace_back([copy = *log, t] { log_worker_calls(copy, t, kCalls); });
    for (auto& th : threads) th.join();
  }
  {
    auto log = PerfLogger::create(single);
    ASSERT_TRUE(log);
    for (int t = 0; t < kWorkers; ++t) log_worker_calls(*log, t, kCalls);
  }
  const std::string text = slurp(threaded);
  EXPECT_EQ(sorted_lines(text), sorted_lines(slurp(single)));
  std::vector<int64_t> last(kWorkers, -1);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find("\"doc_id\":") + 9;
    const uint64_t id = std::stoull(line.substr(at));
    const int worker = static_cast<int>(id / 100000);
    const int64_t rank = static_cast<int64_t>(id % 100000);
    // Within each worker the call index must rise line by line.
    ASSERT_GT(rank, last[worker]) << line;
    last[worker] = rank;
  }
  // Exact binary durations, so the sums do not depend on the order of addition.
  EXPECT_EQ(slurp(dir_ / "threaded_hot.log"), slurp(dir_ / "single_hot.log"));
}

// The order of the file is the order of the calls, also across threads that take turns, without a flush between.
TEST_F(PerfLog, LinesFollowTheOrderOfTheCallsAcrossThreads) {
  const auto path = (dir_ / "turns.log").string();
  auto log = PerfLogger::create(path);
  ASSERT_TRUE(log);
  std::vector<std::string> expected;
  for (int turn = 0; turn < 6; ++turn) {
    // Turn 0 runs on this thread, the others alternate between new threads.
    auto body = [copy = *log, turn] {
      for (int i = 0; i < 3; ++i) copy.log_span_ms("turn", static_cast<uint64_t>(turn * 10 + i), 1.0);
    };
    if (turn % 2 == 0) {
      body();
    } else {
      std::thread(body).join();
    }
    for (int i = 0; i < 3; ++i) {
      expected.push_back("{\"type\":\"perf.span\",\"name\":\"turn\",\"doc_id\":" + std::to_string(turn * 10 + i) +
                         ",\"unit\":\"ms\",\"ms\":1.000}");
    }
  }
  log->flush();
  std::vector<std::string> got;
  std::istringstream in(slurp(path));
  for (std::string line; std::getline(in, line);) got.push_back(line);
  EXPECT_EQ(got, expected);
}

// A thread's lines do not wait for a flush once they pass a buffer's worth: memory stays bounded.
TEST_F(PerfLog, LinesReachTheFileWithoutAFlush) {
  const auto path = (dir_ / "steady.log").string();
  auto log = PerfLogger::create(path);
  ASSERT_TRUE(log);
  // 2000 lines of about 70 bytes exceed 100000 bytes only if buffers reach the file before any
  // flush.
  std::thread([copy = *log] {
    for (int i = 0; i < 2000; ++i) copy.log_span_ms("steady", static_cast<uint64_t>(i), 0.5);
  }).join();
  const auto size = fs::file_size(path);
  EXPECT_GT(size, 100000u);
  log->flush();
  EXPECT_EQ(sorted_lines(slurp(path)).size(), 2000u);
}

}  // namespace
