// Text measuring: the Latin-1 table path, shaped widths with cache hits and misses, the shared cache under 8
// threads, and unregistered names: a standard font's own widths against the estimate for any other name.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "font/registry.h"

namespace {

using namespace vellora;
using types::Pt;

const char* const kFont = "DejaVu Sans Mono";

font::FontRegistry& registry() {
  static font::FontRegistry* reg = [] {
    auto* r = new font::FontRegistry();
    r->register_file_with_source(std::string(VELLORA_FIXTURES_DIR) + "/fonts/DejaVuSansMono.ttf",
                                 font::FontSourceKind::File);
    return r;
  }();
  return *reg;
}

// Distinct words, more of them than the cache holds, so cycling through them always misses.
const std::vector<std::string>& shaped_words() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> w;
    for (int i = 0; i < 25000; ++i) w.push_back("\xE2\x82\xAC" + std::to_string(i) + " caf\xC3\xA9");
    return w;
  }();
  return words;
}

void BM_TableWidthDirect(benchmark::State& state) {
  const font::RegisteredFont* f = registry().resolve(kFont);
  const std::string text = "The quick brown fox jumps over the lazy dog, naïve café";
  for (auto _ : state) benchmark::DoNotOptimize(f->metrics.measure_text_width(Pt::from_milli(11000), text));
}
BENCHMARK(BM_TableWidthDirect);

void BM_TableWidthCached(benchmark::State& state) {
  const std::string text = "The quick brown fox jumps over the lazy dog, naïve café";
  for (auto _ : state) benchmark::DoNotOptimize(registry().measure_text_width(kFont, Pt::from_milli(11000), text));
}
BENCHMARK(BM_TableWidthCached);

// Unregistered names, as an ordinary render measures: a short word (line breaking) and a whole line.
const char* const kWord = "invoice";
const char* const kLine = "The quick brown fox jumps over the lazy dog, naïve café";

void BM_UnregisteredWidth(benchmark::State& state, const char* font, const char* text) {
  for (auto _ : state) benchmark::DoNotOptimize(registry().measure_text_width(font, Pt::from_milli(9000), text));
}
BENCHMARK_CAPTURE(BM_UnregisteredWidth, estimate_word, "Brand Sans", kWord);
BENCHMARK_CAPTURE(BM_UnregisteredWidth, standard_word, "Helvetica", kWord);
BENCHMARK_CAPTURE(BM_UnregisteredWidth, estimate_line, "Brand Sans", kLine);
BENCHMARK_CAPTURE(BM_UnregisteredWidth, standard_line, "Helvetica", kLine);

void BM_ShapedWidthHit(benchmark::State& state) {
  const std::string text = "Total \xE2\x82\xAC 42 \xE2\x80\x94 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
  for (auto _ : state) benchmark::DoNotOptimize(registry().measure_text_width(kFont, Pt::from_milli(11000), text));
}
BENCHMARK(BM_ShapedWidthHit);

void BM_ShapedWidthMiss(benchmark::State& state) {
  const auto& words = shaped_words();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(registry().measure_text_width(kFont, Pt::from_milli(9000), words[i]));
    i = (i + 1) % words.size();
  }
}
BENCHMARK(BM_ShapedWidthMiss);

// Eight threads measuring a working set of 2000 words that fits the cache: mostly hits, contending on the lock.
void BM_CacheEightThreads(benchmark::State& state) {
  const auto& words = shaped_words();
  size_t i = static_cast<size_t>(state.thread_index()) * 97;
  for (auto _ : state) {
    benchmark::DoNotOptimize(registry().measure_text_width(kFont, Pt::from_milli(10000), words[i % 2000]));
    i += 1;
  }
}
BENCHMARK(BM_CacheEightThreads)->Threads(8)->UseRealTime();

}  // namespace
