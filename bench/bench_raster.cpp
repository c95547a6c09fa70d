// Page images at 150 dpi on A4: a text page, a vector page, an image page and a backdrop page; painting against
// PNG encoding, the PNG size, and host-font lookups cold and cached. The PDFs of the same documents are written to
// $VELLORA_BENCH_OUT (default /tmp/vellora-bench-raster) for bench/raster_vs_pdftoppm.sh.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "base/base64.h"
#include "font/registry.h"
#include "imaging/decode.h"
#include "imaging/encode.h"
#include "pdf/writer.h"
#include "raster/host_fonts.h"
#include "raster/raster.h"

namespace {

using namespace vellora;
using canvas::Command;
using types::Pt;

// Converts points to the millipoint integer that Pt stores, rounding to the nearest thousandth:
// 595.28 becomes 595280.
Pt pt(double v) { return Pt::from_milli(static_cast<__int128>(std::llround(v * 1000.0))); }

// One registry for the whole process, built on first call with a single DejaVu Sans file, so every
// page, PDF and PNG here resolves "DejaVu Sans" to the same font.
std::shared_ptr<font::FontRegistry> registry() {
  static auto r = [] {
    auto reg = std::make_shared<font::FontRegistry>();
    reg->register_file_with_source("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", font::FontSourceKind::File);
    return reg;
  }();
  return r;
}

// Wraps one page of commands in a document whose page size is A4 in points, 595.28 by 841.89.
canvas::Document a4(std::vector<Command> cmds) {
  canvas::Document d;
  d.page_size = types::Size{pt(595.28), pt(841.89)};
  d.pages.push_back(canvas::Page{std::move(cmds)});
  return d;
}

// Thirty-six copies of one line at 9 pt, 21 pt apart, from y 40 down to y 775.
canvas::Document text_page() {
  std::vector<Command> c{canvas::SetFontName{"DejaVu Sans"}, canvas::SetFontSize{pt(9)}};
  const std::string line = "The quick brown fox jumps over the lazy dog, pack my box with five dozen liquor jugs.";
  for (int i = 0; i < 36; ++i) c.push_back(canvas::DrawString{pt(40), pt(40 + i * 21), line});  // ~3,000 glyphs
  return a4(std::move(c));
}

// Appends a closed rounded-rectangle path of four straight edges joined by one cubic curve per
// corner; each curve's control points sit k along the tangents from its ends, so the corner bends
// through radius r.
void rounded(std::vector<Command>& c, double x, double y, double w, double h, double r) {
  const double k = 0.5522848 * r;
  c.push_back(canvas::MoveTo{pt(x + r), pt(y)});
  c.push_back(canvas::LineTo{pt(x + w - r), pt(y)});
  c.push_back(canvas::CurveTo{pt(x + w - r + k), pt(y), pt(x + w), pt(y + r - k), pt(x + w), pt(y + r)});
  c.push_back(canvas::LineTo{pt(x + w), pt(y + h - r)});
  c.push_back(canvas::CurveTo{pt(x + w), pt(y + h - r + k), pt(x + w - r + k), pt(y + h), pt(x + w - r), pt(y + h)});
  c.push_back(canvas::LineTo{pt(x + r), pt(y + h)});
  c.push_back(canvas::CurveTo{pt(x + r - k), pt(y + h), pt(x), pt(y + h - r + k), pt(x), pt(y + h - r)});
  c.push_back(canvas::LineTo{pt(x), pt(y + r)});
  c.push_back(canvas::CurveTo{pt(x), pt(y + r - k), pt(x + r - k), pt(y), pt(x + r), pt(y)});
  c.push_back(canvas::ClosePath{});
}

canvas::Document vector_page() {
  std::vector<Command> c;
  for (int i = 0; i < 40; ++i) {
    // The tiles form a 5 by 8 grid, 108 pt apart across and 100 pt down. x runs from 30 to 462 and
    // y from 30 to 730, so the last 96 by 88 tile ends at 818, inside the page.
    const double x = 30 + (i % 5) * 108, y = 30 + (i / 5) * 100;
    // SaveState and RestoreState scope the clip, so the gradient fill stays inside its tile while
    // the stroke that follows is not clipped.
    c.push_back(canvas::SaveState{});
    c.push_back(canvas::ClipRect{pt(x), pt(y), pt(96), pt(88)});
    types::ShadingAxial ax{float(x), float(y), float(x + 96), float(y + 88),
                           {{0, {1, 0.2f, 0.1f}}, {0.5f, {0.9f, 0.9f, 0.2f}}, {1, {0.1f, 0.3f, 0.9f}}}};
    c.push_back(canvas::ShadingFill{types::Shading{ax}});
    c.push_back(canvas::RestoreState{});
    c.push_back(canvas::SetStrokeColor{{0.1f, 0.1f, 0.1f}});
    c.push_back(canvas::SetLineWidth{pt(2)});
    c.push_back(canvas::SetDash{{pt(4), pt(2)}, pt(0)});
    // The dashed outline is inset 4 pt from the tile on every side, making it 88 by 80 with 12 pt
    // corners.
    rounded(c, x + 4, y + 4, 88, 80, 12);
    c.push_back(canvas::Stroke{});
    // Resets the dash to solid after each stroke, so no dash is left in the state when the page
    // ends.
    c.push_back(canvas::SetDash{{}, pt(0)});
  }
  return a4(std::move(c));
}

// Builds a 640 by 480 opaque RGBA picture in memory and returns it PNG-encoded. Red ramps with x
// and green with y; blue is fixed per seed, from 128 for seed 0 up to 218 for seed 9.
std::string photo_png(int seed) {
  const uint32_t w = 640, h = 480;
  std::string px(size_t(w) * h * 4, '\0');
  uint32_t state = 12345u + seed;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      // A 32-bit linear congruential step in which unsigned wrap-around does the modulo, so the
      // same seed always yields the same noise.
      state = state * 1664525u + 1013904223u;
      // The top four bits give 0 to 15, shifted to -8 to 7; each channel is then clamped to
      // 0..255.
      const int noise = int(state >> 28) - 8;
      const size_t i = (size_t(y) * w + x) * 4;
      px[i] = char(std::clamp(int(x * 255 / w) + noise, 0, 255));
      px[i + 1] = char(std::clamp(int(y * 255 / h) + noise, 0, 255));
      px[i + 2] = char(std::clamp(128 + seed * 10 + noise, 0, 255));
      px[i + 3] = char(255);
    }
  return *imaging::encode_png_rgba(reinterpret_cast<const uint8_t*>(px.data()), w, h, w * 4);
}

