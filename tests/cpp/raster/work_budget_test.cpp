// Bounded work per page: form draws, path segments, shared gradient patterns and Cairo failures.
#include <gtest/gtest.h>

#include <chrono>

#include "raster/detail/context.h"
#include "raster/limits.h"
#include "raster_test_util.h"

namespace vellora::raster::test {
namespace {

using Px = std::array<int, 4>;
const Px kWhite{255, 255, 255, 255};
const Px kRed{255, 0, 0, 255};

// Crafted pages must finish well within half a minute of an optimised build; unoptimised and sanitised builds run
// many times slower.
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
constexpr double kSeconds = 240.0;
#else
constexpr double kSeconds = 30.0;
#endif

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One page interpreted directly, so that a test can read what the page spent.
struct DirectPage {
  detail::CallContext call;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
  detail::PageContext page{&call, surface, cairo_create(surface)};

  DirectPage() {
    call.base = Transform{1, 0, 0, -1, 0, 100};
    call.width_px = call.height_px = 100;
  }
  ~DirectPage() {
    cairo_destroy(page.cr);
    cairo_surface_destroy(surface);
  }
  base::Result<void> run(const std::vector<Command>& commands) {
    detail::RasterState state;
    return detail::render_commands(page, commands, state, 100, 100, 0);
  }
};

canvas::DefineForm form(std::string id, std::vector<Command> commands) {
  canvas::DefineForm f;
  f.resource_id = std::move(id);
  f.width = pt(100);
  f.height = pt(100);
  f.commands = std::move(commands);
  return f;
}

TEST(WorkBudget, FormDrawingItselfTwicePerLevelStopsAtTheDrawCap) {
  // Without the cap the nesting limit alone allows 2^32 draws.
  const canvas::DrawForm again{pt(0), pt(0), pt(100), pt(100), "twice"};
  DirectPage p;
  const auto start = std::chrono::steady_clock::now();
  auto r = p.run({form("twice", {canvas::SetFillColor{{1, 0, 0}}, canvas::DrawRect{pt(0), pt(0), pt(1), pt(1)},
                                 again, again}),
                  again});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(p.page.form_draws, kMaxFormDrawsPerPage);
  EXPECT_LT(seconds_since(start), kSeconds);
}

TEST(WorkBudget, FormsDrawnTenTimesDrawTenTimes) {
  std::vector<Command> cmds{form("dot", {canvas::SetFillColor{{1, 0, 0}}, canvas::DrawRect{pt(0), pt(0), pt(4), pt(4)}})};
  for (int i = 0; i < 10; ++i) cmds.push_back(canvas::DrawForm{pt(i * 10), pt(0), pt(100), pt(100), "dot"});
  Image img = render_one(doc_of(100, 100, {cmds}));
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(img.at(i * 10 + 2, 2), kRed) << "draw " << i;
  EXPECT_EQ(img.at(7, 2), kWhite);
}

// A stroked zigzag of `segments` segments (the MoveTo included) inside the box at (x, y), 10 pt wide.
std::vector<Command> zigzag(double x, double y, uint64_t segments) {
  std::vector<Command> v{canvas::SetLineWidth{pt(2)}, canvas::MoveTo{pt(x), pt(y)}};
  for (uint64_t i = 1; i < segments; ++i) v.push_back(canvas::LineTo{pt(x + double(i % 2) * 10), pt(y + 5)});
  v.push_back(canvas::Stroke{});
  return v;
}

// A small red square, as a path: five segments.
std::vector<Command> red_square(double x, double y) {
  return cat({{canvas::SetFillColor{{1, 0, 0}}}, rect_path(x, y, 6, 6), {canvas::Fill{}}});
}

struct BudgetCase {
  const char* name;
  std::vector<std::vector<Command>> pages;
  std::vector<std::tuple<size_t, uint32_t, uint32_t, bool>> samples;  // page, x, y, painted
};

std::vector<BudgetCase> budget_cases() {
  const uint64_t kMax = kMaxPathSegmentsPerPage;
  std::vector<BudgetCase> v;
  v.push_back({"path_filling_the_budget_draws_and_nothing_fits_after_it",
               {cat({zigzag(10, 10, kMax), red_square(50, 50)})},
               {{0, 15, 15, true}, {0, 53, 53, false}}});
  v.push_back({"path_past_the_budget_draws_nothing_and_a_later_one_that_fits_draws",
               {cat({zigzag(10, 10, kMax + 1), red_square(50, 50)})},
               {{0, 15, 15, false}, {0, 53, 53, true}}});
  v.push_back({"budget_is_per_page",
               {zigzag(10, 10, kMax), red_square(50, 50)},
               {{0, 15, 15, true}, {1, 53, 53, true}}});
  // A clip that cannot be painted hides what it encloses rather than showing everything.
  {
    std::vector<Command> page = zigzag(10, 10, kMax + 1);
    page.back() = canvas::ClipPath{false};
    page.push_back(canvas::SetFillColor{{1, 0, 0}});
    page.push_back(canvas::DrawRect{pt(0), pt(0), pt(100), pt(100)});
    v.push_back({"clip_past_the_budget_shows_nothing", {page}, {{0, 15, 15, false}, {0, 60, 60, false}}});
  }
  // A form's path counts at every draw: four quarter-budget draws fit, the fifth does not.
  {
    std::vector<Command> page{form("quarter", cat({zigzag(0, 0, kMax / 4)}))};
    for (int i = 0; i < 5; ++i) page.push_back(canvas::DrawForm{pt(i * 15), pt(40), pt(100), pt(100), "quarter"});
    v.push_back({"form_paths_count_at_every_draw",
                 {page},
                 {{0, 5, 45, true}, {0, 50, 45, true}, {0, 65, 45, false}}});
  }
  return v;
}

TEST(WorkBudget, PathSegmentsPerPage) {
  for (const BudgetCase& c : budget_cases()) {
    SCOPED_TRACE(c.name);
    auto pages = document_to_png_pages(doc_of(100, 100, c.pages), 72, nullptr, true);
    ASSERT_TRUE(pages.ok());
    for (const auto& [page, x, y, painted] : c.samples) {
      const Image img = decode(pages->at(page));
      EXPECT_EQ(img.at(x, y) != kWhite, painted) << "page " << page << " at " << x << "," << y;
    }
  }
}

TEST(WorkBudget, GradientStopsAreResampledAboveTheCap) {
  // Up to the cap the stops go to Cairo as they are.
  std::vector<types::ShadingStop> few;
  for (size_t i = 0; i < kMaxGradientStops; ++i) few.push_back({float(i) / 2000.0f, {1, 0, 0}});
  const auto kept = detail::gradient_stops(few, 0.5f);
  ASSERT_EQ(kept.size(), kMaxGradientStops);
  EXPECT_DOUBLE_EQ(kept.back().offset, double(float(kMaxGradientStops - 1) / 2000.0f));
  EXPECT_DOUBLE_EQ(kept.back().a, 0.5);

  // 20,000 stops of a red-to-blue ramp with a hard edge to green at 0.75: evenly spaced samples of the same ramp.
  std::vector<types::ShadingStop> many;
  for (int i = 0; i < 15000; ++i) many.push_back({float(i) / 19999.0f, {1.0f - float(i) / 19999.0f, 0, float(i) / 19999.0f}});
  for (int i = 15000; i < 20000; ++i) many.push_back({float(i) / 19999.0f, {0, 1, 0}});
  const auto out = detail::gradient_stops(many, 1.0f);
  ASSERT_EQ(out.size(), kMaxGradientStops);
  for (size_t i = 0; i < out.size(); ++i) {
    const double at = double(i) / double(kMaxGradientStops - 1);
    ASSERT_DOUBLE_EQ(out[i].offset, at);
    if (at < 0.7499) {
      EXPECT_NEAR(out[i].r, 1.0 - at, 1e-4) << i;
      EXPECT_NEAR(out[i].b, at, 1e-4) << i;
    } else if (at > 0.7501) {
      EXPECT_EQ(out[i].g, 1.0) << i;
    }
  }
  EXPECT_EQ(out.front().r, 1.0);
  EXPECT_EQ(out.back().g, 1.0);
}

types::Shading ramp(size_t stops) {
  types::ShadingAxial ax{0, 0, 100, 0, {}};
  for (size_t i = 0; i < stops; ++i) {
    const float t = float(i) / float(stops - 1);
    ax.stops.push_back({t, {1.0f - t, 0, t}});
  }
  return types::Shading{ax};
}

TEST(WorkBudget, EqualShadingsShareOnePatternPerPage) {
  DirectPage p;
  const types::Shading a = ramp(3), same = ramp(3), other = ramp(4);
  const std::array<float, 5> at{0, 100, 100, 100, 0};
  cairo_pattern_t* first = p.page.shadings.get(a, at, 1.0f);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(p.page.shadings.get(same, at, 1.0f), first);
  EXPECT_EQ(p.page.shadings.get(same, at, 7.0f), first);  // the opacity is clamped first
  EXPECT_NE(p.page.shadings.get(a, at, 0.5f), first);
  EXPECT_NE(p.page.shadings.get(other, at, 1.0f), first);
  EXPECT_NE(p.page.shadings.get(a, {0, 100, 50, 100, 0}, 1.0f), first);
}

TEST(WorkBudget, ManyStopGradientOnManyShapesIsFastAndLooksTheSame) {
  // 200 clipped shapes each filled with a 20,000-stop ramp, against the same ramp in two stops.
  auto page_of = [](const types::Shading& s) {
    std::vector<Command> cmds;
    for (int i = 0; i < 200; ++i) {
      const double x = (i % 20) * 5, y = (i / 20) * 10;
      cmds.push_back(canvas::SaveState{});
      cmds.push_back(canvas::ClipRect{pt(x), pt(y), pt(4), pt(8)});
      cmds.push_back(canvas::ShadingFill{s});
      cmds.push_back(canvas::RestoreState{});
    }
    return cmds;
  };
  const auto start = std::chrono::steady_clock::now();
  const Image many = render_one(doc_of(100, 100, {page_of(ramp(20000))}), 144);
  EXPECT_LT(seconds_since(start), kSeconds);
  const Image two = render_one(doc_of(100, 100, {page_of(ramp(2))}), 144);
  ASSERT_EQ(many.rgba.size(), two.rgba.size());
  int worst = 0;
  for (size_t i = 0; i < many.rgba.size(); ++i) {
    worst = std::max(worst, std::abs(int(uint8_t(many.rgba[i])) - int(uint8_t(two.rgba[i]))));
  }
  EXPECT_LE(worst, 2);
  EXPECT_NE(many.at(3, 3), kWhite);
}

TEST(WorkBudget, CairoFailureFailsThePageWithItsStatusText) {
  {
    DirectPage p;
    cairo_restore(p.page.cr);  // a context already in Cairo's error state
    auto r = p.run({canvas::SaveState{}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().to_string(), "asset error: cairo_restore() without matching cairo_save()");
  }
  {
    // A failure of a side context (the backdrop mask's) fails the page too.
    DirectPage p;
    p.page.failure = CAIRO_STATUS_NO_MEMORY;
    auto r = p.run({canvas::SetLineWidth{pt(1)}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().to_string(), "asset error: out of memory");
  }
}

}  // namespace
}  // namespace vellora::raster::test
