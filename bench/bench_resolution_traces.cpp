// The font and asset resolution traces: the walk of a 500-page report's drawing commands into font usages with
// both targets, and the resolution of a page holding 1,000 distinct img sources (half of them small files, half
// missing). The render itself is outside the timed loop.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "lib/vellora.h"
#include "traces/asset_resolution.h"
#include "traces/font_resolution.h"

namespace {

using namespace vellora;

// Makes seventeen headed paragraphs per requested page, 8,500 for 500 pages, each carrying bold
// and italic runs as well as plain text.
std::string report_html(int pages) {
  std::string h = "<h1>Report</h1>";
  for (int i = 0; i < pages * 17; ++i) {
    h += "<h2>Part " + std::to_string(i) + "</h2><p>Figures for the period were reviewed by the committee and found "
         "consistent with <b>earlier</b> estimates of <i>growth</i> in every region.</p>";
  }
  return h;
}

// Built once on first use with default builder settings and shared by both benchmarks.
const Vellora& engine() {
  static Vellora e = [] {
    VelloraBuilder b;
    auto built = std::move(b).build();
    return std::move(*built);
  }();
  return e;
}

void BM_FontResolutionTraceReport(benchmark::State& state) {
  // The render happens once before the loop, so only the trace walk over the finished pages is
  // timed; a failed render skips the benchmark.
  auto doc = engine().render_to_document(report_html(500), "body{font-family:Helvetica;font-size:11pt}");
  if (!doc.ok()) {
    state.SkipWithError("render failed");
    return;
  }
  for (auto _ : state) {
    auto t = traces::build_font_resolution_trace(doc->pages, *engine().font_registry());
    benchmark::DoNotOptimize(t);
  }
  state.counters["pages"] = double(doc->pages.size());
}
BENCHMARK(BM_FontResolutionTraceReport)->Unit(benchmark::kMillisecond);

void BM_AssetResolutionTraceThousandSources(benchmark::State& state) {
  const char* tmp = std::getenv("TMPDIR");
  // TMPDIR is used when it is set and non-empty. The process id in the directory name keeps
  // concurrent runs from sharing files.
  const std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vlr_bench_assets_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  std::string html;
  for (int i = 0; i < 1000; ++i) {
    // Odd indices name .png files and even indices name .svg files.
    const std::string path = dir + "/img" + std::to_string(i) + (i % 2 ? ".png" : ".svg");
    // Only indices with i % 4 of 0 or 1 are written. That makes 500 existing sources, alternating
    // SVG and PNG, and 500 missing ones.
    if (i % 4 < 2) {
      std::ofstream f(path, std::ios::binary);
      if (i % 2) {
        // Writes a PNG file made of the eight signature bytes followed by 64 zero bytes.
        f << std::string("\x89PNG\r\n\x1A\n", 8) << std::string(64, '\0');
      } else {
        f << "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"1\" height=\"1\"/></svg>";
      }
    }
    html += "<img src=\"" + path + "\">";
  }
  for (auto _ : state) {
    auto t = traces::build_asset_resolution_trace(html, *engine().assets(), false);
    benchmark::DoNotOptimize(t);
  }
  // Removes the files after timing, so the directory does not outlive the run.
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AssetResolutionTraceThousandSources)->Unit(benchmark::kMillisecond);

}  // namespace
