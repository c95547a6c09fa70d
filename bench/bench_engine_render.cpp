// The engine's headline numbers: HTML and CSS rendered to PDF bytes through the whole per-document pipeline, for
// a one-page invoice and an 80-page report with a 2,500-row table, in the three finishing modes; and, from the
// perf log of the same renders, the mean milliseconds per document of every span (css.parse, story, layout,
// plan, finalize and the writer's own).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "report_words.h"
#include "lib/vellora.h"

namespace {

using namespace vellora;

// The ledger table's row count; with the sections and footer it makes the 80-page report.
constexpr int kReportRows = 2500;
constexpr int kReportSections = 24;

// Both documents share this sheet, so they differ only in their markup.
const char* const kCss =
    "body { font-family: Helvetica; font-size: 10pt; color: #222 }\n"
    "h1 { font-size: 20pt; color: #124 } h2 { font-size: 14pt; margin-top: 12pt }\n"
    "table { width: 100% } th { text-align: left; background: #dde } td, th { padding: 2pt 4pt }\n"
    ".total { font-weight: bold; text-align: right }\n";

std::string invoice_html() {
  std::string h = "<h1>Invoice 2024-0042</h1><p>Acme Supplies Ltd, 1 Market Street, Springfield</p>"
                  "<p>Bill to: Example Corp, 99 Harbour Road, Shelbyville</p>"
                  "<table><thead><tr><th>Item</th><th>Qty</th><th>Price</th><th>Amount</th></tr></thead><tbody>";
  // Each row's amount is quantity × price; for example, i = 7 gives quantity 3, price 17.00 and
  // amount 51.00.
  for (int i = 0; i < 12; ++i) {
    h += "<tr><td>" + words(i, 3) + "</td><td>" + std::to_string(i % 5 + 1) + "</td><td>" +
         std::to_string(10 + i) + ".00</td><td>" + std::to_string((i % 5 + 1) * (10 + i)) + ".00</td></tr>";
  }
  // The total is fixed text, not the sum of the rows.
  h += "</tbody></table><p class=\"total\">Total due: 1,234.00</p><p>" + words(3, 40) + "</p>";
  return h;
}

std::string report_html() {
  std::string h = "<h1>Annual report</h1>";
  for (int s = 0; s < kReportSections; ++s) {
    h += "<h2>Section " + std::to_string(s + 1) + "</h2><p>" + words(s, 90) + "</p><p>" + words(s + 1, 70) + "</p>";
  }
  h += "<h2>Ledger</h2><table><thead><tr><th>Row</th><th>Account</th><th>Description</th><th>Amount</th></tr>"
       "</thead><tbody>";
  for (int i = 0; i < kReportRows; ++i) {
    // Account numbers run from 4000 to 4096 (i mod 97); the amount is i·37 mod 10000, so row i =
    // 300 shows 1100.00.
    h += "<tr><td>" + std::to_string(i + 1) + "</td><td>" + std::to_string(4000 + i % 97) + "</td><td>" +
         words(i, 4) + "</td><td>" + std::to_string(i * 37 % 10000) + ".00</td></tr>";
  }
  h += "</tbody></table>";
  return h;
}

Vellora make_engine(JitMode mode, const std::optional<std::filesystem::path>& logs) {
  VelloraBuilder b;
  b.jit_mode = mode;
  // Every engine gets the same footer, so the three modes are compared on identical output.
  b.page_footer(std::nullopt, "Page {page} of {pages}", std::nullopt, "Helvetica", 36, 20, 8, {0.3f, 0.3f, 0.3f});
  if (logs) {
    // The log paths are base plus a suffix; BM_RenderPhases reads and deletes files with these
    // names.
    b.perf_out = logs->string() + ".perf";
    b.debug_out = logs->string() + ".debug";
  }
  auto e = std::move(b).build();
  if (!e) std::abort();
  return std::move(e).value();
}

void render(benchmark::State& state, const std::string& html, const Vellora& engine, size_t& pages) {
  size_t bytes = 0;
  for (auto _ : state) {
    // Each iteration renders to PDF bytes; their sizes are summed for the pdf_kib counter.
    auto doc = engine.render_to_buffer(html, kCss);
    if (!doc) {
      // On failure the function returns early, so none of the counters are set.
      state.SkipWithError(doc.error().to_string().c_str());
      return;
    }
    bytes += doc->size();
    benchmark::DoNotOptimize(doc->data());
  }
  // An extra untimed render after the loop counts the pages, since the buffer gives no page count.
  auto doc = engine.render_to_document(html, kCss);
  pages = doc ? doc->pages.size() : 0;
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(pages * state.iterations()), benchmark::Counter::kIsRate);
  // Average PDF size per document, in KiB.
  state.counters["pdf_kib"] = static_cast<double>(bytes) / 1024.0 / static_cast<double>(state.iterations());
}

