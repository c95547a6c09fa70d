// Template bindings: features over page templates over the default, and the two failure texts.
#include <gtest/gtest.h>

#include "finalize/bindings.h"

namespace {

using namespace vellora;
using finalize::BindingSource;

// Meta commands are added in the given order and duplicate keys are kept, which the repeated-key
// tests below rely on.
canvas::Page page_with(std::vector<std::pair<std::string, std::string>> metas) {
  canvas::Page p;
  for (auto& [k, v] : metas) p.commands.emplace_back(canvas::Meta{k, v});
  return p;
}

canvas::Document doc_of(std::vector<canvas::Page> pages) {
  canvas::Document d;
  d.pages = std::move(pages);
  return d;
}

// feature_prefix keeps its default here; the meta keys in these tests start with vlr.feature. and
// the rest of the key is the feature name.
finalize::TemplateBindingSpec spec_of(std::map<std::string, std::string> by_feature,
                                      std::map<std::string, std::string> by_page_template = {},
                                      std::optional<std::string> fallback = std::nullopt) {
  finalize::TemplateBindingSpec s;
  s.by_feature = std::move(by_feature);
  s.by_page_template = std::move(by_page_template);
  s.default_template_id = std::move(fallback);
  return s;
}

// The value " YES " enables the feature, so the value is compared ignoring spaces and case, and
// the feature binding wins over the Page1 page-template binding.
TEST(TemplateBindings, FeatureWinsWhateverThePageTemplate) {
  auto doc = doc_of({page_with({{"vlr.page_template", "Page1"}, {"vlr.feature.cover", " YES "}})});
  auto r = finalize::resolve_template_bindings_for_document(doc, spec_of({{"cover", "T1"}}, {{"Page1", "P"}}));
  ASSERT_TRUE(r) << r.error().to_string();
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0].template_id, "T1");
  EXPECT_EQ((*r)[0].feature_hits, std::vector<std::string>{"cover"});
  EXPECT_EQ((*r)[0].source, BindingSource::Feature);
  EXPECT_EQ((*r)[0].page_template_name, std::optional<std::string>("Page1"));
  EXPECT_STREQ(finalize::to_word((*r)[0].source), "feature");
}

// The metas name b before a, yet the hits come back sorted as a, b; both map to T1, so there is no
// conflict.
TEST(TemplateBindings, SeveralFeaturesOnOneIdAreNotAmbiguous) {
  auto doc = doc_of({page_with({{"vlr.feature.b", "1"}, {"vlr.feature.a", "on"}})});
  auto r = finalize::resolve_template_bindings_for_document(doc, spec_of({{"a", "T1"}, {"b", "T1"}}));
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)[0].feature_hits, (std::vector<std::string>{"a", "b"}));
}

// Two enabled features with different ids fail; pages count from 1 in the text, features are
// listed in brackets and ids in braces.
TEST(TemplateBindings, AmbiguousFeatures) {
  auto doc = doc_of({page_with({{"vlr.feature.b", "true"}, {"vlr.feature.a", "yes"}})});
  auto r = finalize::resolve_template_bindings_for_document(doc, spec_of({{"a", "T1"}, {"b", "T2"}}));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(),
            "invalid configuration: ambiguous feature bindings on page 1: features=[\"a\", \"b\"] "
            "template_ids={\"T1\", \"T2\"}");
}

// 0, off, no and maybe do not enable, the bare prefix gives an empty name that does not hit the ""
// binding, and Cover does not hit cover, so names are case-sensitive and resolution falls to the
// default D.
TEST(TemplateBindings, ValuesThatDoNotEnableAndKeysThatDoNotHit) {
  auto doc = doc_of({page_with({{"vlr.feature.a", "0"},
                                {"vlr.feature.b", "off"},
                                {"vlr.feature.c", "no"},
                                {"vlr.feature.", "1"},
                                {"vlr.feature.Cover", "1"},
                                {"vlr.feature.d", "maybe"},
                                {"vlr.feature.d", "TRUE"}})});
  auto spec = spec_of({{"a", "A"}, {"b", "B"}, {"c", "C"}, {"cover", "X"}, {"", "E"}}, {}, "D");
  auto r = finalize::resolve_template_bindings_for_document(doc, spec);
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)[0].template_id, "D");
  EXPECT_EQ((*r)[0].source, BindingSource::Default);
  // A later enabling value of the same name still enables it.
  spec.by_feature["d"] = "DD";
  r = finalize::resolve_template_bindings_for_document(doc, spec);
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)[0].template_id, "DD");
}

// The blank first name is skipped and the second one, Page2, is bound; the first page has no
// features, so feature_hits stays empty.
TEST(TemplateBindings, FirstNonBlankPageTemplateName) {
  auto doc = doc_of({page_with({{"vlr.page_template", "  "}, {"vlr.page_template", "Page2"}}),
                     page_with({{"vlr.page_template", " Page2"}})});
  auto r = finalize::resolve_template_bindings_for_document(doc, spec_of({}, {{"Page2", "T2"}}, "D"));
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)[0].template_id, "T2");
  EXPECT_EQ((*r)[0].source, BindingSource::PageTemplate);
  EXPECT_TRUE((*r)[0].feature_hits.empty());
  // Names are kept untrimmed, so " Page2" is not a key and falls through to the default.
  EXPECT_EQ((*r)[1].page_template_name, std::optional<std::string>(" Page2"));
  EXPECT_EQ((*r)[1].source, BindingSource::Default);
  // page_index counts from 0, unlike the page numbers in error texts.
  EXPECT_EQ((*r)[1].page_index, 1u);
}

// With no feature, page-template or default binding the call fails, and the name is shown as None,
// or as Some("...") when present.
TEST(TemplateBindings, NoBinding) {
  auto none = finalize::resolve_template_bindings_for_document(doc_of({page_with({})}), spec_of({}));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().to_string(), "invalid configuration: no template binding for page 1 (template_name=None)");
  auto named = finalize::resolve_template_bindings_for_document(
      doc_of({page_with({{"vlr.page_template", "Page1"}})}), spec_of({}, {{"Other", "T"}}));
  ASSERT_FALSE(named);
  EXPECT_EQ(named.error().to_string(),
            "invalid configuration: no template binding for page 1 (template_name=Some(\"Page1\"))");
}

// An empty document resolves to an empty list even with an empty spec; with an empty prefix the
// whole meta key is the feature name.
TEST(TemplateBindings, EmptyDocumentAndCustomPrefix) {
  auto empty = finalize::resolve_template_bindings_for_document(canvas::Document{}, spec_of({}));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  auto spec = spec_of({{"x.flag", "T"}});
  spec.feature_prefix = "";
  auto r = finalize::resolve_template_bindings_for_document(doc_of({page_with({{"x.flag", "1"}})}), spec);
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)[0].template_id, "T");
}

// The error text escapes a quote and a backslash inside feature names with a backslash.
TEST(TemplateBindings, FeatureNamesAreQuotedAsDebugStrings) {
  auto doc = doc_of({page_with({{"vlr.feature.a\"b", "1"}, {"vlr.feature.c\\d", "1"}})});
  auto r = finalize::resolve_template_bindings_for_document(doc, spec_of({{"a\"b", "T1"}, {"c\\d", "T2"}}));
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().to_string().find("features=[\"a\\\"b\", \"c\\\\d\"]"), std::string::npos)
      << r.error().to_string();
}

}  // namespace
