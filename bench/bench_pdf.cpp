// PDF writer throughput: a 1,000-page text document, prose in a registered font (whole documents, and the text
// runs alone), a 200-page image-heavy document, and the parallel zlib encoder against single-threaded zlib.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "base/base64.h"
#include "base/peak_memory.h"
#include "base/pool.h"
#include "font/registry.h"
#include "flate_native/deflate.h"
#include "pdf/image_tools.h"
#include "pdf/writer.h"

namespace {

using namespace vellora;

// from_milli takes thousandths of a point, so pt(612) passes 612000; only whole points can be
// built with this helper.
types::Pt pt(int64_t v) { return types::Pt::from_milli(v * 1000); }

// Appends words drawn by rng, separated by spaces, until the line reaches 80 bytes, so most lines
// run a few bytes past 80. Sizes count bytes, so the multibyte entries weigh more than their
// visible characters.
std::string sample_line(std::mt19937& rng) {
  static const char* words[] = {"layout", "engine", "paginated", "document", "table", "row", "cell", "header",
                                "style", "cascade", "glyph", "width", "margin", "caf\xC3\xA9", "\xE2\x80\x94"};
  std::string s;
  while (s.size() < 80) {
    if (!s.empty()) s += ' ';
    // The 15 here matches the number of entries in words; a word added to the list without raising
    // it is never drawn.
    s += words[rng() % 15];
  }
  return s;
}

// Seed 42 is fixed, so every call returns the same text. Without a font argument, p % 2 alternates
// the pages between Times-Roman and Helvetica, so both standard fonts are used in one document.
canvas::Document text_document(int pages, const char* font = nullptr) {
  std::mt19937 rng(42);
  canvas::Document d;
  d.page_size = {pt(612), pt(792)};
  for (int p = 0; p < pages; ++p) {
    canvas::Page page;
    // The conditional groups as font ? font : (p % 2 ? ...), so a given font replaces the
    // alternation on every page.
    page.commands.push_back(canvas::SetFontName{font ? font : p % 2 ? "Times-Roman" : "Helvetica"});
    page.commands.push_back(canvas::SetFontSize{pt(10)});
    for (int l = 0; l < 55; ++l) {
      page.commands.push_back(canvas::DrawString{pt(54), pt(40 + 13 * l), sample_line(rng)});
    }
    // Each page also strokes one grey rule from x 54 to 558 at y 30, so path commands are written
    // alongside the text.
    page.commands.push_back(canvas::SetStrokeColor{{0.2f, 0.2f, 0.2f}});
    page.commands.push_back(canvas::MoveTo{pt(54), pt(30)});
    page.commands.push_back(canvas::LineTo{pt(558), pt(30)});
    page.commands.push_back(canvas::Stroke{});
    d.pages.push_back(std::move(page));
  }
  return d;
}

// A 256-colour-ramp RGBA image whose pixels depend on `seed`, so every image of the document is distinct.
std::string png_bytes(uint32_t w, uint32_t h, uint32_t seed) {
  std::string samples;
  samples.reserve(size_t{w} * h * 4);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      // Four bytes per pixel in R, G, B, A order, each wrapped to a byte by & 0xFF. With seed 3,
      // pixel (0,0) gets R = 3, G = 3 and B = 0 + 21 = 21.
      samples += static_cast<char>((x + seed) & 0xFF);
      samples += static_cast<char>((y * 3 + seed) & 0xFF);
      samples += static_cast<char>(((x ^ y) + seed * 7) & 0xFF);
      // The first eight columns have alpha 128 and the rest 255, so every image carries a partly
      // transparent alpha channel.
      samples += static_cast<char>(x < 8 ? 128 : 255);
    }
  }
  return pdf::testing::make_rgba_png(w, h, samples);
}