void BM_Render(benchmark::State& state, bool report, JitMode mode) {
  // The static locals build each HTML string once per process, shared by every capture.
  static const std::string invoice = invoice_html();
  static const std::string big = report_html();
  const Vellora engine = make_engine(mode, std::nullopt);
  size_t pages = 0;
  render(state, report ? big : invoice, engine, pages);
}

// The same renders with the perf and debug logs on; each span's mean milliseconds per document as a counter.
void BM_RenderPhases(benchmark::State& state, bool report, JitMode mode) {
  static const std::string invoice = invoice_html();
  static const std::string big = report_html();
  const auto base = std::filesystem::temp_directory_path() / ("vellora_bench_render_" + std::to_string(::getpid()));
  size_t pages = 0;
  int64_t docs = 0;
  {
    // The engine lives only in this block, so it is destroyed before the perf file is opened.
    const Vellora engine = make_engine(mode, base);
    render(state, report ? big : invoice, engine, pages);
    docs = state.iterations();
  }
  std::map<std::string, double> totals;
  std::ifstream in(base.string() + ".perf");
  for (std::string line; std::getline(in, line);) {
    // rfind at position 0 tests for a prefix; the prefix is 28 characters long, so the span name
    // starts at index 28 and ends at the next quote.
    if (line.rfind("{\"type\":\"perf.span\",\"name\":\"", 0) != 0) continue;
    const size_t name_end = line.find('"', 28);
    const size_t at = line.find("\"ms\":");
    if (name_end == std::string::npos || at == std::string::npos) continue;
    // atof reads the number after "\"ms\":" and yields 0 if none is there; totals are summed per
    // name.
    totals[line.substr(28, name_end - 28)] += std::atof(line.c_str() + at + 5);
  }
  // The render_to_document call after the timed loop lays out once more without writing.
  for (const auto& [name, ms] : totals) {
    // Writer spans come only from the timed render_to_buffer calls, while the other spans also
    // include the extra layout, so with 10 iterations pdf.* totals are divided by 10 and the rest
    // by 11.
    const bool writer = name.rfind("pdf.", 0) == 0 || name == "image.decode";
    const double per_doc = ms / static_cast<double>(writer ? docs : docs + 1);
    // Spans averaging under 0.05 ms per document are left out of the counters.
    if (per_doc >= 0.05) state.counters["ms_" + name] = per_doc;
  }
  // Removes every log file derived from base, including the hot log.
  for (const char* ext : {".perf", ".debug", ".perf_hot.log"}) std::filesystem::remove(base.string() + ext);
  std::filesystem::remove(perf::hot_summary_path(base.string() + ".perf"));
}

}  // namespace

// Each document is rendered in all three finishing modes.
BENCHMARK_CAPTURE(BM_Render, invoice_off, false, JitMode::Off)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, invoice_plan, false, JitMode::PlanOnly)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, invoice_replay, false, JitMode::PlanAndReplay)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, report80_off, true, JitMode::Off)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, report80_plan, true, JitMode::PlanOnly)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, report80_replay, true, JitMode::PlanAndReplay)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderPhases, invoice_off, false, JitMode::Off)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderPhases, report80_off, true, JitMode::Off)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderPhases, report80_plan, true, JitMode::PlanOnly)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderPhases, report80_replay, true, JitMode::PlanAndReplay)->Unit(benchmark::kMillisecond);
