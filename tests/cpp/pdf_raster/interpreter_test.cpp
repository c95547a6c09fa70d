// The content-stream interpreter and its state, command for command.
#include "pdf_raster_test_util.h"

namespace vellora::pdf_raster_test {
namespace {

using V = std::vector<std::string>;

// One content stream, the page height used to flip y, and the expected command dumps.
struct Case {
  const char* content;
  float height;
  V expected;
};

class InterpreterCommands : public ::testing::TestWithParam<Case> {};

// `GS1` and `GS2` are the only graphics states; any other name used with `gs` is absent.
TEST_P(InterpreterCommands, GivesTheCommands) {
  const Case& c = GetParam();
  PdfResources res;
  res.ext_g_states["GS1"] = {0.5f, 0.25f};
  res.ext_g_states["GS2"] = {1.0f, 1.0f};  // 1.7 in the file, clamped when read
  EXPECT_EQ(dumps(interpret(c.content, c.height, res).commands), c.expected) << c.content;
}

// Worked examples. A `cm` translating by 100 maps (0,0) to x 100 and y 792−0; (10,10) goes to 110
// and 792−10 = 782. With height 100, `10 20 30 40 re` gives a top edge at 100−20 = 80 and a bottom
// at 100−60 = 40. `-8 Tf` is expected as size 8 and a missing size as 12. Operators with wrong
// operands, or ones not drawn here (`sh`, `BI`, `n`, `v`, `y`), are expected to emit nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, InterpreterCommands,
    ::testing::Values(
        Case{"1 0 0 1 100 0 cm 0 0 m 10 10 l", 792, {"MoveTo 100,792", "LineTo 110,782"}},
        Case{"2 0 0 2 0 0 cm 3 w", 792, {"SetLineWidth 3"}},
        Case{"q 1 0 0 1 50 50 cm Q 0 0 m", 792, {"SaveState", "RestoreState", "MoveTo 0,792"}},
        Case{"Q", 792, {"RestoreState"}},
        Case{"10 20 30 40 re", 100,
             {"MoveTo 10,80", "LineTo 40,80", "LineTo 40,40", "LineTo 10,40", "ClosePath"}},
        Case{"1.0 J 5 J -1 j", 792, {"SetLineCap 2", "SetLineJoin 0"}},
        Case{"[3 -2 /x] 1 d /x 0 d [3] d", 792, {"SetDash [3 2] 1", "SetDash [] 0"}},
        Case{"2 g", 792, {"SetFillColor 2,2,2"}},
        Case{"/GS1 gs /Nope gs", 792, {"SetOpacity 0.5,0.25"}},
        Case{"/F9 24 Tf /F1 -8 Tf /F1 Tf", 792,
             {"SetFontName F9", "SetFontSize 24", "SetFontName F1", "SetFontSize 8", "SetFontName F1",
              "SetFontSize 12"}},
        Case{"0 0 m 1 1 l sh BI /W 1 /H 1 ID x EI n v y", 792, {"MoveTo 0,792", "LineTo 1,791"}},
        Case{"0 0 100 100 re W f", 792,
             {"MoveTo 0,792", "LineTo 100,792", "LineTo 100,692", "LineTo 0,692", "ClosePath", "ClipPath", "Fill"}},
        Case{"s b b* B B* f* F S", 792,
             {"ClosePath", "Stroke", "ClosePath", "FillStroke", "ClosePath", "FillStrokeEvenOdd", "FillStroke",
              "FillStrokeEvenOdd", "FillEvenOdd", "Fill", "Stroke"}},
        Case{"1 m (x) l 0 0 0 c -2 w 7 M", 792, {"SetLineWidth 0", "SetMiterLimit 7"}}));

// `0 -14 TD` sets leading to 14 and moves the line matrix to −14. `T*` moves down one more
// leading, to −28, and the text matrix follows the line matrix. `-50 Tz` is expected to clamp to
// 0, and `9 Tr` to 7.
TEST(Interpreter, TextStateLeadingAndMatrices) {
  auto r = interpret("BT 0 -14 TD T* ET");
  EXPECT_FLOAT_EQ(r.state.leading, 14.0f);
  EXPECT_FLOAT_EQ(r.state.line_matrix.f, -28.0f);
  EXPECT_EQ(r.state.text_matrix, r.state.line_matrix);
  auto tz = interpret("-50 Tz 3 Tr 2 Tc 3 Tw 4 Ts 9 Tr");
  EXPECT_FLOAT_EQ(tz.state.horizontal_scale, 0.0f);
  EXPECT_EQ(tz.state.render_mode, 7);
  EXPECT_FLOAT_EQ(tz.state.char_spacing, 2.0f);
  EXPECT_FLOAT_EQ(tz.state.word_spacing, 3.0f);
  EXPECT_FLOAT_EQ(tz.state.rise, 4.0f);
}

// With the identity CTM, y flips as 500−20 = 480. With scale 2 and translation 10, (1,1) becomes
// (12,12), then y becomes 500−12 = 488. Advancing by 10 scales through the text matrix's a of 2 to
// give e = 20, and leaves the line matrix untouched.
TEST(Interpreter, StateMapsPointsThroughTheCtmAndFlips) {
  ParseState s;
  auto [x, y] = map_point(s, 10, 20, 500);
  EXPECT_EQ(x, P(10));
  EXPECT_EQ(y, P(480));
  s.ctm = Matrix{2, 0, 0, 2, 10, 10};
  auto [x2, y2] = map_point(s, 1, 1, 500);
  EXPECT_EQ(x2, P(12));
  EXPECT_EQ(y2, P(488));
  s.text_matrix = Matrix{2, 0, 0, 2, 0, 0};
  s.line_matrix = Matrix{3, 0, 0, 3, 0, 0};
  advance_text_matrix(s, 10);
  EXPECT_FLOAT_EQ(s.text_matrix.e, 20.0f);
  EXPECT_EQ(s.line_matrix, (Matrix{3, 0, 0, 3, 0, 0}));
}

// After `k` the fill space is CMYK, so one component for `sc` and three for `scn` are both
// expected to be dropped. After `/Missing cs`, two components are dropped while three are taken as
// RGB.
TEST(Interpreter, CmykSetsTheSpaceForLaterComponents) {
  auto r = interpret("0 0 0 1 k 1 sc 0.5 0.5 0.5 scn");
  ASSERT_EQ(r.commands.size(), 1u);  // one component is too few in CMYK, three too
  EXPECT_EQ(dump(r.commands[0]), "SetFillColor 0,0,0");
  auto g = interpret("/G cs 0.25 sc /Missing cs 0.2 0.4 sc 0.1 0.2 0.3 scn");
  EXPECT_EQ(dumps(g.commands), (V{"SetFillColor 0.25,0.25,0.25", "SetFillColor 0.1,0.2,0.3"}));
}

// 5000 nested saves are expected to emit only 1000 `SaveState` and 1000 `RestoreState`. The final
// `MoveTo 0,792` shows the inner translation was still undone after all 5000 `Q`.
TEST(Interpreter, DeepSaveNestingIsCountedNotStored) {
  std::string qs;
  for (int i = 0; i < 5000; ++i) qs += "q ";
  std::string content = qs + "1 0 0 1 5 5 cm ";
  for (int i = 0; i < 5000; ++i) content += "Q ";
  content += "0 0 m";
  auto r = interpret(content);
  size_t saves = 0, restores = 0;
  for (const auto& c : r.commands) {
    saves += std::holds_alternative<canvas::SaveState>(c);
    restores += std::holds_alternative<canvas::RestoreState>(c);
  }
  EXPECT_EQ(saves, 1000u);
  EXPECT_EQ(restores, 1000u);
  EXPECT_EQ(dump(r.commands.back()), "MoveTo 0,792");
}

}  // namespace
}  // namespace vellora::pdf_raster_test
