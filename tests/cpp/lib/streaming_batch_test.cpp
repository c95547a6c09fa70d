// The streaming batch's consumer driven with scripted arrival orders, its capacity and window, the environment
// switches, its performance and timing lines, and its abnormal ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "base/pool.h"
#include "frame/log_files.h"
#include "lib/engine_test_support.h"
#include "lib/streaming_batch.h"

namespace {

namespace fs = std::filesystem;
using namespace vellora;
using namespace vellora::layouttest;
using lib::BatchMessage;

// Tests streaming batch output. lib::consume_in_order and lib::consume_in_order_with_spill are
// driven with channels pre-filled in scripted arrival orders. They must write documents in index
// order, track how many documents wait for their turn, report errors and closed channels, and park
// documents in a spill store beyond an in-memory limit. The remaining tests run the whole parallel
// batch through a Vellora engine: channel capacity per thread count, spill directory switches from
// the environment, perf and timing output, a bound on documents held in flight, and failing
// workers, producers and spill directories. Environment variables set by a test are unset before
// it ends so later tests see defaults. doc_marked stores the document's index in its single meta,
// so a writer can check that each document arrives with its own index.
canvas::Document doc_marked(size_t i) {
  return canvas::Document{types::Size{types::Pt::from_milli(100000), types::Pt::from_milli(100000)},
                          {canvas::Page{{canvas::Command{canvas::Meta{"doc", std::to_string(i)}}}}}};
}

// Sends the documents in the given order through a channel big enough for all, then closes it.
lib::BatchReceiver scripted(const std::vector<size_t>& order, size_t capacity = 64) {
  // All sends happen on this thread before anything is received, so capacity must cover the whole
  // order. The sender goes out of scope on return, which is what closes the channel.
  auto [tx, rx] = base::bounded_channel<BatchMessage>(capacity);
  for (size_t i : order) tx.send(BatchMessage{i, doc_marked(i)});
  return std::move(rx);
}

// Collects the indices passed to the writer callback in call order.
struct Written {
  std::vector<size_t> order;
  lib::AddDocument add() {
    return [this](size_t index, const canvas::Document& d) -> base::Result<void, base::IoError> {
      // The meta must hold the same index the consumer passed, so no document is paired with
      // another's index.
      EXPECT_EQ(std::get<canvas::Meta>(d.pages[0].commands[0].as_variant()).value, std::to_string(index));
      order.push_back(index);
      return {};
    };
  }
};

// pending_max counts received documents not yet written, including the one just received. For
// arrival 2,0,1: 2 waits (1), then 0 arrives (2), so the peak is 2. In order it never exceeds 1.
// For 3,2,1,0 all four are held when 0 arrives.
TEST(StreamingConsumer, WritesInIndexOrderAndCountsThePendingPeak) {
  const struct {
    std::vector<size_t> arrival;
    uint64_t pending_max;
  } cases[] = {{{2, 0, 1}, 2}, {{0, 1, 2}, 1}, {{3, 2, 1, 0}, 4}, {{1, 0, 3, 2}, 2}};
  for (const auto& c : cases) {
    auto rx = scripted(c.arrival);
    Written w;
    lib::ConsumerStats stats;
    // A false (empty) result means success.
    EXPECT_FALSE(lib::consume_in_order(rx, c.arrival.size(), w.add(), stats));
    std::vector<size_t> expected(c.arrival.size());
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = i;
    EXPECT_EQ(w.order, expected);
    EXPECT_EQ(stats.pending_max, c.pending_max);
  }
}

// Document 1 arrives first but must wait for index 0. The error for 0 arrives next, so that error
// is returned and nothing is written; the later error for index 2 is not the one reported.
TEST(StreamingConsumer, ErrorsAndAClosedChannel) {
  {
    auto [tx, rx] = base::bounded_channel<BatchMessage>(8);
    tx.send(BatchMessage{1, doc_marked(1)});
    tx.send(BatchMessage{0, base::make_error(error::VelloraError::invalid_config("first to arrive"))});
    tx.send(BatchMessage{2, base::make_error(error::VelloraError::invalid_config("later"))});
    Written w;
    lib::ConsumerStats stats;
    auto err = lib::consume_in_order(rx, 3, w.add(), stats);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->to_string(), "invalid configuration: first to arrive");
    EXPECT_TRUE(w.order.empty());
  }
  {
    // Only 0 and 2 are sent for a count of 3: 0 is written, 2 waits, and the channel closes before
    // 1 arrives.
    auto rx = scripted({0, 2});
    Written w;
    lib::ConsumerStats stats;
    auto err = lib::consume_in_order(rx, 3, w.add(), stats);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->to_string(), "io error: receiving on a closed channel");
    EXPECT_EQ(w.order, std::vector<size_t>{0});
    auto rx2 = scripted({0, 2});
    // The spilling variant accepts null for both the store and the peak pointer, and reports a
    // closed channel with its own text. w is reused here, so its order is not checked again.
    auto err2 = lib::consume_in_order_with_spill(rx2, 3, w.add(), nullptr, 4, nullptr);
    ASSERT_TRUE(err2);
    EXPECT_EQ(err2->to_string(), "io error: jit batch channel closed unexpectedly");
  }
  {
    // An error returned by the writer callback is passed through unchanged under the "io error:"
    // prefix.
    auto rx = scripted({0, 1});
    lib::ConsumerStats stats;
    auto err = lib::consume_in_order(
        rx, 2, [](size_t, const canvas::Document&) -> base::Result<void, base::IoError> {
          return base::make_error(base::IoError::custom("mixed page sizes are not supported in a single PDF stream"));
        },
        stats);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->to_string(), "io error: mixed page sizes are not supported in a single PDF stream");
  }
}

