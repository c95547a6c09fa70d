// Hostile documents: deep nesting, use cycles and expansion, broken path data, huge numbers, and image files
// that are not regular files. Each finishes at once with the result stated.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>

#include "canvas/canvas.h"
#include "pdf/writer.h"
#include "svg/limits.h"

#include "svg_test_support.h"

namespace {

using namespace vellora;
using svgtest::compile;
using svgtest::paths;

// The bound the compiler keeps for hostile input is a second of work; the check allows five, counted in this thread's
// CPU time, so a loaded CI machine does not fail it while a quadratic or looping compile still does. Unoptimised and
// sanitised builds (the maintainer build) run many times slower.
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
constexpr auto kASecond = std::chrono::seconds(20);
#else
constexpr auto kASecond = std::chrono::seconds(5);
#endif

std::chrono::nanoseconds thread_cpu_now() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

// Runs f and checks that it finished within the bound above.
template <class F>
auto within_a_second(F f) {
  const auto start = thread_cpu_now();
  auto r = f();
  EXPECT_LT(thread_cpu_now() - start, kASecond);
  return r;
}

std::string nested_groups(std::size_t n, const std::string& inner) {
  std::string s;
  s.reserve(n * 7 + inner.size());
  for (std::size_t i = 0; i < n; ++i) s += "<g>";
  s += inner;
  for (std::size_t i = 0; i < n; ++i) s += "</g>";
  return s;
}

TEST(SvgLimits, DeepNestingCompilesWithoutRecursion) {
  const std::string rect = "<rect width='5' height='5'/>";
  for (std::size_t n : {std::size_t{10000}, std::size_t{1000000}}) {
    const std::string text = svgtest::doc(nested_groups(n, rect) + rect);
    auto items = within_a_second([&] { return svg::compile_svg(text, svgtest::pt(10), svgtest::pt(10)); });
    EXPECT_EQ(items.size(), 1u) << n;  // only the shallow rect: the deep one is past the depth cap
    EXPECT_FALSE(within_a_second([&] { return svg::svg_needs_raster_fallback(text); }));
  }
  // At the cap the element still draws: the root is level 1, so 254 groups put the rect at level 256.
  EXPECT_EQ(compile(nested_groups(svg::kMaxDepth - 2, rect)).size(), 1u);
  EXPECT_EQ(compile(nested_groups(svg::kMaxDepth - 1, rect)).size(), 0u);
}

TEST(SvgLimits, UseCyclesAndExpansionStop) {
  EXPECT_TRUE(within_a_second([] { return compile("<use id='u' href='#u'/>"); }).empty());
  auto ancestor = within_a_second([] {
    return compile("<g id='top'><rect width='1' height='1'/><g><use href='#top'/></g></g>");
  });
  EXPECT_EQ(ancestor.size(), 1u);
  // A use in a clip that refers back to the clipped element's group adds no geometry and does not loop.
  auto clip = within_a_second([] {
    return compile("<clipPath id='c'><use href='#g'/><rect width='3' height='3'/></clipPath>"
                   "<g id='g'><rect clip-path='url(#c)' width='5' height='5'/></g>");
  });
  ASSERT_EQ(paths(clip).size(), 1u);
  ASSERT_TRUE(paths(clip)[0].clip);
  EXPECT_EQ(paths(clip)[0].clip->segments.size(), 5u);
  // Ten levels of ten uses each would be 10^10 items.
  std::string body = "<defs><rect id='l0' width='1' height='1'/>";
  for (int level = 1; level <= 10; ++level) {
    body += "<g id='l" + std::to_string(level) + "'>";
    for (int i = 0; i < 10; ++i) body += "<use href='#l" + std::to_string(level - 1) + "'/>";
    body += "</g>";
  }
  body += "</defs><use href='#l10'/>";
  auto items = within_a_second([&] { return compile(body); });
  EXPECT_GT(items.size(), 0u);
  EXPECT_LE(items.size(), svg::kMaxUseElements);
}

TEST(SvgLimits, NonFiniteCoordinatesNeverReachACommand) {
  auto items = compile("<path d='M1e39 nan L inf -inf C nan nan 1e39 1e39 nan 0' stroke='red' stroke-width='nan'/>"
                       "<rect x='1e39' y='nan' width='inf' height='1e39'/>"
                       "<circle r='inf'/><path d='M0 0 A1e39 nan 0 0 1 1e39 5 A5 5 nan 1 1 9 9'/>"
                       "<image href='a.png' width='1e39' height='nan'/><image href='a.png' width='1e39' height='5'/>");
  canvas::Canvas c(svgtest::pt(100), svgtest::pt(100));
  svg::render_compiled_items(items, c, svgtest::pt(0), svgtest::pt(0));
  for (const auto& cmd : c.commands) {
    if (auto* s = std::get_if<canvas::SetOpacity>(&cmd)) {
      EXPECT_FALSE(std::isnan(s->fill) || std::isnan(s->stroke));
    }
    if (std::holds_alternative<canvas::ShadingFill>(cmd)) ADD_FAILURE() << "no gradient was asked for";
  }
  for (const auto& p : paths(items)) {
    for (const auto& s : p.segments) {
      for (float v : {s.x1, s.y1, s.x2, s.y2, s.x, s.y}) EXPECT_TRUE(std::isfinite(v));
    }
  }
}

// The PDF of a page holding the SVG, written with the standard fonts.
std::string render_pdf(const std::string& svg_text) {
  canvas::Canvas c(svgtest::pt(100), svgtest::pt(100));
  svg::render_compiled_items(svg::compile_svg(svg_text, svgtest::pt(100), svgtest::pt(100)), c, svgtest::pt(0),
                             svgtest::pt(0));
  auto doc = std::move(c).finish();
  auto pdf = pdf::document_to_pdf_with_metrics_and_registry_with_logs(doc, nullptr, pdf::PdfOptions{}, std::nullopt,
                                                                      std::nullopt);
  EXPECT_TRUE(pdf);
  return pdf ? *pdf : std::string();
}

TEST(SvgLimits, ImageFilesThatAreNotRegularAreSkippedAtOnce) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("vellora_svg_fifo_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (std::string href : {std::string("/dev/zero"), fifo.string()}) {
    const std::string text = svgtest::doc("<image href='" + href + "' width='10' height='10'/>");
    ASSERT_EQ(svgtest::images(svg::compile_svg(text, svgtest::pt(100), svgtest::pt(100))).size(), 1u);
    const std::string pdf = within_a_second([&] { return render_pdf(text); });
    EXPECT_EQ(pdf.find("/Subtype /Image"), std::string::npos) << href;
  }
  fs::remove_all(dir);
}

}  // namespace
