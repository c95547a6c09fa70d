// HTML to story for a 1 MB document (5,000 paragraphs in divs at most 50 levels deep): throughput, and the
// shares of parsing, styling and story building in it. Also paragraphs split around linked pictures and breaks,
// with generated text, at doubling counts.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "html/dom.h"
#include "html/element_record.h"
#include "html/story.h"
#include "style/cascade/resolver.h"

namespace {

using namespace vellora;

// 100 groups of 50 paragraphs; group g sits 1 + g % 50 divs deep, so nesting goes up to 50 levels.
std::string make_document() {
  const std::string words =
      "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et "
      "dolore magna aliqua. Ut enim ad minim veniam.";
  std::string html = "<!doctype html><html><head><title>Report</title></head><body>";
  for (int g = 0; g < 100; ++g) {
    int depth = 1 + g % 50;
    for (int d = 0; d < depth; ++d) html += "<div class=\"box level" + std::to_string(d % 5) + "\">";
    for (int p = 0; p < 50; ++p) {
      html += "<p class=\"t\">Paragraph " + std::to_string(g * 50 + p) + ": <em>" + words.substr(0, 40) + "</em>" +
              words.substr(40) + "</p>\n";
    }
    for (int d = 0; d < depth; ++d) html += "</div>";
  }
  return html + "</body></html>";
}

const char* const kCss =
    "body { font-family: Helvetica; } .box { padding: 2pt; } .level0 { border-left: 1pt solid #999; } "
    ".t { margin: 4pt 0; line-height: 1.3; } p em { font-style: italic; } div.box > p:first-child { color: #333; }";

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The styles of every element in document order with its ancestor records, as the story builder asks for them.
void style_all(const html::Dom& dom, const style::StyleResolver& r) {
  struct Open {
    html::NodeId node;
    style::ComputedStyle style;
  };
  std::vector<Open> open;
  std::vector<style::ElementInfo> ancestors;
  style::ComputedStyle root = r.default_style();
  for (html::NodeId e : dom.elements()) {
    auto parent = dom.parent(e);
    while (!open.empty() && (!parent || open.back().node != *parent)) {
      open.pop_back();
      ancestors.pop_back();
    }
    style::ElementInfo info = html::element_info(dom, e, r.has_sibling_selectors());
    style::ComputedStyle s =
        r.compute_style(info, open.empty() ? root : open.back().style, dom.attribute(e, "style"), ancestors);
    benchmark::DoNotOptimize(s.display);
    open.push_back({e, std::move(s)});
    ancestors.push_back(std::move(info));
  }
}

void BM_HtmlToStory(benchmark::State& state) {
  const std::string html = make_document();
  const style::StyleResolver r = style::StyleResolver::new_with_debug_and_viewport(kCss, std::nullopt, std::nullopt);
  double parse_ms = 0, style_ms = 0, total_ms = 0;
  std::size_t boxes = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    auto story = html::html_to_story_with_resolver_and_fonts_and_report(html, r, nullptr, nullptr, nullptr, false,
                                                                        false, std::nullopt, std::nullopt);
    total_ms += ms_since(t0);
    boxes = story ? story->size() : 0;
    state.PauseTiming();
    auto t1 = std::chrono::steady_clock::now();
    auto dom = html::Dom::parse(html);
    parse_ms += ms_since(t1);
    auto t2 = std::chrono::steady_clock::now();
    style_all(*dom, r);
    style_ms += ms_since(t2);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(html.size()));
  state.counters["input_MB"] = static_cast<double>(html.size()) / 1e6;
  state.counters["story_boxes"] = static_cast<double>(boxes);
  state.counters["parse_share"] = parse_ms / total_ms;
  state.counters["style_share"] = style_ms / total_ms;
  state.counters["build_share"] = (total_ms - parse_ms - style_ms) / total_ms;
}
BENCHMARK(BM_HtmlToStory)->Unit(benchmark::kMillisecond);

// Paragraphs each split by a linked picture and a break around a code run, under a print sheet's link suffix and a
// paragraph label: the runs keep the paragraph's white space and its label, and the links draw no suffix.
void BM_SplitParagraphsToStory(benchmark::State& state) {
  std::string html = "<body>";
  for (int64_t i = 0; i < state.range(0); ++i) {
    html += "<p class=\"n\">Build <a href=\"#\"><img src=\"x.png\" width=\"20\" height=\"10\"></a> <code>make check " +
            std::to_string(i) + " --all</code><br>passed in <a href=\"#\">run</a> " + std::to_string(i) + "</p>\n";
  }
  html += "</body>";
  const style::StyleResolver r = style::StyleResolver::new_with_debug_and_viewport(
      "a[href]::after { content: \" (link)\" } .n::before { content: \"Note: \" }", std::nullopt, std::nullopt);
  std::size_t boxes = 0;
  for (auto _ : state) {
    auto story = html::html_to_story_with_resolver_and_fonts_and_report(html, r, nullptr, nullptr, nullptr, false,
                                                                        false, std::nullopt, std::nullopt);
    boxes = story ? story->size() : 0;
  }
  state.counters["story_boxes"] = static_cast<double>(boxes);
}
BENCHMARK(BM_SplitParagraphsToStory)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
