// Composition from a template catalog: pages, forms, boxes, annotations, catalog rules and error texts.
#include <limits>

#include "finalize/pdf_compose.h"
#include "finalize/pdf_fixtures.h"

namespace {

using namespace vellora;
using namespace vellora::pdftest;
using finalize::AnnotationMode;
using finalize::ComposePlanItem;

// Tests are skipped when any of the command-line tools is missing; catalog inserts each entry
// without an expected page count and fails the test on a rejected insert, and dir removes every
// file when the fixture ends.
class Compose : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tools_present()) GTEST_SKIP() << "qpdf, pdftotext or pdftocairo missing";
  }
  finalize::TemplateCatalog catalog(std::vector<std::pair<std::string, std::string>> items) {
    finalize::TemplateCatalog c;
    for (auto& [id, path] : items) EXPECT_TRUE(c.insert({id, path, std::nullopt}));
    return c;
  }
  TempDir dir;
};

// Plan items read template id, template page, overlay page, dx, dy; the result is the number of
// pages written, one per item in plan order.
TEST_F(Compose, PlanBuildsOnePagePerItem) {
  // A is cairo-written: the foreign-file path.
  auto a_engine = write_engine_pdf(dir, "a_engine.pdf", {"AlphaZero", "AlphaOne"});
  auto a = dir / "a.pdf";
  // Rewriting through pdftocairo gives a template that the engine did not write.
  must_run("pdftocairo -pdf '" + a_engine + "' '" + a + "'");
  auto b = write_engine_pdf(dir, "b.pdf", {"BravoZero"});
  auto ovl = write_engine_pdf(dir, "ovl.pdf", {"OverZero", "OverOne", "OverTwo"});
  auto out = dir / "out.pdf";
  auto r = finalize::compose_overlay_with_template_catalog_with_annotation_mode(
      catalog({{"A", a}, {"B", b}}), ovl, out,
      {{"A", 0, 0, 0, 0}, {"B", 0, 1, 0, 0}, {"A", 1, 2, 5, -5}}, AnnotationMode::LinkOnly);
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(*r, 3u);
  expect_checks(out);
  EXPECT_EQ(read_file(out).rfind("%PDF-1.7", 0), 0u);
  auto doc = load(out);
  EXPECT_EQ(doc.root().get("Pages").get("Count").integer_value(), 3);
  // The output catalog holds only Pages and Type, so nothing else from the templates' catalogs is
  // carried.
  EXPECT_EQ(doc.root().keys(), (std::vector<std::string>{"Pages", "Type"}));
  auto pages = *doc.pages();
  ASSERT_EQ(pages.size(), 3u);
  // Only the overlay form gets the dx, dy translation, while the template form stays at identity;
  // form names carry the 1-based output page number.
  EXPECT_EQ(*doc.stream_data(pages[2].get("Contents")),
            "q 1 0 0 1 0 0 cm /VLR_TPL_3 Do Q\nq 1 0 0 1 5 -5 cm /VLR_OVL_3 Do Q\n");
  EXPECT_EQ(*doc.stream_data(pages[0].get("Contents")),
            "q 1 0 0 1 0 0 cm /VLR_TPL_1 Do Q\nq 1 0 0 1 0 0 cm /VLR_OVL_1 Do Q\n");
  // The first template page has no annotations, so no Annots entry is written.
  EXPECT_FALSE(pages[0].has_key("Annots"));
  auto [rc, info] = run("pdfinfo '" + out + "'");
  EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
  // Each page shows its template's and its overlay's text.
  const char* expected[3][2] = {{"AlphaZero", "OverZero"}, {"BravoZero", "OverOne"}, {"AlphaOne", "OverTwo"}};
  for (int p = 0; p < 3; ++p) {
    auto [rc2, text] = run("pdftotext -q -raw -f " + std::to_string(p + 1) + " -l " + std::to_string(p + 1) + " '" +
                           out + "' -");
    for (const char* w : expected[p]) EXPECT_NE(text.find(w), std::string::npos) << p << " " << w << "\n" << text;
  }
}

