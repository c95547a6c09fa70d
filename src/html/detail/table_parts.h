// The rows and cells of a table element that show, styled in document order. Internal to the HTML layer; the
// table builder turns them into the table.
#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "html/detail/convert.h"

namespace vellora::html::detail {

inline std::uint64_t sat_inc(std::uint64_t v, std::uint64_t by = 1) {
  return v > std::numeric_limits<std::uint64_t>::max() - by ? std::numeric_limits<std::uint64_t>::max() : v + by;
}

// A sum of milliseconds over many timed steps; reads the clock only when a logger will see the sum.
class StepTimer {
 public:
  explicit StepTimer(bool on, double& total) : total_(total) {
    if (on) start_ = std::chrono::steady_clock::now();
  }
  ~StepTimer() {
    if (start_) total_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - *start_).count();
  }
  StepTimer(const StepTimer&) = delete;
  StepTimer& operator=(const StepTimer&) = delete;

 private:
  double& total_;
  std::optional<std::chrono::steady_clock::time_point> start_;
};

// The times and counts of one table's build, for its perf lines.
struct TableTotals {
  double row_style = 0, cell_style = 0, cell_text = 0, glyph_report = 0, row_info = 0, cell_info = 0;
  std::uint64_t rows = 0, cells = 0, text_chars = 0, row_hit = 0, row_miss = 0, cell_hit = 0, cell_miss = 0,
                glyph_calls = 0, row_info_calls = 0, cell_info_calls = 0;
};

// A row that shows: its style and the number of its cells, hidden ones included.
struct ShownRow {
  NodeId node = 0;
  bool header = false;  // a row of a thead
  const style::ComputedStyle* style = nullptr;
  std::size_t cell_count = 0;
};

// A cell that shows: its record (sibling records included when rules use them) and style.
struct ShownCell {
  NodeId node = 0;
  bool is_th = false;
  style::ElementInfo record;
  const style::ComputedStyle* style = nullptr;  // in the table's style slots or in `own`
  std::unique_ptr<style::ComputedStyle> own;
};

// The rows of a table element (of the table and of its thead, tbody and tfoot) and the cells of each, in
// document order, styled as they are reached; hidden sections, rows and cells are passed over with all they
// hold. Selectors see every row and cell at its document position, hidden ones counted. While a row is current,
// its section's record and its own are the last ancestors; the list is left as it was found.
class ShownTableParts {
 public:
  ShownTableParts(Converter& c, NodeId table, const style::ComputedStyle& table_style, TableTotals& t);
  ~ShownTableParts();
  ShownTableParts(const ShownTableParts&) = delete;
  ShownTableParts& operator=(const ShownTableParts&) = delete;

  // The next row that shows, or null after the last; valid until the next call.
  const ShownRow* next_row();
  // The next cell of the current row that shows, or null after its last; valid until the next call.
  const ShownCell* next_cell();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace vellora::html::detail
