// Paragraph measuring, wrapping, splitting by orphans and widows, the cache sharing of copies and fragments,
// and the width cache's first-in-first-out rule.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "flowable/flowable_test_support.h"
#include "flowable/paragraph.h"
#include "forced_pages.h"
#include "font/font_test_support.h"
#include "font/registry.h"

namespace {

using namespace vellora;
using flowtest::pt;
using types::Pt;

flowable::Paragraph sized(std::string text, double size) {
  flowable::TextStyle s;
  s.font_size = pt(size);
  return flowable::Paragraph(std::move(text)).with_style(s);
}

TEST(Measure, WithoutRegistryStandardWidthsElseEstimate) {
  // A standard font (Helvetica by default) is measured with its own widths (a 556, b 556, c 500, e 556 per
  // 1000 em) of the face the line is drawn in; any other family by the estimate max(0.6 x size, 1 pt) per
  // character.
  struct Case {
    const char* what;
    const char* family;
    uint16_t weight;
    bool italic;
    double size;
    const char* text;
    double width;
  } cases[] = {
      {"helvetica", "Helvetica", 400, false, 12, "abc", 19.344},
      {"no 1 pt floor", "Helvetica", 400, false, 1, "abc", 1.612},
      {"bold face", "Helvetica", 700, false, 12, "abc", 20.676},
      {"italic times face", "Times-Roman", 400, true, 12, "abc", 17.328},
      {"empty", "Helvetica", 400, false, 12, "", 0},
      // A precomposed letter is one glyph; a combining accent is drawn as "?".
      {"precomposed", "Helvetica", 400, false, 12, "\u00e9", 6.672},
      {"combining", "Helvetica", 400, false, 12, "e\u0301", 13.344},
      {"estimate", "Unknown Sans", 400, false, 12, "abc", 21.6},
      {"estimate floor", "Unknown Sans", 400, false, 1, "abc", 3},  // the 1 pt floor, not 1.8 pt
      {"symbol keeps the estimate", "Symbol", 400, false, 12, "abc", 21.6},
      {"estimate counts characters", "Unknown Sans", 400, false, 12, "\u00e9", 7.2},
      {"estimate of a combining sequence", "Unknown Sans", 400, false, 12, "e\u0301", 14.4},
  };
  for (const Case& c : cases) {
    flowable::TextStyle s;
    s.font_name = std::make_shared<const std::string>(c.family);
    s.font_weight = c.weight;
    s.font_style = c.italic ? style::FontStyleMode::Italic : style::FontStyleMode::Normal;
    s.font_size = pt(c.size);
    EXPECT_EQ(flowable::Paragraph("").with_style(s).measure_text_width(c.text), pt(c.width)) << c.what;
  }
}

TEST(Measure, LetterSpacingBetweenCharacters) {
  // Helvetica at 12 pt: "hello" is 25.344 pt, "h" 6.672 pt, the space 3.336 pt, "abc" 19.344 pt.
  flowable::TextStyle s;
  s.letter_spacing = pt(2);
  const auto p = flowable::Paragraph("").with_style(s);
  EXPECT_EQ(p.measure_text_width("hello"), pt(25.344) + pt(8));
  EXPECT_EQ(p.measure_text_width("h"), pt(6.672));
  EXPECT_EQ(p.measure_text_width(" "), pt(3.336));
  EXPECT_EQ(p.measure_text_width(""), Pt::zero());
  s.letter_spacing = pt(-10);
  const auto n = flowable::Paragraph("").with_style(s);
  EXPECT_EQ(n.measure_text_width("ab"), pt(3.344));
  EXPECT_EQ(n.measure_text_width("abc"), pt(-0.656));  // never clamped
  s.letter_spacing = pt(-20);
  EXPECT_EQ(flowable::Paragraph("").with_style(s).measure_text_width("abc"), pt(-20.656));
}

TEST(Measure, WidthCacheHitsMissesAndFifo) {
  flowtest::PerfCapture cap;
  const flowable::Paragraph p("");
  EXPECT_EQ(p.measure_text_width("abc"), p.measure_text_width("abc"));
  EXPECT_EQ(cap.counts("layout.text.width"),
            (std::vector<std::string>{"{\"cache_miss\":1}", "{\"cache_hit\":1}"}));
  for (int i = 0; i < 64; ++i) p.measure_text_width("t" + std::to_string(i));
  EXPECT_EQ(p.width_cache->cache.size(), 64u);
  EXPECT_FALSE(p.width_cache->cache.find("abc"));  // the 65th distinct text pushed it out
  p.measure_text_width("abc");
  EXPECT_EQ(*p.width_cache->cache.entries().back().first, "abc");
  EXPECT_EQ(*p.width_cache->cache.entries().front().first, "t1");
}

TEST(Measure, CacheInsertReplacesExistingText) {
  flowable::TextWidthCache c;
  c.insert("a", pt(1));
  c.insert("b", pt(2));
  c.insert("a", pt(3));
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(*c.entries()[0].first, "b");
  EXPECT_EQ(*c.entries()[1].first, "a");
  EXPECT_EQ(c.find("a"), pt(3));
}

TEST(Wrap, WidthHeightAndEmptyText) {
  const flowable::Paragraph empty("");
  EXPECT_EQ(empty.wrap(pt(100), pt(100)), flowable::WrapSize(Pt::zero(), pt(14.4)));
  const flowable::Paragraph p("aaaa bb\n");  // one 43.368 pt line (Helvetica 12 pt), then an empty one
  EXPECT_EQ(p.wrap(pt(1000), pt(0)), flowable::WrapSize(pt(43.368), pt(28.8)));
  // Narrower than the widest line: the available width is reported.
  EXPECT_EQ(p.wrap(pt(20), pt(0)).first, pt(20));
  EXPECT_EQ(p.intrinsic_width(), pt(43.368));
  EXPECT_EQ(empty.intrinsic_width(), Pt::zero());
  EXPECT_EQ(flowable::Paragraph("ab\ncdef\n").intrinsic_width(), pt(22.68));  // "cdef", the widest
  EXPECT_EQ(p.debug_name(), "vellora::flowable::Paragraph");
}

TEST(Wrap, UsedLineHeight) {
  flowable::TextStyle s;
  s.font_size = pt(10);
  s.line_height = pt(99);  // ignored while marked normal without a registry
  EXPECT_EQ(flowable::Paragraph("").with_style(s).used_line_height(), pt(12));
  s.line_height_normal = false;
  EXPECT_EQ(flowable::Paragraph("").with_style(s).used_line_height(), pt(99));

  // The synthetic font's ascent 800, descent -200 and gap 90 give 1.09 x size with a registry.
  auto reg = std::make_shared<font::FontRegistry>();
  ASSERT_TRUE(reg->register_bytes_with_source_kind(fonttest::named_font(u"Synth", u"Synth", u""), std::nullopt,
                                                   font::FontSourceKind::Bytes));
  flowable::TextStyle r;
  r.font_name = std::make_shared<const std::string>("Synth");
  r.font_size = pt(10);
  r.line_height = pt(10);
  auto with_reg = flowable::Paragraph("").with_style(r).with_font_registry(reg);
  EXPECT_EQ(with_reg.used_line_height(), pt(10.9));
  r.line_height = pt(12);
  EXPECT_EQ(flowable::Paragraph("").with_style(r).with_font_registry(reg).used_line_height(), pt(12));
  r.font_name = std::make_shared<const std::string>("Unknown");
  EXPECT_EQ(flowable::Paragraph("").with_style(r).with_font_registry(reg).used_line_height(), pt(12));
}

// K lines of one character each at 10 pt (12 pt line height), cut at room for `fit` lines.
struct SplitCase {
  size_t k, fit;
  uint64_t orphans, widows;
  size_t head;  // 0: no split
};

class Splitting : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Splitting, HeadAndTailLines) {
  const SplitCase& c = GetParam();
  std::string text;
  for (size_t i = 0; i < c.k; ++i) text += (i ? "\n" : "") + std::string(1, char('a' + i));
  auto p = sized(text, 10);
  p.pagination_spec.orphans = c.orphans;
  p.pagination_spec.widows = c.widows;
  auto halves = p.split(pt(100), pt(12) * int64_t(c.fit) + pt(5));
  if (c.head == 0) {
    EXPECT_FALSE(halves);
    return;
  }
  ASSERT_TRUE(halves);
  const auto& head = static_cast<const flowable::Paragraph&>(*halves->first);
  const auto& tail = static_cast<const flowable::Paragraph&>(*halves->second);
  EXPECT_EQ(head.text(), text.substr(0, 2 * c.head - 1));
  EXPECT_EQ(tail.text(), text.substr(2 * c.head));
}

