// Paragraph layout: wrap, split and draw of a 100-page run of paragraphs (lines per second), the splits of one
// long paragraph carried across 100 pages (time per split at a given page), caches cold and warm; and, through
// the whole engine, one paragraph of about 450 pages against the same words as 450 one-page paragraphs, one long
// hyphenated word in a narrow box, and a paragraph whose white space is kept (pre-wrap) against the same text in
// normal white space; letter-spaced short paragraphs and one long letter-spaced paragraph.
#include <benchmark/benchmark.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "flowable/paragraph.h"
#include "font/registry.h"
#include "lib/vellora.h"

namespace {

using namespace vellora;
using types::Pt;

const Pt kFrameWidth = Pt::from_milli(451000);
const Pt kFrameHeight = Pt::from_milli(697000);

std::shared_ptr<const font::FontRegistry> new_registry() {
  auto r = std::make_shared<font::FontRegistry>();
  r->register_file_with_source(std::string(VELLORA_FIXTURES_DIR) + "/fonts/DejaVuSansMono.ttf",
                               font::FontSourceKind::File);
  return r;
}

// Words drawn from a fixed vocabulary by a fixed linear congruential sequence, so every run is the same.
std::string words(size_t count, uint32_t seed) {
  static const std::vector<std::string> vocab = [] {
    std::vector<std::string> v;
    const char* stems[] = {"layout", "page", "frame", "glyph", "kern", "line", "width", "table", "cell", "flow",
                           "split", "orphan", "widow", "margin", "border", "font", "text", "paint", "clip", "form"};
    for (int i = 0; i < 400; ++i) v.push_back(std::string(stems[i % 20]) + (i >= 20 ? std::to_string(i) : ""));
    return v;
  }();
  std::string out;
  uint32_t x = seed;
  for (size_t i = 0; i < count; ++i) {
    x = x * 1664525u + 1013904223u;
    if (i) out += ' ';
    out += vocab[(x >> 8) % vocab.size()];
  }
  return out;
}

flowable::Paragraph make_paragraph(std::string text, const std::shared_ptr<const font::FontRegistry>& reg) {
  flowable::TextStyle s;
  s.font_name = std::make_shared<const std::string>("DejaVu Sans Mono");
  s.font_size = Pt::from_milli(10000);
  return flowable::Paragraph(std::move(text)).with_style(s).with_font_registry(reg);
}

// A minimal page driver: wrap, split at the frame's rest, draw, next page. Returns the lines placed.
size_t run_story(const std::vector<flowable::Paragraph>& story, canvas::Canvas& canvas) {
  size_t lines = 0;
  Pt y;
  for (const flowable::Paragraph& p : story) {
    flowable::BoxedFlowable rest = p.clone_box();
    while (rest) {
      const Pt room = kFrameHeight - y;
      const flowable::WrapSize size = rest->wrap(kFrameWidth, room);
      if (size.second <= room) {
        rest->draw(canvas, Pt::zero(), y, kFrameWidth, room);
        lines += static_cast<const flowable::Paragraph&>(*rest).layout_lines(kFrameWidth)->size();
        y += size.second;
        rest.reset();
        break;
      }
      std::optional<flowable::SplitPair> halves = rest->split(kFrameWidth, room);
      if (halves) {
        halves->first->draw(canvas, Pt::zero(), y, kFrameWidth, room);
        lines += static_cast<const flowable::Paragraph&>(*halves->first).layout_lines(kFrameWidth)->size();
        rest = std::move(halves->second);
      }
      canvas.show_page();
      y = Pt::zero();
    }
  }
  return lines;
}

// About 100 pages of 12 pt lines: 600 paragraphs of 60 words.
std::vector<std::string> story_texts() {
  std::vector<std::string> t;
  for (uint32_t i = 0; i < 600; ++i) t.push_back(words(60, i + 1));
  return t;
}

void BM_StoryCold(benchmark::State& state) {
  const std::vector<std::string> texts = story_texts();
  size_t lines = 0;
  size_t pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto reg = new_registry();
    std::vector<flowable::Paragraph> story;
    for (const std::string& t : texts) story.push_back(make_paragraph(t, reg));
    state.ResumeTiming();
    canvas::Canvas canvas(Pt::from_milli(595000), Pt::from_milli(842000));
    lines += run_story(story, canvas);
    pages = canvas.pages().size();
  }
  state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
  state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_StoryCold)->Unit(benchmark::kMillisecond);

