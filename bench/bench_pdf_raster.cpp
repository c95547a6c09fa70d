// Rasterising existing PDFs at 150 dpi: a 50-page engine-written report (text and tables), a 50-page PDF drawing
// one image on every page, and their cairo re-writes. Reports pages per second for interpretation alone and for
// the whole call (rasterisation is the difference), image conversions per call, peak RSS, and the same files
// through `pdftoppm -r 150 -png` as the peer.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>

#include "base/base64.h"
#include "finalize/pdf_fixtures.h"
#include "imaging/encode.h"
#include "lib/vellora.h"
#include "pdf_raster/pdf_raster.h"

namespace {

using namespace vellora;

// 50 sections, each a heading, a paragraph of 30 numbered sentences, a 12 x 5 bordered table and a
// page-break div, all in DejaVu Sans, which fixtures() loads. A cell holds p * 1000 + r * 10 + c,
// so section 5, row 8, column 2 shows 4071.
std::string report_html() {
  std::string html;
  for (int p = 0; p < 50; ++p) {
    html += "<h2 style=\"font-family: 'DejaVu Sans'\">Section " + std::to_string(p + 1) + "</h2><p style=\"font-family: "
            "'DejaVu Sans'\">";
    for (int i = 0; i < 30; ++i) html += "Quarterly figures and their notes, line " + std::to_string(i) + ". ";
    html += "</p><table style=\"border-collapse: collapse; font-family: 'DejaVu Sans'\">";
    for (int r = 0; r < 12; ++r) {
      html += "<tr>";
      for (int c = 0; c < 5; ++c)
        html += "<td style=\"border: 0.5pt solid #444; padding: 3pt\">" + std::to_string(p * 1000 + r * 10 + c) + "</td>";
      html += "</tr>";
    }
    html += "</table><div style=\"page-break-after: always\"></div>";
  }
  return html;
}

std::string image_html() {
  std::string px;
  // Each pixel's byte v is the top 8 bits of i times a fixed multiplier, wrapped to 32 bits. G is
  // 255 - v, B is v / 2, and alpha is opaque.
  for (uint32_t i = 0; i < 400 * 300; ++i) {
    const uint8_t v = static_cast<uint8_t>((i * 2654435761u) >> 24);
    px += std::string{char(v), char(255 - v), char(v / 2), char(255)};
  }
  auto png = imaging::encode_png_rgba(reinterpret_cast<const uint8_t*>(px.data()), 400, 300, 400 * 4);
  // The PNG is encoded once, and the same data URI is repeated on all 50 pages.
  const std::string src = "data:image/png;base64," + base::base64_encode(*png);
  std::string html;
  for (int p = 0; p < 50; ++p)
    html += "<img src=\"" + src + "\" style=\"width: 400pt; height: 300pt\"/><div style=\"page-break-after: always\"></div>";
  return html;
}

// The fixture files, made once: name to path.
const std::map<std::string, std::string>& fixtures() {
  // Built once on the first call. The TempDir is static, so the files outlive the lambda. If the
  // engine fails to build, the map stays empty and every benchmark skips with "fixture missing".
  static const std::map<std::string, std::string> files = [] {
    std::map<std::string, std::string> out;
    static pdftest::TempDir dir;
    VelloraBuilder b;
    b.font_files = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
    auto e = std::move(b).build();
    if (!e) return out;
    for (const auto& [name, html] : {std::make_pair(std::string("report"), report_html()),
                                     std::make_pair(std::string("images"), image_html())}) {
      auto pdf = e->render_to_buffer(html, "");
      if (!pdf) continue;
      const std::string path = dir / (name + ".pdf");
      pdftest::write_file(path, *pdf);
      out[name] = path;
      const std::string cairo = dir / (name + "_cairo.pdf");
      // A cairo variant is added only when pdftocairo is found and exits with 0; its output is
      // silenced.
      if (pdftest::tool_available("pdftocairo") &&
          std::system(("pdftocairo -pdf '" + path + "' '" + cairo + "' >/dev/null 2>&1").c_str()) == 0)
        out[name + "_cairo"] = cairo;
    }
    return out;
  }();
  return files;
}

// The benchmark argument indexes this array; DenseRange(0, 3) runs all four names.
const std::string kNames[] = {"report", "images", "report_cairo", "images_cairo"};

void set_rss(benchmark::State& state) {
  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  // ru_maxrss is the process peak since start, in kilobytes, so later benchmarks inherit earlier
  // peaks.
  state.counters["peak_rss_mib"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
}

void BM_Interpret(benchmark::State& state) {
  const std::string& name = kNames[state.range(0)];
  auto it = fixtures().find(name);
  if (it == fixtures().end()) {
    state.SkipWithError("fixture missing");
    return;
  }
  // The file is read once, before the loop, so only interpretation of the in-memory bytes is
  // timed.
  const std::string bytes = pdftest::read_file(it->second);
  size_t pages = 0, conversions = 0;
  for (auto _ : state) {
    auto r = pdf_raster::testing::interpret_pdf_bytes(bytes);
    if (!r) {
      state.SkipWithError("interpretation failed");
      return;
    }
    // Pages accumulate over all iterations for the kIsRate counter; conversions keep only the last
    // call's count.
    pages += r->pages.size();
    conversions = r->image_conversions;
  }
  state.SetLabel(name);
  state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  state.counters["image_conversions_per_call"] = static_cast<double>(conversions);
  set_rss(state);
}
BENCHMARK(BM_Interpret)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_RasteriseAt150(benchmark::State& state) {
  const std::string& name = kNames[state.range(0)];
  auto it = fixtures().find(name);
  if (it == fixtures().end()) {
    state.SkipWithError("fixture missing");
    return;
  }
  size_t pages = 0;
  for (auto _ : state) {
    // Takes the file path at 150 dpi. With Iterations(1), each name gets one timed call.
    auto r = pdf_raster::pdf_path_to_png_pages(it->second, 150, nullptr, true);
    if (!r) {
      state.SkipWithError("rasterisation failed");
      return;
    }
    pages += r->size();
  }
  state.SetLabel(name);
  state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  set_rss(state);
}
BENCHMARK(BM_RasteriseAt150)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PdftoppmAt150(benchmark::State& state) {
  const std::string& name = kNames[state.range(0)];
  auto it = fixtures().find(name);
  if (it == fixtures().end() || !pdftest::tool_available("pdftoppm")) {
    state.SkipWithError("fixture or pdftoppm missing");
    return;
  }
  pdftest::TempDir out;
  for (auto _ : state) {
    // Output files share the prefix "p" inside a fresh temporary directory.
    const int rc = std::system(("pdftoppm -r 150 -png '" + it->second + "' '" + (out / "p") + "'").c_str());
    if (rc != 0) {
      state.SkipWithError("pdftoppm failed");
      return;
    }
  }
  state.SetLabel(name);
  // Counts 50 pages per call instead of reading what pdftoppm wrote. UseRealTime is set because
  // the work runs in a child process.
  state.counters["pages_per_s"] = benchmark::Counter(50.0 * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PdftoppmAt150)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
