// HTML to story of structured documents: a table of N rows (with a header and sibling-selector styling) and a
// list of N items nested ten deep. Rows (items) per second should stay flat as N grows.
#include <benchmark/benchmark.h>

#include <string>

#include "html/story.h"
#include "style/cascade/resolver.h"

namespace {

using namespace vellora;

std::string table_document(int rows) {
  std::string html = "<table><thead><tr><th>Item</th><th class=num>Qty</th><th class=num>Amount</th></tr></thead><tbody>";
  for (int i = 0; i < rows; ++i) {
    html += "<tr data-vlr=\"row=" + std::to_string(i) + "\"><td>Article " + std::to_string(i) +
            "</td><td class=num>" + std::to_string(i % 7 + 1) + "</td><td class=num>" + std::to_string(i * 3) +
            ".00</td></tr>";
  }
  return html + "</tbody></table>";
}

// Items spread over lists nested ten deep, so the builder recurses through list and item boxes.
std::string list_document(int items) {
  std::string html;
  int open = 0;
  for (int i = 0; i < items; ++i) {
    if (i % 50 == 0) {
      html += (open < 10 ? "<ul>" : "</ul><ul>");
      if (open < 10) ++open;
    }
    html += "<li>Entry " + std::to_string(i) + " <em>note</em></li>";
  }
  for (int i = 0; i < open; ++i) html += "</ul>";
  return html;
}

void run(benchmark::State& state, const std::string& html, const char* css, int64_t units) {
  style::StyleResolver r = style::StyleResolver::new_with_debug_and_viewport(css, std::nullopt, std::nullopt);
  for (auto _ : state) {
    auto s = html::html_to_story_with_resolver_and_fonts_and_report(html, r, nullptr, nullptr, nullptr, false, false,
                                                                    std::nullopt, std::nullopt);
    benchmark::DoNotOptimize(s.ok());
  }
  state.SetItemsProcessed(state.iterations() * units);
}

void BM_TableRowsToStory(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  run(state, table_document(rows), "td { padding: 2pt } tr + tr td { border-top: 0.5pt solid #ccc } .num { text-align: right }",
      rows);
  state.counters["rows"] = rows;
}
BENCHMARK(BM_TableRowsToStory)->Arg(625)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_NestedListItemsToStory(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  run(state, list_document(items), "li { margin: 1pt 0 } ul ul { padding-left: 12pt }", items);
  state.counters["items"] = items;
}
BENCHMARK(BM_NestedListItemsToStory)->Arg(125)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
