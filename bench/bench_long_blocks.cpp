// Long documents whose content sits in one block, rendered to PDF bytes through the whole engine: 32,000
// paragraphs at the top level and inside one <div>, paragraphs as the items of one flex column, a list of 16,000
// items, and 4,000 items that each end a page.
// The block cases cost what the top-level one costs when a page's cut touches only that page's children.
// Content inside deeply nested boxes (lists, blocks, bordered blocks, flex columns, table cells): a page's cut
// passes every level once, so a page costs time linear in the depth.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <iterator>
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
  const double pages = doc ? static_cast<double>(doc->pages.size()) : 0.0;
  state.counters["pages"] = pages;
  // Seconds a page: the time of one render over its pages.
  state.counters["s_per_page"] =
      benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ParagraphsTopLevel(benchmark::State& state) {
  render(state, repeated(static_cast<int>(state.range(0)), "p", 9, "", ""), "");
}

void BM_ParagraphsInOneDiv(benchmark::State& state) {
  render(state, repeated(static_cast<int>(state.range(0)), "p", 9, "<div>", "</div>"), "");
}

// The paragraphs as the items of one page-wide flex column: its pages cost what they place, as a div's do.
void BM_ParagraphsInFlexColumn(benchmark::State& state) {
  render(state,
         repeated(static_cast<int>(state.range(0)), "p", 9, "<div style=\"display: flex; flex-direction: column\">",
                  "</div>"),
         "");
}

void BM_ListItems(benchmark::State& state) {
  render(state, repeated(static_cast<int>(state.range(0)), "li", 5, "<ul>", "</ul>"), "");
}

void BM_ListItemsBreakAfter(benchmark::State& state) {
  render(state, repeated(static_cast<int>(state.range(0)), "li", 0, "<ul>", "</ul>"), "li { break-after: page }");
}

// The boxes nested around the content, opened `depth` times and closed again.
struct Nesting {
  const char* open;
  const char* close;
};
constexpr Nesting kNestings[] = {
    {"<ul><li>", "</li></ul>"},
    {"<div>", "</div>"},
    {"<div style=\"border: 0.5pt solid black\">", "</div>"},
    {"<div style=\"display: flex; flex-direction: column\">", "</div>"},
    {"<table><tr><td>", "</td></tr></table>"},
};
constexpr const char* kNestingNames[] = {"lists", "divs", "bordered", "flex_columns", "table_cells"};

std::string nested(const Nesting& n, int depth, const std::string& content) {
  std::string h;
  for (int d = 0; d < depth; ++d) h += n.open;
  h += content;
  for (int d = 0; d < depth; ++d) h += n.close;
  return h;
}

// 400 paragraphs of 60 words inside the nesting range(0), range(1) deep.
void BM_NestedParagraphs(benchmark::State& state) {
  const Nesting& n = kNestings[state.range(0)];
  state.SetLabel(kNestingNames[state.range(0)]);
  render(state, nested(n, static_cast<int>(state.range(1)), repeated(400, "p", 60, "", "")), "");
}

// One word of range(2) letters so large that it stands one letter a page, inside the nesting range(0), range(1)
// deep.
void BM_NestedLetterPages(benchmark::State& state) {
  const Nesting& n = kNestings[state.range(0)];
  state.SetLabel(kNestingNames[state.range(0)]);
  const std::string word(static_cast<size_t>(state.range(2)), 'x');
  render(state, nested(n, static_cast<int>(state.range(1)), "<p>" + word + "</p>"),
         "body { font-size: 1000000%; word-break: break-all }");
}

void nesting_args(benchmark::internal::Benchmark* b, int64_t extra) {
  for (int64_t kind = 0; kind < static_cast<int64_t>(std::size(kNestings)); ++kind) {
    for (int64_t depth : {16, 32, 64, 128}) {
      if (extra) {
        b->Args({kind, depth, extra});
      } else {
        b->Args({kind, depth});
      }
    }
  }
}

}  // namespace

// Real time: the engine lays out and writes pages on threads of its own.
BENCHMARK(BM_NestedParagraphs)
    ->Apply([](auto* b) { nesting_args(b, 0); })
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedLetterPages)
    ->Apply([](auto* b) { nesting_args(b, 500); })
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedLetterPages)->Args({0, 128, 5000})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParagraphsTopLevel)->Arg(32000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParagraphsInOneDiv)->Arg(32000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParagraphsInFlexColumn)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListItems)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListItemsBreakAfter)->Arg(4000)->Unit(benchmark::kMillisecond);
