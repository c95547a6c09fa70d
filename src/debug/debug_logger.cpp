// Debug log state: one mutex held for each whole operation, so lines never interleave.
#include "debug/debug_logger.h"

#include <limits>
#include <map>
#include <mutex>

#include "base/file_io.h"
#include "debug/json.h"

namespace vellora::debug {

// Shared by every copy of a DebugLogger handle; the mutex guards the writer and the counters
// together, and the transparent std::less<> lets counters be looked up by string_view without
// building a string.
struct DebugState {
  std::mutex lock;
  base::BufferedFileWriter writer;
  std::map<std::string, uint64_t, std::less<>> counters;
  // Set when an operation failed half way (allocation); the logger then does nothing, as a poisoned lock would.
  bool broken = false;
};

namespace {

template <class F>
void locked(DebugState& s, F&& f) noexcept {
  // Every operation runs under this one lock, and once broken is set each later call returns at
  // once; catching every exception keeps the noexcept promise.
  std::lock_guard<std::mutex> g(s.lock);
  if (s.broken) return;
  try {
    f();
  } catch (...) {
    s.broken = true;
  }
}

}  // namespace

base::Result<DebugLogger, base::IoError> DebugLogger::create(const std::string& path) {
  auto w = base::BufferedFileWriter::create(path);
  // A failed open returns the writer's error and allocates no shared state.
  if (!w) return base::make_error(std::move(w).error());
  auto state = std::make_shared<DebugState>();
  state->writer = std::move(*w);
  return DebugLogger(std::move(state));
}

void DebugLogger::log_json(std::string_view line) const {
  locked(*state_, [&] {
    state_->writer.write_line(line);
  });
}

void DebugLogger::increment(std::string_view name, uint64_t by) const {
  locked(*state_, [&] {
    auto it = state_->counters.find(name);
    if (it == state_->counters.end()) it = state_->counters.emplace(std::string(name), 0).first;
    uint64_t max = std::numeric_limits<uint64_t>::max();
    // Saturates rather than wraps: with the counter at max-1 and by=5, max-5 < max-1, so it
    // becomes max.
    it->second = it->second > max - by ? max : it->second + by;
  });
}

void DebugLogger::emit_summary(std::string_view context) const {
  locked(*state_, [&] {
    // Clearing after the move leaves the map surely empty, so counts restart from zero after each
    // summary.
    auto counters = std::move(state_->counters);
    state_->counters.clear();
    std::string line = "{\"type\":\"debug.summary\",\"context\":\"";
    append_json_escaped(line, context);
    line += "\",\"counts\":{";
    bool first = true;
    // std::map iterates in key order, so the keys come out sorted; with no counters the line ends
    // in "counts":{}.
    for (const auto& [k, v] : counters) {
      if (!first) line += ',';
      first = false;
      line += '"';
      append_json_escaped(line, k);
      line += "\":";
      line += std::to_string(v);
    }
    line += "}}";
    state_->writer.write_line(line);
  });
}

void DebugLogger::flush() const {
  locked(*state_, [&] { state_->writer.flush(); });
}

}  // namespace vellora::debug