// Each page draws two 256 x 256 PNGs with seeds p * 2 and p * 2 + 1, embedded in the command as
// base64 data URIs rather than file paths, plus one caption string.
canvas::Document image_document(int pages) {
  canvas::Document d;
  d.page_size = {pt(612), pt(792)};
  for (int p = 0; p < pages; ++p) {
    canvas::Page page;
    for (int i = 0; i < 2; ++i) {
      const std::string uri = "data:image/png;base64," + base::base64_encode(png_bytes(256, 256, p * 2 + i));
      // x = 50 + 260 * i places the two 250 pt squares at 50 and 310, leaving 10 pt between them.
      page.commands.push_back(canvas::DrawImage{pt(50 + 260 * i), pt(100), pt(250), pt(250), uri});
    }
    page.commands.push_back(canvas::DrawString{pt(50), pt(400), "Figure " + std::to_string(p)});
    d.pages.push_back(std::move(page));
  }
  return d;
}

// Writes the whole document once per iteration. Only the last run's size is kept, so bytes
// processed multiplies that size by the iteration count, and a failed write leaves 0. The registry
// defaults to null.
void run_document(benchmark::State& state, const canvas::Document& doc,
                  std::shared_ptr<const font::FontRegistry> registry = nullptr) {
  uint64_t bytes = 0;
  for (auto _ : state) {
    auto pdf = pdf::document_to_pdf_with_metrics_and_registry_with_logs(doc, registry, {}, std::nullopt, std::nullopt);
    bytes = pdf.ok() ? pdf->size() : 0;
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
  // kIsRate divides the total of pages times iterations by the elapsed time, giving pages per
  // second.
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(doc.pages.size() * state.iterations()), benchmark::Counter::kIsRate);
  // Decimal megabytes of the last output: 2,500,000 bytes reports 2.5.
  state.counters["pdf_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_TextDocument1000Pages(benchmark::State& state) {
  // The static document is built once on the first call and shared by every run, so its generation
  // stays outside the timed loop.
  static const canvas::Document doc = text_document(1000);
  run_document(state, doc);
}
BENCHMARK(BM_TextDocument1000Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same text in an embedded composite font, shaped, with widths and ToUnicode written at the end.
void BM_TextDocument1000PagesEmbeddedFont(benchmark::State& state) {
  // Every page uses DejaVu Sans Mono; the registry is built once and loads the file from the
  // directory given by VELLORA_FIXTURES_DIR at compile time.
  static const canvas::Document doc = text_document(1000, "DejaVu Sans Mono");
  static const std::shared_ptr<const font::FontRegistry> registry = [] {
    auto r = std::make_shared<font::FontRegistry>();
    r->register_file_with_source(VELLORA_FIXTURES_DIR "/fonts/DejaVuSansMono.ttf", font::FontSourceKind::File);
    return r;
  }();
  run_document(state, doc, registry);
}
BENCHMARK(BM_TextDocument1000PagesEmbeddedFont)->Unit(benchmark::kMillisecond)->UseRealTime();

// A system font path; the prose benchmarks skip when the registry ends up with no fonts from it.
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Prose: words of a 3,000-word vocabulary drawn with Zipf frequencies (as running text repeats its words), 55
// lines of about 90 characters per page, in DejaVu Sans at 10 pt.
canvas::Document prose_document(int pages) {
  // Seed 7 is fixed. Each vocabulary entry has 2 + rng() % 9 letters, so 2 to 10, taken from the
  // 26-letter string.
  std::mt19937 rng(7);
  std::vector<std::string> vocabulary;
  for (int i = 0; i < 3000; ++i) {
    std::string w;
    const int n = 2 + static_cast<int>(rng() % 9);
    for (int k = 0; k < n; ++k) w += "etaoinshrdlucmfwypvbgkqjxz"[rng() % 26];
    vocabulary.push_back(std::move(w));
  }
  std::vector<double> weights;
  // Weights 1/(i+1) make word 0 drawn twice as often as word 1 and 1000 times as often as word
  // 999.
  for (int i = 0; i < 3000; ++i) weights.push_back(1.0 / (i + 1));
  std::discrete_distribution<int> pick(weights.begin(), weights.end());
  canvas::Document d;
  d.page_size = {pt(612), pt(792)};
  for (int p = 0; p < pages; ++p) {
    canvas::Page page;
    page.commands.push_back(canvas::SetFontName{"DejaVu Sans"});
    page.commands.push_back(canvas::SetFontSize{pt(10)});
    for (int l = 0; l < 55; ++l) {
      std::string line;
      while (line.size() < 90) {
        if (!line.empty()) line += ' ';
        line += vocabulary[pick(rng)];
      }
      if (l % 11 == 0) line += '.';
      page.commands.push_back(canvas::DrawString{pt(54), pt(40 + 13 * l), line});
    }
    d.pages.push_back(std::move(page));
  }
  return d;
}

// Each call builds a fresh registry; both prose benchmarks keep their own static copy.
std::shared_ptr<const font::FontRegistry> dejavu_registry() {
  auto r = std::make_shared<font::FontRegistry>();
  r->register_file_with_source(kDejaVuSans, font::FontSourceKind::File);
  return r;
}

// 300 pages of prose in a registered composite font: shaped runs, subset font, compressed streams.
void BM_ProseDocument300PagesRegisteredFont(benchmark::State& state) {
  static const canvas::Document doc = prose_document(300);
  static const std::shared_ptr<const font::FontRegistry> registry = dejavu_registry();
  // An empty font list means nothing was registered from kDejaVuSans. SkipWithError returns void,
  // so it can stand in the return statement.
  if (registry->fonts().empty()) return state.SkipWithError("DejaVu Sans is not installed");
  run_document(state, doc, registry);
}
BENCHMARK(BM_ProseDocument300PagesRegisteredFont)->Unit(benchmark::kMillisecond);

// The writer's text runs alone: the same 300 pages translated into content text by a fresh writer (as each
// document gets one), without page objects, compression or fonts.
void BM_TextRuns300PagesRegisteredFont(benchmark::State& state) {
  static const canvas::Document doc = prose_document(300);
  static const std::shared_ptr<const font::FontRegistry> registry = dejavu_registry();
  if (registry->fonts().empty()) return state.SkipWithError("DejaVu Sans is not installed");
  // text_bytes is reset in each iteration, so content_MB reports one pass over the 300 pages
  // rather than a total across iterations.
  uint64_t text_bytes = 0;
  for (auto _ : state) {
    std::string bytes;
    // A new writer per iteration, writing into a local string with the same 612 x 792 pt page
    // size; only render_commands is called on it.
    auto w = pdf::PdfStreamWriter::create(pdf::Sink::memory(bytes), pt(612), pt(792), registry, {}, std::nullopt,
                                          std::nullopt);
    if (!w) return state.SkipWithError("writer refused the options");
    text_bytes = 0;
    for (size_t i = 0; i < doc.pages.size(); ++i) {
      // i passes the page's index, and the text size counts 0 for a page whose rendering fails.
      auto text = w->render_commands(doc.pages[i].commands, pt(792), false, i);
      text_bytes += text ? text->size() : 0;
    }
    benchmark::DoNotOptimize(text_bytes);
  }
  state.counters["content_MB"] = static_cast<double>(text_bytes) / 1e6;
}
BENCHMARK(BM_TextRuns300PagesRegisteredFont)->Unit(benchmark::kMillisecond);

void BM_ImageDocument200Pages(benchmark::State& state) {
  static const canvas::Document doc = image_document(200);
  run_document(state, doc);
}
BENCHMARK(BM_ImageDocument200Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

// One picture at the pixel budget: an 8192 x 8192 RGBA PNG file (256 MiB of pixels) written into a one-page
// document. Reports the peak resident memory above the baseline, which stays under twice the decoded size.
void BM_ImageDocumentPixelBudgetPng(benchmark::State& state) {
  // The 8192 x 8192 PNG is generated once and written to a fixed /tmp path, so the draw command
  // names a file. If fopen fails, nothing is written and the path is returned anyway.
  static const std::string path = [] {
    const std::string png = pdf::testing::make_ramp_rgba_png(8192, 8192);
    std::string p = "/tmp/vellora_bench_8192.png";
    if (FILE* f = std::fopen(p.c_str(), "wb")) {
      std::fwrite(png.data(), 1, png.size(), f);
      std::fclose(f);
    }
    return p;
  }();
  canvas::Document doc;
  doc.page_size = {pt(612), pt(792)};
  // 600 pt square at (6, 6) on a 612 pt wide page, leaving 6 pt on each side.
  doc.pages.push_back(canvas::Page{{canvas::DrawImage{pt(6), pt(6), pt(600), pt(600), path}}});
  double peak_mib = 0;
  uint64_t bytes = 0;
  for (auto _ : state) {
    // Peak resident memory is taken around the lambda alone; an empty result reports -1.
    const auto peak = vellora::testing::peak_rss_above_baseline([&] {
      auto pdf = pdf::document_to_pdf_with_metrics_and_registry_with_logs(doc, nullptr, {}, std::nullopt, std::nullopt);
      bytes = pdf.ok() ? pdf->size() : 0;
    });
    peak_mib = peak ? static_cast<double>(*peak) / (1024.0 * 1024.0) : -1;
  }
  // A constant, not a measurement: 8192 * 8192 * 4 = 268,435,456 bytes, which is 256 MiB.
  state.counters["decoded_MiB"] = 256;
  state.counters["peak_MiB"] = peak_mib;
  state.counters["pdf_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ImageDocumentPixelBudgetPng)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// At least 32 MiB of content-stream-like text, built once: BT/ET blocks with a random offset under
// 800 and an 80-plus byte line each, so the encoders see repetitive page-like input.
const std::string& deflate_input() {
  static const std::string input = [] {
    std::mt19937 rng(7);
    std::string s;
    while (s.size() < 32u * 1024 * 1024) s += "BT\n/F1 10 Tf\n54 " + std::to_string(rng() % 800) + " Td\n(" + sample_line(rng) + ") Tj\nET\n";
    return s;
  }();
  return input;
}

// compressBound sizes the buffer for any input of this length. Only the wall time of compress2 is
// returned, and the output is discarded.
double zlib_seconds(const std::string& in, int level) {
  uLongf cap = compressBound(in.size());
  std::string out(cap, '\0');
  const auto t0 = std::chrono::steady_clock::now();
  compress2(reinterpret_cast<Bytef*>(out.data()), &cap, reinterpret_cast<const Bytef*>(in.data()), in.size(), level);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The buffer is exactly in.size(), so a stream that inflates to more bytes fails the Z_OK check; a
// stream that inflates to fewer fails the length check.
bool inflates_to(const std::string& z, const std::string& in) {
  std::string out(in.size(), '\0');
  uLongf len = out.size();
  return uncompress(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(z.data()),
                    z.size()) == Z_OK &&
         len == in.size() && out == in;
}

// state.range(0): worker threads (0 = all cores).
void BM_ParallelDeflate(benchmark::State& state) {
  const std::string& in = deflate_input();
  // Argument 0 means base::pool_concurrency(), and argument 1 runs a single worker.
  const int threads = state.range(0) == 0 ? base::pool_concurrency() : static_cast<int>(state.range(0));
  // Both zlib references are timed once per benchmark run, outside the timed loop; they are
  // reported only as counters. Z_DEFAULT_COMPRESSION is zlib's level 6.
  const double zlib6 = zlib_seconds(in, Z_DEFAULT_COMPRESSION);
  const double zlib1 = zlib_seconds(in, 1);
  std::string z;
  for (auto _ : state) {
    base::with_pool_concurrency(threads, [&] { z = flate_native::zlib_deflate_parallel(in); });
    benchmark::DoNotOptimize(z.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(in.size() * state.iterations()));
  state.counters["threads"] = threads;
  // Taken from the last iteration's output: a 4 MiB result from 32 MiB of input reports 12.5.
  state.counters["ratio_pct"] = 100.0 * static_cast<double>(z.size()) / static_cast<double>(in.size());
  // The round trip is checked once, after the loop, so its cost is not timed.
  state.counters["valid_zlib"] = inflates_to(z, in) ? 1 : 0;
  state.counters["zlib6_MB/s"] = static_cast<double>(in.size()) / 1e6 / zlib6;
  state.counters["zlib1_MB/s"] = static_cast<double>(in.size()) / 1e6 / zlib1;
}
BENCHMARK(BM_ParallelDeflate)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