// Limit 4 in memory: 1 to 4 are held, and later arrivals go to the spill store until 0 lets
// everything be written in order.
TEST(StreamingConsumer, SpillsBeyondTheInMemoryLimitAndLoadsBackInOrder) {
  const fs::path base = temp_path("consumer_spill");
  fs::remove_all(base);
  {
    auto store = spill::SpillStore::create(base.string()).value();
    auto rx = scripted({1, 2, 3, 4, 5, 6, 0});
    Written w;
    uint64_t pending_max = 0;
    EXPECT_FALSE(lib::consume_in_order_with_spill(rx, 7, w.add(), store.get(), 4, &pending_max));
    EXPECT_EQ(w.order, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6}));
    // The peak counts parked documents too: six held plus 0 gives 7.
    EXPECT_EQ(pending_max, 7u);
    // 5, 6 and then 0 were parked.
    EXPECT_EQ(store->files_written(), 3u);
    EXPECT_GT(store->bytes_written(), 0u);
    // The spill line reports the store's file and byte counts as JSON.
    EXPECT_EQ(lib::jit_spill_line(*store),
              "{\"type\":\"jit.spill\",\"files\":3,\"bytes\":" + std::to_string(store->bytes_written()) + "}");
    // Parked files are removed once loaded back, so the store's directory is empty after a
    // successful run.
    EXPECT_EQ(std::distance(fs::directory_iterator(store->dir()), fs::directory_iterator()), 0);

    // Without a store nothing is parked.
    auto rx2 = scripted({1, 2, 3, 4, 5, 6, 0});
    Written w2;
    EXPECT_FALSE(lib::consume_in_order_with_spill(rx2, 7, w2.add(), nullptr, 4, nullptr));
    EXPECT_EQ(w2.order, w.order);
  }
  // Destroying the store leaves nothing under the base directory.
  EXPECT_TRUE(fs::is_empty(base));
  fs::remove_all(base);
}

