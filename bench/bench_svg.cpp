// SVG compiler speed: a large document of our own (about 100,000 path segments in 2,000 paths, 200 style rules,
// gradients and a few uses) compiled (ms, items/s, XML MB/s), the same at ten times the size (linear growth),
// and the replay of its items into a canvas (time per draw).
#include <benchmark/benchmark.h>

#include <string>

#include "canvas/canvas.h"
#include "svg/svg.h"

namespace {

using namespace vellora;

// `scale` copies of the base drawing; style rules and gradients grow with it.
std::string make_document(int scale) {
  std::string s = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                  "viewBox='0 0 1000 1000'><style>";
  const int rules = 200 * scale, gradients = 20 * scale, paths = 2000 * scale;
  for (int i = 0; i < rules; ++i) {
    s += ".c" + std::to_string(i) + " { stroke: #" + (i % 2 ? "ff0000" : "0000ff") + "; stroke-width: " +
         std::to_string(1 + i % 3) + "px; fill-opacity: 0.9 }\n";
  }
  s += "g.layer path { stroke-linejoin: round }</style><defs>";
  for (int i = 0; i < gradients; ++i) {
    s += std::string(i % 2 ? "<radialGradient" : "<linearGradient") + " id='g" + std::to_string(i) +
         "'><stop offset='0' stop-color='red'/><stop offset='50%' stop-color='#00ff00'/>"
         "<stop offset='1' stop-color='blue'/>" + (i % 2 ? "</radialGradient>" : "</linearGradient>");
  }
  s += "<g id='motif'><circle cx='5' cy='5' r='4'/><rect width='3' height='3'/></g></defs>";
  for (int p = 0; p < paths; ++p) {
    if (p % 100 == 0) s += "<g class='layer' transform='translate(" + std::to_string(p % 37) + " 3) scale(0.9)'>";
    s += "<path class='c" + std::to_string(p % rules) + "' fill='url(#g" + std::to_string(p % gradients) +
         ")' d='M" + std::to_string(p % 500) + " " + std::to_string(p % 700);
    // 50 segments per path: lines, curves, quadratics and arcs.
    for (int k = 0; k < 48; ++k) {
      switch (k % 4) {
        case 0: s += " l3.5 -2"; break;
        case 1: s += " c1 2 3 4 5 6"; break;
        case 2: s += " q2 -3 4 0"; break;
        default: s += " a5 5 0 0 1 6 2"; break;
      }
    }
    s += " z'/>";
    if (p % 100 == 99) s += "</g>";
  }
  for (int u = 0; u < 5 * scale; ++u) s += "<use href='#motif' x='" + std::to_string(u * 20) + "'/>";
  s += "</svg>";
  return s;
}

void BM_CompileSvg(benchmark::State& state) {
  const std::string doc = make_document(static_cast<int>(state.range(0)));
  std::size_t items = 0;
  for (auto _ : state) {
    auto out = svg::compile_svg(doc, types::Pt::from_milli(500000), types::Pt::from_milli(500000));
    items = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["items"] = static_cast<double>(items);
  state.counters["items_per_s"] =
      benchmark::Counter(static_cast<double>(items) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["xml_MB"] = static_cast<double>(doc.size()) / 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(doc.size()) * state.iterations());
}
BENCHMARK(BM_CompileSvg)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ReplaySvg(benchmark::State& state) {
  const auto items = svg::compile_svg(make_document(1), types::Pt::from_milli(500000), types::Pt::from_milli(500000));
  for (auto _ : state) {
    canvas::Canvas c(types::Pt::from_milli(600000), types::Pt::from_milli(600000));
    svg::render_compiled_items(items, c, types::Pt::from_milli(10000), types::Pt::from_milli(20000));
    benchmark::DoNotOptimize(c.commands.data());
  }
  state.counters["items"] = static_cast<double>(items.size());
}
BENCHMARK(BM_ReplaySvg)->Unit(benchmark::kMicrosecond);

}  // namespace
