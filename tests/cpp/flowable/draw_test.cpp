// Drawing paragraphs into a canvas: strings per line, alignment, state commands, tags, fallback runs with their
// font markers, letter spacing, and the decorations with and without font metrics.
#include <gtest/gtest.h>

#include <cmath>

#include "flowable/decorations.h"
#include "flowable/flowable_test_support.h"
#include "flowable/paragraph.h"
#include "font/font_test_support.h"
#include "font/registry.h"

namespace {

using namespace vellora;
using canvas::Command;
using flowtest::pt;
using types::Pt;

// Each test draws on its own fresh 600 by 800 pt canvas, so the state commands it expects are
// counted from the canvas's starting state.
canvas::Canvas page() { return canvas::Canvas(pt(600), pt(800)); }

flowable::SharedString shared(const char* s) { return std::make_shared<const std::string>(s); }

// Keeps, in their original order, the commands whose canvas::command_name equals `name`, so tests
// can count or index one kind of command among the rest.
std::vector<Command> only(const std::vector<Command>& cmds, const char* name) {
  std::vector<Command> out;
  for (const auto& c : cmds) {
    if (std::string(canvas::command_name(c)) == name) out.push_back(c);
  }
  return out;
}

// At 20 pt wide "ab cd" cannot stay on one line and breaks at its space, and the newline starts a
// third line; each line's y is 14.4 pt below the one before. The default style emits no state
// commands.
TEST(Draw, LinesWithoutRegistry) {
  const flowable::Paragraph p("ab cd\nef");
  auto c = page();
  p.draw(c, pt(10), pt(20), pt(20), pt(0));
  const std::vector<Command> want = {
      canvas::DrawString{pt(10), pt(20), "ab"},
      canvas::DrawString{pt(10), pt(34.4), "cd"},
      canvas::DrawString{pt(10), pt(48.8), "ef"},
  };
  EXPECT_EQ(c.commands, want);
}

TEST(Draw, StateCommandsTagAndVariantFont) {
  flowable::TextStyle s;
  s.font_size = pt(10);
  s.color = {1, 0, 0};
  s.font_weight = 700;
  s.letter_spacing = pt(3);  // ignored in drawing without a registry
  const auto p = flowable::Paragraph("").with_style(s).with_tag_role("H1");
  auto c = page();
  p.draw(c, pt(1), pt(2), pt(100), pt(0));
  // Weight 700 turns the default family into the bold variant name. All style state is set between
  // BeginTag and the string, and EndTag closes the tag after it.
  EXPECT_EQ(flowtest::names(c.commands), (std::vector<std::string>{"BeginTag", "SetFillColor", "SetFontSize",
                                                                    "SetFontName", "DrawString", "EndTag"}));
  EXPECT_EQ(std::get<canvas::BeginTag>(c.commands[0]).role, "H1");
  EXPECT_EQ(std::get<canvas::BeginTag>(c.commands[0]).alt, std::nullopt);
  EXPECT_EQ(c.commands[3], Command(canvas::SetFontName{"Helvetica-Bold"}));
  EXPECT_EQ(c.commands[4], Command(canvas::DrawString{pt(1), pt(2), ""}));
  // Drawing again emits no state commands: the canvas already holds them.
  p.draw(c, pt(1), pt(2), pt(100), pt(0));
  // Six commands from the first draw plus BeginTag, DrawString and EndTag from the second.
  EXPECT_EQ(c.commands.size(), 9u);
  // A NaN colour component always differs.
  flowable::TextStyle n;
  // NaN never compares equal, so this colour never matches the canvas state and SetFillColor is
  // emitted on every draw.
  n.color = {std::nanf(""), 0, 0};
  auto c2 = page();
  const auto q = flowable::Paragraph("x").with_style(n);
  q.draw(c2, pt(0), pt(0), pt(100), pt(0));
  q.draw(c2, pt(0), pt(0), pt(100), pt(0));
  EXPECT_EQ(only(c2.commands, "SetFillColor").size(), 2u);
}

// One paragraph on one line: the text_align code, the width offered, the text, and the x expected
// for its single DrawString.
struct AlignCase {
  uint8_t align;
  double avail;
  const char* text;
  double x;
};

// Centring puts "ab" at (100 − 13.344) / 2 = 43.328 and right alignment at 100 − 13.344 = 86.656.
// In this table code 7 places text the same way as code 2.
TEST(Draw, Alignment) {
  const AlignCase cases[] = {
      // "ab" in Helvetica 12 pt is 13.344 pt wide.
      {0, 100, "ab", 0},       {1, 100, "ab", 43.328}, {2, 100, "ab", 86.656}, {7, 100, "ab", 86.656},
      {1, 100.001, "ab", 43.329},  // 86.657 / 2, the half rounded up
      {1, 10, "abcdef", 0},    {2, 10, "abcdef", 0},  // wider than the width: never a negative offset
  };
  for (const AlignCase& k : cases) {
    flowable::Paragraph p(k.text);
    // no_wrap keeps "abcdef" on one line at 10 pt, which is what makes the single DrawString
    // assertion hold.
    p.no_wrap = 1;
    p.text_align = k.align;
    auto c = page();
    p.draw(c, Pt::zero(), Pt::zero(), pt(k.avail), pt(0));
    ASSERT_EQ(c.commands.size(), 1u);
    EXPECT_EQ(std::get<canvas::DrawString>(c.commands[0]).x, pt(k.x)) << int(k.align) << " " << k.avail;
  }
}

// A registry holding the synthetic "Synth" font (glyphs for A, V and é) and DejaVu Sans Mono.
std::shared_ptr<font::FontRegistry> registry() {
  // The registration order matters: tests read fonts()[1] as the mono font's name. EXPECT_TRUE
  // records a failure here but still returns the registry.
  auto reg = std::make_shared<font::FontRegistry>();
  EXPECT_TRUE(reg->register_bytes_with_source_kind(fonttest::named_font(u"Synth", u"Synth", u""), std::nullopt,
                                                   font::FontSourceKind::Bytes));
  EXPECT_TRUE(reg->register_bytes_with_source_kind(fonttest::read_file(fonttest::mono_path()), std::nullopt,
                                                   font::FontSourceKind::Bytes));
  return reg;
}

TEST(Draw, FallbackRunsAndMarkers) {
  auto reg = registry();
  const std::string mono = reg->fonts()[1].name;
  flowable::TextStyle s;
  s.font_name = shared("Synth");
  s.fallback_families = {std::make_shared<const std::string>(mono)};
  const auto p = flowable::Paragraph("AB").with_style(s).with_font_registry(reg);
  auto c = page();
  // Synth has a glyph for A but none for B, so B goes to the mono fallback. The two Meta markers
  // come after A is drawn and before the switch to mono, and B starts where A's 12 pt width ends.
  p.draw(c, pt(10), pt(20), pt(500), pt(0));
  const Pt a_width = reg->measure_text_width("Synth", pt(12), "A");
  const std::vector<Command> want = {
      canvas::SetFontName{"Synth"},
      canvas::DrawString{pt(10), pt(20), "A"},
      canvas::Meta{"font.requested_name", "Synth"},
      canvas::Meta{"font.fallback_reason", "glyph_fallback"},
      canvas::SetFontName{mono},
      canvas::DrawString{pt(10) + a_width, pt(20), "B"},
  };
  EXPECT_EQ(c.commands, want);

  // An unregistered request falls back to Helvetica, which draws the whole run.
  flowable::TextStyle u;
  u.font_name = shared("Nope");
  auto c2 = page();
  flowable::Paragraph("hi").with_style(u).with_font_registry(reg).draw(c2, Pt::zero(), Pt::zero(), pt(500), pt(0));
  // There is no SetFontName: Helvetica is what the fresh canvas already holds, so only the markers
  // come before the string.
  const std::vector<Command> want2 = {
      canvas::Meta{"font.requested_name", "Nope"},
      canvas::Meta{"font.fallback_reason", "unregistered_primary_fallback"},
      canvas::DrawString{Pt::zero(), Pt::zero(), "hi"},
  };
  EXPECT_EQ(c2.commands, want2);

  // An empty text has no runs, so nothing is drawn.
  auto c3 = page();
  flowable::Paragraph("").with_style(s).with_font_registry(reg).draw(c3, Pt::zero(), Pt::zero(), pt(500), pt(0));
  EXPECT_TRUE(only(c3.commands, "DrawString").empty());
}

// A requested family with its fallbacks, a text, and the reasons the drawn runs carry, in order.
struct ReasonCase {
  const char* family;
  std::vector<const char*> fallbacks;  // "mono" stands for DejaVu Sans Mono
  uint16_t weight;
  const char* text;
  std::vector<std::string> reasons;
};

// Only font.fallback_reason markers are collected, one per run that needs one. A run drawn in the
// requested font, like "AV" in Synth, adds none. With an unregistered primary, the first run and
// the glyph-fallback run carry different reasons.
TEST(Draw, FallbackReasonPerRun) {
  auto reg = registry();
  const std::string mono = reg->fonts()[1].name;
  const ReasonCase cases[] = {
      {"Synth", {}, 400, "AV", {}},
      {"Synth", {"mono"}, 400, "AB", {"glyph_fallback"}},
      {"Helvetica", {}, 700, "x", {"variant_resolution"}},
      {"Nope", {}, 400, "x", {"unregistered_primary_fallback"}},
      {"Nope", {"Synth", "mono"}, 400, "AB", {"unregistered_primary_fallback", "unregistered_primary_glyph_fallback"}},
  };
  for (const ReasonCase& k : cases) {
    flowable::TextStyle s;
    s.font_name = shared(k.family);
    for (const char* f : k.fallbacks) {
      // The mono font's real name is known only once it is registered, so the case table uses a
      // placeholder word for it.
      s.fallback_families.push_back(std::make_shared<const std::string>(std::string(f) == "mono" ? mono : f));
    }
    s.font_weight = k.weight;
    auto c = page();
    flowable::Paragraph(k.text).with_style(s).with_font_registry(reg).draw(c, Pt::zero(), Pt::zero(), pt(500),
                                                                            pt(0));
    std::vector<std::string> reasons;
    for (const auto& m : only(c.commands, "Meta")) {
      const auto& meta = std::get<canvas::Meta>(m);
      if (meta.key == "font.fallback_reason") reasons.push_back(meta.value);
    }
    EXPECT_EQ(reasons, k.reasons) << k.family << " " << k.text;
  }
}

// With letter spacing each character is its own DrawString: b starts at 10 + width(a) + 2. The
// line after the newline starts again at x 10.
TEST(Draw, LetterSpacingPerCharacterInRegisteredFonts) {
  auto reg = registry();
  const std::string mono = reg->fonts()[1].name;
  flowable::TextStyle s;
  s.font_name = std::make_shared<const std::string>(mono);
  s.letter_spacing = pt(2);
  const auto p = flowable::Paragraph("ab\nc").with_style(s).with_font_registry(reg);
  auto c = page();
  p.draw(c, pt(10), pt(0), pt(500), pt(0));
  const Pt w = reg->measure_text_width(mono, pt(12), "a");
  const auto strings = only(c.commands, "DrawString");
  ASSERT_EQ(strings.size(), 3u);
  EXPECT_EQ(strings[0], Command(canvas::DrawString{pt(10), Pt::zero(), "a"}));
  EXPECT_EQ(strings[1], Command(canvas::DrawString{pt(10) + w + pt(2), Pt::zero(), "b"}));
  EXPECT_EQ(std::get<canvas::DrawString>(strings[2]).x, pt(10));

  // In a font the registry does not hold, the run is drawn whole.
  flowable::TextStyle h;
  h.letter_spacing = pt(2);
  auto c2 = page();
  flowable::Paragraph("ab").with_style(h).with_font_registry(reg).draw(c2, Pt::zero(), Pt::zero(), pt(500), pt(0));
  EXPECT_EQ(only(c2.commands, "DrawString"), (std::vector<Command>{canvas::DrawString{Pt::zero(), Pt::zero(), "ab"}}));
}

// For a 10 pt font drawn at y 100 and 50 pt wide, the three lines sit at y 101, 107 and 111, all
// 0.5 pt thick, inside one SaveState/RestoreState pair with a single stroke colour.
TEST(Decorations, DefaultsAllThreeInOrder) {
  flowable::TextStyle s;
  s.font_size = pt(10);
  s.underline = s.overline = s.line_through = true;
  s.color = {0, 0, 1};
  auto c = page();
  flowable::draw_text_decorations(c, s, nullptr, pt(5), pt(100), pt(50));
  const std::vector<Command> want = {
      canvas::SaveState{},
      canvas::SetStrokeColor{{0, 0, 1}},
      canvas::SetLineWidth{pt(0.5)},
      canvas::MoveTo{pt(5), pt(101)}, canvas::LineTo{pt(55), pt(101)}, canvas::Stroke{},
      canvas::MoveTo{pt(5), pt(107)}, canvas::LineTo{pt(55), pt(107)}, canvas::Stroke{},
      canvas::MoveTo{pt(5), pt(111)}, canvas::LineTo{pt(55), pt(111)}, canvas::Stroke{},
      canvas::RestoreState{},
  };
  EXPECT_EQ(c.commands, want);
  // The state after the bracket is the one before it.
  EXPECT_EQ(c.state, canvas::GraphicsState{});
}

// The canvas starts at 3 pt, so SetLineWidth is always emitted here: 8 and 10 pt text get 0.5 pt,
// 20 pt text gets 1 pt.
TEST(Decorations, ThicknessAndNothingCases) {
  for (auto [size, thick] : {std::pair{8.0, 0.5}, std::pair{20.0, 1.0}, std::pair{10.0, 0.5}}) {
    flowable::TextStyle s;
    s.font_size = pt(size);
    s.underline = true;
    auto c = page();
    c.state.line_width = pt(3);
    flowable::draw_text_decorations(c, s, nullptr, Pt::zero(), Pt::zero(), pt(10));
    const auto widths = only(c.commands, "SetLineWidth");
    ASSERT_EQ(widths.size(), 1u);
    EXPECT_EQ(std::get<canvas::SetLineWidth>(widths[0]).width, pt(thick));
  }
  // A zero or negative width, or a style with no decoration flags, yields no commands at all, not
  // even the SaveState bracket.
  flowable::TextStyle s;
  s.underline = true;
  auto c = page();
  flowable::draw_text_decorations(c, s, nullptr, Pt::zero(), Pt::zero(), Pt::zero());
  flowable::draw_text_decorations(c, s, nullptr, Pt::zero(), Pt::zero(), pt(-1));
  flowable::draw_text_decorations(c, flowable::TextStyle{}, nullptr, Pt::zero(), Pt::zero(), pt(10));
  EXPECT_TRUE(c.commands.empty());
  // Black on a fresh canvas needs no colour command; 1 pt needs no line width.
  flowable::TextStyle t;
  t.font_size = pt(20);
  t.line_through = true;
  // At 20 pt the thickness is 1 pt, which equals the canvas's current width, and the fill is
  // already black.
  flowable::draw_text_decorations(c, t, nullptr, Pt::zero(), Pt::zero(), pt(10));
  EXPECT_EQ(flowtest::names(c.commands),
            (std::vector<std::string>{"SaveState", "MoveTo", "LineTo", "Stroke", "RestoreState"}));
}

TEST(Decorations, FontMetrics) {
  using namespace testfont;
  // An in-memory font with 1000 units per em and a cmap that maps only 'A'. The tables below set
  // the values that the decoration positions are checked against.
  auto tables = base_tables(1000, {300, 600, 700, 650}, cmap_table({{3, 1, cmap_format4({{'A', 1}})}}));
  tables["hhea"] = hhea_table(750, -250, 0, 4);
  tables["post"] = post_table(0, -100, 50, false);
  // Cap height is zeroed; with it at zero the overline is expected at the ascent. A strikeout size
  // of 0 leaves line-through at its default thickness.
  Os2Values os2;
  os2.cap_height = 0;
  os2.strikeout_size = 0;
  os2.strikeout_position = 400;
  tables["OS/2"] = os2_table(os2);
  tables["name"] = name_table({{3, 1, 1, utf16be(u"Deco")}, {3, 1, 4, utf16be(u"Deco")}});
  auto reg = std::make_shared<font::FontRegistry>();
  ASSERT_TRUE(reg->register_bytes_with_source_kind(build_font(tables), std::nullopt, font::FontSourceKind::Bytes));
  // These assertions confirm the built tables were read as intended before any drawn position is
  // checked.
  const auto& m = reg->resolve("Deco")->metrics;
  ASSERT_EQ(m.cap_height, 0);
  ASSERT_EQ(m.ascent, 750);
  ASSERT_EQ(m.underline, (std::pair<int16_t, int16_t>{-100, 50}));
  ASSERT_EQ(m.strikeout, (std::pair<int16_t, int16_t>{400, 0}));

  flowable::TextStyle s;
  s.font_name = shared("Deco");
  s.font_size = pt(20);
  s.underline = s.overline = s.line_through = true;
  auto c = page();
  flowable::draw_text_decorations(c, s, reg.get(), Pt::zero(), Pt::zero(), pt(10));
  const auto moves = only(c.commands, "MoveTo");
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_EQ(std::get<canvas::MoveTo>(moves[0]).y, pt(20 - 15));  // ascent 750 at 20 pt above the baseline
  EXPECT_EQ(std::get<canvas::MoveTo>(moves[1]).y, pt(20 - 8));   // strikeout position, default thickness
  EXPECT_EQ(std::get<canvas::MoveTo>(moves[2]).y, pt(20 + 2));   // underline 2 pt below the baseline
  // Thicknesses: overline default 1, line-through default 1 (font gives 0), underline 50 x 20 / 1000 = 1.
  EXPECT_EQ(only(c.commands, "SetLineWidth").size(), 0u);
}

TEST(Decorations, DrawnOncePerParagraphLine) {
  flowable::TextStyle s;
  s.underline = true;
  s.color = {0, 1, 0};
  // The empty middle line is measured as 0 wide and gets no decoration bracket. Each non-empty
  // line is bracketed separately, so the stroke colour is set again for each.
  flowable::Paragraph p = flowable::Paragraph("ab\n\ncd").with_style(s);
  p.text_align = 2;
  auto c = page();
  p.draw(c, pt(0), pt(0), pt(100), pt(0));
  // Two non-empty lines, each bracketed and re-emitting its colour; the empty line has width 0.
  EXPECT_EQ(only(c.commands, "SaveState").size(), 2u);
  EXPECT_EQ(only(c.commands, "SetStrokeColor").size(), 2u);
  // Right-aligned in Helvetica 12 pt: "ab" is 13.344 pt wide, "cd" 12.672 pt.
  const auto moves = only(c.commands, "MoveTo");
  // The underline starts at 100 − 13.344 for "ab". For "cd" it starts at 100 − 12.672 = 87.328,
  // two 14.4 pt line steps lower.
  EXPECT_EQ(moves[0], Command(canvas::MoveTo{pt(86.656), pt(13.2)}));
  EXPECT_EQ(moves[1], Command(canvas::MoveTo{pt(87.328), pt(14.4 * 2 + 13.2)}));
}

}  // namespace