// Ten distinct pictures, each embedded as a base64 PNG data URI and drawn at 256 by 150. They sit
// in two columns at x 30 and 300 and five rows from y 30 to 670.
canvas::Document image_page() {
  std::vector<Command> c;
  for (int i = 0; i < 10; ++i) {
    const std::string uri = "data:image/png;base64," + base::base64_encode(photo_png(i));
    c.push_back(canvas::DrawImage{pt(30 + (i % 2) * 270), pt(30 + (i / 2) * 160), pt(256), pt(150), uri});
  }
  return a4(std::move(c));
}

canvas::Document backdrop_page() {
  // The filters are appended after the images, so the four regions, stepped diagonally from (60,
  // 100) to (390, 550), act on pixels already painted.
  canvas::Document d = image_page();
  for (int i = 0; i < 4; ++i) {
    d.pages[0].commands.push_back(canvas::ApplyBackdropFilter{
        pt(60 + i * 110), pt(100 + i * 150), pt(200), pt(120), pt(16), types::PaintFilterSpec{0.4f, pt(6)}});
  }
  return d;
}

// The four documents are built once, on first call, and shared by every benchmark; which must be 0
// to 3, in the same order as kNames.
const canvas::Document& doc_by(int which) {
  static const canvas::Document docs[4] = {text_page(), vector_page(), image_page(), backdrop_page()};
  return docs[which];
}
const char* kNames[4] = {"text", "vector", "image", "backdrop"};

