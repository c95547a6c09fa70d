// A 10,000-row table wrapped, split into pages and drawn, in both border models, on one thread and on the pool:
// rows per second, time per page split, and the collapsed model's re-measuring of every remaining tail.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "base/pool.h"
#include "canvas/canvas.h"
#include "flowable/table_model.h"

namespace {

using vellora::flowable::BorderCollapseMode;
using vellora::flowable::Flowable;
using vellora::flowable::LengthSpec;
using vellora::flowable::TableCell;
using vellora::flowable::TableFlowable;
using vellora::flowable::TableRow;
using vellora::types::Pt;

constexpr size_t kRows = 10000;
// The canvas page and the frame the table is wrapped into are both 500 x 700 pt, so each page's
// head is drawn at the origin and fills the whole page.
const Pt kWidth = Pt::from_milli(500000);
const Pt kPageHeight = Pt::from_milli(700000);

TableCell make_cell(std::string text) {
  TableCell c = TableCell::create(std::move(text), {}, 0, 0, {}, std::nullopt, {}, {}, std::nullopt, nullptr,
                                  std::nullopt, 1, Pt::from_milli(12000), nullptr, false, false);
  // Each loop sets every side that edit() yields, so all cells share the same 2 pt padding and 0.5
  // pt border widths.
  for (auto& p : c.padding.edit()) p = LengthSpec::Points(Pt::from_milli(2000));
  for (auto& b : c.border_widths.edit()) b = LengthSpec::Points(Pt::from_milli(500));
  return c;
}

// Fresh rows (cold cell caches): an id, a name of a few words and an amount, some names long enough to wrap.
TableFlowable make_table(BorderCollapseMode mode, size_t rows) {
  std::vector<TableRow> body;
  body.reserve(rows);
  for (size_t i = 0; i < rows; ++i) {
    std::string name = "item " + std::to_string(i) + " of the ledger";
    // Rows 0, 7, 14 and so on get the long name: 1,429 of 10,000 rows, so row heights are uneven
    // and page breaks do not fall at a fixed row count.
    if (i % 7 == 0) name += " with a longer description that wraps onto a second line in its column";
    // The amount cycles through 0 to 999: row 30 gives 30 * 37 = 1110, 1110 % 1000 = 110, shown as
    // "110.00".
    body.push_back({make_cell(std::to_string(i)), make_cell(std::move(name)), make_cell(std::to_string(i * 37 % 1000) + ".00")});
  }
  TableFlowable t = TableFlowable::create(std::move(body)).with_header({{make_cell("Id"), make_cell("Name"), make_cell("Amount")}});
  // Each head cut off by split carries the header again, so every page starts with it.
  t.repeat_header = true;
  t.border_collapse = mode;
  t.border_spacing_x = LengthSpec::Points(Pt::from_milli(2000));
  t.border_spacing_y = LengthSpec::Points(Pt::from_milli(2000));
  return t;
}

// Milliseconds summed per phase, so that the phases can be reported apart from the benchmark's own
// timing.
struct RunStats {
  size_t pages = 0;
  double split_ms = 0;
  double wrap_ms = 0;
  double draw_ms = 0;
};

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The page driver's loop: wrap the rest; when it does not fit, split it and draw the head on its own page.
RunStats paginate(const TableFlowable& table) {
  RunStats st;
  vellora::canvas::Canvas canvas(kWidth, kPageHeight);
  std::unique_ptr<Flowable> rest = table.clone_box();
  // The loop ends either when the rest fits the page height or when split returns nothing; in both
  // cases the rest is drawn below as one more page, even if it overflows.
  for (;;) {
    auto t0 = std::chrono::steady_clock::now();
    const auto size = rest->wrap(kWidth, kPageHeight);
    st.wrap_ms += ms_since(t0);
    if (size.second <= kPageHeight) break;
    t0 = std::chrono::steady_clock::now();
    auto parts = rest->split(kWidth, kPageHeight);
    st.split_ms += ms_since(t0);
    if (!parts) break;
    t0 = std::chrono::steady_clock::now();
    parts->first->draw(canvas, Pt(), Pt(), kWidth, kPageHeight);
    st.draw_ms += ms_since(t0);
    canvas.show_page();
    ++st.pages;
    rest = std::move(parts->second);
  }
  auto t0 = std::chrono::steady_clock::now();
  rest->draw(canvas, Pt(), Pt(), kWidth, kPageHeight);
  st.draw_ms += ms_since(t0);
  // The last page is always counted, so pages equals one more than the number of split heads
  // drawn.
  ++st.pages;
  benchmark::DoNotOptimize(canvas.commands.size());
  return st;
}

void run(benchmark::State& state, BorderCollapseMode mode) {
  const size_t rows = static_cast<size_t>(state.range(0));
  const int threads = static_cast<int>(state.range(1));  // 0: the whole pool
  RunStats total;
  for (auto _ : state) {
    state.PauseTiming();
    TableFlowable table = make_table(mode, rows);
    state.ResumeTiming();
    RunStats st;
    if (threads > 0) {
      // A positive count runs the whole pagination inside with_pool_concurrency; 0 leaves the pool
      // as it is.
      vellora::base::with_pool_concurrency(threads, [&] { st = paginate(table); });
    } else {
      st = paginate(table);
    }
    total.pages += st.pages;
    total.split_ms += st.split_ms;
    total.wrap_ms += st.wrap_ms;
    total.draw_ms += st.draw_ms;
  }
  const double iters = static_cast<double>(state.iterations());
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows) * iters, benchmark::Counter::kIsRate);
  state.counters["pages"] = static_cast<double>(total.pages) / iters;
  // Each iteration adds one more page than it has splits, so pages minus iterations is the number
  // of splits: 3 rounds of 143 pages give 429 - 3 = 426. The floor of 1 avoids dividing by zero
  // when every table fits on one page.
  state.counters["ms_per_split"] = total.split_ms / std::max<double>(1, static_cast<double>(total.pages) - iters);
  state.counters["wrap_ms"] = total.wrap_ms / iters;
  state.counters["draw_ms"] = total.draw_ms / iters;
  // For 0 the counter reports pool_concurrency(), so every row of results shows the thread count
  // it ran with.
  state.counters["threads"] = threads > 0 ? threads : vellora::base::pool_concurrency();
}