// Four slots per thread, capped at 256 and never below 4: 8 gives 32, 63 gives 252, 64 and 100
// give 256, and 1, 0 and -3 give 4.
TEST(StreamingBatch, ChannelCapacityFollowsThePool) {
  EXPECT_EQ(lib::streaming_channel_capacity(8), 32u);
  EXPECT_EQ(lib::streaming_channel_capacity(100), 256u);
  EXPECT_EQ(lib::streaming_channel_capacity(64), 256u);
  EXPECT_EQ(lib::streaming_channel_capacity(63), 252u);
  EXPECT_EQ(lib::streaming_channel_capacity(0), 4u);
  EXPECT_EQ(lib::streaming_channel_capacity(-3), 4u);
  EXPECT_EQ(lib::streaming_channel_capacity(1), 4u);
}

// The first argument is the on/off flag text, the second an explicit directory.
TEST(StreamingBatch, SpillSwitchesFromTheEnvironment) {
  using O = std::optional<std::string>;
  const std::string tmp = spill::default_spill_base_dir();
  // The flag turns spilling on for "true" in any letter case or exactly "1". Anything else,
  // including " 1" with its space, leaves it off.
  EXPECT_EQ(lib::spill_base_dir_from(O("TRUE"), std::nullopt), tmp);
  EXPECT_EQ(lib::spill_base_dir_from(O("tRuE"), std::nullopt), tmp);
  EXPECT_EQ(lib::spill_base_dir_from(O("1"), std::nullopt), tmp);
  EXPECT_EQ(lib::spill_base_dir_from(O("yes"), std::nullopt), std::nullopt);
  EXPECT_EQ(lib::spill_base_dir_from(O(" 1"), std::nullopt), std::nullopt);
  EXPECT_EQ(lib::spill_base_dir_from(std::nullopt, std::nullopt), std::nullopt);
  // An explicit directory wins whatever the flag says; an empty one falls back to the default
  // base.
  EXPECT_EQ(lib::spill_base_dir_from(std::nullopt, O("/x/y")), "/x/y");
  EXPECT_EQ(lib::spill_base_dir_from(O("no"), O("/x/y")), "/x/y");
  EXPECT_EQ(lib::spill_base_dir_from(std::nullopt, O("")), tmp);

  ::setenv("VELLORA_TEST_ENV_VALUE", "\xff\xfe", 1);
  EXPECT_EQ(lib::env_text("VELLORA_TEST_ENV_VALUE"), std::nullopt);
  ::setenv("VELLORA_TEST_ENV_VALUE", "ok", 1);
  EXPECT_EQ(lib::env_text("VELLORA_TEST_ENV_VALUE"), O("ok"));
  ::unsetenv("VELLORA_TEST_ENV_VALUE");
  ::setenv("TMPDIR", "", 1);
  EXPECT_EQ(spill::default_spill_base_dir(), "/tmp");
  ::unsetenv("TMPDIR");
  EXPECT_EQ(spill::default_spill_base_dir(), "/tmp");
}

// n distinct small HTML documents.
std::vector<std::string> docs(size_t n) {
  std::vector<std::string> out;
  for (size_t i = 0; i < n; ++i) out.push_back("<p>Document " + std::to_string(i) + "</p>");
  return out;
}

