// The shared performance log: timed spans and counts as JSON lines, and a ranked summary file beside the log,
// named after it with "_hot.log", written when the last handle goes. Lines gather in a buffer per thread and reach
// the file in the order of the logging calls, so threads logging at once never wait for each other per line.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "error/os_error.h"

namespace vellora::perf {

struct PerfState;

// A shared handle: copies share one state, which lives until the last handle goes.
class PerfLogger {
 public:
  // Opens the file for appending (created or truncated, mode 0666 before the umask) behind an 8192-byte buffer
  // that holds whole lines only. A thread's lines move on to that buffer once they pass 8192 bytes (taking every
  // other thread's lines with them, in order), at flush and when the last handle goes.
  static base::Result<PerfLogger, base::IoError> create(const std::string& path);

  // {"type":"perf.span","name":"N","doc_id":D,"unit":"ms","ms":M}, M with three decimals (null when it is not
  // finite); totals are updated.
  void log_span_ms(std::string_view name, std::optional<uint64_t> doc_id, double ms) const;
  // {"type":"perf.counts","name":"N","doc_id":D,"counts":{"k":c,...}} in the given order; totals per "name.key".
  void log_counts(std::string_view name, std::optional<uint64_t> doc_id,
                  const std::vector<std::pair<std::string, uint64_t>>& counts) const;
  // Writes every thread's buffered lines to the file; errors are ignored.
  void flush() const;

 private:
  explicit PerfLogger(std::shared_ptr<PerfState> s) : state_(std::move(s)) {}
  std::shared_ptr<PerfState> state_;
};

// The summary file for a log path: "out/run.json.log" gives "out/run.json_hot.log"; ".log" gives "_hot.log".
std::string hot_summary_path(const std::string& log_path);

}  // namespace vellora::perf
