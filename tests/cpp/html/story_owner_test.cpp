// Author pairs from data-vlr and the owner metadata list of an element.
#include <gtest/gtest.h>

#include "html/dom.h"
#include "html/element_record.h"
#include "html/owner_metadata.h"
#include "html/select.h"

namespace vellora::html {
namespace {

using Pairs = MetadataPairs;

struct PairsCase {
  const char* name;
  std::string value;
  Pairs expected;
};

class AuthorPairsTest : public ::testing::TestWithParam<PairsCase> {};

TEST_P(AuthorPairsTest, Parses) { EXPECT_EQ(parse_author_pairs(GetParam().value), GetParam().expected); }

// The value is split on ';' and each piece is trimmed. A piece without '=' or with an empty key is
// dropped, the value keeps everything after the first '=', and duplicates stay in order.
INSTANTIATE_TEST_SUITE_P(
    Values, AuthorPairsTest,
    ::testing::Values(PairsCase{"trims_and_drops_piece_without_equals", "a=1; b = two ;c", {{"a", "1"}, {"b", "two"}}},
                      PairsCase{"empty_key_skipped_empty_value_kept", "=x;k=", {{"k", ""}}},
                      PairsCase{"value_keeps_further_equals", "k=a=b", {{"k", "a=b"}}},
                      PairsCase{"duplicates_kept", "k=1;k=2;;", {{"k", "1"}, {"k", "2"}}},
                      PairsCase{"empty", "", {}},
                      PairsCase{"unicode_white_space_trimmed", "\xE2\x80\x83k\xC2\xA0=\tv\xE3\x80\x80", {{"k", "v"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The Dom is held by value, so the NodeIds used for the record and the ancestors stay valid. The
// ancestors run from the outermost element to the innermost.
struct Element {
  Dom dom;
  style::ElementInfo record;
  std::vector<style::ElementInfo> ancestors;
};

Element element(std::string_view html, std::string_view selector) {
  auto dom = Dom::parse(html);
  EXPECT_TRUE(dom);
  Element e{std::move(dom).value(), {}, {}};
  NodeId n = select_first(e.dom, Dom::document(), selector).value();
  e.record = element_info(e.dom, n, false);
  std::vector<NodeId> chain;
  // The walk goes up through parents until it reaches one that is not an element, which gives the
  // chain innermost first. The next loop reverses it.
  for (auto p = e.dom.parent(n); p && e.dom.is_element(*p); p = e.dom.parent(*p)) chain.push_back(*p);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) e.ancestors.push_back(element_info(e.dom, *it, false));
  return e;
}

Pairs owner(const Element& e) {
  // A missing data-vlr attribute is parsed as an empty string, which gives no author pairs.
  Pairs author = parse_author_pairs(e.record.attributes.count("data-vlr") ? e.record.attributes.at("data-vlr") : "");
  return authored_owner_metadata(author, e.record, e.ancestors);
}

std::vector<std::string> keys(const Pairs& p) {
  std::vector<std::string> out;
  for (const auto& kv : p) out.push_back(kv.first);
  return out;
}

TEST(OwnerMetadataTest, ClassedDivGetsTagSelectorPathClassesInOrder) {
  Element e = element("<body><div class='Card'>x</div></body>", "div");
  EXPECT_TRUE(wants_owner_metadata(e.record, {}, style::PositionMode::Static));
  Pairs p = owner(e);
  // The class "Card" is lower-cased in the selector, the path and the class list, and the four
  // pairs come in this order.
  EXPECT_EQ(p, (Pairs{{"vlr.owner.tag", "div"},
                      {"vlr.owner.selector", "div.card:nth-of-type(1)"},
                      {"vlr.owner.dom_path", "html:nth-of-type(1) > body:nth-of-type(2) > div.card:nth-of-type(1)"},
                      {"vlr.owner.classes", "card"}}));
}

TEST(OwnerMetadataTest, WhoGetsMetadata) {
  struct Case {
    const char* html;
    const char* selector;
    style::PositionMode position;
    bool expected;
  };
  // An id attribute or a data-vlr-role attribute is enough even when empty, and so is a component.
  // A page attribute alone is not. Absolute and fixed positioning qualify but relative does not,
  // section and article qualify, and a plain p does not.
  const Case cases[] = {
      {"<div>x</div>", "div", style::PositionMode::Static, false},
      {"<div id=''>x</div>", "div", style::PositionMode::Static, true},
      {"<div data-vlr-page='3'>x</div>", "div", style::PositionMode::Static, false},
      {"<div data-vlr-role=''>x</div>", "div", style::PositionMode::Static, true},
      {"<div data-vlr-component='c'>x</div>", "div", style::PositionMode::Static, true},
      {"<div>x</div>", "div", style::PositionMode::Absolute, true},
      {"<div>x</div>", "div", style::PositionMode::Fixed, true},
      {"<div>x</div>", "div", style::PositionMode::Relative, false},
      {"<section></section>", "section", style::PositionMode::Static, true},
      {"<article></article>", "article", style::PositionMode::Static, true},
      {"<p>x</p>", "p", style::PositionMode::Static, false},
  };
  for (const Case& c : cases) {
    Element e = element(c.html, c.selector);
    EXPECT_EQ(wants_owner_metadata(e.record, {}, c.position), c.expected) << c.html;
  }
  Element plain = element("<div>x</div>", "div");
  // A non-empty list of author pairs makes even a plain div want metadata.
  EXPECT_TRUE(wants_owner_metadata(plain.record, {{"k", "v"}}, style::PositionMode::Static));
}

TEST(OwnerMetadataTest, EmptyIdGivesNoIdPair) {
  Element e = element("<div id=''>x</div>", "div");
  // An empty id adds no id pair, and the element has no classes to add.
  EXPECT_EQ(keys(owner(e)), (std::vector<std::string>{"vlr.owner.tag", "vlr.owner.selector", "vlr.owner.dom_path"}));
}

TEST(OwnerMetadataTest, AuthorOwnerKeyIsOverwrittenInPlace) {
  Element e = element("<p data-vlr='vlr.owner.tag=custom;x=1'>t</p>", "p");
  Pairs p = owner(e);
  ASSERT_GE(p.size(), 4u);
  // The author's vlr.owner.tag keeps its first slot but takes the element's real tag. The owner
  // keys the author did not give are appended after the author's own pairs.
  EXPECT_EQ(p[0], (std::pair<std::string, std::string>{"vlr.owner.tag", "p"}));
  EXPECT_EQ(p[1], (std::pair<std::string, std::string>{"x", "1"}));
  EXPECT_EQ(p[2].first, "vlr.owner.selector");
  EXPECT_EQ(p[3].first, "vlr.owner.dom_path");
}

TEST(OwnerMetadataTest, AuthorIdKeptWhenElementHasNone) {
  Element e = element("<p data-vlr='vlr.owner.id=abc'>t</p>", "p");
  // When the element has no id, the author's vlr.owner.id is kept at the front.
  EXPECT_EQ(owner(e).front(), (std::pair<std::string, std::string>{"vlr.owner.id", "abc"}));
}

TEST(OwnerMetadataTest, ComponentFromAuthorPairElseAttribute) {
  Pairs hero = owner(element("<div data-vlr='component=hero'>t</div>", "div"));
  EXPECT_EQ(hero.front(), (std::pair<std::string, std::string>{"component", "hero"}));
  // An author component pair is copied to vlr.owner.component, which comes last.
  EXPECT_EQ(hero.back(), (std::pair<std::string, std::string>{"vlr.owner.component", "hero"}));

  Pairs blank = owner(element("<div data-vlr='component=' data-vlr-component='card'>t</div>", "div"));
  // An author component that is present but blank stops the attribute from being used, so no
  // component pair appears.
  for (const auto& kv : blank) EXPECT_NE(kv.first, "vlr.owner.component");

  Pairs attr = owner(element(
      "<div id=' X ' class='a b' data-vlr-role=' banner ' data-vlr-page='2' data-vlr-component='card'>t</div>", "div"));
  // The attribute-derived keys follow the three fixed ones in this order: id, classes, role, page,
  // component.
  EXPECT_EQ(keys(attr), (std::vector<std::string>{"vlr.owner.tag", "vlr.owner.selector", "vlr.owner.dom_path",
                                                  "vlr.owner.id", "vlr.owner.classes", "vlr.owner.role",
                                                  "vlr.owner.page", "vlr.owner.component"}));
  EXPECT_EQ(attr[3].second, "x");  // the record's id, lower-cased and trimmed
  EXPECT_EQ(attr[4].second, "a b");
  // The role is trimmed like the id.
  EXPECT_EQ(attr[5].second, "banner");
  EXPECT_EQ(attr[7].second, "card");
}

}  // namespace
}  // namespace vellora::html
