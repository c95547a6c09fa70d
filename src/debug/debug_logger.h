// The shared debug log: JSON lines written under one lock, named counters, one summary line per public call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "error/os_error.h"

namespace vellora::debug {

struct DebugState;

// A shared handle: copies share one state, which lives until the last handle goes (then its buffer is written).
class DebugLogger {
 public:
  // Opens the file for appending (created or truncated, mode 0666 before the umask) behind an 8192-byte buffer
  // that holds whole lines only.
  static base::Result<DebugLogger, base::IoError> create(const std::string& path);

  // Writes the line and a line feed, as given.
  void log_json(std::string_view line) const;
  // Adds to a named counter, saturating at the largest 64-bit value.
  void increment(std::string_view name, uint64_t by) const;
  // Takes every counter out and writes {"type":"debug.summary","context":"C","counts":{...}} sorted by key.
  void emit_summary(std::string_view context) const;
  // Writes the buffered lines to the file; errors are ignored.
  void flush() const;

 private:
  explicit DebugLogger(std::shared_ptr<DebugState> s) : state_(std::move(s)) {}
  std::shared_ptr<DebugState> state_;
};

}  // namespace vellora::debug
