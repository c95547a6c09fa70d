// The layout driver on an 80-page report of headings and paragraphs: pages per second, eager and lazy, and the
// perf log's own spans for the same run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "flowable/paragraph.h"
#include "font/registry.h"
#include "lib/layout_driver.h"
#include "lib/render_context.h"
#include "lib/vellora.h"

namespace {

using namespace vellora;

constexpr int kSections = 172;  // about 80 A4 pages

// The 21 words that paragraph_text draws from.
const char* const kWords[] = {"layout", "engine", "page", "frame", "paragraph", "report", "quarterly", "figures",
                              "were", "reviewed", "by", "the", "committee", "and", "found", "consistent", "with",
                              "earlier", "estimates", "of", "growth"};

std::string paragraph_text(int seed, int words) {
  std::string t;
  for (int i = 0; i < words; ++i) {
    if (i) t += ' ';
    // The index formula is (seed·7 + i·3 + i/5) mod 21, so the text is the same on every run; for
    // example, seed 0 gives index 0 "layout" at i = 0 and index 16 "with" at i = 5.
    t += kWords[(seed * 7 + i * 3 + i / 5) % (sizeof kWords / sizeof *kWords)];
  }
  return t;
}

flowable::TextStyle text_style(double size) {
  flowable::TextStyle st;
  st.font_name = std::make_shared<const std::string>("DejaVu Sans Mono");
  st.font_size = types::Pt::from_f32(static_cast<float>(size));
  // Line height is 1.2 × size; for example, 11 pt text gets 13.2 pt lines.
  st.line_height = types::Pt::from_f32(static_cast<float>(size * 1.2));
  st.line_height_normal = false;
  return st;
}

// Per section a heading and three paragraphs of 60 to 120 words, measured with the engine's fonts.
std::vector<flowable::BoxedFlowable> report_story(const Vellora& engine) {
  std::vector<flowable::BoxedFlowable> s;
  for (int i = 0; i < kSections; ++i) {
    auto heading = flowable::Paragraph("Section " + std::to_string(i + 1) + " " + paragraph_text(i, 4))
                       .with_style(text_style(18))
                       .with_font_registry(engine.font_registry());
    // Headings must not be split across a page break.
    heading.pagination_spec.break_inside = flowable::BreakInside::Avoid;
    s.push_back(std::make_unique<flowable::Paragraph>(std::move(heading)));
    for (int p = 0; p < 3; ++p) {
      // Paragraph length is 60 + 20·((i + p) mod 4) words, that is 60, 80, 100 or 120; for
      // example, i = 1 and p = 2 give 120.
      s.push_back(std::make_unique<flowable::Paragraph>(flowable::Paragraph(paragraph_text(i + p, 60 + 20 * ((i + p) % 4)))
                                                            .with_style(text_style(11))
                                                            .with_font_registry(engine.font_registry())));
    }
  }
  return s;
}

VelloraBuilder with_font(VelloraBuilder b) {
  // Registers the font file that the styles name as "DejaVu Sans Mono".
  b.register_font_file(std::string(VELLORA_FIXTURES_DIR) + "/fonts/DejaVuSansMono.ttf");
  return b;
}

Vellora make_engine(VelloraBuilder b) {
  auto e = std::move(b).build();
  // Without an engine no benchmark can run, so a failed build aborts the process.
  if (!e) std::abort();
  return std::move(e).value();
}

void run(benchmark::State& state, const Vellora& engine) {
  // Built once, outside the timed loop, with no CSS; every pass reuses its page templates.
  auto ctx = engine.build_render_context("", 0);
  // The factory ignores the glyph report and builds a new story on each call. It captures engine
  // by reference, so the engine must outlive it.
  const lib::StoryFactory story = [&engine](glyph_report::GlyphReport*) { return report_story(engine); };
  size_t pages = 0;
  for (auto _ : state) {
    auto r = lib::run_layout_passes(engine, 0, story, ctx.page_templates, nullptr);
    if (!r) state.SkipWithError("layout failed");
    pages += r->document.pages.size();
    benchmark::DoNotOptimize(r->document.pages.data());
  }
  // Average pages per layout run.
  state.counters["pages"] = static_cast<double>(pages) / static_cast<double>(state.iterations());
  // kIsRate divides the total pages by elapsed time, giving pages per second.
  state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
}

void BM_LayoutEager(benchmark::State& state) { run(state, make_engine(with_font(VelloraBuilder{}))); }
BENCHMARK(BM_LayoutEager)->Unit(benchmark::kMillisecond);

void BM_LayoutLazyTwoPasses(benchmark::State& state) {
  VelloraBuilder b;
  b.layout_strategy = LayoutStrategy::Lazy;
  b.accept_lazy_layout_cost = true;
  // The budget is set far beyond any run's length.
  b.lazy_budget_ms = 1e9;
  run(state, make_engine(with_font(std::move(b))));
}
BENCHMARK(BM_LayoutLazyTwoPasses)->Unit(benchmark::kMillisecond);

// The sum and count of the "ms" values of the perf spans with a name.
std::pair<double, int> span_ms(const std::filesystem::path& log, const std::string& name) {
  std::ifstream in(log);
  std::string line;
  double sum = 0;
  int n = 0;
  // The needle includes the closing quote, so "css.parse" does not also match longer names that
  // start with it.
  const std::string needle = "\"name\":\"" + name + "\"";
  while (std::getline(in, line)) {
    // Only span records with the exact name are counted; any other line is skipped.
    if (line.find("perf.span") == std::string::npos || line.find(needle) == std::string::npos) continue;
    const auto at = line.find("\"ms\":");
    if (at == std::string::npos) continue;
    // Five characters of "\"ms\":" are skipped; stod stops at the first non-numeric character, so
    // "\"ms\":1.25}" adds 1.25.
    sum += std::stod(line.substr(at + 5));
    ++n;
  }
  return {sum, n};
}

double mean_span_ms(const std::filesystem::path& log, const std::string& name) {
  const auto [sum, n] = span_ms(log, name);
  // With no matching spans it returns 0 instead of dividing by zero.
  return n ? sum / n : 0.0;
}

void BM_LayoutEagerWithPerfLog(benchmark::State& state) {
  // The process id in the file name keeps concurrent benchmark processes from sharing a log.
  const auto path = std::filesystem::temp_directory_path() /
                    ("vellora_bench_layout_" + std::to_string(::getpid()) + ".log");
  size_t pages = 0;
  {
    // The engine lives in this inner block, so it is destroyed before the log files are removed at
    // the end of the function.
    VelloraBuilder b;
    b.perf_out = path.string();
    const Vellora engine = make_engine(with_font(std::move(b)));
    const lib::StoryFactory story = [&engine](glyph_report::GlyphReport*) { return report_story(engine); };
    for (auto _ : state) {
      // The render context is built inside the timed loop, so each iteration parses the CSS and
      // records its own css.parse span.
      auto ctx = engine.build_render_context("h1 { font-size: 20pt } p { margin: 0 0 6pt }", 0);
      auto r = lib::run_layout_passes(engine, 0, story, ctx.page_templates, nullptr);
      if (!r) state.SkipWithError("layout failed");
      pages += r->document.pages.size();
    }
    // The log is flushed before the file is read, so spans still buffered are counted.
    engine.perf_log()->flush();
    state.counters["css_parse_ms"] = mean_span_ms(path, "css.parse");
    state.counters["layout_strategy_ms"] = mean_span_ms(path, "layout.strategy");
  }
  state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  std::filesystem::remove(path);
  // The hot-summary file whose path is derived from the log path is removed too.
  std::filesystem::remove(perf::hot_summary_path(path.string()));
}
BENCHMARK(BM_LayoutEagerWithPerfLog)->Unit(benchmark::kMillisecond);

// The same report as HTML: the story is built from the markup on every pass, so the story's own spans show.
std::string report_html() {
  std::string html = "<html><body>";
  for (int i = 0; i < kSections; ++i) {
    // These headings and paragraphs use the same seeds and lengths as report_story, so both
    // benchmarks lay out the same text.
    html += "<h1>Section " + std::to_string(i + 1) + " " + paragraph_text(i, 4) + "</h1>";
    for (int p = 0; p < 3; ++p) html += "<p>" + paragraph_text(i + p, 60 + 20 * ((i + p) % 4)) + "</p>";
  }
  return html + "</body></html>";
}

void BM_LayoutHtmlReportWithPerfLog(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("vellora_bench_layout_html_" + std::to_string(::getpid()) + ".log");
  const std::string html = report_html();
  // The CSS reproduces text_style: the mono font, 18 pt headings that avoid breaks, and 11 pt
  // paragraphs with 1.2 line height.
  const char* const css =
      "body { font-family: 'DejaVu Sans Mono' } h1 { font-size: 18pt; break-inside: avoid } "
      "p { font-size: 11pt; line-height: 1.2; margin: 0 0 6pt }";
  size_t pages = 0;
  {
    VelloraBuilder b;
    b.perf_out = path.string();
    const Vellora engine = make_engine(with_font(std::move(b)));
    for (auto _ : state) {
      auto ctx = engine.build_render_context(css, 0);
      // The story is built from the markup on every pass, so each iteration records the story
      // spans below.
      auto r = engine.build_document_with_layout_strategy(0, html, ctx.page_templates, ctx.resolver, nullptr);
      if (!r) state.SkipWithError("layout failed");
      pages += r->document.pages.size();
    }
    engine.perf_log()->flush();
    const double runs = static_cast<double>(state.iterations());
    state.counters["pages"] = static_cast<double>(pages) / runs;
    state.counters["css_parse_ms"] = mean_span_ms(path, "css.parse");
    state.counters["layout_strategy_ms"] = mean_span_ms(path, "layout.strategy");
    // Per document: the story spans summed over every element they time.
    for (const char* name : {"story.parse_html", "story.style.root", "story.style.body", "story.style.compute",
                             "story.flowables"}) {
      // These spans fire once per element, so they are summed over the whole log and divided by
      // the number of runs to give milliseconds per document.
      state.counters[std::string(name) + "_ms"] = span_ms(path, name).first / runs;
    }
  }
  state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  std::filesystem::remove(path);
  std::filesystem::remove(perf::hot_summary_path(path.string()));
}
BENCHMARK(BM_LayoutHtmlReportWithPerfLog)->Unit(benchmark::kMillisecond);

}  // namespace
