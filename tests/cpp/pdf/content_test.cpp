// Content-stream translation: every operator with its flip, colours in both spaces, graphics states, shadings,
// forms and marked content.
#include <gtest/gtest.h>

#include <cmath>

#include "pdf/content.h"
#include "pdf/pdf_tools.h"
#include "pdf/shading.h"

namespace vellora::pdf {
namespace {

using namespace testing;
using canvas::Command;
using types::Color;

// A label for failure messages, one command, and the exact text that command must produce.
struct OperatorCase {
  const char* what;
  Command command;
  const char* text;
};

TEST(PdfContent, OperatorsOnA842PointPage) {
  // The default page is 842 pt tall. Path y values become 842 - y, and rectangles also subtract
  // their height, so ClipRect at y 0 height 50 gives 792 and LineTo at y 900 gives -58; cm
  // operands are not flipped. Commands with no content-stream effect, tags outside the tagged
  // profile and an undefined form produce nothing.
  const OperatorCase cases[] = {
      {"save", canvas::SaveState{}, "q\n"},
      {"restore", canvas::RestoreState{}, "Q\n"},
      {"translate keeps y", canvas::Translate{pt(10), pt(20)}, "1 0 0 1 10 20 cm\n"},
      {"scale", canvas::Scale{2.0f, 0.5f}, "2 0 0 0.5 0 0 cm\n"},
      {"rotate", canvas::Rotate{static_cast<float>(M_PI / 2)}, "0 1 -1 0 0 0 cm\n"},
      {"matrix", canvas::ConcatMatrix{1, 0.25f, -0.5f, 1, pt(3.5), pt(-4)}, "1 0.25 -0.5 1 3.5 -4 cm\n"},
      {"meta", canvas::Meta{"k", "v"}, ""},
      {"fill", canvas::SetFillColor{Color{1.2f, 0.5f, 0}}, "1.2 0.5 0 rg\n"},
      {"stroke", canvas::SetStrokeColor{Color{0, 0.25f, 1}}, "0 0.25 1 RG\n"},
      {"line width", canvas::SetLineWidth{pt(0.75)}, "0.75 w\n"},
      {"cap", canvas::SetLineCap{2}, "2 J\n"},
      {"join", canvas::SetLineJoin{1}, "1 j\n"},
      {"miter", canvas::SetMiterLimit{pt(10)}, "10 M\n"},
      {"dash", canvas::SetDash{{pt(3), pt(1.5)}, pt(0.5)}, "[3 1.5] 0.5 d\n"},
      {"empty dash", canvas::SetDash{{}, pt(0)}, "[] 0 d\n"},
      {"normal blend", canvas::SetBlendMode{types::MixBlendMode::Normal}, ""},
      {"backdrop", canvas::ApplyBackdropFilter{}, ""},
      {"font size", canvas::SetFontSize{pt(9)}, ""},
      {"clip rect", canvas::ClipRect{pt(0), pt(0), pt(100), pt(50)}, "0 792 100 50 re\nW\nn\n"},
      {"clip path", canvas::ClipPath{false}, "W\nn\n"},
      {"clip even-odd", canvas::ClipPath{true}, "W*\nn\n"},
      {"move", canvas::MoveTo{pt(10), pt(20)}, "10 822 m\n"},
      {"line", canvas::LineTo{pt(-1.5), pt(900)}, "-1.5 -58 l\n"},
      {"curve", canvas::CurveTo{pt(1), pt(2), pt(3), pt(4), pt(5), pt(6)}, "1 840 3 838 5 836 c\n"},
      {"close", canvas::ClosePath{}, "h\n"},
      {"fill path", canvas::Fill{}, "f\n"},
      {"fill even-odd", canvas::FillEvenOdd{}, "f*\n"},
      {"stroke path", canvas::Stroke{}, "S\n"},
      {"fill stroke", canvas::FillStroke{}, "B\n"},
      {"fill stroke even-odd", canvas::FillStrokeEvenOdd{}, "B*\n"},
      {"transformed string", canvas::DrawStringTransformed{}, ""},
      {"glyph run", canvas::DrawGlyphRun{}, ""},
      {"rect", canvas::DrawRect{pt(10), pt(20), pt(30), pt(40)}, "10 782 30 40 re\nf\n"},
      {"undefined form", canvas::DrawForm{pt(0), pt(0), pt(1), pt(1), "nope"}, ""},
      {"artifact", canvas::BeginArtifact{}, "/Artifact BMC\n"},
      {"artifact subtype", canvas::BeginArtifact{"Pagination"}, "/Artifact <</Subtype /Pagination>> BDC\n"},
      {"header artifact", canvas::BeginArtifact{"Header"}, "/Artifact <</Type /Pagination /Subtype /Header>> BDC\n"},
      {"footer artifact", canvas::BeginArtifact{"Footer"}, "/Artifact <</Type /Pagination /Subtype /Footer>> BDC\n"},
      {"optional content", canvas::BeginOptionalContent{"Watermark Layer"}, "/OC /Watermark#20Layer BDC\n"},
      {"end marked", canvas::EndMarkedContent{}, "EMC\n"},
      {"tag outside tagged", canvas::BeginTag{"P", 0u, {}, {}, {}, {}, false}, ""},
      {"end tag outside tagged", canvas::EndTag{}, ""},
  };
  // A fresh writer for each case, so no resource or state carries over.
  for (const auto& c : cases) {
    MemoryWriter m;
    EXPECT_EQ(m.render({c.command}), c.text) << c.what;
  }
}

TEST(PdfContent, HugeCoordinatesSaturate) {
  MemoryWriter m;
  // Raw Pt extremes and 1e30 scales saturate: a coordinate at 2147483648, even y INT64_MIN after
  // its flip, and a scale factor at a thousandth of that, 2147483.648, with its sign kept.
  const std::string s = m.render({canvas::MoveTo{types::Pt::from_raw(INT64_MAX), types::Pt::from_raw(INT64_MIN)},
                                  canvas::Scale{1e30f, -1e30f}});
  EXPECT_EQ(s, "2147483648 2147483648 m\n2147483.648 0 0 -2147483.648 0 0 cm\n");
}

TEST(PdfContent, CmykColours) {
  PdfOptions o;
  o.color_space = ColorSpace::Cmyk;
  // Red 1,0,0 gives 0 1 1 0 and gray 0.5 gives k 0.5 alone. In the last call NaN, 2 and -1 come
  // out as pure green would, 1 0 1 0, so NaN reads as 0 and the others clamp into 0..1.
  EXPECT_EQ(color_to_pdf_fill(Color{1, 0, 0}, ColorSpace::Cmyk), "0 1 1 0 k");
  EXPECT_EQ(color_to_pdf_fill(Color{0, 0, 0}, ColorSpace::Cmyk), "0 0 0 1 k");
  EXPECT_EQ(color_to_pdf_fill(Color{1, 1, 1}, ColorSpace::Cmyk), "0 0 0 0 k");
  EXPECT_EQ(color_to_pdf_stroke(Color{0.5f, 0.5f, 0.5f}, ColorSpace::Cmyk), "0 0 0 0.5 K");
  EXPECT_EQ(color_to_pdf_fill(Color{std::nanf(""), 2, -1}, ColorSpace::Cmyk), "1 0 1 0 k");
  MemoryWriter m(o);
  EXPECT_EQ(m.render({canvas::SetStrokeColor{Color{0, 1, 0}}}), "1 0 1 0 K\n");
}

TEST(PdfContent, GraphicsStatesAreSharedAndCounted) {
  MemoryWriter m;
  const Command half = canvas::SetOpacity{0.5f, 0.5f};
  // Each distinct opacity pair or blend mode gets the next GS name on first use and reuses it
  // after. 1.5 and -0.2 clamp to 1 and 0, NaN reads as 0, and returning to Normal emits nothing.
  EXPECT_EQ(m.render({half, canvas::SetBlendMode{types::MixBlendMode::Screen}, half,
                      canvas::SetOpacity{1.5f, -0.2f}, canvas::SetOpacity{std::nanf(""), 1},
                      canvas::SetBlendMode{types::MixBlendMode::Multiply},
                      canvas::SetBlendMode{types::MixBlendMode::Normal}}),
            "/GS1 gs\n/GS2 gs\n/GS1 gs\n/GS3 gs\n/GS4 gs\n/GS5 gs\n");
  EXPECT_EQ(m.render({half}), "/GS1 gs\n");  // a later page reuses it
  // Five states, written as objects 4 to 8 in order of first use.
  ASSERT_EQ(m.w->extgstate_resources.size(), 5u);
  EXPECT_NE(m.bytes.find("4 0 obj\n<< /Type /ExtGState /ca 0.5 /CA 0.5 >>"), std::string::npos);
  EXPECT_NE(m.bytes.find("5 0 obj\n<< /Type /ExtGState /BM /Screen >>"), std::string::npos);
  EXPECT_NE(m.bytes.find("6 0 obj\n<< /Type /ExtGState /ca 1 /CA 0 >>"), std::string::npos);
  EXPECT_NE(m.bytes.find("7 0 obj\n<< /Type /ExtGState /ca 0 /CA 1 >>"), std::string::npos);
  EXPECT_NE(m.bytes.find("8 0 obj\n<< /Type /ExtGState /BM /Multiply >>"), std::string::npos);
}

TEST(PdfContent, FormsAreDefinedOnceAndScaled) {
  MemoryWriter m;
  auto form = [](const char* id, double w, std::vector<Command> body) {
    return Command(canvas::DefineForm{id, pt(w), pt(50), std::move(body)});
  };
  const std::vector<Command> body = {canvas::MoveTo{pt(0), pt(10)}, canvas::SetOpacity{0.5f, 1}};
  // a is defined once. b has the same body and size, so it shares a's object and the name Fm1. c
  // differs in width and gets Fm2.
  const std::string s =
      m.render({form("a", 100, body), form("a", 100, {canvas::ClosePath{}}),  // redefinition skipped
                form("b", 100, body),                                         // same body and size: shared
                form("c", 200, body),                                         // other size: its own object
                canvas::DrawForm{pt(10), pt(20), pt(100), pt(50), "a"},
                canvas::DrawForm{pt(10), pt(20), pt(200), pt(25), "b"},
                canvas::DrawForm{pt(0), pt(0), pt(200), pt(50), "c"}});
  // Each draw scales the form to the requested box. For b, 200 by 25 drawn from a 100 by 50 form
  // gives factors 2 and 0.5, and y 842 - 20 - 25 = 797; for a, 842 - 20 - 50 = 772.
  EXPECT_EQ(s,
            "q\n1 0 0 1 10 772 cm\n/Fm1 Do\nQ\n"
            "q\n2 0 0 0.5 10 797 cm\n/Fm1 Do\nQ\n"
            "q\n1 0 0 1 0 792 cm\n/Fm2 Do\nQ\n");
  // The inner graphics state precedes the form; the form body flips about its own height.
  EXPECT_NE(m.bytes.find("4 0 obj\n<< /Type /ExtGState /ca 0.5 /CA 1 >>\nendobj\n5 0 obj\n"
                         "<< /Type /XObject /Subtype /Form /FormType 1 /BBox [0 0 100 50] /Resources 3 0 R /Length 15 >>"
                         "\nstream\n0 40 m\n/GS1 gs\n\nendstream"),
            std::string::npos)
      << m.bytes;
  // Two form objects. The body stream's /Length 15 counts '0 40 m' and '/GS1 gs' with their
  // newlines (7 + 8), MoveTo y 10 having been flipped inside the 50-pt form.
  EXPECT_EQ(m.w->form_resources.size(), 2u);

  // With reuse off, identical bodies still get one object each.
  PdfOptions no_reuse;
  no_reuse.reuse_xobjects = false;
  MemoryWriter n(no_reuse);
  n.render({form("a", 100, body), form("b", 100, body)});
  EXPECT_EQ(n.w->form_resources.size(), 2u);
}

TEST(PdfContent, DeeplyNestedFormsStopAtTheDepthLimit) {
  // Forty forms, each holding the previous one; only 32 reach the resources, so nesting is cut at
  // that depth.
  Command inner = canvas::DefineForm{"f0", pt(1), pt(1), {canvas::ClosePath{}}};
  for (int i = 1; i < 40; ++i) {
    inner = canvas::DefineForm{"f" + std::to_string(i), pt(i + 1), pt(1), {inner}};
  }
  MemoryWriter m;
  m.render({inner});
  EXPECT_EQ(m.w->form_resources.size(), 32u);
}

TEST(PdfContent, ShadingsAreSharedPerFlipHeight) {
  types::Shading g{types::ShadingAxial{10, 100, 10, 300, {{0, Color{1, 0, 0}}, {1, Color{0, 0, 1}}}}};
  // The page height here is 792, so y 100 and 300 flip to 692 and 492. Both fills share Sh1, with
  // its function as object 4 and the shading as object 5.
  MemoryWriter m(PdfOptions{}, 792);
  EXPECT_EQ(m.render({canvas::ShadingFill{g}, canvas::ShadingFill{g}}), "/Sh1 sh\n/Sh1 sh\n");
  EXPECT_NE(m.bytes.find("4 0 obj\n<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>"),
            std::string::npos);
  EXPECT_NE(m.bytes.find("5 0 obj\n<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [10 692 10 492] /Function 4 0 R "
                         "/Extend [true true] >>"),
            std::string::npos);
  // Inside a 400-point form the same gradient is flipped about the form and gets its own object.
  m.render({canvas::DefineForm{"f", pt(400), pt(400), {canvas::ShadingFill{g}}}});
  EXPECT_NE(m.bytes.find("/Coords [10 300 10 100]"), std::string::npos);
  EXPECT_EQ(m.w->shading_resources.size(), 2u);
}

TEST(PdfShading, StopNormalisation) {
  const Color a{1, 0, 0}, b{0, 0, 1};
  // Numbers objects from 10, flips about height 0, and passes the CMYK flag through.
  auto objs = [](std::vector<types::ShadingStop> stops, bool cmyk = false) {
    return shading_to_objects(types::Shading{types::ShadingAxial{0, 0, 1, 0, std::move(stops)}}, 10, pt(0), cmyk);
  };
  // With no stops the gradient is black at both ends: one function and one shading.
  auto none = objs({});
  ASSERT_EQ(none.bodies.size(), 2u);
  EXPECT_EQ(none.bodies[0], "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [0 0 0] /N 1 >>");
  auto two = objs({{0, a}, {1, b}});
  EXPECT_EQ(two.shading_id, 11u);
  EXPECT_EQ(two.next_id, 12u);
  // Stops are sorted first. 0..0.2 holds the first colour and 0.8..1 the last, so three type-2
  // functions (objects 10-12) are stitched by a type-3 function (13) at bounds 0.2 and 0.8, and
  // the shading becomes 14.
  auto inner = objs({{0.8f, b}, {0.2f, a}});  // given in descending order
  ASSERT_EQ(inner.bodies.size(), 5u);
  EXPECT_EQ(inner.bodies[0], "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [1 0 0] /N 1 >>");
  EXPECT_EQ(inner.bodies[3],
            "<< /FunctionType 3 /Domain [0 1] /Functions [10 0 R 11 0 R 12 0 R] /Bounds [0.2 0.8] /Encode [0 1 0 1 0 1] >>");
  EXPECT_EQ(inner.shading_id, 14u);
  EXPECT_NE(inner.bodies[4].find("/Function 13 0 R"), std::string::npos);
  // One stop inside the range gives two constant segments split at 0.3, plus the stitching
  // function and the shading.
  auto single = objs({{0.3f, a}});
  ASSERT_EQ(single.bodies.size(), 4u);
  EXPECT_NE(single.bodies[2].find("/Bounds [0.3]"), std::string::npos);
  // Stops outside 0..1 clamp to the ends, leaving the plain two-object form.
  EXPECT_EQ(objs({{-0.5f, a}, {1.5f, b}}).bodies.size(), 2u);
  // In CMYK the stop colours convert as color_to_pdf_fill does, and the shading names DeviceCMYK.
  auto cmyk = objs({{0, Color{1, 1, 1}}, {1, Color{0.5f, 0.5f, 0.5f}}}, true);
  EXPECT_EQ(cmyk.bodies[0], "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0 0 0.5] /N 1 >>");
  EXPECT_NE(cmyk.bodies[1].find("/ColorSpace /DeviceCMYK"), std::string::npos);
  // A radial shading flips both centres, 792 - 50 = 742, and leaves the radii unchanged.
  auto radial =
      shading_to_objects(types::Shading{types::ShadingRadial{50, 50, 0, 50, 50, 40, {}}}, 1, pt(792), false);
  EXPECT_NE(radial.bodies.back().find("/ShadingType 3 /ColorSpace /DeviceRGB /Coords [50 742 0 50 742 40]"),
            std::string::npos);
}

TEST(PdfShading, ContentKey) {
  // The hash matches equal content and tells apart stop order, the sign of zero and the shading
  // kind.
  types::Shading g{types::ShadingAxial{0, 0, 1, 0, {{0, {1, 0, 0}}, {1, {0, 1, 0}}}}};
  types::Shading same = g;
  types::Shading swapped{types::ShadingAxial{0, 0, 1, 0, {{1, {0, 1, 0}}, {0, {1, 0, 0}}}}};
  types::Shading neg{types::ShadingAxial{-0.0f, 0, 1, 0, {{0, {1, 0, 0}}, {1, {0, 1, 0}}}}};
  types::Shading radial{types::ShadingRadial{0, 0, 0, 1, 0, 0, {{0, {1, 0, 0}}, {1, {0, 1, 0}}}}};
  EXPECT_EQ(hash_shading(g), hash_shading(same));
  EXPECT_NE(hash_shading(g), hash_shading(swapped));
  EXPECT_NE(hash_shading(g), hash_shading(neg));
  EXPECT_NE(hash_shading(g), hash_shading(radial));
}

TEST(PdfContent, MarkedContentRecordsInTaggedProfile) {
  PdfOptions o;
  o.pdf_profile = PdfProfile::Tagged;
  MemoryWriter m(o);
  // Page index 4 is passed. Table carries no MCID and opens with BMC; each TD and the Span get BDC
  // with their MCID, and the role's space is name-escaped as #20.
  const std::string s = m.render({canvas::BeginTag{"Table", std::nullopt, {}, {}, 7u, {}, true},
                                  canvas::BeginTag{"TD", 3u, std::string("alt"), {}, 7u, uint16_t(2), false},
                                  canvas::EndTag{}, canvas::BeginTag{"TD", 4u, {}, {}, 7u, uint16_t(3), false},
                                  canvas::EndTag{}, canvas::BeginTag{"Span x", 5u, {}, {}, {}, {}, false},
                                  canvas::EndTag{}, canvas::EndTag{}, canvas::EndTag{},
                                  canvas::BeginTag{"P", 6u, {}, {}, {}, {}, false}},
                                 true, 4);
  EXPECT_EQ(s,
            "/Table BMC\n/TD <</MCID 3>> BDC\nEMC\n/TD <</MCID 4>> BDC\nEMC\n/Span#20x <</MCID 5>> BDC\nEMC\nEMC\n"
            "EMC\n/P <</MCID 6>> BDC\n");
  // Records are kept in opening order, and parent is an index into them. Both TDs and the Span sit
  // under the Table at 0, since each TD closes before the next opens. P opens after the Table
  // closes, so it has no parent.
  const auto& r = m.w->tag_records;
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].parent, std::nullopt);
  EXPECT_EQ(r[1].parent, 0u);
  EXPECT_EQ(r[2].parent, 0u);
  EXPECT_EQ(r[3].parent, 0u);
  EXPECT_EQ(r[3].role, "Span x");
  EXPECT_EQ(r[4].parent, std::nullopt);
  EXPECT_EQ(r[1].alt, "alt");
  EXPECT_EQ(r[1].page_index, 4u);
  // The open P does not become the parent of the next page's elements.
  m.render({canvas::BeginTag{"H1", 0u, {}, {}, {}, {}, false}}, true, 5);
  EXPECT_EQ(m.w->tag_records.back().parent, std::nullopt);
  // Form bodies never open structure elements.
  m.render({canvas::DefineForm{"f", pt(1), pt(1), {canvas::BeginTag{"P", 0u, {}, {}, {}, {}, false}, canvas::EndTag{}}}});
  // The form's P added no record: the count stays at six, the first page's five plus the H1.
  EXPECT_EQ(m.w->tag_records.size(), 6u);
}

}  // namespace
}  // namespace vellora::pdf
