// Parsing speed of the CSS layer on a generated 1 MB style sheet: tokenizer alone and the whole parse.
#include <benchmark/benchmark.h>

#include <string>

#include "css/stylesheet.h"
#include "css/tokenizer.h"

namespace {

// About 1 MB of rules, @media blocks and custom properties, in the mix a real document sheet has.
const std::string& sheet() {
  // The lambda runs only on the first call, so the 1 MB sheet is generated once and every
  // benchmark reuses the same string.
  static const std::string text = [] {
    std::string s;
    int i = 0;
    // Each pass appends three blocks, so the sheet ends up just over 1,048,576 bytes, by less than
    // one pass's worth.
    while (s.size() < (1u << 20)) {
      // n makes every selector and custom-property name distinct; for example, the pass with n = 7
      // declares --gap-7, --brand-7 and .card-7.
      std::string n = std::to_string(i++);
      s += ":root { --gap-" + n + ": " + n + "px; --brand-" + n + ": #3a7bd5; --font-" + n +
           ": \"DejaVu Sans\", sans-serif }\n";
      s += ".card-" + n + " > h2, .card-" + n + ":hover .title { margin: 0 auto 12px; padding: 4px 8px;" +
           " color: rgb(20, 30, 40); background: linear-gradient(90deg, red, rgba(0,0,0,.5)) no-repeat;" +
           " border: 1px solid var(--brand-" + n + "); width: calc(100% - 2 * var(--gap-" + n + ", 4px)) }\n";
      s += "@media screen and (min-width: " + n + "px), print and (400px <= width <= 900px) {\n"
           "  .col-" + n + " { display: flex; flex: 1 1 0; gap: 1em 2em; font-weight: 600 !important;"
           " transform: translate(10px, 20%) rotate(45deg); /* comment */ font-family: Arial, serif }\n}\n";
    }
    return s;
  }();
  return text;
}

void BM_TokenizeSheet(benchmark::State& state) {
  // Preprocessing runs once, before the timed loop, so only tokenizing is timed; the byte count
  // reported is that of the preprocessed text.
  const std::string src = vellora::css::preprocess_css(sheet());
  for (auto _ : state) {
    // A new tokenizer on each iteration starts again from the beginning of src.
    vellora::css::Tokenizer tz(src);
    std::size_t n = 0;
    while (tz.next().kind != vellora::css::TokenKind::EndOfInput) ++n;
    // The token count is passed to DoNotOptimize so the counting loop cannot be discarded.
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_TokenizeSheet)->Unit(benchmark::kMillisecond);

void BM_ParseSheet(benchmark::State& state) {
  const std::string& text = sheet();
  for (auto _ : state) {
    // This takes the raw sheet, unlike the tokenizer benchmark, which timed only the tokenizing of
    // text already preprocessed.
    auto r = vellora::css::parse_stylesheet(text);
    benchmark::DoNotOptimize(r.ok());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseSheet)->Unit(benchmark::kMillisecond);

void BM_ParseStyleAttribute(benchmark::State& state) {
  // A declaration list with no selector or braces, including a custom property with a var()
  // fallback and !important.
  const std::string text = "color: red; margin: 0 4px; font-size: 12pt; --x: var(--y, 2px) !important";
  for (auto _ : state) {
    auto r = vellora::css::parse_declaration_list(text);
    benchmark::DoNotOptimize(r.ok());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseStyleAttribute);

}  // namespace