// The template's CropBox becomes the output page's MediaBox and its form's BBox.
TEST_F(Compose, CropBoxBecomesMediaBoxAndFormBox) {
  auto tpl = dir / "crop.pdf";
  write_file(tpl, text_page_pdf("Cropped", "/MediaBox [0 0 612 792] /CropBox [10 10 600 780] "
                                           "/Resources << /Font << /F1 5 0 R >> >>"));
  auto ovl = write_engine_pdf(dir, "ovl.pdf", {"O"});
  auto out = dir / "out.pdf";
  auto r = finalize::compose_overlay_with_template_catalog_with_annotation_mode(
      catalog({{"t", tpl}}), ovl, out, {{"t", 0, 0, 0, 0}, {"t", 0, 0, 1, 1}}, AnnotationMode::LinkOnly);
  ASSERT_TRUE(r) << r.error().to_string();
  expect_checks(out);
  auto doc = load(out);
  auto pages = *doc.pages();
  EXPECT_EQ(numbers(pages[0].get("MediaBox")), "10 10 600 780");
  auto x1 = pages[0].get("Resources").get("XObject");
  auto x2 = pages[1].get("Resources").get("XObject");
  EXPECT_EQ(numbers(x1.get("VLR_TPL_1").get("BBox")), "10 10 600 780");
  // Two items on one template page: two forms, same data.
  EXPECT_NE(x1.get("VLR_TPL_1").id(), x2.get("VLR_TPL_2").id());
  EXPECT_EQ(*doc.stream_data(x1.get("VLR_TPL_1")), *doc.stream_data(x2.get("VLR_TPL_2")));
  EXPECT_NE(text_of(out).find("Cropped"), std::string::npos);
}

// Each failing case must give its text under the invalid configuration prefix and leave no output
// file.
TEST_F(Compose, ErrorTexts) {
  auto a = write_engine_pdf(dir, "a.pdf", {"A0", "A1"});
  auto ovl = write_engine_pdf(dir, "ovl.pdf", {"O0", "O1"});
  auto enc = dir / "enc.pdf";
  // The copy is encrypted with an empty user password, so it opens but counts as encrypted.
  must_run("qpdf --encrypt '' owner 256 -- '" + a + "' '" + enc + "'");
  auto out = dir / "out.pdf";
  struct Case {
    std::vector<std::pair<std::string, std::string>> cat;
    std::vector<ComposePlanItem> plan;
    std::string text;
  } cases[] = {
      {{{"A", a}}, {}, "compose plan cannot be empty"},
      {{}, {{"A", 0, 0, 0, 0}}, "template catalog cannot be empty"},
      {{{"A", a}}, {{"a", 0, 0, 0, 0}}, "plan item 0 references unknown template_id: a"},
      {{{"A", a}}, {{"A", 0, 0, 0, 0}, {"A", 2, 1, 0, 0}}, "plan item 1 template_page out of range: 2 (allowed 0..1)"},
      {{{"A", a}}, {{"A", 0, 2, 0, 0}}, "plan item 0 overlay_page out of range: 2 (allowed 0..1)"},
      {{{"A", a}, {"Z", enc}}, {{"A", 0, 0, 0, 0}}, "template PDF is encrypted"},
      {{{"A", a}, {"M", dir / "missing.pdf"}}, {{"A", 0, 0, 0, 0}},
       "pdf compose error: No such file or directory (os error 2)"},
      {{{" A ", a}}, {{"A", 0, 0, 0, 0}}, "plan item 0 references unknown template_id: A"},
      {{{"A", a}}, {{"A", 0, 0, std::numeric_limits<float>::quiet_NaN(), 0}}, "dx and dy must be finite"},
  };
  for (const auto& c : cases) {
    auto r = finalize::compose_overlay_with_template_catalog_with_annotation_mode(catalog(c.cat), ovl, out, c.plan,
                                                                                 AnnotationMode::LinkOnly);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().to_string(), "invalid configuration: " + c.text);
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  // Ids are stored with their spaces and named with them.
  auto spaced = finalize::compose_overlay_with_template_catalog_with_annotation_mode(
      catalog({{" A ", a}}), ovl, out, {{" A ", 0, 0, 0, 0}}, AnnotationMode::None);
  EXPECT_TRUE(spaced) << spaced.error().to_string();

  finalize::TemplateCatalog cat;
  // An id of spaces only counts as empty, and a second insert of an id already present is refused.
  auto blank = cat.insert({"   ", a, std::nullopt});
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().to_string(), "invalid configuration: template_id cannot be empty");
  ASSERT_TRUE(cat.insert({"a", a, std::nullopt}));
  auto dup = cat.insert({"a", ovl, std::nullopt});
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error().to_string(), "invalid configuration: duplicate template_id in catalog: a");

  finalize::TemplateCatalog counted;
  // An expected count of 3 on a two-page file is accepted at insert time and only fails when
  // composing.
  ASSERT_TRUE(counted.insert({"A", a, 3}));
  auto mismatch = finalize::compose_overlay_with_template_catalog_with_annotation_mode(
      counted, ovl, out, {{"A", 0, 0, 0, 0}}, AnnotationMode::None);
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.error().to_string(),
            "invalid configuration: template page count mismatch for template_id=A: expected 3 found 2");
}

