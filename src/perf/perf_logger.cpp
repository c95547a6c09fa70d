// Performance log state and its closing summary.
#include "perf/perf_logger.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "base/file_io.h"
#include "base/unicode.h"
#include "debug/json.h"

namespace vellora::perf {

namespace {

constexpr size_t kSummaryLines = 100;

uint64_t saturating_add(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

void append_doc_id(std::string& line, std::optional<uint64_t> doc_id) {
  line += doc_id ? std::to_string(*doc_id) : "null";
}

}  // namespace

struct PerfState {
  std::mutex lock;
  base::BufferedFileWriter writer;
  std::string path;
  std::unordered_map<std::string, double> span_totals;
  std::unordered_map<std::string, uint64_t> span_counts;
  std::unordered_map<std::string, uint64_t> count_totals;
  // Set when an operation failed half way (allocation); the logger then does nothing, as a poisoned lock would.
  bool broken = false;

  ~PerfState() {
    try {
      write_summary();
    } catch (...) {
      // The summary is best effort; the host process must never see a failure from here.
    }
  }

  void write_summary();
};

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

void PerfLogger::log_span_ms(std::string_view name, std::optional<uint64_t> doc_id, double ms) const {
  try {
    // The line is built before the lock is taken.
    std::string line = "{\"type\":\"perf.span\",\"name\":\"";
    debug::append_json_escaped(line, name);
    line += "\",\"doc_id\":";
    append_doc_id(line, doc_id);
    line += ",\"unit\":\"ms\",\"ms\":";
    debug::append_json_fixed(line, ms, 3);
    line += "}";
    std::lock_guard<std::mutex> g(state_->lock);
    if (state_->broken) return;
    try {
      std::string key(name);
      state_->span_totals[key] += ms;
      auto& c = state_->span_counts[key];
      c = saturating_add(c, 1);
      state_->writer.write_line(line);
    } catch (...) {
      state_->broken = true;
    }
  } catch (...) {
  }
}

void PerfLogger::log_counts(std::string_view name, std::optional<uint64_t> doc_id,
                            const std::vector<std::pair<std::string, uint64_t>>& counts) const {
  try {
    std::string line = "{\"type\":\"perf.counts\",\"name\":\"";
    debug::append_json_escaped(line, name);
    line += "\",\"doc_id\":";
    append_doc_id(line, doc_id);
    line += ",\"counts\":{";
    for (size_t i = 0; i < counts.size(); ++i) {
      if (i) line += ',';
      line += '"';
      debug::append_json_escaped(line, counts[i].first);
      line += "\":" + std::to_string(counts[i].second);
    }
    line += "}}";
    std::lock_guard<std::mutex> g(state_->lock);
    if (state_->broken) return;
    try {
      for (const auto& [key, value] : counts) {
        std::string total_key(name);
        total_key += '.';
        total_key += key;
        auto& t = state_->count_totals[total_key];
        t = saturating_add(t, value);
      }
      state_->writer.write_line(line);
    } catch (...) {
      state_->broken = true;
    }
  } catch (...) {
  }
}

void PerfLogger::flush() const {
  std::lock_guard<std::mutex> g(state_->lock);
  if (!state_->broken) state_->writer.flush();
}

}  // namespace vellora::perf
