// Page-image checks on an A4 page image at 300 dpi (2480 x 3508): the render-based contrast estimate, and the
// sparse-page pair comparison of two such images. Reports milliseconds per call and the peak resident memory the
// process reached over the size of one decoded RGBA image.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "imaging/encode.h"
#include "traces/png_checks.h"

namespace {

constexpr uint32_t kWidth = 2480;
constexpr uint32_t kHeight = 3508;

double peak_rss_mib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

// A white page with grey and black text-like bars, antialiased edges, and a header band.
const std::string& page_png(bool with_header) {
  static std::string png[2];
  std::string& out = png[with_header ? 1 : 0];
  if (!out.empty()) return out;
  std::string px(size_t(kWidth) * kHeight * 4, '\xFF');
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      const bool header = y < 300 && x > 200 && x < 2200 && with_header;
      const bool line = y > 600 && (y / 40) % 2 == 0 && (x / 23) % 3 != 0 && x > 150 && x < 2330 && y % 40 < 24;
      if (!header && !line) continue;
      const uint8_t v = uint8_t(header ? 20 : (x % 23 == 1 ? 160 : 30 + (y % 7)));
      char* p = &px[(size_t(y) * kWidth + x) * 4];
      p[0] = p[1] = p[2] = char(v);
    }
  }
  auto enc = vellora::imaging::encode_png_rgba(reinterpret_cast<const uint8_t*>(px.data()), kWidth, kHeight,
                                               size_t(kWidth) * 4);
  out = enc.ok() ? *enc : std::string();
  return out;
}

std::string write_temp(const char* name, const std::string& bytes) {
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/vlr_bench_png_" + std::to_string(getpid()) + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

void BM_ContrastRenderPng(benchmark::State& state) {
  const std::string path = write_temp("page.png", page_png(false));
  const double before = peak_rss_mib();
  for (auto _ : state) {
    auto a = vellora::traces::analyze_render_contrast_seed_png(path);
    benchmark::DoNotOptimize(a);
  }
  const double rgba_mib = double(kWidth) * kHeight * 4 / (1024.0 * 1024.0);
  state.counters["rgba_MiB"] = rgba_mib;
  state.counters["peak_rss_MiB"] = peak_rss_mib();
  state.counters["peak_rise_MiB"] = peak_rss_mib() - before;
  std::remove(path.c_str());
}
BENCHMARK(BM_ContrastRenderPng)->Unit(benchmark::kMillisecond);

void BM_SparsePagePair(benchmark::State& state) {
  const std::string source = write_temp("source.png", page_png(true));
  const std::string render = write_temp("render.png", page_png(false));
  for (auto _ : state) {
    auto a = vellora::traces::analyze_sparse_page_visual_pair(source, render);
    benchmark::DoNotOptimize(a);
  }
  state.counters["peak_rss_MiB"] = peak_rss_mib();
  std::remove(source.c_str());
  std::remove(render.c_str());
}
BENCHMARK(BM_SparsePagePair)->Unit(benchmark::kMillisecond);

}  // namespace
