// Layout boxes: pages per second for wrap + split + draw of a 100-page document of nested decorated boxes, of a
// 1,000-item wrapping flex row, and of runs of 20,000 to 80,000 inline blocks cut across pages.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "flowable/container.h"
#include "flowable/flex.h"
#include "flowable/inline_block.h"
#include "flowable/paragraph.h"

namespace {

using namespace vellora;
using flowable::BoxedFlowable;
using flowable::ContainerFlowable;
using flowable::LengthSpec;
using types::Pt;

Pt pt(double v) { return Pt::from_milli(static_cast<int64_t>(v * 1000.0 + 0.5)); }

flowable::BoxEdges all(double v) {
  const auto l = LengthSpec::Points(pt(v));
  return flowable::BoxEdges{l, l, l, l};
}

// A box with a border, a background colour, a rounded corner and a blurred shadow.
ContainerFlowable decorated(std::vector<BoxedFlowable> kids, float shade) {
  ContainerFlowable c = ContainerFlowable::new_pt(std::move(kids), pt(12), pt(12));
  flowable::BoxSides& sides = c.sides.edit();
  sides.margin = all(4);
  sides.padding = all(6);
  sides.border_width = all(1);
  sides.border_color = {types::Color{0.2f, 0.2f, 0.5f}, types::Color{0.2f, 0.2f, 0.5f},
                        types::Color{0.2f, 0.2f, 0.5f}, types::Color{0.2f, 0.2f, 0.5f}};
  sides.border_radius = {LengthSpec::Points(pt(4)), LengthSpec::Points(pt(4)), LengthSpec::Points(pt(4)),
                         LengthSpec::Points(pt(4))};
  c.background_color = types::Color{shade, shade, 1.0f};
  style::BoxShadowSpec s;
  s.offset_x = LengthSpec::Points(pt(2));
  s.offset_y = LengthSpec::Points(pt(2));
  s.blur = LengthSpec::Points(pt(6));
  c.box_shadow = s;
  return c;
}

// Sections of three nested boxes around two short paragraphs; about 100 pages of them.
BoxedFlowable nested_document(int sections) {
  std::vector<BoxedFlowable> body;
  for (int i = 0; i < sections; ++i) {
    std::vector<BoxedFlowable> inner;
    inner.push_back(std::make_unique<flowable::Paragraph>("Section " + std::to_string(i) +
                                                          ": nested boxes with borders, backgrounds and shadows."));
    inner.push_back(std::make_unique<flowable::Paragraph>("A second line of text that wraps inside the box."));
    std::vector<BoxedFlowable> mid;
    mid.push_back(std::make_unique<ContainerFlowable>(decorated(std::move(inner), 0.9f)));
    std::vector<BoxedFlowable> outer;
    outer.push_back(std::make_unique<ContainerFlowable>(decorated(std::move(mid), 0.8f)));
    body.push_back(std::make_unique<ContainerFlowable>(decorated(std::move(outer), 0.7f)));
  }
  return std::make_unique<ContainerFlowable>(ContainerFlowable::new_pt(std::move(body), pt(12), pt(12)));
}

// A wrapping row of small decorated boxes.
BoxedFlowable flex_document(int items) {
  flowable::FlexFlowable flex;
  flex.wrap_mode = style::FlexWrapMode::Wrap;
  flex.gap = LengthSpec::Points(pt(6));
  flex.em_base = flex.rem_base = pt(12);
  for (int i = 0; i < items; ++i) {
    std::vector<BoxedFlowable> kids;
    kids.push_back(std::make_unique<flowable::Paragraph>("Item " + std::to_string(i)));
    ContainerFlowable box = decorated(std::move(kids), 0.85f);
    box.width = LengthSpec::Points(pt(60 + (i % 5) * 10));
    flex.items.emplace_back(std::make_unique<ContainerFlowable>(std::move(box)), 0.0f, 1.0f, std::nullopt,
                            std::nullopt);
  }
  std::vector<BoxedFlowable> kids;
  kids.push_back(std::make_unique<flowable::FlexFlowable>(std::move(flex)));
  return std::make_unique<ContainerFlowable>(ContainerFlowable::new_pt(std::move(kids), pt(12), pt(12)));
}

// One run of small boxes sized by their text, as `display: inline-block` spans give it, in a block.
BoxedFlowable inline_run_document(int boxes) {
  std::vector<std::pair<BoxedFlowable, flowable::VerticalAlign>> run;
  run.reserve(static_cast<size_t>(boxes));
  for (int i = 0; i < boxes; ++i) {
    std::vector<BoxedFlowable> kids;
    kids.push_back(std::make_unique<flowable::Paragraph>("b" + std::to_string(i)));
    ContainerFlowable box = ContainerFlowable::new_pt(std::move(kids), pt(12), pt(12));
    box.sides.edit().padding = all(2);
    run.emplace_back(std::make_unique<ContainerFlowable>(std::move(box)), flowable::VerticalAlign::Bottom);
  }
  std::vector<BoxedFlowable> kids;
  kids.push_back(std::make_unique<flowable::InlineBlockLayoutFlowable>(
      flowable::InlineBlockLayoutFlowable::new_pt(std::move(run), pt(4), std::nullopt)));
  return std::make_unique<ContainerFlowable>(ContainerFlowable::new_pt(std::move(kids), pt(12), pt(12)));
}

// Places the story on US Letter pages with a 540 x 720 frame: wrap, split what does not fit (with a forced split
// when asked, as the page driver cuts what refuses an ordinary one), draw. Returns pages.
size_t paginate(BoxedFlowable rest, bool forced = false) {
  canvas::Canvas canvas(pt(612), pt(792));
  const Pt w = pt(540), h = pt(720);
  size_t pages = 0;
  while (rest) {
    const auto size = rest->wrap(w, h);
    if (size.second <= h) {
      rest->draw(canvas, pt(36), pt(36), w, h);
      rest.reset();
    } else if (auto parts = rest->split(w, h)) {
      parts->first->draw(canvas, pt(36), pt(36), w, h);
      rest = std::move(parts->second);
    } else if (auto cut = forced ? rest->forced_split(w, h) : std::nullopt) {
      cut->first->draw(canvas, pt(36), pt(36), w, h);
      rest = std::move(cut->second);
    } else {
      rest->draw(canvas, pt(36), pt(36), w, h);
      rest.reset();
    }
    canvas.show_page();
    ++pages;
  }
  benchmark::DoNotOptimize(canvas.pages().size());
  return pages;
}

template <class Build>
void run(benchmark::State& state, Build build, bool forced = false) {
  size_t pages = 0;
  for (auto _ : state) {
    // Copies share their layout caches, so each round builds its story afresh to start cold.
    state.PauseTiming();
    BoxedFlowable story = build();
    state.ResumeTiming();
    pages = paginate(std::move(story), forced);
  }
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(pages) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

void BM_NestedBoxes100Pages(benchmark::State& state) {
  run(state, [&] { return nested_document(static_cast<int>(state.range(0))); });
}
BENCHMARK(BM_NestedBoxes100Pages)->Arg(720)->Unit(benchmark::kMillisecond);

void BM_WrappingFlexRow1000(benchmark::State& state) {
  run(state, [&] { return flex_document(static_cast<int>(state.range(0))); });
}
BENCHMARK(BM_WrappingFlexRow1000)->Arg(1000)->Unit(benchmark::kMillisecond);

// A run of 2n boxes should take about twice the time of n.
void BM_InlineBlockRun(benchmark::State& state) {
  run(state, [&] { return inline_run_document(static_cast<int>(state.range(0))); }, true);
}
BENCHMARK(BM_InlineBlockRun)->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace
