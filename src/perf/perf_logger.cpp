// Performance log state, the per-thread line buffers that feed it, and its closing summary.
#include "perf/perf_logger.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "base/file_io.h"
#include "base/unicode.h"
#include "debug/json.h"

namespace vellora::perf {

namespace {

constexpr size_t kSummaryLines = 100;
// Bytes of lines one thread gathers before it moves every thread's lines on to the file buffer; keeps what waits
// in memory near the file buffer's own size per thread.
constexpr size_t kThreadLinesBytes = 8192;

// Serial numbers of logger states, never reused, so a thread's cached buffer of a state that is gone never matches.
std::atomic<uint64_t> g_next_state_serial{1};

uint64_t saturating_add(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

void append_u64(std::string& out, uint64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void append_doc_id(std::string& line, std::optional<uint64_t> doc_id) {
  if (doc_id) {
    append_u64(line, *doc_id);
  } else {
    line += "null";
  }
}

// Looks up std::string keys by string_view without making a string.
struct KeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V>
using TotalsMap = std::unordered_map<std::string, V, KeyHash, std::equal_to<>>;

// A total to add once its line is written: a span's duration under its name, or a count under "name.key". The key
// is the bytes of `keys` from the previous update's end to `key_end`.
struct TotalUpdate {
  size_t key_end = 0;
  double ms = 0;
  uint64_t value = 0;
  bool span = false;
};

// One logged line: its place in the log's order, and where its text and its totals end in the buffer.
struct Mark {
  uint64_t seq = 0;
  size_t text_end = 0;
  size_t totals_end = 0;
};

// Lines waiting to be written, in the order their thread logged them.
struct Lines {
  std::string text;  // the lines back to back, without line feeds
  std::string keys;
  std::vector<TotalUpdate> totals;
  std::vector<Mark> marks;

  void clear() {
    text.clear();
    keys.clear();
    totals.clear();
    marks.clear();
  }
  void swap(Lines& o) noexcept {
    text.swap(o.text);
    keys.swap(o.keys);
    totals.swap(o.totals);
    marks.swap(o.marks);
  }
};

// One thread's buffer. Its lock is taken by its own thread for every line and by a drain from any thread, so it
// is almost never contended; the logger's lock is not taken per line.
struct ThreadLines {
  std::mutex lock;
  Lines lines;
};

// The buffer a thread used last, by the state's serial number.
struct CachedLines {
  uint64_t serial = 0;
  ThreadLines* lines = nullptr;
};
thread_local CachedLines tls_cached;

}  // namespace

struct PerfState {
  std::mutex lock;  // the file, the totals and the list of buffers
  base::BufferedFileWriter writer;
  std::string path;
  const uint64_t serial = g_next_state_serial.fetch_add(1);
  // Every line takes the next number; lines are written in this order, the order of the logging calls.
  std::atomic<uint64_t> next_seq{0};
  std::vector<std::unique_ptr<ThreadLines>> buffers;
  std::unordered_map<std::thread::id, ThreadLines*> buffer_of_thread;
  std::vector<Lines> taken;  // the buffers' contents during a drain; kept to reuse their memory
  TotalsMap<double> span_totals;
  TotalsMap<uint64_t> span_counts;
  TotalsMap<uint64_t> count_totals;
  // Set when an operation failed half way (allocation); the logger then does nothing, as a poisoned lock would.
  std::atomic<bool> broken{false};

  ~PerfState() {
    try {
      if (!broken) drain_locked();
      write_summary();
    } catch (...) {
      // The summary is best effort; the host process must never see a failure from here.
    }
  }

  ThreadLines& lines_of_this_thread();
  // Moves every buffered line to the file buffer in log order, updating the totals; the caller holds `lock`.
  void drain_locked();
  // Drains unless another thread is doing it (then that one takes these lines, or a later line does).
  void drain_if_free();
  void write_summary();
};

ThreadLines& PerfState::lines_of_this_thread() {
  if (tls_cached.serial == serial) return *tls_cached.lines;
  std::lock_guard<std::mutex> g(lock);
  auto [it, fresh] = buffer_of_thread.try_emplace(std::this_thread::get_id(), nullptr);
  if (fresh) {
    try {
      buffers.push_back(std::make_unique<ThreadLines>());
    } catch (...) {
      buffer_of_thread.erase(it);
      throw;
    }
    it->second = buffers.back().get();
  }
  tls_cached = CachedLines{serial, it->second};
  return *it->second;
}

void PerfState::drain_locked() {
  if (taken.size() < buffers.size()) taken.resize(buffers.size());
  {
    // All buffers at once: a line's number is taken under its buffer's lock, so while every lock is held each
    // number handed out so far belongs to a line that is in a buffer, and the lines taken have no gaps in order
    // that a later drain could fill.
    std::vector<std::unique_lock<std::mutex>> held;
    held.reserve(buffers.size());
    for (auto& b : buffers) held.emplace_back(b->lock);
    for (size_t i = 0; i < buffers.size(); ++i) buffers[i]->lines.swap(taken[i]);
  }
  // Merge by number: each buffer is already in order.
  std::vector<size_t> next_mark(taken.size(), 0);
  for (;;) {
    size_t pick = taken.size();
    uint64_t best = 0;
    for (size_t i = 0; i < taken.size(); ++i) {
      if (next_mark[i] >= taken[i].marks.size()) continue;
      const uint64_t seq = taken[i].marks[next_mark[i]].seq;
      if (pick == taken.size() || seq < best) {
        pick = i;
        best = seq;
      }
    }
    if (pick == taken.size()) break;
    const Lines& src = taken[pick];
    const size_t m = next_mark[pick]++;
    const Mark& mark = src.marks[m];
    const size_t text_start = m == 0 ? 0 : src.marks[m - 1].text_end;
    const size_t totals_start = m == 0 ? 0 : src.marks[m - 1].totals_end;
    for (size_t t = totals_start; t < mark.totals_end; ++t) {
      const TotalUpdate& u = src.totals[t];
      const size_t key_start = t == 0 ? 0 : src.totals[t - 1].key_end;
      const std::string_view key(src.keys.data() + key_start, u.key_end - key_start);
      if (u.span) {
        auto total = span_totals.find(key);
        if (total == span_totals.end()) total = span_totals.emplace(std::string(key), 0.0).first;
        total->second += u.ms;
        auto count = span_counts.find(key);
        if (count == span_counts.end()) count = span_counts.emplace(std::string(key), 0).first;
        count->second = saturating_add(count->second, 1);
      } else {
        auto total = count_totals.find(key);
        if (total == count_totals.end()) total = count_totals.emplace(std::string(key), 0).first;
        total->second = saturating_add(total->second, u.value);
      }
    }
    writer.write_line(std::string_view(src.text.data() + text_start, mark.text_end - text_start));
  }
  for (Lines& t : taken) t.clear();
}

void PerfState::drain_if_free() {
  std::unique_lock<std::mutex> g(lock, std::try_to_lock);
  if (!g.owns_lock() || broken) return;
  try {
    drain_locked();
  } catch (...) {
    broken = true;
  }
}

void PerfState::write_summary() {
  if (broken) return;
  auto out = base::BufferedFileWriter::create(hot_summary_path(path));
  if (!out) return;
  // Equal totals keep name order, so the summary is the same on every run.
  std::vector<std::pair<std::string, double>> spans(span_totals.begin(), span_totals.end());
  std::sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Descending by total; a NaN total (from a NaN span) sorts after every number, so the order stays strict.
  std::stable_sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) {
    if (std::isnan(a.second)) return false;
    return std::isnan(b.second) || a.second > b.second;
  });
  for (size_t i = 0; i < spans.size() && i < kSummaryLines; ++i) {
    auto it = span_counts.find(spans[i].first);
    uint64_t count = it == span_counts.end() ? 0 : it->second;
    double avg = count == 0 ? 0.0 : spans[i].second / static_cast<double>(count);
    std::string line = "{\"type\":\"perf.hot.span\",\"rank\":" + std::to_string(i + 1) + ",\"name\":\"";
    debug::append_json_escaped(line, spans[i].first);
    line += "\",\"unit\":\"ms\",\"agg\":\"sum\",\"ms\":";
    debug::append_json_fixed(line, spans[i].second, 3);
    line += ",\"count\":" + std::to_string(count) + ",\"avg_ms\":";
    debug::append_json_fixed(line, avg, 3);
    line += "}";
    out->write_line(line);
  }
  std::vector<std::pair<std::string, uint64_t>> counts(count_totals.begin(), count_totals.end());
  std::sort(counts.begin(), counts.end());
  std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  for (size_t i = 0; i < counts.size() && i < kSummaryLines; ++i) {
    std::string line = "{\"type\":\"perf.hot.count\",\"rank\":" + std::to_string(i + 1) + ",\"name\":\"";
    debug::append_json_escaped(line, counts[i].first);
    line += "\",\"value\":" + std::to_string(counts[i].second) + "}";
    out->write_line(line);
  }
  out->flush();
}

std::string hot_summary_path(const std::string& log_path) {
  std::string name = base::path_file_name(log_path);
  if (name.empty() || !base::is_valid_utf8(name)) name = "vellora_perf.log";
  auto dot = name.rfind('.');
  std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  return base::path_with_file_name(log_path, stem + "_hot.log");
}

base::Result<PerfLogger, base::IoError> PerfLogger::create(const std::string& path) {
  auto w = base::BufferedFileWriter::create(path);
  if (!w) return base::make_error(std::move(w).error());
  auto state = std::make_shared<PerfState>();
  state->writer = std::move(*w);
  state->path = path;
  return PerfLogger(std::move(state));
}

namespace {

// Appends one line to this thread's buffer: `write_line` appends the text, `add_totals` the totals; a failure
// leaves the buffer as it was. True when the buffer is due to be drained.
template <class WriteLine, class AddTotals>
bool buffer_line(PerfState& state, WriteLine&& write_line, AddTotals&& add_totals) {
  ThreadLines& t = state.lines_of_this_thread();
  std::lock_guard<std::mutex> g(t.lock);
  Lines& l = t.lines;
  const size_t text_size = l.text.size(), keys_size = l.keys.size(), totals_size = l.totals.size();
  try {
    write_line(l.text);
    add_totals(l);
    l.marks.push_back(Mark{state.next_seq.fetch_add(1), l.text.size(), l.totals.size()});
  } catch (...) {
    l.text.resize(text_size);
    l.keys.resize(keys_size);
    l.totals.resize(totals_size);
    throw;
  }
  return l.text.size() >= kThreadLinesBytes;
}

}  // namespace

void PerfLogger::log_span_ms(std::string_view name, std::optional<uint64_t> doc_id, double ms) const {
  PerfState& s = *state_;
  if (s.broken) return;
  try {
    const bool full = buffer_line(
        s,
        [&](std::string& line) {
          line += "{\"type\":\"perf.span\",\"name\":\"";
          debug::append_json_escaped(line, name);
          line += "\",\"doc_id\":";
          append_doc_id(line, doc_id);
          line += ",\"unit\":\"ms\",\"ms\":";
          debug::append_json_fixed(line, ms, 3);
          line += "}";
        },
        [&](Lines& l) {
          l.keys.append(name);
          l.totals.push_back(TotalUpdate{l.keys.size(), ms, 0, true});
        });
    if (full) s.drain_if_free();
  } catch (...) {
    s.broken = true;
  }
}

void PerfLogger::log_counts(std::string_view name, std::optional<uint64_t> doc_id,
                            const std::vector<std::pair<std::string, uint64_t>>& counts) const {
  PerfState& s = *state_;
  if (s.broken) return;
  try {
    const bool full = buffer_line(
        s,
        [&](std::string& line) {
          line += "{\"type\":\"perf.counts\",\"name\":\"";
          debug::append_json_escaped(line, name);
          line += "\",\"doc_id\":";
          append_doc_id(line, doc_id);
          line += ",\"counts\":{";
          for (size_t i = 0; i < counts.size(); ++i) {
            if (i) line += ',';
            line += '"';
            debug::append_json_escaped(line, counts[i].first);
            line += "\":";
            append_u64(line, counts[i].second);
          }
          line += "}}";
        },
        [&](Lines& l) {
          for (const auto& [key, value] : counts) {
            l.keys.append(name);
            l.keys += '.';
            l.keys.append(key);
            l.totals.push_back(TotalUpdate{l.keys.size(), 0, value, false});
          }
        });
    if (full) s.drain_if_free();
  } catch (...) {
    s.broken = true;
  }
}

void PerfLogger::flush() const {
  std::lock_guard<std::mutex> g(state_->lock);
  if (state_->broken) return;
  try {
    state_->drain_locked();
  } catch (...) {
    state_->broken = true;
    return;
  }
  state_->writer.flush();
}

}  // namespace vellora::perf
