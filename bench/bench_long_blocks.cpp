// Long documents whose content sits in one block, rendered to PDF bytes through the whole engine: 32,000
// paragraphs at the top level and inside one <div>, a list of 16,000 items, and 4,000 items that each end a page.
// The block cases cost what the top-level one costs when a page's cut touches only that page's children.
#include <benchmark/benchmark.h>

#include <string>

#include "report_words.h"
#include "lib/vellora.h"

namespace {

using namespace vellora;

// `n` elements <tag>words</tag>, inside <open>...</close> when given.
std::string repeated(int n, const char* tag, int word_count, const char* open, const char* close) {
  std::string h = open;
  const std::string start = std::string("<") + tag + ">", end = std::string("</") + tag + ">";
  for (int k = 0; k < n; ++k) h += start + (word_count ? words(k, word_count) : std::to_string(k)) + end;
  return h + close;
}

void render(benchmark::State& state, const std::string& html, const char* css) {
  auto built = VelloraBuilder().build();
  if (!built) {
    state.SkipWithError(built.error().to_string().c_str());
    return;
  }
  const Vellora engine = std::move(built).value();
  for (auto _ : state) {
    auto doc = engine.render_to_buffer(html, css);
    if (!doc) {
      state.SkipWithError(doc.error().to_string().c_str());
      return;
    }
    benchmark::DoNotOptimize(doc->data());
  }
  auto doc = engine.render_to_document(html, css);
  state.counters["pages"] = doc ? static_cast<double>(doc->pages.size()) : 0.0;
}

void BM_ParagraphsTopLevel(benchmark::State& state) {
  render(state, repeated(static_cast<int>(state.range(0)), "p", 9, "", ""), "");
}

void BM_ParagraphsInOneDiv(benchmark::State& state) {
  render(state, repeated(static_cast<int>(state.range(0)), "p", 9, "<div>", "</div>"), "");
}

void BM_ListItems(benchmark::State& state) {
  render(state, repeated(static_cast<int>(state.range(0)), "li", 5, "<ul>", "</ul>"), "");
}

void BM_ListItemsBreakAfter(benchmark::State& state) {
  render(state, repeated(static_cast<int>(state.range(0)), "li", 0, "<ul>", "</ul>"), "li { break-after: page }");
}

}  // namespace

BENCHMARK(BM_ParagraphsTopLevel)->Arg(32000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParagraphsInOneDiv)->Arg(32000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListItems)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListItemsBreakAfter)->Arg(4000)->Unit(benchmark::kMillisecond);