// Reads the whole file as raw bytes, for comparing PDF outputs exactly.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(StreamingBatch, PerfLinesOnSuccessOnly) {
  Logs logs("stream_perf");
  const fs::path out = temp_path("stream_perf.pdf");
  VelloraBuilder b;
  b.perf_out = logs.perf.string();
  Vellora e = engine(std::move(b));
  auto written = e.render_many_to_file_parallel(docs(6), "", out.string());
  ASSERT_TRUE(written);
  e.perf_log()->flush();
  auto lines = read_lines(logs.perf);
  std::vector<std::string> batch;
  for (const auto& l : lines) {
    if (l.find("\"name\":\"batch") != std::string::npos) batch.push_back(l);
  }
  // Expected: four span lines in a fixed order, then one counts line.
  ASSERT_EQ(batch.size(), 5u);
  const char* spans[] = {"batch.recv_wait", "batch.send_wait", "batch.write_time", "batch.total"};
  for (int i = 0; i < 4; ++i) {
    // rfind with position 0 is a prefix test.
    EXPECT_EQ(batch[i].rfind(std::string("{\"type\":\"perf.span\",\"name\":\"") + spans[i] + "\",\"doc_id\":null,", 0), 0u)
        << batch[i];
  }
  const std::string counts = batch[4];
  // bytes must equal the returned count, which is also the file size. buffer_cap is the channel
  // capacity for the current pool size, and each of the six documents is sent once.
  const std::string head = "{\"type\":\"perf.counts\",\"name\":\"batch\",\"doc_id\":null,\"counts\":{\"bytes\":" +
                           std::to_string(*written) + ",\"docs\":6,\"buffer_cap\":" +
                           std::to_string(lib::streaming_channel_capacity(base::pool_concurrency())) +
                           ",\"send_count\":6,\"send_blocked\":";
  EXPECT_EQ(counts.rfind(head, 0), 0u) << counts;
  EXPECT_NE(counts.find(",\"pending_max\":"), std::string::npos);
  EXPECT_EQ(*written, fs::file_size(out));

  // A failing batch writes none of them.
  const auto batch_lines = [&] {
    size_t n = 0;
    for (const auto& l : read_lines(logs.perf)) n += l.find("\"name\":\"batch") != std::string::npos;
    return n;
  };
  // An empty batch and an unwritable output path both fail, and neither adds batch perf lines, so
  // the count stays at 5.
  ASSERT_FALSE(e.render_many_to_file_parallel({}, "", out.string()));
  ASSERT_FALSE(e.render_many_to_file_parallel({"<p>x</p>"}, "", "/nonexistent_dir/x.pdf"));
  e.perf_log()->flush();
  EXPECT_EQ(batch_lines(), 5u);
  fs::remove(out);
}

// Only the exact text "1" turns timing on; "true" and "01" must print nothing.
TEST(StreamingBatch, TimingLineOnlyForExactlyOne) {
  const fs::path out = temp_path("stream_timing.pdf");
  Vellora e = engine(VelloraBuilder{});
  for (const char* value : {"1", "true", "01"}) {
    ::setenv("VELLORA_TIMING", value, 1);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(e.render_many_to_file_parallel(docs(3), "", out.string()));
    const std::string err = testing::internal::GetCapturedStderr();
    if (std::string(value) == "1") {
      EXPECT_EQ(err.rfind("[vellora] parallel pipeline: recv_wait=", 0), 0u) << err;
      EXPECT_NE(err.find(" write_time="), std::string::npos);
      EXPECT_EQ(err.back(), '\n');
      // The timing report is one line on stderr.
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    } else {
      EXPECT_EQ(err, "") << value;
    }
  }
  ::unsetenv("VELLORA_TIMING");
  fs::remove(out);
}

// The spill base directory of one test; the batches must leave it empty.
struct SpillBase {
  fs::path path = temp_path("stream_abnormal_spill");
  SpillBase() {
    fs::remove_all(path);
    ::setenv("VELLORA_JIT_SPILL_DIR", path.c_str(), 1);
  }
  ~SpillBase() {
    ::unsetenv("VELLORA_JIT_SPILL_DIR");
    fs::remove_all(path);
  }
  // Nothing of a spill store is left (the directory itself is made only by a spilling batch).
  bool clean() const { return !fs::exists(path) || fs::is_empty(path); }
};

