// Speed of the HTML document snapshot on a generated 1 MB document: the parse with its copy, a walk over every
// node, and selector queries.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "html/dom.h"
#include "html/select.h"

namespace {

using vellora::html::Dom;
using vellora::html::NodeId;

// 5,000 paragraphs with inline markup in divs nested at most 50 deep (the parser's time grows with the square
// of the depth, so real documents stay shallow), about 1 MB in all.
const std::string& document() {
  static const std::string text = [] {
    std::string s = "<!DOCTYPE html><html lang=en><head><title>Report</title></head><body>";
    int open = 0;
    for (int i = 0; i < 5000; ++i) {
      if (i % 50 == 0) {
        for (; open > 0; --open) s += "</div>";
      }
      s += "<div class=\"level l" + std::to_string(open) + "\">";
      ++open;
      std::string n = std::to_string(i);
      s += "<p id=p" + n + " data-vlr=\"row=" + n + "\">Paragraph " + n +
           " with <b>bold</b>, <em>emphasis</em> and <a href=\"#p" + n +
           "\">a link</a>; the remaining words fill the line to a realistic length for a printed report.</p>\n";
    }
    for (; open > 0; --open) s += "</div>";
    return s + "</body></html>";
  }();
  return text;
}

void BM_DomParse(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto r = Dom::parse(text);
    benchmark::DoNotOptimize(r.ok());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_DomParse)->Unit(benchmark::kMillisecond);

// Forms nested through stray end tags, each followed by text: the parser's own time grows with the square of n;
// keeping each form's last text in it must add no more than a linear cost.
void BM_DomParseNestedForms(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  std::string text;
  for (int i = 0; i < n; ++i) text += "<form><div></form>";
  text += "x";
  for (int i = 0; i < n; ++i) text += "</div>t";
  for (auto _ : state) {
    auto r = Dom::parse(text);
    benchmark::DoNotOptimize(r.ok());
  }
}
BENCHMARK(BM_DomParseNestedForms)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// Many forms each ending in text with a character reference, the case that decodes each form's part on its own.
void BM_DomParseFormsEndingInText(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 10000; ++i) text += "<form>Name &amp; address " + std::to_string(i) + "</form>after ";
  for (auto _ : state) {
    auto r = Dom::parse(text);
    benchmark::DoNotOptimize(r.ok());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_DomParseFormsEndingInText)->Unit(benchmark::kMillisecond);

// Every node through its child list, with names, attributes and text, as a tree walk does.
void BM_DomWalk(benchmark::State& state) {
  const Dom dom = *Dom::parse(document());
  for (auto _ : state) {
    std::size_t bytes = 0;
    std::vector<NodeId> stack{Dom::document()};
    while (!stack.empty()) {
      NodeId n = stack.back();
      stack.pop_back();
      bytes += dom.name(n).size() + dom.text(n).size();
      for (const auto& a : dom.attributes(n)) bytes += a.value.size();
      auto kids = dom.children(n);
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(dom.node_count()));
}
BENCHMARK(BM_DomWalk)->Unit(benchmark::kMillisecond);

void BM_DomSelect(benchmark::State& state) {
  const Dom dom = *Dom::parse(document());
  const auto list = vellora::html::SelectorList::parse("head title, body div p a[href]");
  for (auto _ : state) {
    auto found = vellora::html::select(dom, Dom::document(), *list);
    benchmark::DoNotOptimize(found.size());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(dom.elements().size()));
}
BENCHMARK(BM_DomSelect)->Unit(benchmark::kMillisecond);

}  // namespace