void BM_StoryWarm(benchmark::State& state) {
  auto reg = new_registry();
  std::vector<flowable::Paragraph> story;
  for (const std::string& t : story_texts()) story.push_back(make_paragraph(t, reg));
  {
    canvas::Canvas warmup(Pt::from_milli(595000), Pt::from_milli(842000));
    run_story(story, warmup);
  }
  size_t lines = 0;
  for (auto _ : state) {
    canvas::Canvas canvas(Pt::from_milli(595000), Pt::from_milli(842000));
    lines += run_story(story, canvas);
  }
  state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StoryWarm)->Unit(benchmark::kMillisecond);

// One paragraph of about 100 pages (58 lines a page); the argument is the page whose split is timed.
const std::vector<std::string>& long_tails() {
  static const std::vector<std::string> tails = [] {
    auto reg = new_registry();
    std::vector<std::string> out;
    flowable::BoxedFlowable rest = std::make_unique<flowable::Paragraph>(make_paragraph(words(40500, 7), reg));
    while (rest) {
      out.push_back(static_cast<const flowable::Paragraph&>(*rest).text());
      auto halves = rest->split(kFrameWidth, kFrameHeight);
      if (!halves) break;
      rest = std::move(halves->second);
    }
    return out;
  }();
  return tails;
}

void BM_LongParagraphSplitCold(benchmark::State& state) {
  const auto& tails = long_tails();
  const size_t page = std::min(static_cast<size_t>(state.range(0)), tails.size() - 1);
  auto reg = new_registry();
  for (auto _ : state) {
    state.PauseTiming();
    const flowable::Paragraph p = make_paragraph(tails[page], reg);
    state.ResumeTiming();
    benchmark::DoNotOptimize(p.split(kFrameWidth, kFrameHeight));
  }
  state.counters["pages_total"] = static_cast<double>(tails.size());
}
BENCHMARK(BM_LongParagraphSplitCold)->Arg(1)->Arg(50)->Arg(99)->Unit(benchmark::kMillisecond);

void BM_LongParagraphSplitWarm(benchmark::State& state) {
  const auto& tails = long_tails();
  const size_t page = std::min(static_cast<size_t>(state.range(0)), tails.size() - 1);
  const flowable::Paragraph p = make_paragraph(tails[page], new_registry());
  p.layout_lines(kFrameWidth);
  for (auto _ : state) benchmark::DoNotOptimize(p.split(kFrameWidth, kFrameHeight));
}
BENCHMARK(BM_LongParagraphSplitWarm)->Arg(1)->Arg(50)->Arg(99)->Unit(benchmark::kMillisecond);

// The words of about 450 A4 pages of 12 pt Helvetica: `paragraphs` paragraphs sharing them evenly.
std::string engine_document(size_t paragraphs) {
  constexpr size_t kWords = 450 * 435;
  std::string html;
  for (size_t i = 0; i < paragraphs; ++i) {
    html += "<p>" + words(kWords / paragraphs, static_cast<uint32_t>(i + 1)) + "</p>";
  }
  return html;
}

// Renders `html` to PDF bytes each iteration and counts its pages.
void render_engine(benchmark::State& state, const std::string& html) {
  auto engine = VelloraBuilder().build();
  if (!engine) {
    state.SkipWithError(engine.error().to_string().c_str());
    return;
  }
  for (auto _ : state) {
    auto pdf = engine->render_to_buffer(html, "");
    if (!pdf) {
      state.SkipWithError(pdf.error().to_string().c_str());
      return;
    }
    benchmark::DoNotOptimize(pdf->data());
  }
  auto doc = engine->render_to_document(html, "");
  state.counters["pages"] = doc ? static_cast<double>(doc->pages.size()) : 0.0;
}

void BM_EngineParagraphs(benchmark::State& state) {
  render_engine(state, engine_document(static_cast<size_t>(state.range(0))));
}
// 1: one paragraph of about 450 pages; 450: paragraphs of about one page each.
BENCHMARK(BM_EngineParagraphs)->Arg(1)->Arg(450)->Unit(benchmark::kMillisecond);