// Document 3's hook throws inside a worker. Every JIT mode and both one and all threads must end
// with a channel error rather than the exception's text, with nothing left in the spill base.
TEST(StreamingBatch, AWorkerThatThrowsEndsTheCallWithTheClosedChannelText) {
  SpillBase spill;
  const fs::path out = temp_path("stream_throw.pdf");
  lib::StreamingHooks hooks;
  hooks.before_document = [](size_t i) {
    if (i == 3) throw std::runtime_error("worker fault");
  };
  for (JitMode mode : {JitMode::Off, JitMode::PlanOnly, JitMode::PlanAndReplay}) {
    VelloraBuilder b;
    b.jit_mode = mode;
    Vellora e = engine(std::move(b));
    for (int threads : {1, base::pool_concurrency()}) {
      // r starts as a success value, so the ASSERT_FALSE below shows the call replaced it with an
      // error.
      base::Result<uint64_t> r = uint64_t{0};
      // with_pool_concurrency runs the call with the given thread count.
      base::with_pool_concurrency(threads, [&] {
        r = lib::render_many_to_file_parallel_with_hooks(e, docs(8), "", out.string(), &hooks);
      });
      ASSERT_FALSE(r);
      // Only PlanAndReplay goes through the spilling consumer, hence its different closed-channel
      // text.
      EXPECT_EQ(r.error().to_string(), mode == JitMode::PlanAndReplay ? "io error: jit batch channel closed unexpectedly"
                                                                      : "io error: receiving on a closed channel");
      EXPECT_TRUE(spill.clean());
    }
  }
  fs::remove(out);
}

// However slow the next document is, the workers hold (rendering, in the channel or waiting for their turn) at
// most the window's worth of documents, the channel's capacity; the pending peak stays within it and the bytes are
// those of the sequential batch.
TEST(StreamingBatch, DocumentsHeldStayWithinTheWindow) {
  const std::vector<std::string> html = docs(40);
  const fs::path out = temp_path("stream_window.pdf"), sequential = temp_path("stream_window_seq.pdf");
  ASSERT_TRUE(engine(VelloraBuilder{}).render_many_to_file(html, "", sequential.string()));
  for (JitMode mode : {JitMode::Off, JitMode::PlanAndReplay}) {
    // At least two threads, so documents can really run out of order.
    for (int threads : {2, std::max(2, base::pool_concurrency())}) {
      Logs logs("stream_window");
      VelloraBuilder b;
      b.jit_mode = mode;
      b.perf_out = logs.perf.string();
      Vellora e = engine(std::move(b));
      const size_t window = lib::streaming_channel_capacity(threads);
      std::mutex m;
      // started - written is the number of documents a worker has begun but the writer has not yet
      // written.
      size_t started = 0, written = 0, most_held = 0;
      std::vector<size_t> outside;  // documents started beyond the window
      lib::StreamingHooks hooks;
      hooks.before_document = [&](size_t i) {
        // Documents 0 and 13 are slow: without the window every later document would start meanwhile.
        if (i == 0 || i == 13) std::this_thread::sleep_for(std::chrono::milliseconds(150));
        std::lock_guard<std::mutex> g(m);
        ++started;
        most_held = std::max(most_held, started - written);
        // A document started while its index is a full window or more ahead of the written count
        // breaks the bound.
        if (i >= written + window) outside.push_back(i);
      };
      hooks.after_document_written = [&](size_t) {
        std::lock_guard<std::mutex> g(m);
        ++written;
      };
      base::Result<uint64_t> r = uint64_t{0};
      base::with_pool_concurrency(threads, [&] {
        r = lib::render_many_to_file_parallel_with_hooks(e, html, "", out.string(), &hooks);
      });
      ASSERT_TRUE(r) << r.error().to_string();
      EXPECT_EQ(written, html.size());
      EXPECT_LE(most_held, window) << threads;
      EXPECT_TRUE(outside.empty()) << outside.front();
      // Out-of-order rendering must still produce the same bytes as the sequential batch.
      EXPECT_EQ(read_file(out), read_file(sequential));
      if (mode == JitMode::Off) {
        e.perf_log()->flush();
        for (const auto& l : read_lines(logs.perf)) {
          const size_t at = l.find("\"pending_max\":");
          if (at != std::string::npos) {
            // 14 is the length of "\"pending_max\":"; stoull stops at the following comma or
            // brace.
            EXPECT_LE(std::stoull(l.substr(at + 14)), window) << l;
          }
        }
      }
    }
  }
  fs::remove(out);
  fs::remove(sequential);
}

