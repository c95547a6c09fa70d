// Fragments of a split keep the lines they were cut from: each fragment, carried page by page through a chain of
// splits, must wrap, draw, lay out and split exactly as a paragraph made afresh from the fragment's text.
#include <gtest/gtest.h>

#include "flowable/flowable_test_support.h"
#include "flowable/paragraph.h"
#include "font/font_test_support.h"
#include "font/registry.h"

namespace {

using flowtest::words;

using namespace vellora;
using flowtest::pt;
using types::Pt;

// One paragraph setting: the text, the layout bytes and the style fields that decide breaking and drawing.
struct FragmentCase {
  const char* name;
  std::string text;
  uint8_t no_wrap = 0;
  uint8_t preserve_spaces = 0;
  uint8_t align = 0;
  flowable::WordBreakMode word_break = flowable::WordBreakMode::Normal;
  bool ellipsis = false;
  double letter_spacing = 0;
  bool registry = false;
};

void PrintTo(const FragmentCase& c, std::ostream* os) { *os << c.name; }

std::string long_words_text() {
  std::string t = words(40, 3);
  t += " supercalifragilisticexpialidocious " + words(30, 4) + " " + std::string(70, 'm') + " " + words(20, 5);
  return t;
}

std::string white_space_text() {
  return words(25, 6) + "\n\n" + words(3, 7) + "\t\u00a0 " + words(30, 8) + "\n   \n" + words(12, 9) + "\n";
}

std::string ragged_lines_text() {
  std::string t;
  for (int i = 0; i < 30; ++i) t += std::string(static_cast<size_t>(i * 7 % 23), i % 3 ? 'x' : ' ') + "y z\n";
  return t;
}

const std::shared_ptr<const font::FontRegistry>& mono_registry() {
  static const auto reg = [] {
    auto r = std::make_shared<font::FontRegistry>();
    r->register_file_with_source(fonttest::mono_path(), font::FontSourceKind::File);
    return std::shared_ptr<const font::FontRegistry>(std::move(r));
  }();
  return reg;
}

flowable::Paragraph make(const FragmentCase& c, std::string text) {
  flowable::TextStyle s;
  s.font_size = pt(10);
  s.line_height = pt(12);  // a normal line height with a registry is at least this
  s.word_break = c.word_break;
  s.letter_spacing = pt(c.letter_spacing);
  if (c.ellipsis) s.text_overflow = style::TextOverflowMode::Ellipsis;
  if (c.registry) s.font_name = std::make_shared<const std::string>("DejaVu Sans Mono");
  auto p = flowable::Paragraph(std::move(text)).with_style(s);
  if (c.registry) p = std::move(p).with_font_registry(mono_registry());
  p.no_wrap = c.no_wrap;
  p.preserve_spaces = c.preserve_spaces;
  p.text_align = c.align;
  return p;
}

std::vector<canvas::Command> drawn(const flowable::Flowable& f, Pt w) {
  canvas::Canvas c(pt(600), pt(800));
  f.draw(c, pt(20), pt(30), w, pt(800));
  return c.commands;
}

const Pt kWidth = pt(130);

// The fragment against a fresh paragraph of its text: wrap, draw and lines at the cut width and another one,
// and the texts of a further split.
void expect_same_as_fresh(const FragmentCase& c, const flowable::Paragraph& frag, const std::string& where) {
  SCOPED_TRACE(where);
  const flowable::Paragraph fresh = make(c, frag.text());
  for (Pt w : {kWidth, pt(77)}) {
    EXPECT_EQ(frag.wrap(w, pt(800)), fresh.wrap(w, pt(800)));
    EXPECT_EQ(drawn(frag, w), drawn(fresh, w));
    EXPECT_EQ(*frag.layout_lines(w), *fresh.layout_lines(w));
    EXPECT_EQ(frag.intrinsic_width(), fresh.intrinsic_width());
    auto a = frag.split(w, pt(40));
    auto b = fresh.split(w, pt(40));
    ASSERT_EQ(a.has_value(), b.has_value());
    if (!a) continue;
    const auto& a1 = static_cast<const flowable::Paragraph&>(*a->first);
    const auto& a2 = static_cast<const flowable::Paragraph&>(*a->second);
    const auto& b1 = static_cast<const flowable::Paragraph&>(*b->first);
    const auto& b2 = static_cast<const flowable::Paragraph&>(*b->second);
    EXPECT_EQ(a1.text(), b1.text());
    EXPECT_EQ(a2.text(), b2.text());
    EXPECT_EQ(drawn(a2, w), drawn(b2, w));
  }
}

class Fragments : public ::testing::TestWithParam<FragmentCase> {};

TEST_P(Fragments, DrawLikeAFreshParagraphOfTheirText) {
  const FragmentCase& c = GetParam();
  // Page heights of 1, 2, 3 and 5 lines in turn, so the orphans and widows rules all take part.
  const Pt rooms[] = {pt(13), pt(25), pt(37), pt(61)};
  flowable::BoxedFlowable rest = std::make_unique<flowable::Paragraph>(make(c, c.text));
  size_t pages = 0;
  for (; rest; ++pages) {
    const auto& p = static_cast<const flowable::Paragraph&>(*rest);
    if (pages > 0) expect_same_as_fresh(c, p, "tail " + std::to_string(pages));
    auto halves = rest->split(kWidth, rooms[pages % 4]);
    if (!halves) break;
    // The cut itself matches the cut of the fresh paragraph.
    const flowable::Paragraph fresh = make(c, p.text());
    auto want = fresh.split(kWidth, rooms[pages % 4]);
    ASSERT_TRUE(want);
    EXPECT_EQ(static_cast<const flowable::Paragraph&>(*halves->first).text(),
              static_cast<const flowable::Paragraph&>(*want->first).text());
    expect_same_as_fresh(c, static_cast<const flowable::Paragraph&>(*halves->first),
                         "head " + std::to_string(pages));
    rest = std::move(halves->second);
  }
  EXPECT_GE(pages, 3u);  // the case is long enough to be cut several times
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Fragments,
    ::testing::Values(FragmentCase{"word_wrap", words(220, 1)},
                      FragmentCase{"word_wrap_centred", words(160, 2), 0, 0, 1},
                      FragmentCase{"long_words_overflow", long_words_text()},
                      FragmentCase{"long_words_cut", long_words_text(), 0, 0, 2, flowable::WordBreakMode::BreakAll},
                      FragmentCase{"letter_spacing_cut", long_words_text(), 0, 0, 0,
                                   flowable::WordBreakMode::BreakWord, false, 1.5},
                      FragmentCase{"white_space_and_hard_lines", white_space_text()},
                      FragmentCase{"char_wrap", ragged_lines_text() + words(60, 10), 0, 1, 0,
                                   flowable::WordBreakMode::Anywhere},
                      FragmentCase{"verbatim", ragged_lines_text(), 0, 1},
                      FragmentCase{"no_wrap_ellipsis", ragged_lines_text() + words(30, 11) + "\n" + words(40, 12),
                                   1, 0, 0, flowable::WordBreakMode::Normal, true},
                      FragmentCase{"registry_font", words(200, 13) + " \u00e9t\u00e9 \u4e2d\u6587", 0, 0, 2,
                                   flowable::WordBreakMode::Normal, false, 0, true},
                      FragmentCase{"registry_letter_spacing", long_words_text(), 0, 0, 0,
                                   flowable::WordBreakMode::BreakAll, false, 0.7, true}),
    [](const ::testing::TestParamInfo<FragmentCase>& i) { return std::string(i.param.name); });

TEST(Fragments, TailAtItsCutWidthMeasuresNothing) {
  const FragmentCase c{"plain", words(200, 21)};
  const flowable::Paragraph p = make(c, c.text);
  auto halves = p.split(kWidth, pt(61));
  ASSERT_TRUE(halves);
  const auto& tail = static_cast<const flowable::Paragraph&>(*halves->second);
  const size_t lines = p.layout_lines(kWidth)->size() - 5;
  flowtest::PerfCapture cap;
  EXPECT_EQ(tail.wrap(kWidth, pt(800)).second, pt(12) * static_cast<int64_t>(lines));
  EXPECT_TRUE(cap.counts("layout.text.width").empty());
  EXPECT_EQ(cap.counts("layout.text.counts"),
            std::vector<std::string>{"{\"bytes\":" + std::to_string(tail.text().size()) +
                                     ",\"lines\":" + std::to_string(lines) + ",\"cache_hit\":1}"});
  // Another width breaks the joined text afresh.
  tail.wrap(pt(90), pt(800));
  EXPECT_FALSE(cap.counts("layout.text.width").empty());
}

TEST(Fragments, ClonesShareTheJoinedText) {
  const FragmentCase c{"plain", words(120, 22)};
  auto halves = make(c, c.text).split(kWidth, pt(25));
  ASSERT_TRUE(halves);
  auto copy = halves->second->clone_box();
  const auto& a = static_cast<const flowable::Paragraph&>(*halves->second);
  const auto& b = static_cast<const flowable::Paragraph&>(*copy);
  EXPECT_EQ(&a.text(), &b.text());
  EXPECT_EQ(a.text().find("  "), std::string::npos);  // lines joined by line feeds, runs of spaces collapsed
}

}  // namespace