void write_pdfs() {
  // Runs at most once per process, however many benchmarks call it, so the output files are
  // written before the first timing and never again.
  static bool done = false;
  if (done) return;
  done = true;
  const char* env = std::getenv("VELLORA_BENCH_OUT");
  // VELLORA_BENCH_OUT overrides the output directory; the directory and its parents are created
  // when missing.
  const std::filesystem::path dir = env ? env : "/tmp/vellora-bench-raster";
  std::filesystem::create_directories(dir);
  for (int i = 0; i < 4; ++i) {
    auto pdf = pdf::document_to_pdf_with_metrics_and_registry_with_logs(doc_by(i), registry(), {}, std::nullopt,
                                                                         std::nullopt);
    // A document whose PDF fails is skipped entirely, so neither its PDF nor its PNG is written.
    if (!pdf.ok()) continue;
    std::ofstream(dir / (std::string(kNames[i]) + ".pdf"), std::ios::binary) << *pdf;
    auto pngs = raster::document_to_png_pages(doc_by(i), 150, registry().get(), true);
    // Only the first page is written as a PNG, next to the PDF, for the comparison script.
    if (pngs.ok()) std::ofstream(dir / (std::string(kNames[i]) + "_ours.png"), std::ios::binary) << pngs->front();
  }
}

// The whole page (painting plus encoding); the encoding alone is timed on the same pixels beside it.
void BM_PngPage(benchmark::State& state) {
  write_pdfs();
  // The argument from DenseRange(0, 3) picks both the document and its label.
  const canvas::Document& doc = doc_by(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    auto r = raster::document_to_png_pages(doc, 150, registry().get(), true);
    // Keeps the size of the last iteration's first-page PNG for the png_bytes counter.
    bytes = r->front().size();
    benchmark::DoNotOptimize(r);
  }
  // The encode-only timing runs after the measured loop. The page is rendered once more and
  // decoded back to RGBA, so the same pixels are re-encoded without any painting.
  auto first = raster::document_to_png_pages(doc, 150, registry().get(), true);
  auto decoded = imaging::decode_image(first->front());
  const int reps = 5;
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) {
    // Rows are tightly packed, so the stride is four bytes per pixel times the width.
    auto png = imaging::encode_png_rgba(reinterpret_cast<const uint8_t*>(decoded->rgba.data()), decoded->width,
                                        decoded->height, size_t(decoded->width) * 4);
    benchmark::DoNotOptimize(png);
  }
  // Mean wall-clock time over five encodes, in milliseconds, reported beside the benchmark's own
  // time.
  const double encode_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / reps;
  state.SetLabel(kNames[state.range(0)]);
  state.counters["png_bytes"] = static_cast<double>(bytes);
  state.counters["encode_ms"] = encode_ms;
}
BENCHMARK(BM_PngPage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_HostFontLookupCold(benchmark::State& state) {
  for (auto _ : state) {
    // The font-directory reset is paused out of the timing, so each timed lookup starts from an
    // empty cache and index.
    state.PauseTiming();
    raster::testing::set_system_font_dirs(std::nullopt);  // clears the cache and the directory index
    state.ResumeTiming();
    benchmark::DoNotOptimize(raster::resolve_system_font_bytes("Helvetica-Bold"));
  }
}
BENCHMARK(BM_HostFontLookupCold)->Unit(benchmark::kMicrosecond);

void BM_HostFontLookupCached(benchmark::State& state) {
  // One untimed lookup runs first, so the loop measures only cache hits.
  raster::resolve_system_font_bytes("Helvetica-Bold");
  for (auto _ : state) benchmark::DoNotOptimize(raster::resolve_system_font_bytes("Helvetica-Bold"));
}
BENCHMARK(BM_HostFontLookupCached);

}  // namespace
