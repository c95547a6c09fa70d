// Reading-order, structure, typography and region-alignment trees over hand-built documents.
#include <gtest/gtest.h>

#include "font/registry.h"
#include "trace_test_support.h"
#include "traces/reading_order.h"
#include "traces/region_alignment.h"
#include "traces/structure.h"
#include "traces/token_stats.h"
#include "traces/typography.h"

namespace vellora::traces {
namespace {

using namespace testing;  // NOLINT(google-build-using-namespace)

// Empty shared registry, so block widths come from the fallback metrics that the expected numbers
// below assume.
const font::FontRegistry& no_fonts() {
  static const font::FontRegistry registry;
  return registry;
}

// Three pages. Page 1 defines and draws a form and holds one tagged block. Page 2 draws the form
// again and holds only artifact text. Page 3 is empty. The form warning appears once even though
// forms are drawn on two pages.
TEST(ReadingOrderTrace, PagesBlocksSummaryAndTheFormWarningOnce) {
  canvas::DefineForm form;
  form.resource_id = "f";
  form.commands = {text(0, 0, "in form")};
  const canvas::Command draw_form = canvas::DrawForm{Pt(), Pt(), Pt(), Pt(), "f"};
  TraceValue t = build_render_time_reading_order_trace(
      document({{form, draw_form, tag("P"), font_size(10), text(72, 100, "Hello"), end_tag()},
                {draw_form, artifact(), text(0, 0, "DRAFT"), end_marked()},
                {}}),
      no_fonts());
  // Key order is part of the output, so keys() is compared as an ordered list, not as a set.
  EXPECT_EQ(keys(t), (std::vector<std::string>{"schema", "schema_version", "seed_only", "extractor", "source", "ok",
                                               "pages", "summary", "warnings"}));
  EXPECT_EQ(at(t, "schema"), s("vellora.pdf.reading_order_trace.v1"));
  const TraceValue& page1 = at(at(t, "pages"), 0);
  EXPECT_EQ(keys(page1), (std::vector<std::string>{"page_index", "page", "width", "height", "block_count", "blocks",
                                                   "draw_form_count", "define_form_count",
                                                   "artifact_text_blocks_excluded"}));
  // The width is the float nearest 595.28, widened to double, which produces the long decimal.
  EXPECT_EQ(at(page1, "width"), TraceValue::f64(595.280029296875));
  const TraceValue& block = at(at(page1, "blocks"), 0);
  // command_index 4 counts the DefineForm, DrawForm, BeginTag and font-size commands before the
  // text. The width is written as 72 + 22.78f − 72 so that it picks up the same float rounding as
  // max_x − min_x.
  EXPECT_EQ(block, TraceValue::dict({{"index", u(0)},
                                     {"command_index", u(4)},
                                     {"kind", s("draw_string")},
                                     {"text", s("Hello")},
                                     {"x", f(72)},
                                     {"y", f(100)},
                                     {"w", f(72 + 22.78f - 72)},  // "Hello" in Helvetica 10 pt, in floats
                                     {"h", f(10)},
                                     {"bbox", TraceValue::dict({{"x", f(72)}, {"y", f(100)}, {"w", f(72 + 22.78f - 72)},
                                                                {"h", f(10)}})},
                                     {"top_role", s("P")},
                                     {"tag_path", TraceValue::list({s("P")})},
                                     {"owner", TraceValue::none()}}))
      << trace_value_debug_text(block);
  // Both draws of the form add to the draw total, the single artifact text is excluded, and the
  // empty third page still counts as a page but not as non-empty.
  EXPECT_EQ(at(t, "summary"), TraceValue::dict({{"page_count", u(3)},
                                                {"total_blocks", u(1)},
                                                {"non_empty_pages", u(1)},
                                                {"artifact_text_blocks_excluded", u(1)},
                                                {"untagged_text_blocks", u(0)},
                                                {"draw_form_count_total", u(2)},
                                                {"define_form_count_total", u(1)}}));
  ASSERT_EQ(len(at(t, "warnings")), 1u);
  EXPECT_EQ(at(at(t, "warnings"), 0),
            TraceValue::dict({{"code", s("RENDER_TIME_TRACE_DRAW_FORM_PRESENT")},
                              {"message", s("Render-time reading-order trace excludes text inside drawn form XObjects "
                                            "(seed limitation).")}}));
}

// A form that is defined but never drawn raises no warning, and a page without text blocks is not
// counted as non-empty.
TEST(ReadingOrderTrace, DefinedButUndrawnFormsRaiseNoWarning) {
  canvas::DefineForm form;
  TraceValue t = build_render_time_reading_order_trace(document({{form}}), no_fonts());
  EXPECT_EQ(len(at(t, "warnings")), 0u);
  EXPECT_EQ(at(at(t, "summary"), "non_empty_pages"), u(0));
}

// Builds a BeginTag whose marked-content id, alternate text and scope can each be left unset.
canvas::Command tag_with(std::string role, std::optional<uint32_t> mcid, std::optional<std::string> alt,
                         std::optional<std::string> scope) {
  canvas::BeginTag t;
  t.role = std::move(role);
  t.mcid = mcid;
  t.alt = std::move(alt);
  t.scope = std::move(scope);
  return t;
}

// Page 1 mixes tags, an artifact and a glyph run. Page 2 opens one P and closes two, which
// produces the single underflow.
TEST(StructureTrace, CountsSamplesAndBalance) {
  TraceValue t = build_render_time_structure_trace(document(
      {{tag_with("P", 0, std::nullopt, std::nullopt), text(0, 0, "a"), end_tag(),
        tag_with("Figure", 1, std::string("Logo"), std::string("Row")), artifact(std::string("Watermark")),
        text(0, 0, "DRAFT"), end_marked(), canvas::DrawGlyphRun{}, end_tag(), text(0, 0, "loose")},
       {tag("P"), end_tag(), end_tag()}}));
  EXPECT_EQ(keys(t), (std::vector<std::string>{"schema", "schema_version", "seed_only", "extractor", "source", "ok",
                                               "summary", "token_counts", "pages", "warnings"}));
  // Roles are tallied across all pages: two P, one on each page, and one Figure.
  EXPECT_EQ(at(t, "token_counts"), TraceValue::dict({{"P", u(2)}, {"Figure", u(1)}}));
  const TraceValue& samples = at(at(at(t, "pages"), 0), "sample_events");
  // Samples record only the begin tags and begin artifacts, in command order: the two tags first,
  // then the artifact at index 4.
  ASSERT_EQ(len(samples), 3u);
  EXPECT_EQ(at(samples, 0), TraceValue::dict({{"command_index", u(0)},
                                              {"kind", s("begin_tag")},
                                              {"role", s("P")},
                                              {"mcid", u(0)},
                                              {"alt_present", b(false)},
                                              {"scope", TraceValue::none()}}));
  // Only the presence of alt text is reported, never the text itself, while the scope value is
  // copied as given.
  EXPECT_EQ(at(at(samples, 1), "alt_present"), b(true));
  EXPECT_EQ(at(at(samples, 1), "scope"), s("Row"));
  EXPECT_EQ(at(samples, 2), TraceValue::dict({{"command_index", u(4)},
                                              {"kind", s("begin_artifact")},
                                              {"subtype", s("Watermark")}}));
  // A page entry carries per-page counts and its samples. The three text draws on page 1 split in
  // the summary into one tagged, one untagged and one artifact draw.
  EXPECT_EQ(at(at(t, "pages"), 0), TraceValue::dict({{"page_index", u(0)},
                                                      {"page", u(1)},
                                                      {"begin_tag_count", u(2)},
                                                      {"text_draw_count", u(3)},
                                                      {"tagged_text_draw_count", u(1)},
                                                      {"sample_events", at(at(at(t, "pages"), 0), "sample_events")}}));
  const TraceValue& summary = at(t, "summary");
  // Four end tags against three begin tags, plus the underflow on page 2, make tag_balance_ok
  // false. Both pages open a tag, so tagged_pages is 2. The language and title tokens are reported
  // as none.
  EXPECT_EQ(summary, TraceValue::dict({{"page_count", u(2)},
                                       {"struct_tree_root_present", b(true)},
                                       {"mark_info_present", b(true)},
                                       {"marked_true_present", b(true)},
                                       {"lang_token_present", TraceValue::none()},
                                       {"title_token_present", TraceValue::none()},
                                       {"begin_tag_count", u(3)},
                                       {"end_tag_count", u(4)},
                                       {"begin_artifact_count", u(1)},
                                       {"end_marked_content_count", u(1)},
                                       {"tagged_text_draw_count", u(1)},
                                       {"untagged_text_draw_count", u(1)},
                                       {"artifact_text_draw_count", u(1)},
                                       {"tagged_pages", u(2)},
                                       {"tag_balance_underflow_count", u(1)},
                                       {"tag_balance_ok", b(false)}}))
      << trace_value_debug_text(summary);
}

// Samples stop at 32 per page, so the artifact after 40 tags is counted but not sampled.
TEST(StructureTrace, FortyTagsGiveThirtyTwoSamples) {
  std::vector<canvas::Command> page;
  for (int i = 0; i < 40; ++i) page.push_back(tag("Span"));
  page.push_back(artifact());
  TraceValue t = build_render_time_structure_trace(document({page}));
  EXPECT_EQ(len(at(at(at(t, "pages"), 0), "sample_events")), 32u);
  EXPECT_EQ(at(at(t, "summary"), "begin_tag_count"), u(40));
  EXPECT_EQ(at(at(t, "summary"), "begin_artifact_count"), u(1));
  EXPECT_EQ(at(t, "token_counts"), TraceValue::dict({{"Span", u(40)}}));
  // Tags left open at the end of a page are no underflow.
  EXPECT_EQ(at(at(t, "summary"), "tag_balance_ok"), b(true));
}

// Balance is tracked per page: a tag opened on page 1 does not cover the end_tag on page 2. On a
// page with no tags at all, the three presence flags are false and the balance is still reported
// as ok.
TEST(StructureTrace, AcrossPagesAndWithoutTags) {
  TraceValue split = build_render_time_structure_trace(document({{tag("P"), text(0, 0, "a")}, {end_tag()}}));
  EXPECT_EQ(at(at(split, "summary"), "tag_balance_underflow_count"), u(1));
  EXPECT_EQ(at(at(split, "summary"), "tag_balance_ok"), b(false));
  TraceValue plain = build_render_time_structure_trace(document({{text(0, 0, "a")}}));
  EXPECT_EQ(at(plain, "token_counts"), TraceValue::dict());
  for (const char* k : {"struct_tree_root_present", "mark_info_present", "marked_true_present"}) {
    EXPECT_EQ(at(at(plain, "summary"), k), b(false)) << k;
  }
  EXPECT_EQ(at(at(plain, "summary"), "untagged_text_draw_count"), u(1));
  EXPECT_EQ(at(at(plain, "summary"), "tag_balance_ok"), b(true));
}

// One token-stats case: the input, the expected stats in the field order listed above the
// instantiation, and whether the input counts as fragmented.
struct StatsCase {
  const char* text;
  TraceTextTokenStats want;
  bool fragmented;
};

class TokenStats : public ::testing::TestWithParam<StatsCase> {};

// Fragmentation is decided from the counts alone. The cases put the line at four or more tokens
// with at least half of them single characters: "ab cd e f" (2 of 4) is fragmented, while "ab cd
// ef g" (1 of 4) and "a b c" (only 3 tokens) are not.
TEST_P(TokenStats, CountsTokensAndCharacterClasses) {
  EXPECT_EQ(trace_text_token_stats(GetParam().text), GetParam().want) << GetParam().text;
  EXPECT_EQ(trace_fragmentation_risk(GetParam().want), GetParam().fragmented) << GetParam().text;
}

// Fields: tokens, single, max token, chars, alpha, white space, upper.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenStats,
    ::testing::Values(StatsCase{"a b c d", {4, 4, 1, 7, 4, 3, 0}, true},
                      StatsCase{"ab cd e f", {4, 2, 2, 9, 6, 3, 0}, true},
                      StatsCase{"ab cd ef g", {4, 1, 2, 10, 7, 3, 0}, false},
                      StatsCase{"a b c", {3, 3, 1, 5, 3, 2, 0}, false},
                      StatsCase{"Page 1 of 2", {4, 2, 4, 11, 6, 3, 1}, true},
                      StatsCase{"", {0, 0, 0, 0, 0, 0, 0}, false},
                      // Tab and U+0085 split tokens but are control characters, so they are not counted.
                      StatsCase{"ab\tc\u0085d", {3, 2, 2, 4, 4, 0, 0}, false},
                      // No-break and ideographic spaces are white space; ª and É are letters, É upper case.
                      StatsCase{"\u00aa\u00a0\u00c9\u3000x", {3, 3, 1, 5, 3, 2, 1}, false},
                      // Below U+00AA only ASCII letters are letters; µ (U+00B5) is a letter.
                      StatsCase{"12\u00a9\u00b5", {1, 0, 4, 4, 1, 0, 0}, false},
                      StatsCase{"\u4e2d\u6587", {1, 0, 2, 2, 2, 0, 0}, false}));

TEST(TypographyTrace, FlagsTable) {
  struct Case {
    const char* name;
    std::vector<canvas::Command> commands;
    std::vector<std::string> codes;  // empty: not flagged
  };
  // The page is 1000 pt wide; in a font that is neither registered nor standard a character measures 0.6 × the
  // size. Spaces widen the average width per letter, so short spaced texts are also odd in width.
  const std::string nine_tokens = "abcdef gh ij kl mn op qr st uv";  // 30 characters, 22 letters
  // For the wrap cases, nine_tokens at 40 pt spans 30 × 0.6 × 40 = 720 pt, which is 72 % of the
  // page, while at 39.5 pt it spans 711 pt, or 71.1 %. SALE is flagged only when a fallback marker
  // comes with it. Sizes of 0.5 and 0 are both flagged for character width.
  const Case cases[] = {
      {"a b c d", {font_size(10), text(0, 0, "a b c d")}, {"token_fragmentation", "suspicious_char_width"}},
      {"ab cd e f", {font_size(10), text(0, 0, "ab cd e f")}, {"token_fragmentation"}},
      {"ab cd ef g", {font_size(10), text(0, 0, "ab cd ef g")}, {}},
      {"a b c", {font_size(10), text(0, 0, "a b c")}, {"suspicious_char_width"}},
      {"wrap at 72 %", {font_size(40), text(0, 0, nine_tokens)}, {"wrap_drift_risk"}},
      {"no wrap at 71 %", {font_size(39.5), text(0, 0, nine_tokens)}, {}},
      {"SALE after fallback",
       {meta("font.requested_name", "Brand"), meta("font.fallback_reason", "unregistered_primary_fallback"),
        font_size(10), text(0, 0, "SALE")},
       {"fallback_sensitive", "short_label_lockup_risk"}},
      {"SALE plain", {font_size(10), text(0, 0, "SALE")}, {}},
      {"digits", {canvas::Scale{0.1f, 1.0f}, font_size(10), text(0, 0, "12345")}, {}},
      {"size 0.5", {font_size(0.5), text(0, 0, "abc")}, {"suspicious_char_width"}},
      {"size 0", {font_size(0), text(0, 0, "abc")}, {"suspicious_char_width"}},
  };
  for (const Case& c : cases) {
    // The font name goes first so that every case is measured with the same estimate, whatever its
    // own commands set.
    std::vector<canvas::Command> commands = {font_name("Estimated Sans")};
    commands.insert(commands.end(), c.commands.begin(), c.commands.end());
    TraceValue t = build_render_time_typography_drift_trace(document({commands}, 1000, 1000), no_fonts());
    const TraceValue& flagged = at(at(at(t, "pages"), 0), "flagged_blocks");
    // An empty code list means no block on the page may be flagged at all.
    if (c.codes.empty()) {
      EXPECT_EQ(len(flagged), 0u) << c.name << ": " << trace_value_debug_text(flagged);
      continue;
    }
    ASSERT_EQ(len(flagged), 1u) << c.name;
    TraceList want;
    for (const std::string& code : c.codes) want.push_back(s(code));
    EXPECT_EQ(at(at(flagged, 0), "risk_codes"), TraceValue::list(want)) << c.name << ": "
                                                                         << trace_value_debug_text(at(flagged, 0));
  }
}

// Only "Page 1 of 2" is flagged, and only for fragmentation; "Hello" passes.
TEST(TypographyTrace, FlaggedBlockRatiosAndSummary) {
  // With no font registered "Page 1 of 2" is measured in Helvetica 10 pt: 51.15 pt wide, 8.525 pt per letter,
  // an ordinary width (the 0.6 em estimate gave 11 pt per letter, which looked suspicious).
  TraceValue t = build_render_time_typography_drift_trace(
      document({{font_size(10), text(72, 795.89, "Page 1 of 2"), text(0, 0, "Hello")}, {}}), no_fonts());
  const TraceValue& block = at(at(at(at(t, "pages"), 0), "flagged_blocks"), 0);
  EXPECT_EQ(keys(block), (std::vector<std::string>{"page", "index", "command_index", "kind", "text", "bbox",
                                                   "font_size", "resolved_font_name", "requested_font_name",
                                                   "fallback_reason", "owner", "token_count",
                                                   "single_char_token_count", "char_count", "alpha_char_count",
                                                   "uppercase_ratio", "whitespace_ratio", "avg_char_width",
                                                   "char_width_ratio", "risk_codes"}));
  // uppercase_ratio is 1 of 6 letters and whitespace_ratio is 3 of 11 characters. Both are
  // computed in float and widened, which produces the long decimals.
  EXPECT_EQ(at(block, "uppercase_ratio"), TraceValue::f64(0.1666666716337204));
  EXPECT_EQ(at(block, "whitespace_ratio"), TraceValue::f64(0.27272728085517883));
  const float width = 72 + 51.15f - 72;  // the box's width, in floats
  // avg_char_width divides the box width by the 6 letters, not by the 11 characters: 51.15 / 6 =
  // 8.525 pt. char_width_ratio divides that by the 10 pt size.
  EXPECT_EQ(at(block, "avg_char_width"), f(width / 6));
  EXPECT_EQ(at(block, "char_width_ratio"), f(width / 6 / 10));
  EXPECT_EQ(at(block, "resolved_font_name"), s("Helvetica"));
  EXPECT_EQ(at(t, "summary"), TraceValue::dict({{"page_count", u(2)},
                                                {"block_count", u(2)},
                                                {"flagged_block_count", u(1)},
                                                {"fallback_sensitive_block_count", u(0)},
                                                {"token_fragmentation_block_count", u(1)},
                                                {"wrap_drift_block_count", u(0)},
                                                {"short_label_lockup_block_count", u(0)},
                                                {"suspicious_char_width_block_count", u(0)}}));
  // Only the fragmentation warning appears, carrying its count. The codes with a zero count add no
  // entry.
  EXPECT_EQ(at(t, "warnings"), TraceValue::list({TraceValue::dict({{"code", s("TOKEN_FRAGMENTATION_DETECTED")},
                                                                   {"count", u(1)}})}));
  // The empty second page still gets an entry, with zero counts and an empty flagged list.
  EXPECT_EQ(at(at(t, "pages"), 1), TraceValue::dict({{"page_index", u(1)},
                                                      {"page", u(2)},
                                                      {"block_count", u(0)},
                                                      {"flagged_block_count", u(0)},
                                                      {"flagged_blocks", TraceValue::list()}}));
}

// Builds a bare row for grouping: a box 10 pt wide and as tall as the font size, centred
// vertically on y_centre and starting at x.
TraceTextBlockRow cell(float y_centre, float size, float x = 0) {
  TraceTextBlockRow r;
  r.font_size = size;
  r.bbox = {x, y_centre - size / 2, x + 10, y_centre + size / 2};
  return r;
}

// Passes pointers to the rows in input order. The returned rows hold indices into the same vector.
std::vector<std::vector<size_t>> rows_of(const std::vector<TraceTextBlockRow>& cells) {
  std::vector<const TraceTextBlockRow*> p;
  for (const auto& c : cells) p.push_back(&c);
  return form_trace_rows(p);
}

// The cases bracket the join tolerance. For 10 pt text a gap of 5 joins and a gap of 9 does not.
// For 5 pt text a gap of 6 still joins and 6.5 does not, so the tolerance does not shrink in
// proportion to the size.
TEST(RegionAlignment, RowsJoinOnlyTheNewestRowWithinTolerance) {
  using Rows = std::vector<std::vector<size_t>>;
  EXPECT_EQ(rows_of({cell(100, 10), cell(105, 10)}), (Rows{{0, 1}}));
  EXPECT_EQ(rows_of({cell(100, 10), cell(109, 10)}), (Rows{{0}, {1}}));
  EXPECT_EQ(rows_of({cell(100, 5), cell(106, 5)}), (Rows{{0, 1}}));
  EXPECT_EQ(rows_of({cell(100, 5), cell(106.5f, 5)}), (Rows{{0}, {1}}));
  // The third block is near the first row's centre but farther than 8 pt from the newest row's.
  EXPECT_EQ(rows_of({cell(100, 10), cell(120, 10), cell(102, 10)}), (Rows{{0}, {1}, {2}}));
  // The row's centre is the mean of its members: 100 and 107 give 103.5, so 111 still joins.
  EXPECT_EQ(rows_of({cell(100, 10), cell(107, 10), cell(111, 10)}), (Rows{{0, 1, 2}}));
  // A NaN centre never compares as within tolerance, so each NaN block stays in a row of its own.
  EXPECT_EQ(rows_of({cell(NAN, 10), cell(NAN, 10)}), (Rows{{0}, {1}}));
}

TEST(RegionAlignment, TableRowsCellsAndDenseRows) {
  // One Table with two TR rows: six cells drawn right to left, then a fragmented cell and a single
  // letter. An upper-case TABLE and a Table without TR follow. Three table rows come out in all.
  std::vector<canvas::Command> page = {tag("Table"), tag("TR")};
  const char* first[] = {"f", "e", "d", "c", "b", "a"};
  for (int i = 0; i < 6; ++i) {
    page.push_back(tag("TD"));
    page.push_back(text(300 - 50 * i, 100, first[i]));
    page.push_back(end_tag());
  }
  page.push_back(end_tag());
  page.push_back(tag("TR"));
  page.push_back(tag("TD"));
  page.push_back(text(0, 200, "1 2 3 4"));
  page.push_back(end_tag());
  page.push_back(tag("TD"));
  page.push_back(text(100, 200, "x"));
  page.push_back(end_tag());
  page.push_back(end_tag());
  page.push_back(end_tag());
  page.push_back(tag("TABLE"));
  page.push_back(text(0, 400, "upper-case table"));
  page.push_back(end_tag());
  page.push_back(tag("Table"));
  page.push_back(text(0, 500, "not a row"));
  page.push_back(end_tag());
  TraceValue t = build_render_time_region_text_alignment_trace(document({page}), no_fonts());
  const TraceValue& rows = at(at(at(t, "pages"), 0), "table_rows");
  ASSERT_EQ(len(rows), 3u);
  const TraceValue& row0 = at(rows, 0);
  EXPECT_EQ(at(row0, "cell_count"), u(6));
  EXPECT_EQ(at(row0, "dense_row_risk"), b(true));
  // Cells are ordered left to right, so "a" at x 50 comes first even though it was drawn last, and
  // "f" at x 300 comes last.
  EXPECT_EQ(at(at(at(row0, "cells"), 0), "text"), s("a"));
  EXPECT_EQ(at(at(at(row0, "cells"), 5), "text"), s("f"));
  EXPECT_EQ(at(at(at(row0, "cells"), 0), "top_role"), s("TD"));
  // From "a" at 50 pt to the end of "f" (3.336 pt in Helvetica 12 pt) at 300 pt.
  EXPECT_EQ(at(row0, "bbox"),
            TraceValue::dict({{"x", f(50)}, {"y", f(100)}, {"w", f(300 + 3.336f - 50)}, {"h", f(12)}}));
  // The second row's "1 2 3 4" cell is fragmented, but with two cells the row is not dense. The
  // first row's six cells did make it dense.
  EXPECT_EQ(at(at(rows, 1), "fragmented_cell_count"), u(1));
  EXPECT_EQ(at(at(rows, 1), "dense_row_risk"), b(false));
  EXPECT_EQ(at(at(at(at(rows, 1), "cells"), 0), "fragmentation_risk"), b(true));
  EXPECT_EQ(at(at(rows, 2), "row_index"), u(2));
  // The summary totals the same counts across pages. The single-page table makes
  // table_like_page_count 1, and no page reaches the dense-text candidate size.
  EXPECT_EQ(at(t, "summary"), TraceValue::dict({{"page_count", u(1)},
                                                {"table_like_page_count", u(1)},
                                                {"row_count", u(3)},
                                                {"dense_row_risk_count", u(1)},
                                                {"fragmented_cell_count", u(1)},
                                                {"dense_region_candidate_page_count", u(0)}}));
  EXPECT_EQ(at(t, "warnings"), TraceValue::list({TraceValue::dict({{"code", s("SEMANTIC_TABLE_ALIGNMENT_DRIFT")},
                                                                   {"count", u(1)}})}));
}

TEST(RegionAlignment, DenseTextPagesAndNaNBoxes) {
  // Lays out n one-letter blocks 20 pt apart down a page.
  auto blocks = [](int n) {
    std::vector<canvas::Command> page;
    for (int i = 0; i < n; ++i) page.push_back(text(0, 20.0 * i, "x"));
    return page;
  };
  // 24 blocks make a page a dense-text candidate and 23 do not, and the summary counts only the
  // first page.
  TraceValue t = build_render_time_region_text_alignment_trace(document({blocks(24), blocks(23)}), no_fonts());
  EXPECT_EQ(at(at(at(t, "pages"), 0), "dense_region_candidates"),
            TraceValue::list({TraceValue::dict({{"page", u(1)}, {"text_block_count", u(24)},
                                                {"kind", s("dense_text_page")}})}));
  EXPECT_EQ(len(at(at(at(t, "pages"), 1), "dense_region_candidates")), 0u);
  EXPECT_EQ(at(at(t, "summary"), "dense_region_candidate_page_count"), u(1));

  // A NaN scale gives "a" and "b" NaN boxes. RestoreState then resets the matrix, so "c" is
  // finite. The result is three rows: one for "c" and one for each NaN block.
  TraceValue nan = build_render_time_region_text_alignment_trace(
      document({{tag("TD"), canvas::Scale{NAN, 1}, text(0, 0, "a"), text(5, 0, "b"), canvas::RestoreState{},
                 text(0, 0, "c"), end_tag()}}),
      no_fonts());
  // The finite block sorts first; each NaN block starts its own row.
  EXPECT_EQ(at(at(nan, "summary"), "row_count"), u(3));
}

}  // namespace
}  // namespace vellora::traces