// Writing the output over template a itself must give the same bytes as writing to a new path.
TEST_F(Compose, OutputOverACatalogTemplateMatchesAFreshWrite) {
  auto a = write_engine_pdf(dir, "a.pdf", {"A0"});
  auto ovl = write_engine_pdf(dir, "ovl.pdf", {"O0"});
  auto fresh = dir / "fresh.pdf";
  ASSERT_TRUE(finalize::compose_overlay_with_template_catalog_with_annotation_mode(
      catalog({{"A", a}}), ovl, fresh, {{"A", 0, 0, 0, 0}}, AnnotationMode::LinkOnly));
  ASSERT_TRUE(finalize::compose_overlay_with_template_catalog_with_annotation_mode(
      catalog({{"A", a}}), ovl, a, {{"A", 0, 0, 0, 0}}, AnnotationMode::LinkOnly));
  EXPECT_EQ(read_file(a), read_file(fresh));
}

// A template page with a Link (Subtype written /#2FLink), a Widget and a Text annotation.
std::string annotated_template(const std::string& link_subtype) {
  // Object 6 is a link with a URI action, 7 a text-field widget and 8 a text annotation without a
  // /P entry.
  return hand_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                   "/Resources << /Font << /F1 5 0 R >> >> /Annots [6 0 R 7 0 R 8 0 R] >>",
                   stream_object("", "BT /F1 12 Tf 72 700 Td (Annotated) Tj ET"),
                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                   "<< /Type /Annot /Subtype " + link_subtype +
                       " /Rect [72 690 200 710] /P 3 0 R /A << /S /URI /URI (https://example.com) >> >>",
                   "<< /Type /Annot /Subtype /Widget /FT /Tx /T (f) /Rect [72 600 200 620] /P 3 0 R >>",
                   "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] >>"});
}

// LinkOnly keeps the link, even with the #2F-escaped subtype, which reads back as //Link;
// CarryWidgets also keeps the widget; the text annotation is never carried; and None writes no
// Annots.
TEST_F(Compose, AnnotationModes) {
  auto ovl = write_engine_pdf(dir, "ovl.pdf", {"O"});
  struct Case {
    std::string subtype;
    AnnotationMode mode;
    std::vector<std::string> subtypes;
  } cases[] = {
      {"/Link", AnnotationMode::LinkOnly, {"/Link"}},
      {"/#2FLink", AnnotationMode::LinkOnly, {"//Link"}},
      {"/Link", AnnotationMode::CarryWidgets, {"/Link", "/Widget"}},
      {"/Link", AnnotationMode::None, {}},
  };
  for (const auto& c : cases) {
    auto tpl = dir / "annots.pdf";
    write_file(tpl, annotated_template(c.subtype));
    auto out = dir / "out.pdf";
    auto r = finalize::compose_overlay_with_template_catalog_with_annotation_mode(catalog({{"t", tpl}}), ovl, out,
                                                                                 {{"t", 0, 0, 0, 0}}, c.mode);
    ASSERT_TRUE(r) << r.error().to_string();
    expect_checks(out);
    auto doc = load(out);
    auto page = (*doc.pages())[0];
    if (c.subtypes.empty()) {
      EXPECT_FALSE(page.has_key("Annots"));
      continue;
    }
    auto annots = page.get("Annots");
    ASSERT_EQ(annots.size(), c.subtypes.size());
    for (size_t i = 0; i < annots.size(); ++i) {
      // Each kept annotation is an indirect object whose /P points at the new output page.
      EXPECT_TRUE(annots.at(i).is_indirect());
      EXPECT_EQ(annots.at(i).get("Subtype").name_value(), c.subtypes[i]);
      EXPECT_EQ(annots.at(i).get("P").id(), page.id());
    }
  }
}

// Annots points at object 40, which does not exist; the run must fail with the compose error
// prefix and leave no output file.
TEST_F(Compose, UnresolvableAnnotationReferenceFails) {
  auto tpl = dir / "broken.pdf";
  write_file(tpl, hand_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                            "/Annots [40 0 R] >>",
                            stream_object("", "0 0 m 1 1 l S")}));
  auto ovl = write_engine_pdf(dir, "ovl.pdf", {"O"});
  auto r = finalize::compose_overlay_with_template_catalog_with_annotation_mode(
      catalog({{"t", tpl}}), ovl, dir / "out.pdf", {{"t", 0, 0, 0, 0}}, AnnotationMode::LinkOnly);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string().rfind("invalid configuration: pdf compose error: ", 0), 0u)
      << r.error().to_string();
  EXPECT_FALSE(std::filesystem::exists(dir / "out.pdf"));
}

}  // namespace
