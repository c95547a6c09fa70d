// The SVG surface before the compiler exists: every document compiles to no items and replays nothing.
#include <gtest/gtest.h>

#include "canvas/canvas.h"
#include "svg/svg.h"

namespace {

using namespace vellora;

TEST(Svg, UnreadableAndValidDocumentsGiveNoItemsYet) {
  const types::Pt w = types::Pt::from_milli(100000);
  EXPECT_TRUE(svg::compile_svg("", w, w).empty());
  EXPECT_TRUE(svg::compile_svg("<svg", w, w).empty());
  EXPECT_TRUE(svg::compile_svg("<svg xmlns='http://www.w3.org/2000/svg'><rect width='5' height='5'/></svg>", w, w)
                  .empty());
  canvas::Canvas c(w, w);
  svg::render_compiled_items({svg::CompiledItem{}}, c, w, w);
  EXPECT_TRUE(c.commands.empty());
}

}  // namespace