// Only the parallel part: column widths and every row's layout into the once-built cache (separate model).
void BM_TableLayoutCache(benchmark::State& state) {
  const size_t rows = static_cast<size_t>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    TableFlowable table = make_table(BorderCollapseMode::Separate, rows);
    state.ResumeTiming();
    // A single wrap of a freshly built table fills its layout cache; nothing is split or drawn
    // here.
    auto build = [&] { table.wrap(kWidth, kPageHeight); };
    if (threads > 0) {
      vellora::base::with_pool_concurrency(threads, build);
    } else {
      build();
    }
  }
  state.counters["rows_per_s"] =
      benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["threads"] = threads > 0 ? threads : vellora::base::pool_concurrency();
}

void BM_TableSeparate(benchmark::State& state) { run(state, BorderCollapseMode::Separate); }
void BM_TableCollapse(benchmark::State& state) { run(state, BorderCollapseMode::Collapse); }

// Rows, threads (0 = the whole pool).
BENCHMARK(BM_TableLayoutCache)->Args({kRows, 1})->Args({kRows, 2})->Args({kRows, 4})->Args({kRows, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TableSeparate)->Args({kRows, 1})->Args({kRows, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
// The collapsed model also runs on one thread at 1,000, 2,500 and 5,000 rows, so that its growth
// with row count can be read against the 10,000-row result.
BENCHMARK(BM_TableCollapse)
    ->Args({1000, 1})
    ->Args({2500, 1})
    ->Args({5000, 1})
    ->Args({kRows, 1})
    ->Args({kRows, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