INSTANTIATE_TEST_SUITE_P(OrphansWidows, Splitting,
                         ::testing::Values(SplitCase{10, 5, 2, 2, 5}, SplitCase{10, 9, 2, 2, 8},
                                           SplitCase{10, 1, 2, 2, 1}, SplitCase{3, 2, 2, 2, 1},
                                           SplitCase{4, 3, 3, 5, 0}, SplitCase{10, 0, 2, 2, 0},
                                           SplitCase{10, 10, 2, 2, 0}, SplitCase{10, 12, 2, 2, 0},
                                           // Zero counts as one.
                                           SplitCase{10, 9, 0, 0, 9}, SplitCase{10, 1, 0, 0, 1},
                                           // K - 1 lines of room with widows 2 keeps K - 2.
                                           SplitCase{6, 5, 2, 2, 4},
                                           // Fewer lines than the widows: still cut after the lines that fit.
                                           SplitCase{2, 1, 2, 5, 1},
                                           // Huge counts behave as counts beyond the line count.
                                           SplitCase{10, 5, UINT64_MAX, 2, 5}, SplitCase{10, 5, 2, UINT64_MAX, 0}));

// Lines of spaces and tabs only, at the end, never make the second piece on their own (white space kept as in a
// `pre`); `first` cuts the paragraph once first (at 1 line, orphans and widows 1), so the second cut is taken on a
// fragment.
struct BlankTailCase {
  const char* name;
  std::string text;
  size_t fit;
  uint64_t orphans, widows;
  bool first;
  const char* head;  // null: no split
  const char* tail;
};