// The producer fails to start with EAGAIN before any document is rendered.
TEST(StreamingBatch, AProducerThatCannotStartFailsBeforeAnyDocument) {
  Logs logs("stream_nostart");
  const fs::path out = temp_path("stream_nostart.pdf");
  VelloraBuilder b;
  b.debug_out = logs.debug.string();
  Vellora e = engine(std::move(b));
  lib::StreamingHooks hooks;
  hooks.before_producer_start = [] { throw std::system_error(EAGAIN, std::generic_category()); };
  size_t rendered = 0;
  hooks.before_document = [&](size_t) { ++rendered; };
  auto r = lib::render_many_to_file_parallel_with_hooks(e, docs(4), "", out.string(), &hooks);
  ASSERT_FALSE(r);
  // The system error becomes an io error whose text carries the OS message and code.
  EXPECT_EQ(r.error().to_string(), "io error: Resource temporarily unavailable (os error 11)");
  EXPECT_EQ(rendered, 0u);
  // The output was already opened and its PDF header written before the producer start failed;
  // nothing follows the header.
  EXPECT_EQ(read_file(out), std::string("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n"));
  // No worker ran, so no JIT metrics lines are written.
  EXPECT_TRUE(lines_of_type(read_lines(logs.debug), "jit.metrics").empty());
  fs::remove(out);
}

// The spill base lies under a regular file, so creating it fails before any rendering.
TEST(StreamingBatch, ASpillDirectoryThatCannotBeMadeFailsFirst) {
  const fs::path file = temp_path("stream_spill_blocker");
  { std::ofstream(file) << "x"; }
  ::setenv("VELLORA_JIT_SPILL_DIR", (file / "sub").c_str(), 1);
  VelloraBuilder b;
  b.jit_mode = JitMode::PlanAndReplay;
  Vellora e = engine(std::move(b));
  const fs::path out = temp_path("stream_spill_fail.pdf");
  auto r = e.render_many_to_file_parallel(docs(2), "", out.string());
  ::unsetenv("VELLORA_JIT_SPILL_DIR");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "io error: Not a directory (os error 20)");
  // In Off the variable has no effect.
  ::setenv("VELLORA_JIT_SPILL_DIR", (file / "sub").c_str(), 1);
  Vellora off = engine(VelloraBuilder{});
  // With JIT off no spill store is made, so the same unusable path does not matter.
  EXPECT_TRUE(off.render_many_to_file_parallel(docs(2), "", out.string()));
  ::unsetenv("VELLORA_JIT_SPILL_DIR");
  fs::remove(file);
  fs::remove(out);
}

// Forty documents make a replaying batch spill, which must log exactly one spill line.
TEST(StreamingBatch, ReplayWithSpillingWritesTheSpillLine) {
  SpillBase spill;
  Logs logs("stream_spill_line");
  const fs::path out = temp_path("stream_spill_line.pdf");
  VelloraBuilder b;
  b.jit_mode = JitMode::PlanAndReplay;
  b.debug_out = logs.debug.string();
  b.perf_out = logs.perf.string();
  Vellora e = engine(std::move(b));
  ASSERT_TRUE(e.render_many_to_file_parallel(docs(40), "", out.string()));
  const auto lines = read_lines(logs.debug);
  const auto spill_lines = lines_of_type(lines, "jit.spill");
  ASSERT_EQ(spill_lines.size(), 1u);
  EXPECT_EQ(spill_lines[0].rfind("{\"type\":\"jit.spill\",\"files\":", 0), 0u);
  // The workers' metrics lines carry no finalisation time, and no "finalize" span is written.
  for (const auto& l : lines_of_type(lines, "jit.metrics")) EXPECT_NE(l.find("\"finalize\":null"), std::string::npos) << l;
  e.perf_log()->flush();
  for (const auto& l : read_lines(logs.perf)) {
    EXPECT_EQ(l.find("\"name\":\"finalize\""), std::string::npos);
    // In PlanAndReplay the batch perf lines of the Off path are not written either.
    EXPECT_EQ(l.find("\"name\":\"batch"), std::string::npos);
  }
  EXPECT_TRUE(spill.clean());
  fs::remove(out);
}

}  // namespace
