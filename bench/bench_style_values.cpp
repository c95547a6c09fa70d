// Declaring and resolving custom properties: a block of typical declarations into deltas, a short var() chain,
// and a hostile chain of shared 3,000-term sums that the work budget cuts short.
#include <benchmark/benchmark.h>

#include <string>

#include "css/stylesheet.h"
#include "style/declarations/declarations.h"
#include "style/values/custom_color.h"
#include "style/values/custom_resolve.h"

namespace {

using namespace vellora::style;

// The block is parsed once outside the loop, so only its conversion into style deltas is timed.
void BM_DeclarationsToDeltas(benchmark::State& state) {
  auto block = vellora::css::parse_declaration_list(
      "--gap: 8px; --brand: #3a7bd5; --t: rotate(45deg); border: 1px solid var(--brand); display: flex;"
      "flex: 1 1 0; gap: var(--gap); grid-template-columns: repeat(3, 1fr) 200px; box-shadow: 2px 4px red;"
      "transform: translate(10px, 20%) rotate(45deg); transform-origin: right 10px top 0px;"
      "backdrop-filter: blur(2px); clip-path: inset(1px 2px 3px); border-radius: 4px; orphans: 3");
  for (auto _ : state) benchmark::DoNotOptimize(style_from_declarations(*block));
}
BENCHMARK(BM_DeclarationsToDeltas);

void BM_ResolveShortChain(benchmark::State& state) {
  CustomLengthMap lengths{{"--base", vellora::flowable::LengthSpec::Points(vellora::types::Pt::from_f32(6))}};
  // --a resolves through --b to calc(6pt * 2), so after two var() hops the expression becomes 100%
  // minus 12 pt.
  CustomTextMap refs{{"--a", "var(--b)"}, {"--b", "calc(var(--base) * 2)"}};
  for (auto _ : state) benchmark::DoNotOptimize(resolve_custom_length_from_maps(lengths, refs, "calc(100% - var(--a))"));
}
BENCHMARK(BM_ResolveShortChain);

void BM_ResolveHostileSums(benchmark::State& state) {
  CustomLengthMap lengths{{"--c", vellora::flowable::LengthSpec::Points(vellora::types::Pt::from_f32(1))}};
  CustomTextMap refs;
  // Builds calc(var(name) + var(name) + ...) with 3,000 terms.
  auto sum_of = [](const std::string& name) {
    std::string s = "calc(";
    for (int i = 0; i < 3000; ++i) s += (i ? " + var(" : "var(") + name + ")";
    return s + ")";
  };
  // --a names --b 3,000 times and each --b names --c 3,000 times, so full expansion would reach
  // 9,000,000 references to --c.
  refs["--a"] = sum_of("--b");
  refs["--b"] = sum_of("--c");
  for (auto _ : state) benchmark::DoNotOptimize(resolve_custom_length_from_maps(lengths, refs, "var(--a)"));
}
BENCHMARK(BM_ResolveHostileSums)->Unit(benchmark::kMillisecond);

void BM_ResolveColorMix(benchmark::State& state) {
  // A default style at 12 pt holds --brand as a colour and --mix as unresolved text. Resolving
  // var(--mix) must therefore look up --mix, then --brand, and mix 30% of it with currentcolor.
  ComputedStyle style = default_style(vellora::types::Pt::from_f32(12));
  style.custom_colors["--brand"] = vellora::types::Color{0.2f, 0.4f, 0.6f};
  style.custom_var_refs["--mix"] = "color-mix(in srgb, var(--brand) 30%, currentcolor)";
  for (auto _ : state) benchmark::DoNotOptimize(resolve_custom_color_expr_with_alpha_inner(style, "var(--mix)", 0));
}
BENCHMARK(BM_ResolveColorMix);

}  // namespace