void PrintTo(const BlankTailCase& c, std::ostream* os) { *os << c.name; }

class BlankTail : public ::testing::TestWithParam<BlankTailCase> {};

TEST_P(BlankTail, CutMovesBeforeTheLastLineWithText) {
  const BlankTailCase& c = GetParam();
  auto pre = sized(c.text, 10);
  pre.preserve_spaces = pre.no_wrap = 1;
  flowable::BoxedFlowable p = std::make_unique<flowable::Paragraph>(std::move(pre));
  if (c.first) {
    auto& whole = static_cast<flowable::Paragraph&>(*p);
    whole.pagination_spec.orphans = whole.pagination_spec.widows = 1;
    auto parts = whole.split(pt(100), pt(12));
    ASSERT_TRUE(parts);
    p = std::move(parts->second);
  }
  auto& para = static_cast<flowable::Paragraph&>(*p);
  para.pagination_spec.orphans = c.orphans;
  para.pagination_spec.widows = c.widows;
  auto halves = para.split(pt(100), pt(12) * int64_t(c.fit) + pt(5));
  if (c.head == nullptr) {
    EXPECT_FALSE(halves);
    return;
  }
  ASSERT_TRUE(halves);
  EXPECT_EQ(static_cast<const flowable::Paragraph&>(*halves->first).text(), c.head);
  EXPECT_EQ(static_cast<const flowable::Paragraph&>(*halves->second).text(), c.tail);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, BlankTail,
    ::testing::Values(
        // A text ending in a line feed keeps its empty last line, but never as a piece of its own.
        BlankTailCase{"final_line_feed_moves_whole", "text\n", 1, 1, 1, false, nullptr, nullptr},
        BlankTailCase{"before_last_text_line", "a\nb\nc\n\n\n", 4, 1, 1, false, "a\nb", "c\n\n\n"},
        BlankTailCase{"spaces_and_tabs_are_blank", "a\nb\n  \n\t", 3, 1, 1, false, "a", "b\n  \n\t"},
        BlankTailCase{"blank_lines_before_text_stay", "a\nb\n\nc", 2, 1, 1, false, "a\nb", "\nc"},
        BlankTailCase{"no_break_space_is_text", "a\nb\n\xC2\xA0", 2, 1, 1, false, "a\nb", "\xC2\xA0"},
        // Moving the cut would leave fewer lines than the orphans: the paragraph moves whole.
        BlankTailCase{"orphans_kept", "a\nb\nc\n\n\n", 4, 3, 1, false, nullptr, nullptr},
        BlankTailCase{"all_blank", "\n\n\n", 2, 1, 1, false, nullptr, nullptr},
        // On a fragment the line is found in the table kept with its lines.
        BlankTailCase{"fragment", "a\nb\nc\n\n\n", 3, 1, 1, true, "b", "c\n\n\n"},
        BlankTailCase{"fragment_of_text_then_blank", "a\nb\n\n\n", 2, 1, 1, true, nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BlankTail, DirectParagraphKeepsItsEmptyLastLine) {
  EXPECT_EQ(sized("text\n", 10).wrap(pt(100), pt(100)).second, pt(24));
}

// A text and 100,000 line feeds, or line feeds alone, go page after page in linear time: every piece after the
// first is cut with the table kept with its lines.
TEST(BlankTail, LongBlankTailsPaginate) {
  for (const std::string& text : {"x" + std::string(100000, '\n'), std::string(100000, '\n')}) {
    auto pages = forced_pages::paginate(std::make_unique<flowable::Paragraph>(sized(text, 10)), pt(100), pt(300));
    EXPECT_EQ(pages.size(), 4001u);  // 100,001 lines of 12 pt, 25 a page
    EXPECT_EQ(forced_pages::texts(pages).size(), 100001u);
  }
}

TEST(Split, PaginationAndCachesOfTheHalves) {
  auto p = sized("a\nb\nc\nd", 10).with_tag_role("P");
  p.pagination_spec = {3, 4, flowable::BreakInside::Avoid, flowable::BreakAfter::Page, flowable::BreakAfter::Page};
  p.pagination_spec.orphans = 1;
  p.pagination_spec.widows = 1;
  p.text_align = 2;
  p.wrap(pt(100), pt(100));
  auto halves = p.split(pt(100), pt(24));
  ASSERT_TRUE(halves);
  const auto& head = static_cast<const flowable::Paragraph&>(*halves->first);
  const auto& tail = static_cast<const flowable::Paragraph&>(*halves->second);
  EXPECT_EQ(head.text(), "a\nb");
  EXPECT_EQ(tail.text(), "c\nd");
  const flowable::PaginationSpec want_head{1, 1, flowable::BreakInside::Avoid, flowable::BreakAfter::Auto,
                                           flowable::BreakAfter::Auto};
  const flowable::PaginationSpec want_tail{1, 1, flowable::BreakInside::Avoid, flowable::BreakAfter::Auto,
                                           flowable::BreakAfter::Page};
  EXPECT_EQ(head.pagination(), want_head);
  EXPECT_EQ(tail.pagination(), want_tail);
  EXPECT_EQ(head.tag_role.get(), p.tag_role.get());
  EXPECT_EQ(head.text_align, 2);
  EXPECT_EQ(head.style.font_size, pt(10));
  // Fresh caches for the fragments; the paragraph that was cut is unchanged.
  EXPECT_NE(head.lines_cache.get(), p.lines_cache.get());
  EXPECT_NE(head.width_cache.get(), tail.width_cache.get());
  EXPECT_EQ(head.lines_cache->cache.size(), 0u);
  EXPECT_EQ(p.text(), "a\nb\nc\nd");
}

TEST(Split, NothingForUnusableHeights) {
  const auto p = sized("a\nb\nc", 10);
  EXPECT_FALSE(p.split(pt(100), Pt::zero()));
  EXPECT_FALSE(p.split(pt(100), pt(-1)));
  EXPECT_FALSE(p.split(pt(100), pt(11.999)));
  flowable::TextStyle s;
  s.line_height_normal = false;
  s.line_height = Pt::zero();
  EXPECT_FALSE(flowable::Paragraph("a\nb\nc").with_style(s).split(pt(100), pt(100)));
}

TEST(Clone, SharesCachesRoleAndRegistry) {
  auto reg = std::make_shared<font::FontRegistry>();
  // Helvetica 12 pt: "aa bb" is 30.024 pt, "aa bb cc" 46.704 pt, so two lines at 40 pt.
  auto p = flowable::Paragraph("aa bb cc").with_tag_role("P").with_font_registry(reg);
  p.layout_lines(pt(40));
  auto copy = p.clone_box();
  const auto& c = static_cast<const flowable::Paragraph&>(*copy);
  EXPECT_EQ(c.lines_cache.get(), p.lines_cache.get());
  EXPECT_EQ(c.width_cache.get(), p.width_cache.get());
  EXPECT_EQ(c.tag_role.get(), p.tag_role.get());
  EXPECT_EQ(c.font_registry.get(), reg.get());
  EXPECT_EQ(c.style.font_name.get(), p.style.font_name.get());
  flowtest::PerfCapture cap;
  EXPECT_EQ(c.layout_lines(pt(40)).get(), p.layout_lines(pt(40)).get());
  EXPECT_EQ(cap.counts("layout.text.counts")[0], "{\"bytes\":8,\"lines\":2,\"cache_hit\":1}");
}

TEST(Perf, WrapAndDrawSpansOnlyWithAContext) {
  const flowable::Paragraph p("aa");
  canvas::Canvas c(pt(100), pt(100));
  p.wrap(pt(100), pt(100));
  {
    flowtest::PerfCapture cap;
    const flowable::Paragraph q("bb");
    q.wrap(pt(100), pt(100));
    q.draw(c, Pt::zero(), Pt::zero(), pt(100), pt(100));
    EXPECT_EQ(cap.spans("layout.text.wrap"), 1u);
    EXPECT_EQ(cap.spans("layout.text.draw"), 1u);
    EXPECT_EQ(cap.spans("layout.text.lines"), 2u);
  }
  EXPECT_FALSE(flowable::PERF_CTX);
}

TEST(HostileSizes, HugeZeroAndNegativeSizesStayInRange) {
  for (Pt size : {Pt::from_raw(INT64_MAX), Pt::from_raw(INT64_MIN), Pt::zero(), Pt::from_f32(std::nanf(""))}) {
    flowable::TextStyle s;
    s.font_size = size;
    s.underline = true;
    const auto p = flowable::Paragraph("aa bb\ncc").with_style(s);
    const flowable::WrapSize w = p.wrap(pt(100), pt(100));
    EXPECT_LE(w.first, pt(100));
    p.split(pt(100), pt(50));
    p.split(Pt::from_raw(INT64_MAX), Pt::from_raw(INT64_MAX));
    canvas::Canvas c(pt(100), pt(100));
    p.draw(c, Pt::from_raw(INT64_MAX), Pt::from_raw(INT64_MAX), pt(100), pt(100));
    EXPECT_EQ(c.saved_state_depth(), 0u);
  }
}

TEST(Concurrency, ClonesLayOutOnSeveralThreads) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "w" + std::to_string(i % 37) + " ";
  const flowable::Paragraph p(text);
  std::vector<std::vector<flowable::LineLayout>> expected;
  for (int w = 0; w < 8; ++w) {
    expected.push_back(*flowable::Paragraph(text).layout_lines(pt(50 + 10 * w)));
  }
  std::vector<std::thread> threads;
  std::vector<int> ok(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      auto copy = p.clone_box();
      const auto& c = static_cast<const flowable::Paragraph&>(*copy);
      bool good = true;
      for (int round = 0; round < 50; ++round) {
        const int w = (t + round) % 8;
        good = good && *c.layout_lines(pt(50 + 10 * w)) == expected[w];
      }
      ok[t] = good;
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(ok, std::vector<int>(8, 1));
  EXPECT_LE(p.lines_cache->cache.size(), flowable::kTextLayoutCacheEntries);
  EXPECT_LE(p.width_cache->cache.size(), flowable::kTextWidthCacheEntries);
}

}  // namespace
