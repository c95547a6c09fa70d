/*
 * Tests for the accessibility fact extractor on small hand-written pages. Each FactsCase pairs an
 * HTML string with a lambda that checks the extracted facts, and the cases run as parameterised
 * tests named after their case. doc, figure_with_alt and repeat build the pages. Separate tests
 * cover the token, normalisation and language-tag helpers, and very large or malformed inputs that
 * must still produce facts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "audit/facts.h"

namespace vellora::audit {
namespace {

using Check = std::function<void(const A11yVerifierFacts&)>;

// The name becomes the gtest test name, so it must be unique and use only letters, digits and
// underscores.
struct FactsCase {
  const char* name;
  std::string html;
  Check check;
};

// Wraps a body fragment in a doctype, an empty head and a body.
std::string doc(const std::string& body) { return "<!doctype html><html><head></head><body>" + body + "</body></html>"; }

// The alt text is pasted into a double-quoted attribute as is. An empty caption still emits an
// empty figcaption element.
std::string figure_with_alt(const std::string& alt, const std::string& caption = "") {
  return doc("<figure><img src=a.png alt=\"" + alt + "\"><figcaption>" + caption + "</figcaption></figure>");
}

// Returns an empty string when n is zero or negative.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class Facts : public testing::TestWithParam<FactsCase> {};

// Runs the case's check on the facts extracted from that case's HTML.
TEST_P(Facts, Case) { GetParam().check(verify_accessibility_html_facts(GetParam().html).value()); }

const FactsCase kCases[] = {
    {"empty_text", "",
     [](const A11yVerifierFacts& f) {
       A11yVerifierFacts expected;  // every count zero, every list empty
       EXPECT_EQ(f, expected);
       EXPECT_EQ(f.html_lang, std::nullopt);
       // These defaults appear even for empty input: a 150-character alt budget and a 0.8
       // caption-similarity threshold.
       EXPECT_EQ(f.figure_alt_length_budget, 150u);
       EXPECT_EQ(f.figure_caption_redundancy_threshold, 0.8);
       EXPECT_EQ(f.figure_max_caption_similarity, 0.0);
       EXPECT_FALSE(f.has_linked_stylesheet);
     }},
    {"lang_blank_absent", "<html lang='   '><body></body></html>",
     [](const A11yVerifierFacts& f) { EXPECT_EQ(f.html_lang, std::nullopt); }},
    {"lang_trimmed", "<html lang=' en '><body></body></html>",
     [](const A11yVerifierFacts& f) {
       // Only surrounding whitespace is trimmed from the root lang.
       EXPECT_EQ(f.html_lang, "en");
       // The root element's lang is not counted as a part language.
       EXPECT_EQ(f.part_lang_attr_count, 0u);
     }},
    {"lang_underscore_kept", "<html lang='en_US'></html>",
     [](const A11yVerifierFacts& f) { EXPECT_EQ(f.html_lang, "en_US"); }},
    {"empty_part_lang", doc("<p lang=''>x</p><span lang='en-GB'>y</span>"),
     [](const A11yVerifierFacts& f) {
       // Both the p and the span are counted. The empty value is the one counted as invalid; en-GB
       // is valid.
       EXPECT_EQ(f.part_lang_attr_count, 2u);
       EXPECT_EQ(f.invalid_part_lang_attr_count, 1u);
     }},
    {"title_first_in_head_then_anywhere",
     "<html><head><title>  Head  Title </title></head><body><svg><title>svg</title></svg></body></html>",
     [](const A11yVerifierFacts& f) { EXPECT_EQ(f.title, "Head  Title"); }},
    {"title_inside_svg", doc("<svg><title> Chart </title></svg>"),
     [](const A11yVerifierFacts& f) { EXPECT_EQ(f.title, "Chart"); }},
    {"id_on_three_elements", doc("<p id=a></p><p id=' a '></p><p id=a></p><p id=A></p><p id=b></p><p id=b></p>"),
     [](const A11yVerifierFacts& f) { EXPECT_EQ(f.duplicate_ids, (std::vector<std::string>{"a", "b"})); }},
    {"missing_reference", doc("<p aria-labelledby='nope x'></p><p id=x></p><p aria-describedby='nope'></p>"),
     [](const A11yVerifierFacts& f) {
       using Ref = std::pair<std::string, std::string>;
       // Each space-separated token of an id-list attribute is checked. "x" resolves even though
       // its element comes later, so lookup runs over the whole document. "nope" is reported once
       // per attribute, in document order.
       EXPECT_EQ(f.missing_id_references,
                 (std::vector<Ref>{{"aria-labelledby", "nope"}, {"aria-describedby", "nope"}}));
     }},
    {"img_empty_alt_decorative", doc("<img src=a alt=''>"),
     [](const A11yVerifierFacts& f) {
       EXPECT_EQ(f.image_count, 1u);
       // An empty alt marks the image as decorative, so no image problem is counted.
       EXPECT_EQ(f.image_missing_alt_count + f.image_title_only_count + f.image_semantic_conflict_count, 0u);
     }},
    {"img_blank_alt_missing", doc("<img src=a alt=' '>"),
     [](const A11yVerifierFacts& f) { EXPECT_EQ(f.image_missing_alt_count, 1u); }},
    {"img_blank_alt_title_only", doc("<img src=a alt=' ' title=' Chart '>"),
     [](const A11yVerifierFacts& f) {
       EXPECT_EQ(f.image_title_only_count, 1u);
       // A blank alt with a non-blank title counts as title-only instead of missing.
       EXPECT_EQ(f.image_missing_alt_count, 0u);
     }},
    {"img_empty_alt_with_label_conflict", doc("<img src=a alt='' aria-label='Logo'>"),
     [](const A11yVerifierFacts& f) { EXPECT_EQ(f.image_semantic_conflict_count, 1u); }},
    {"img_presentation_with_alt_conflict", doc("<img src=a role=' Presentation ' alt='Logo'><svg aria-hidden=TRUE></svg>"),
     [](const A11yVerifierFacts& f) {
       EXPECT_EQ(f.image_count, 2u);
       // The role value is matched after trimming and case folding, and an svg with aria-hidden
       // counts as an image. Only the img, which has both presentation and alt, is a conflict.
       EXPECT_EQ(f.image_semantic_conflict_count, 1u);
       EXPECT_EQ(f.image_missing_alt_count, 0u);
     }},
    {"alt_150_chars_within_budget", figure_with_alt(repeat("\xc3\xa9", 150)),
     [](const A11yVerifierFacts& f) {
       EXPECT_EQ(f.figure_informative_count, 1u);
       // 150 copies of a two-byte character make 300 bytes but measure 150, so length is counted
       // in characters, and exactly at the budget is not over it.
       EXPECT_EQ(f.figure_max_alt_len, 150u);
       EXPECT_EQ(f.figure_alt_over_budget_count, 0u);
     }},
    {"alt_151_chars_over_budget", figure_with_alt(repeat("\xc3\xa9", 151)),
     [](const A11yVerifierFacts& f) {
       EXPECT_EQ(f.figure_max_alt_len, 151u);
       // One character past the budget counts as over.
       EXPECT_EQ(f.figure_alt_over_budget_count, 1u);
     }},
    {"caption_similarity_one", figure_with_alt("q3 Sales \xe2\x80\x94 Report", "Q3 sales report"),
     [](const A11yVerifierFacts& f) {
       // Both sides reduce to the same lower-cased tokens {q3, sales, report}, with the em dash
       // dropped, so similarity is 1.0. That is at or above 0.8, so the figure is counted
       // redundant.
       EXPECT_EQ(f.figure_max_caption_similarity, 1.0);
       EXPECT_EQ(f.figure_caption_redundancy_count, 1u);
     }},
    {"caption_similarity_two_thirds", figure_with_alt("sales report", "sales report 2024"),
     [](const A11yVerifierFacts& f) {
       // {sales, report} against {sales, report, 2024} shares 2 of 3 distinct tokens, giving 2/3.
       // That is below 0.8, so the figure is not counted.
       EXPECT_EQ(f.figure_max_caption_similarity, 2.0 / 3.0);
       EXPECT_EQ(f.figure_caption_redundancy_count, 0u);
     }},
    {"figure_missing_effective_text", doc("<figure><img src=a></figure><figure><img src=b alt=''></figure>"),
     [](const A11yVerifierFacts& f) {
       EXPECT_EQ(f.figure_informative_count, 1u);
       // The figure whose image has no alt is informative and lacks effective text. The one with
       // alt='' is not counted as informative.
       EXPECT_EQ(f.figure_missing_effective_text_count, 1u);
     }},
    {"dl_adjacent", doc("<div><dl><dt>a<dd>b</dl><dl><dt>c<dd>d</dl></div>"),
     [](const A11yVerifierFacts& f) {
       EXPECT_EQ(f.dl_block_count, 2u);
       // Two dl blocks directly next to each other count as one fragmentation.
       EXPECT_EQ(f.dl_fragmentation_count, 1u);
       EXPECT_EQ(f.dl_group_consistency_count, 1u);
     }},
    {"dl_line_break_between", doc("<div><dl><dt>a<dd>b</dl>\n<dl><dt>c<dd>d</dl></div>"),
     [](const A11yVerifierFacts& f) {
       EXPECT_EQ(f.dl_block_count, 2u);
       // A newline between the dl blocks is enough to stop them counting as fragmented.
       EXPECT_EQ(f.dl_fragmentation_count, 0u);
     }},
    {"tabindex_values",
     doc("<p tabindex=' 3 '></p><p tabindex=0></p><p tabindex=-1></p><p tabindex=x></p><p tabindex=''></p>"
         "<p tabindex=2147483648></p><p tabindex=+2147483647></p><p tabindex=-2147483648></p>"),
     [](const A11yVerifierFacts& f) {
       EXPECT_EQ(f.tabindex_attr_count, 8u);
       // The positives are " 3 " (trimmed) and "+2147483647". Zero, -1 and -2147483648 are valid
       // but not positive.
       EXPECT_EQ(f.positive_tabindex_count, 2u);
       // "x", the empty value and 2147483648, which is one past the 32-bit signed maximum, are the
       // invalid ones.
       EXPECT_EQ(f.invalid_tabindex_count, 3u);
     }},
    {"links", doc("<a href='   '>x</a><a href=/a></a><a href=/b> Click  Here </a><a href=/c aria-label=Go>more</a>"),
     [](const A11yVerifierFacts& f) {
       // An href of only spaces does not make an element a link, so 3 of the 4 anchors count.
       EXPECT_EQ(f.link_count, 3u);
       EXPECT_EQ(f.unnamed_link_count, 1u);
       // The generic count of 2 covers the /b and /c links, the only named ones. The /c link's
       // aria-label does not stop its text from being judged.
       EXPECT_EQ(f.generic_link_text_count, 2u);
     }},
    {"form_controls",
     doc("<input type=HIDDEN><input><label>Name <input></label><label for=t>T</label><input id=t>"
         "<textarea aria-invalid=true aria-describedby='gone err'></textarea><p id=err></p>"
         "<select aria-invalid=grammar aria-label=S></select>"),
     [](const A11yVerifierFacts& f) {
       // The hidden input, with its type matched in any case, is left out of the 5 controls.
       EXPECT_EQ(f.form_control_count, 5u);
       EXPECT_EQ(f.unlabeled_form_control_count, 2u);
       // aria-invalid=grammar counts as invalid just like true.
       EXPECT_EQ(f.invalid_form_control_count, 2u);
       EXPECT_EQ(f.unidentified_error_form_control_count, 1u);
     }},
    {"stylesheet_rel_any_case",
     "<html><head><link rel='Alternate StyleSheet' href='  a.css  '><link rel=icon href=i.png>"
     "<link rel=stylesheet href=' '></head></html>",
     [](const A11yVerifierFacts& f) {
       // rel is split into tokens and matched in any case, hrefs are trimmed, a blank href is
       // dropped and icon links are ignored.
       EXPECT_EQ(f.stylesheet_hrefs, std::vector<std::string>{"a.css"});
       EXPECT_TRUE(f.has_linked_stylesheet);
     }},
    {"frameset_document", "<html><frameset><frame src=a.html></frameset></html>",
     [](const A11yVerifierFacts& f) {
       EXPECT_EQ(f.body_text, "");
       // A frameset page has no body text, and its frame counts as embedded active content.
       EXPECT_EQ(f.embedded_active_content_count, 1u);
     }},
    {"tables", doc("<table><caption>c</caption><tr><th scope=col>a<th>b</table><table><tr><td>x</table>"),
     [](const A11yVerifierFacts& f) {
       // The first table has 2 th cells, 1 of them with a scope, and a caption. The second table
       // has none of these.
       EXPECT_EQ(f.tables, (std::vector<A11yTableFacts>{{2, 1, true}, {0, 0, false}}));
     }},
    {"element_pass_counts",
     doc("<main></main><script>var a;</script><blink>b</blink><audio autoplay></audio>"
         "<meta http-equiv=' Refresh '><div onclick=f() one=1 on=2></div><span onclick=g() tabindex=0></span>"
         "<button onclick=h()>b</button><ul role='list x'></ul><input type=checkbox checked aria-checked=true>"
         "<div role=region></div><div role=region aria-labelledby=' q '></div><h2> </h2><label></label>"
         "<p aria-label=' ' data-vlr-a11y-signature-status></p>"),
     [](const A11yVerifierFacts& f) {
       EXPECT_EQ(f.main_count, 1u);
       EXPECT_EQ(f.script_element_count, 1u);
       EXPECT_EQ(f.blink_marquee_count, 1u);
       EXPECT_EQ(f.autoplay_media_count, 1u);
       EXPECT_EQ(f.meta_refresh_count, 1u);
       // The three onclick attributes and "one" are counted. The bare attribute named "on" is not.
       EXPECT_EQ(f.inline_event_handler_attr_count, 4u);
       EXPECT_EQ(f.custom_click_handler_count, 2u);
       // Of the div and span with click handlers, only the div, which has no tabindex, counts as
       // pointer-only.
       EXPECT_EQ(f.pointer_only_click_handler_count, 1u);
       EXPECT_EQ(f.redundant_role_native_count, 1u);
       EXPECT_EQ(f.redundant_state_native_count, 1u);
       // The region whose aria-labelledby is " q " counts as labelled even though no element has
       // id q.
       EXPECT_EQ(f.unlabeled_region_count, 1u);
       EXPECT_EQ(f.empty_heading_count, 1u);
       EXPECT_EQ(f.empty_label_count, 1u);
       EXPECT_EQ(f.empty_aria_label_count, 1u);
       // The signature attribute is counted when present even with no value.
       EXPECT_EQ(f.signature_semantic_count, 1u);
     }},
    {"body_text_normalized", doc("<p> Hello\n  <b>world</b> </p><script>x = 1</script>"),
     [](const A11yVerifierFacts& f) { EXPECT_EQ(f.body_text, "Hello world x = 1"); }},
    {"svg_xml_lang_not_lang", doc("<svg xml:lang='en'></svg>"),
     [](const A11yVerifierFacts& f) { EXPECT_EQ(f.part_lang_attr_count, 0u); }},
};

// Uses each case's name as the parameterised test's name.
INSTANTIATE_TEST_SUITE_P(Cases, Facts, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FactsCase>& info) { return std::string(info.param.name); });

TEST(TextOperations, TokensNormalizeLang) {
  EXPECT_EQ(a11y_text_tokens("Q3 Sales \xe2\x80\x94 Report"), (std::set<std::string>{"q3", "report", "sales"}));
  // A non-ASCII letter ends a token instead of joining it, so "Café" yields only "caf".
  EXPECT_EQ(a11y_text_tokens("Caf\xc3\xa9"), (std::set<std::string>{"caf"}));
  // U+0130 lower-cases to "i" and a combining dot: the i extends the token, the dot ends it.
  EXPECT_EQ(a11y_text_tokens("\xc4\xb0x"), (std::set<std::string>{"i", "x"}));
  // Tabs and the em space (U+2003) collapse just like plain spaces.
  EXPECT_EQ(a11y_normalize_text("  a \t b\xe2\x80\x83" "c  "), "a b c");
  EXPECT_EQ(a11y_normalize_text(" \n "), "");
  for (const char* ok : {"en", "en-US", "x-private", "123", "en--us", " en "})
    EXPECT_TRUE(a11y_lang_value_is_valid(ok)) << ok;
  // The value is trimmed before checking, so " en " passes. Leading or trailing hyphens,
  // underscores and punctuation fail, while an empty middle subtag ("en--us") passes.
  for (const char* bad : {"", " ", "-en", "en-", "en_US", "fr;"}) EXPECT_FALSE(a11y_lang_value_is_valid(bad)) << bad;
}

TEST(Facts, HostileInputsGiveFacts) {
  std::string deep;
  // 100000 levels of unclosed div nesting must not stop extraction.
  for (int i = 0; i < 100000; ++i) deep += "<div>";
  deep += "<img src=x>";
  const A11yVerifierFacts f = verify_accessibility_html_facts(deep).value();
  EXPECT_EQ(f.image_count, 1u);
  std::string ids;
  // Ids repeat modulo 50000, so each of the 50000 ids appears twice and each is reported once.
  for (int i = 0; i < 100000; ++i) ids += "<p id=i" + std::to_string(i % 50000) + "></p>";
  EXPECT_EQ(verify_accessibility_html_facts(ids).value().duplicate_ids.size(), 50000u);
  std::string junk;
  // Because 131 is odd, each block of 256 iterations hits every byte value once.
  for (int i = 0; i < 4096; ++i) junk.push_back(static_cast<char>((i * 131 + 7) & 0xff));
  (void)verify_accessibility_html_facts(junk);
  (void)verify_accessibility_html_facts("<table><tr><td><a href=x><div");
}

}  // namespace
}  // namespace vellora::audit