// The same 450 paragraphs with one word in seven broken by a hyphen or a soft hyphen (alternately) after its
// second letter, where lines may now end: 0 the plain words, 1 the marked ones.
std::string hyphenated(const std::string& text) {
  std::string out;
  size_t word = 0;
  bool soft = false;
  const auto letter = [&](size_t at) { return at < text.size() && std::isalpha(static_cast<unsigned char>(text[at])); };
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    const bool word_start = i == 0 || text[i - 1] == ' ' || text[i - 1] == '>';
    if (word_start && text[i] != '<' && text[i] != ' ' && word++ % 7 == 6 && letter(i + 1) && letter(i + 2)) {
      out += text[++i];
      out += soft ? "&shy;" : "-";
      soft = !soft;
    }
  }
  return out;
}

void BM_EngineHyphens(benchmark::State& state) {
  const std::string plain = engine_document(450);
  render_engine(state, state.range(0) ? hyphenated(plain) : plain);
}
BENCHMARK(BM_EngineHyphens)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One word of `parts` five-letter parts joined by hyphens, in a 20 pt box where no part fits: 0 a block, where
// each part stands whole on its line, 1 a table cell, where each part is cut by width. Time grows with the parts.
void BM_EngineHyphenatedWord(benchmark::State& state) {
  std::string word;
  for (int64_t i = 0; i < state.range(0); ++i) word += i == 0 ? "abcde" : "-abcde";
  const std::string html = state.range(1) ? "<table style='width: 20pt'><tr><td>" + word + "</td></tr></table>"
                                          : "<div style='width: 20pt'>" + word + "</div>";
  render_engine(state, html);
}
BENCHMARK(BM_EngineHyphenatedWord)
    ->ArgsProduct({{5000, 10000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// `count` words with a run of four spaces after every thirteenth, as typed notes have.
std::string typed_notes(size_t count) {
  std::string text = words(count, 7);
  std::string out;
  size_t gaps = 0;
  for (char c : text) {
    out += c;
    if (c == ' ' && ++gaps % 13 == 0) out += "   ";
  }
  return out;
}

// The lines of one paragraph of `range(0)` words at the frame's width, cold: 0 its white space collapsed, 1 kept
// (pre-wrap, wrapping at its spaces).
void BM_KeptSpacesLines(benchmark::State& state) {
  const auto reg = new_registry();
  const std::string text = typed_notes(static_cast<size_t>(state.range(0)));
  size_t lines = 0;
  for (auto _ : state) {
    flowable::Paragraph p = make_paragraph(text, reg);
    p.preserve_spaces = static_cast<uint8_t>(state.range(1));
    lines = p.layout_lines(kFrameWidth)->size();
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_KeptSpacesLines)
    ->ArgsProduct({{2000, 4000, 8000, 16000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The same paragraph through the whole engine: 0 `white-space: normal`, 1 `pre-wrap`.
void BM_EngineKeptSpaces(benchmark::State& state) {
  const char* ws = state.range(1) ? "pre-wrap" : "normal";
  render_engine(state, std::string("<p style='white-space: ") + ws + "'>" +
                           typed_notes(static_cast<size_t>(state.range(0))) + "</p>");
}
BENCHMARK(BM_EngineKeptSpaces)
    ->ArgsProduct({{2000, 4000, 8000, 16000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Letter-spaced text in a registered font is measured letter by letter: the lines of 8,000 paragraphs of twelve
// words each, cold, 0 without letter spacing, 1 spaced 1 pt.
void BM_LetterSpacedParagraphs(benchmark::State& state) {
  const auto reg = new_registry();
  std::vector<std::string> texts;
  for (uint32_t i = 0; i < 8000; ++i) texts.push_back(words(12, i + 1));
  size_t lines = 0;
  for (auto _ : state) {
    for (const std::string& t : texts) {
      flowable::Paragraph p = make_paragraph(t, reg);
      p.style.letter_spacing = Pt::from_milli(state.range(0) * 1000);
      lines += p.layout_lines(kFrameWidth)->size();
    }
  }
  state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LetterSpacedParagraphs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One paragraph of `range(0)` words spaced 1 pt, its lines at the frame's width, cold: time grows with the words.
void BM_LetterSpacedLongParagraph(benchmark::State& state) {
  const auto reg = new_registry();
  const std::string text = words(static_cast<size_t>(state.range(0)), 7);
  size_t lines = 0;
  for (auto _ : state) {
    flowable::Paragraph p = make_paragraph(text, reg);
    p.style.letter_spacing = Pt::one();
    lines = p.layout_lines(kFrameWidth)->size();
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_LetterSpacedLongParagraph)->Arg(16000)->Arg(32000)->Arg(64000)->Unit(benchmark::kMillisecond);

}  // namespace
