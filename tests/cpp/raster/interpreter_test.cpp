/*
 * Renders small canvas documents and checks the pixels that come out. Each entry of the `cases()`
 * table pairs a command list with expected pixels. `Interpreter.Table` draws each one on a 100 x
 * 100 pt page at 72 dpi, so one point is one pixel. The other tests each cover one behaviour:
 * transform composition, opacity clamping, hairline strokes, premultiplied decoding, image
 * sources, and the decode cache. Tests that count decodes read `detail::decode_attempts()` before
 * and after a render and check the difference.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "base/base64.h"
#include "imaging/encode.h"
#include "raster/detail/context.h"
#include "raster_test_util.h"

namespace vellora::raster::test {
namespace {

using canvas::SetFillColor;
using Px = std::array<int, 4>;
// Opaque RGBA colours, compared against pixels from decoded pages, where alpha is 255.
const Px kRed{255, 0, 0, 255};
const Px kBlue{0, 0, 255, 255};
const Px kBlack{0, 0, 0, 255};
const Px kWhite{255, 255, 255, 255};

// Builds a w x h PNG of one colour by repeating the four RGBA bytes w * h times and encoding with
// a row stride of w * 4 bytes.
std::string png_of(uint32_t w, uint32_t h, std::array<uint8_t, 4> rgba) {
  std::string px;
  for (uint32_t i = 0; i < w * h; ++i) px.append(reinterpret_cast<const char*>(rgba.data()), 4);
  return *imaging::encode_png_rgba(reinterpret_cast<const uint8_t*>(px.data()), w, h, w * 4);
}

// One document on a 100 x 100 pt page at 72 dpi, and the pixels expected at pixel centres.
struct Sample {
  // Pixel coordinates with the origin at the top left: a `DrawRect` at (0, 0) shows at sample (5,
  // 5).
  uint32_t x, y;
  Px px;
};
// One table row. `name` goes into `SCOPED_TRACE` so a failing sample names its case.
struct InterpCase {
  const char* name;
  std::vector<Command> commands;
  std::vector<Sample> samples;
};

// The y of a path under the transform counts up from the bottom. In `translate_then_scale`, path y
// 89..91 is 9..11 above the bottom, doubled to 18..22, that is rows 78..82, where the sample (40,
// 80) falls.
std::vector<InterpCase> cases() {
  std::vector<InterpCase> v;
  // Translate (0, 10) moves drawing 10 pt up: the rectangle at canvas y 50..60 lands at 40..50.
  v.push_back({"translate_up",
               {SetFillColor{{1, 0, 0}}, canvas::Translate{pt(0), pt(10)},
                canvas::DrawRect{pt(10), pt(50), pt(10), pt(10)}},
               {{15, 45, kRed}, {15, 55, kWhite}}});
  // Scale applies first, then the earlier translate (PDF cm order): page (9..11) goes to (38..42).
  v.push_back({"translate_then_scale",
               cat({{SetFillColor{{1, 0, 0}}, canvas::Translate{pt(20), pt(0)}, canvas::Scale{2, 2}},
                    rect_path(9, 89, 2, 2), {canvas::Fill{}}}),
               {{40, 80, kRed}, {20, 90, kWhite}}});
  // A `RestoreState` with nothing saved is ignored, and the drawing after it still paints.
  v.push_back({"restore_on_empty_stack",
               {canvas::RestoreState{}, SetFillColor{{0, 0, 1}}, canvas::DrawRect{pt(0), pt(0), pt(10), pt(10)}},
               {{5, 5, kBlue}}});
  // The clip made after `SaveState` is dropped by `RestoreState`, so the full-page fill reaches
  // (50, 50), outside the old 10 x 10 clip.
  v.push_back({"clip_gone_after_restore",
               {canvas::SaveState{}, canvas::ClipRect{pt(0), pt(0), pt(10), pt(10)}, canvas::RestoreState{},
                SetFillColor{{1, 0, 0}}, canvas::DrawRect{pt(0), pt(0), pt(100), pt(100)}},
               {{50, 50, kRed}}});
  // A negative width leaves the clip as it was, the whole page.
  v.push_back({"clip_negative_width_changes_nothing",
               {canvas::ClipRect{pt(0), pt(0), pt(-10), pt(10)}, SetFillColor{{1, 0, 0}},
                canvas::DrawRect{pt(0), pt(0), pt(100), pt(100)}},
               {{50, 50, kRed}}});
  // A zero width makes an empty clip, so nothing after it paints, not even (10, 15) on the clip's
  // own left edge.
  v.push_back({"clip_zero_width_leaves_nothing",
               {canvas::ClipRect{pt(10), pt(10), pt(0), pt(10)}, SetFillColor{{1, 0, 0}},
                canvas::DrawRect{pt(0), pt(0), pt(100), pt(100)}},
               {{50, 50, kWhite}, {10, 15, kWhite}}});
  // (20, 20) lies in the clip's 10..30 square and is red; (50, 50) lies outside and stays white.
  v.push_back({"clip_keeps_inside",
               {canvas::ClipRect{pt(10), pt(10), pt(20), pt(20)}, SetFillColor{{1, 0, 0}},
                canvas::DrawRect{pt(0), pt(0), pt(100), pt(100)}},
               {{20, 20, kRed}, {50, 50, kWhite}}});
  // A `Fill` with no current path is a no-op.
  v.push_back({"fill_without_path", {SetFillColor{{1, 0, 0}}, canvas::Fill{}}, {{50, 50, kWhite}}});
  // `ClipPath` uses up the current path, so the `Fill` after it has nothing to paint.
  v.push_back({"clip_path_consumes_path",
               cat({rect_path(0, 0, 100, 100), {canvas::ClipPath{false}, SetFillColor{{1, 0, 0}}, canvas::Fill{}}}),
               {{50, 50, kWhite}}});
  // A lone `MoveTo` fills nothing, and the stroke after it marks nothing at (50, 50), which lies
  // on the line from (10, 10) to (90, 90).
  v.push_back({"move_only_path_paints_nothing",
               {canvas::MoveTo{pt(10), pt(10)}, canvas::Fill{}, canvas::LineTo{pt(90), pt(90)}, canvas::Stroke{}},
               {{50, 50, kWhite}}});
  // An axial shading with an empty stop list fills black.
  v.push_back({"shading_without_stops_is_black",
               {canvas::ShadingFill{types::Shading{types::ShadingAxial{0, 0, 100, 0, {}}}}},
               {{50, 50, kBlack}}});
  // Black at fill opacity 0.5 over white gives 0.5 * 255 = 127.5, checked as 128 within the
  // table's tolerance of 1.
  v.push_back({"shading_without_stops_at_fill_opacity",
               {canvas::SetOpacity{0.5f, 1.0f},
                canvas::ShadingFill{types::Shading{types::ShadingAxial{0, 0, 100, 0, {}}}}},
               {{50, 50, {128, 128, 128, 255}}}});
  // The axis runs from x 10 to x 90. Points before it (x 2) take the first stop and points past it
  // (x 97) take the last, so the ends are extended.
  v.push_back({"axial_red_to_blue",
               {canvas::ShadingFill{types::Shading{
                   types::ShadingAxial{10, 0, 90, 0, {{0, {1, 0, 0}}, {1, {0, 0, 1}}}}}}},
               {{2, 50, kRed}, {97, 50, kBlue}}});
  {
    // The form's box is scaled onto the `DrawForm` box. A 40 pt box over the form's width would
    // stretch the rectangle, so white at (30, 25) shows no stretch.
    canvas::DefineForm f;
    f.resource_id = "zero";
    f.width = pt(0);
    f.height = pt(10);
    f.commands = {SetFillColor{{1, 0, 0}}, canvas::DrawRect{pt(0), pt(0), pt(5), pt(10)}};
    // width 0: x scaled by 1, so the 5 pt rectangle stays 5 pt wide at x 20..25.
    v.push_back({"form_width_zero", {f, canvas::DrawForm{pt(20), pt(20), pt(40), pt(10), "zero"}},
                 {{22, 25, kRed}, {30, 25, kWhite}}});
  }
  {
    canvas::DefineForm f;
    f.resource_id = "late";
    f.width = pt(10);
    f.height = pt(10);
    f.commands = {SetFillColor{{1, 0, 0}}, canvas::DrawRect{pt(0), pt(0), pt(10), pt(10)}};
    // The `DrawForm` comes before the `DefineForm` it names, so it draws nothing: a form can be
    // drawn only after its definition.
    v.push_back({"draw_form_before_define", {canvas::DrawForm{pt(0), pt(0), pt(10), pt(10), "late"}, f},
                 {{5, 5, kWhite}}});
  }
  {
    // A form that draws itself ends at the depth cap.
    canvas::DefineForm f;
    // Each level maps a 100 pt form onto a 100 pt box at the same origin. Every level therefore
    // paints the same 10 x 10 corner, and the recursion stops at a cap rather than failing the
    // page.
    f.resource_id = "self";
    f.width = pt(100);
    f.height = pt(100);
    f.commands = {SetFillColor{{0, 0, 1}}, canvas::DrawRect{pt(0), pt(0), pt(10), pt(10)},
                  canvas::DrawForm{pt(0), pt(0), pt(100), pt(100), "self"}};
    v.push_back({"self_drawing_form", {f, canvas::DrawForm{pt(0), pt(0), pt(100), pt(100), "self"}},
                 {{5, 5, kBlue}, {50, 50, kWhite}}});
  }
  // Orange (255, 128, 0) multiplied by (128, 255, 255) gives (128, 128, 0) on the left half. The
  // right half keeps the backdrop.
  v.push_back({"multiply",
               {SetFillColor{{1, 0.5f, 0}}, canvas::DrawRect{pt(0), pt(0), pt(100), pt(100)},
                canvas::SetBlendMode{types::MixBlendMode::Multiply}, SetFillColor{{0.5f, 1, 1}},
                canvas::DrawRect{pt(0), pt(0), pt(50), pt(100)}},
               {{25, 50, {128, 128, 0, 255}}, {75, 50, {255, 128, 0, 255}}}});
  // Screen of 0.5 over 0.5 gives 1 - 0.5 * 0.5 = 0.75, that is 191.
  v.push_back({"screen",
               {SetFillColor{{0.5f, 0, 0}}, canvas::DrawRect{pt(0), pt(0), pt(100), pt(100)},
                canvas::SetBlendMode{types::MixBlendMode::Screen}, SetFillColor{{0.5f, 0, 0}},
                canvas::DrawRect{pt(0), pt(0), pt(50), pt(100)}},
               {{25, 50, {191, 0, 0, 255}}}});
  // Dashes that are negative, NaN-free but zero-sum or negative draw solid lines.
  for (auto pattern : {std::vector<Pt>{pt(-1), pt(2)}, std::vector<Pt>{pt(0), pt(0)}}) {
    // Black at x 10, 33 and 77 along the 4 pt line means no gaps were cut. The red square shows
    // that drawing still works after the bad dash.
    v.push_back({"bad_dash_draws_solid",
                 {canvas::SetDash{pattern, pt(0)}, canvas::SetLineWidth{pt(4)}, canvas::MoveTo{pt(0), pt(50)},
                  canvas::LineTo{pt(100), pt(50)}, canvas::Stroke{}, SetFillColor{{1, 0, 0}},
                  canvas::DrawRect{pt(0), pt(0), pt(10), pt(10)}},
                 {{10, 50, kBlack}, {33, 50, kBlack}, {77, 50, kBlack}, {5, 5, kRed}}});
  }
  // Scale (0, 0) makes the transform singular: nothing draws, and later drawing still works.
  v.push_back({"singular_transform",
               {canvas::SaveState{}, canvas::Scale{0, 0}, canvas::DrawRect{pt(0), pt(0), pt(100), pt(100)},
                canvas::RestoreState{}, SetFillColor{{1, 0, 0}}, canvas::DrawRect{pt(0), pt(0), pt(10), pt(10)}},
               {{5, 5, kRed}, {50, 50, kWhite}}});
  // All rows, including the two from the dash loop, which share one name.
  return v;
}

// Every case is drawn at 72 dpi on a 100 pt page, so the image must be 100 px wide. Each channel
// may differ from the expected value by 1.
TEST(Interpreter, Table) {
  for (const InterpCase& c : cases()) {
    SCOPED_TRACE(c.name);
    Image img = render_one(doc_of(100, 100, {c.commands}), 72);
    ASSERT_EQ(img.width, 100u);
    for (const Sample& s : c.samples) {
      const Px got = img.at(s.x, s.y);
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], s.px[i], 1) << "at " << s.x << "," << s.y << " ch " << i;
    }
  }
}

// `compose` puts the new matrix in front of the current one, so points go through the later scale
// first and then the earlier translate. For x: 2 * 10 + 100 = 120; for y: 2 * 10 + 0 = 20.
TEST(Interpreter, TranslateThenScaleComposesLikePdfCm) {
  // Translate (100, 0) then Scale (2, 2): page point (10, 10) goes to (120, 20).
  detail::RasterState st;
  st.transform = compose(Transform{1, 0, 0, 1, 100, 0}, st.transform);
  st.transform = compose(Transform{2, 0, 0, 2, 0, 0}, st.transform);
  const Transform& t = st.transform;
  EXPECT_FLOAT_EQ(t.sx * 10 + t.kx * 10 + t.tx, 120.0f);
  EXPECT_FLOAT_EQ(t.ky * 10 + t.sy * 10 + t.ty, 20.0f);
}

// Opacity is clamped to 0..1: fill 1.5 becomes 1 (solid red) and stroke -1 becomes 0 (no mark at
// (50, 80)).
TEST(Interpreter, OpacityIsClamped) {
  // SetOpacity (1.5, -1): fills are opaque, strokes invisible.
  Image img = render_one(doc_of(100, 100, {{canvas::SetOpacity{1.5f, -1.0f}, SetFillColor{{1, 0, 0}},
                                            canvas::DrawRect{pt(0), pt(0), pt(50), pt(50)},
                                            canvas::SetLineWidth{pt(10)}, canvas::MoveTo{pt(0), pt(80)},
                                            canvas::LineTo{pt(100), pt(80)}, canvas::Stroke{}}}));
  EXPECT_EQ(img.at(25, 25), kRed);
  EXPECT_EQ(img.at(50, 80), kWhite);
}

// At 144 dpi, y 50.25 pt is 100.5 px, the centre of row 100. Column 100 is scanned over rows
// 95..106, and only one row may be dark.
TEST(Interpreter, ZeroLineWidthStrokesOnePixel) {
  Image img = render_one(doc_of(100, 100, {{canvas::SetLineWidth{pt(0)}, canvas::MoveTo{pt(0), pt(50.25)},
                                            canvas::LineTo{pt(100), pt(50.25)}, canvas::Stroke{}}}),
                         144);
  // 1 px wide at 144 dpi: the row of the line is dark, its neighbours white.
  int dark_rows = 0;
  for (uint32_t y = 95; y < 107; ++y) dark_rows += img.at(100, y)[0] < 128 ? 1 : 0;
  EXPECT_EQ(dark_rows, 1);
}

// Premultiplying (1, 1, 1, 128) gives mul255(1, 128) = 0 for each colour channel; alpha stays 128.
TEST(Interpreter, DecodePremultipliesWithMul255) {
  const std::array<uint8_t, 4> px{1, 1, 1, 128};
  auto pm = decode_image_to_pixmap(png_of(1, 1, px), std::nullopt);
  ASSERT_TRUE(pm.has_value());
  EXPECT_EQ(pm->rgba, std::string("\0\0\0\x80", 4));
  EXPECT_EQ(mul255(1, 128), 0);
  EXPECT_EQ(mul255(255, 255), 255);
  EXPECT_EQ(mul255(128, 255), 128);
}

// A 2 x 2 red PNG is drawn from three data URIs that differ only in their media type.
TEST(Interpreter, DataUriImages) {
  const std::string png = png_of(2, 2, {255, 0, 0, 255});
  const std::string b64 = base::base64_encode(png);
  // No media type: sniffed. Labelled png: decoded as PNG. Labelled jpeg with PNG bytes: nothing.
  struct UriCase {
    std::string uri;
    Px expect;
  };
  const UriCase uris[] = {{"data:;base64," + b64, kRed},
                          {"data:image/png;base64," + b64, kRed},
                          {"data:image/jpeg;base64," + b64, kWhite}};
  for (const UriCase& u : uris) {
    Image img = render_one(doc_of(100, 100, {{canvas::DrawImage{pt(10), pt(10), pt(80), pt(80), u.uri}}}));
    EXPECT_EQ(img.at(50, 50), u.expect) << u.uri.substr(0, 20);
    EXPECT_EQ(img.at(5, 5), kWhite);
  }
  // Upscaled with a padded pattern: the edge pixels are full colour, not a soft border.
  Image img = render_one(doc_of(100, 100, {{canvas::DrawImage{pt(10), pt(10), pt(80), pt(80), uris[0].uri}}}));
  // The image covers 10..90 pt, that is 40 times its 2 px. (11, 11) and (88, 88) are one pixel
  // inside its edges and must be pure red.
  EXPECT_EQ(img.at(11, 11), kRed);
  EXPECT_EQ(img.at(88, 88), kRed);
}

// The 1 x 2 image is stretched over the whole page. Its first row, red, must cover the top half (y
// 5), so the image is not drawn upside down.
TEST(Interpreter, ImageTopRowLandsOnCanvasY) {
  // 1 x 2 image: top red, bottom blue.
  std::string px = std::string("\xff\0\0\xff", 4) + std::string("\0\0\xff\xff", 4);
  const std::string png = *imaging::encode_png_rgba(reinterpret_cast<const uint8_t*>(px.data()), 1, 2, 4);
  Image img = render_one(doc_of(
      100, 100, {{canvas::DrawImage{pt(0), pt(0), pt(100), pt(100), "data:image/png;base64," + base::base64_encode(png)}}}));
  EXPECT_EQ(img.at(50, 5), kRed);
  EXPECT_EQ(img.at(50, 95), kBlue);
}

// PNG bytes 16..19 and 20..23 hold the IHDR width and height, after the 8-byte signature, the
// chunk length and the chunk type.
TEST(Interpreter, HostileImageIds) {
  // A declared-huge PNG: nothing drawn, with flat memory.
  std::string huge = png_of(1, 1, {0, 0, 0, 255});
  // Patch IHDR width and height to 65535 (the CRC is then wrong too; the decoder refuses either way).
  huge[16] = huge[20] = 0;
  huge[17] = huge[21] = 0;
  huge[18] = huge[22] = '\xff';
  huge[19] = huge[23] = '\xff';
  // Files that are not regular or too large draw nothing and are not waited on: a FIFO without a writer, a
  // device, and a 100 MB file that starts with a whole red PNG (read, it would draw red).
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vellora-raster-ids-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string fifo = (dir / "fifo.png").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = (dir / "big.png").string();
  {
    const std::string red = png_of(2, 2, {255, 0, 0, 255});
    std::ofstream(big, std::ios::binary) << red;
    // Growing the file pads it with zero bytes after the PNG, so its first bytes are still a whole
    // red PNG.
    std::filesystem::resize_file(big, 100ull * 1000 * 1000);
  }
  const auto start = std::chrono::steady_clock::now();
  // Each of the four sources must leave the centre white. The 5 s bound after the loop shows that
  // no read waited on the FIFO, which has no writer.
  for (std::string id : {std::string("/dev/zero"), fifo, big, "data:;base64," + base::base64_encode(huge)}) {
    Image img = render_one(doc_of(50, 50, {{canvas::DrawImage{pt(0), pt(0), pt(50), pt(50), id}}}));
    EXPECT_EQ(img.at(25, 25), kWhite) << id.substr(0, 40);
  }
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
  // The same red PNG as a small file draws: the refusals above are about the file, not the bytes.
  std::filesystem::resize_file(big, png_of(2, 2, {255, 0, 0, 255}).size());
  EXPECT_EQ(render_one(doc_of(50, 50, {{canvas::DrawImage{pt(0), pt(0), pt(50), pt(50), big}}})).at(25, 25), kRed);
  std::filesystem::remove_all(dir);
}

// 100 pages draw the same data URI. The decode counter must rise by exactly 1, so the decoded
// image is kept for the whole call.
TEST(Interpreter, OneImageOnManyPagesDecodesOnce) {
  const std::string uri = "data:image/png;base64," + base::base64_encode(png_of(4, 4, {0, 255, 0, 255}));
  std::vector<std::vector<Command>> pages(100, {canvas::DrawImage{pt(0), pt(0), pt(10), pt(10), uri}});
  const uint64_t before = detail::decode_attempts();
  auto r = document_to_png_pages(doc_of(20, 20, pages), 72, nullptr, true);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->size(), 100u);
  EXPECT_EQ(detail::decode_attempts() - before, 1u);
}

// 1000 saves stacked under one clip. At 600 dpi, clip 10..60 pt is pixels 83..500, so (300, 300)
// lies inside and (700, 700) outside.
TEST(Interpreter, NestedSavesUnderOneClipShareTheMask) {
  std::vector<Command> cmds{canvas::ClipRect{pt(10), pt(10), pt(50), pt(50)}};
  for (int i = 0; i < 1000; ++i) cmds.push_back(canvas::SaveState{});
  cmds.push_back(SetFillColor{{1, 0, 0}});
  cmds.push_back(canvas::DrawRect{pt(0), pt(0), pt(100), pt(100)});
  Image img = render_one(doc_of(100, 100, {cmds}), 600);
  EXPECT_EQ(img.at(300, 300), kRed);
  EXPECT_EQ(img.at(700, 700), kWhite);
}

}  // namespace
}  // namespace vellora::raster::test
