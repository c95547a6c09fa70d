// Baselines for the drawing model: Pt arithmetic and canvas recording throughput.
#include <benchmark/benchmark.h>

#include "canvas/canvas.h"
#include "types/pt.h"

namespace {

using vellora::types::Pt;

void BM_PtAdd(benchmark::State& state) {
  // a is reassigned on each pass, so every add depends on the previous result and the loop cannot
  // be folded into one step.
  Pt a = Pt::from_f32(12.345f), b = Pt::from_f32(0.001f);
  for (auto _ : state) {
    a = a + b;
    benchmark::DoNotOptimize(a);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PtAdd);

void BM_PtFromF32(benchmark::State& state) {
  float v = 0.0f;
  for (auto _ : state) {
    // v changes on every iteration, so the conversion cannot be hoisted out of the loop.
    v += 0.37f;
    benchmark::DoNotOptimize(Pt::from_f32(v));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PtFromF32);

void BM_PtMulRatio(benchmark::State& state) {
  Pt a = Pt::from_f32(595.0f);
  int n = 1;
  for (auto _ : state) {
    // The operand changes on every call: n starts at 1 and wraps to 0 after 1023, because (1023 +
    // 1) & 1023 = 0.
    benchmark::DoNotOptimize(a.mul_ratio(n, 7));
    n = (n + 1) & 1023;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PtMulRatio);

void BM_PtMulF32(benchmark::State& state) {
  Pt a = Pt::from_f32(595.0f);
  for (auto _ : state) benchmark::DoNotOptimize(a * 0.75f);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PtMulF32);

// A page of typical text layout: state changes, strings, bounds markers.
void BM_CanvasRecordPage(benchmark::State& state) {
  const int lines = 60;
  for (auto _ : state) {
    // A fresh A4-sized canvas (595 × 842 pt) on each iteration, so every recording starts empty.
    vellora::canvas::Canvas c(Pt::from_f32(595), Pt::from_f32(842));
    for (int p = 0; p < 10; ++p) {
      c.set_font_name("Helvetica");
      for (int i = 0; i < lines; ++i) {
        // Each line brackets its font change in a save/restore pair, as layout output does.
        c.save_state();
        c.set_font_name(i % 2 ? "Helvetica-Bold" : "Helvetica");
        c.begin_tag("P", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
        // DrawString and EndTag are appended straight to the public commands list, with no canvas
        // method in between.
        c.commands.emplace_back(vellora::canvas::DrawString{Pt::from_f32(72), Pt::from_f32(72.0f + i * 12.0f),
                                                            "The quick brown fox jumps over the lazy dog"});
        c.commands.emplace_back(vellora::canvas::EndTag{});
        c.restore_state();
        c.record_flowable_bounds(Pt::from_f32(72), Pt::from_f32(72.0f + i * 12.0f), Pt::from_f32(451),
                                 Pt::from_f32(12));
      }
      c.show_page();
    }
    // finish is called on an rvalue, so c must not be used after this line.
    auto doc = std::move(c).finish();
    benchmark::DoNotOptimize(doc);
  }
  // Seven recorded operations per line (save, font, begin_tag, string, end tag, restore, bounds):
  // 10 pages × 60 lines × 7 = 4,200 per iteration.
  state.SetItemsProcessed(state.iterations() * 10 * lines * 7);
  state.SetLabel("commands");
}
BENCHMARK(BM_CanvasRecordPage);

}  // namespace
