// Pictures whose box follows the width offered: a fraction of the offer, or their own size narrowed to it, with
// the proportions kept, for images and SVG pictures alike, and drawn at the size they were wrapped to.
#include <gtest/gtest.h>

#include "flowable/flowable_test_support.h"
#include "flowable/leaf.h"
#include "flowable/svg_flowable.h"

namespace {

using namespace vellora;
using flowtest::pt;
using types::Pt;
using flowable::WrapSize;

// A 400 x 100 px picture: proportions 4 : 1, own size 300 x 75 pt.
flowable::PictureFit logo_fit(float fraction, bool shrink, bool height_follows) {
  // A fraction of zero or less takes the default fit, so the box keeps its given width unless
  // shrink_to_width narrows it. Any positive fraction builds the fit from of_fraction instead.
  flowable::PictureFit f = fraction > 0.0f ? flowable::PictureFit::of_fraction(fraction) : flowable::PictureFit{};
  f.shrink_to_width = shrink;
  f.height_from_width = height_follows;
  // The proportions 400 : 100 make a following height a quarter of the width: 200 pt wide gives 50
  // pt.
  f.ratio_width = 400;
  f.ratio_height = 100;
  return f;
}

// One row of the table below, checked against the image and the SVG picture built from the same
// fit.
struct FitCase {
  const char* what;
  float fraction;       // of the offer, or 0
  bool shrink;          // own size narrowed to the offer
  bool height_follows;  // the height by proportion
  Pt width, height;             // the box before any offer
  std::vector<Pt> wraps;        // widths offered, in order
  WrapSize last_wrap;           // what the last offer answered
  Pt draw_at;                   // the width the parent passes to draw
  WrapSize drawn;               // the box drawn
  std::optional<Pt> intrinsic;  // intrinsic_width: none for a share of the offer
};

class PictureFitTest : public ::testing::TestWithParam<FitCase> {};

// The SVG picture emits no DrawImage, so its drawn box is read from the first ClipRect among its
// commands.
WrapSize clip_size(const std::vector<canvas::Command>& commands) {
  for (const canvas::Command& c : commands) {
    if (auto* r = std::get_if<canvas::ClipRect>(&c)) return {r->width, r->height};
  }
  return {};
}

TEST_P(PictureFitTest, WrapsAndDrawsBothKinds) {
  const FitCase& k = GetParam();
  flowable::ImageFlowable img;
  img.source = "logo.png";
  img.width = k.width;
  img.height = k.height;
  img.fit = logo_fit(k.fraction, k.shrink, k.height_follows);
  auto svg = flowable::SvgFlowable::new_pt(k.width, k.height, "<svg xmlns='http://www.w3.org/2000/svg'/>")
                 .with_fit(logo_fit(k.fraction, k.shrink, k.height_follows));
  // Both kinds go through the same Flowable interface, and each failure names the kind through
  // debug_name.
  for (const flowable::Flowable* f : {static_cast<const flowable::Flowable*>(&img),
                                      static_cast<const flowable::Flowable*>(&svg)}) {
    WrapSize answered;
    // Every width in wraps is offered in turn and only the last answer is kept. In the case "the
    // last of several offers counts", the earlier 100 pt offer must leave no trace on the 400 pt
    // one.
    for (Pt w : k.wraps) answered = f->wrap(w, pt(1000));
    EXPECT_EQ(answered, k.last_wrap) << k.what << " " << f->debug_name();
    EXPECT_EQ(f->intrinsic_width(), k.intrinsic) << k.what << " " << f->debug_name();
  }
  canvas::Canvas page(pt(600), pt(800));
  // The draw gets draw_at, not the wrapped width. In "drawn at a width never offered", half of 100
  // pt gives 50 pt wide and 50 / 4 = 12.5 pt tall.
  img.draw(page, pt(1), pt(2), k.draw_at, pt(1000));
  // The image draws exactly one command, a DrawImage that carries the final box.
  ASSERT_EQ(page.commands.size(), 1u);
  const auto& d = std::get<canvas::DrawImage>(page.commands[0]);
  EXPECT_EQ(WrapSize(d.width, d.height), k.drawn) << k.what;
  canvas::Canvas svg_page(pt(600), pt(800));
  svg.draw(svg_page, pt(1), pt(2), k.draw_at, pt(1000));
  EXPECT_EQ(clip_size(svg_page.commands), k.drawn) << k.what;
}

// In "narrowed, rounded to the milli-point", 123.457 / 4 = 30.86425, which is kept as 30.864 pt.
// With shrink_to_width the intrinsic width stays at the own 300 pt. A share of the offer reports
// none.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureFitTest,
    ::testing::Values(
        FitCase{"fixed box whatever the offer", 0, false, false, pt(48), pt(36), {pt(10)}, {pt(48), pt(36)}, pt(10),
                {pt(48), pt(36)}, pt(48)},
        FitCase{"own size when the offer is wider", 0, true, true, pt(300), pt(75), {pt(523.28)},
                {pt(300), pt(75)}, pt(523.28), {pt(300), pt(75)}, pt(300)},
        FitCase{"own size narrowed to the offer", 0, true, true, pt(300), pt(75), {pt(200)},
                {pt(200), pt(50)}, pt(200), {pt(200), pt(50)}, pt(300)},
        FitCase{"narrowed, rounded to the milli-point", 0, true, true, pt(300), pt(75), {pt(123.457)},
                {pt(123.457), pt(30.864)}, pt(123.457), {pt(123.457), pt(30.864)}, pt(300)},
        FitCase{"half the offer, height by proportion", 0.5f, false, true, pt(150), pt(37.5), {pt(400)},
                {pt(200), pt(50)}, pt(400), {pt(200), pt(50)}, std::nullopt},
        FitCase{"drawn at the width it answered", 0.5f, false, true, pt(150), pt(37.5), {pt(400)},
                {pt(200), pt(50)}, pt(200), {pt(200), pt(50)}, std::nullopt},
        FitCase{"the last of several offers counts", 0.5f, false, true, pt(150), pt(37.5),
                {pt(100), pt(400)}, {pt(200), pt(50)}, pt(200), {pt(200), pt(50)}, std::nullopt},
        FitCase{"drawn at a width never offered", 0.5f, false, true, pt(150), pt(37.5), {pt(400)},
                {pt(200), pt(50)}, pt(100), {pt(50), pt(12.5)}, std::nullopt},
        FitCase{"half the offer, given height kept", 0.5f, false, false, pt(150), pt(30), {pt(400)},
                {pt(200), pt(30)}, pt(400), {pt(200), pt(30)}, std::nullopt}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(PictureFitSvg, RecompilesForTheSizeDrawnAndNamesTheFormBySize) {
  const char* kRect = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 400 100'>"
                      "<rect width='400' height='100' fill='#ff0000'/></svg>";
  flowable::PictureFit fit;
  fit.shrink_to_width = true;
  fit.ratio_width = 400;
  fit.ratio_height = 100;
  // The own size 300 x 75 matches the 4 : 1 proportions of the viewBox.
  auto f = flowable::SvgFlowable::new_pt(pt(300), pt(75), kRect).with_fit(fit);
  f.draw_as_form = true;
  // The largest x among the LineTo commands of a form is the rectangle's right edge, so it shows
  // the width the SVG was compiled for.
  auto far_corner = [](const std::vector<canvas::Command>& commands) {
    Pt x;
    for (const canvas::Command& c : commands) {
      if (auto* l = std::get_if<canvas::LineTo>(&c)) x = std::max(x, l->x);
    }
    return x;
  };
  canvas::Canvas wide(pt(600), pt(800));
  // Offered 600 pt, the shrink fit keeps the own size, so the form defined is the one named by
  // form_id().
  f.draw(wide, Pt::zero(), Pt::zero(), pt(600), pt(800));
  const auto& own = std::get<canvas::DefineForm>(wide.commands[0]);
  EXPECT_EQ(own.resource_id, f.form_id());
  EXPECT_EQ(far_corner(own.commands), pt(300));

  // Wrapping at 150 pt narrows the box to 150 x 37.5. The draw at that width must compile a second
  // form, with its own resource id and its rectangle ending at 150.
  ASSERT_EQ(f.wrap(pt(150), pt(800)), WrapSize(pt(150), pt(37.5)));
  canvas::Canvas narrow(pt(600), pt(800));
  f.draw(narrow, Pt::zero(), Pt::zero(), pt(150), pt(800));
  const auto& fitted = std::get<canvas::DefineForm>(narrow.commands[0]);
  EXPECT_EQ(WrapSize(fitted.width, fitted.height), WrapSize(pt(150), pt(37.5)));
  EXPECT_NE(fitted.resource_id, f.form_id());
  EXPECT_EQ(far_corner(fitted.commands), pt(150));
}

}  // namespace
