// Stamping overlay pages onto template PDFs: forms, stamp lines, boxes, page maps, re-stamps, outputs and errors.
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "finalize/pdf_compose.h"
#include "finalize/pdf_fixtures.h"

namespace {

using namespace vellora;
using namespace vellora::pdftest;

// Fixture for every stamping test. Each test gets its own TempDir, and SetUp skips the test when
// the external tools are absent, so the checks that rely on them (expect_checks, text_of) never
// run without them.
class Stamp : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tools_present()) GTEST_SKIP() << "qpdf, pdftotext or pdftocairo missing";
  }
  // Scratch directory that holds every input and output of one test; paths are built as dir /
  // "name".
  TempDir dir;
};

// With no page map and equal page counts, template page i is paired with overlay page i. The call
// returns the number of stamps made (3 here), and page i gets a form XObject named VLR_OVL_
// followed by i + 1.
TEST_F(Stamp, DefaultPairingAddsOneFormAndStampLinePerPage) {
  auto tpl = write_engine_pdf(dir, "tpl.pdf", {"TemplateOne", "TemplateTwo", "TemplateThree"});
  auto ovl = write_engine_pdf(dir, "ovl.pdf", {"OverlayOne", "OverlayTwo", "OverlayThree"});
  auto out = dir / "out.pdf";
  // The stamp line's cm matrix is a pure translation "1 0 0 1 dx dy", so zero offsets give "1 0 0
  // 1 0 0".
  auto r = finalize::stamp_overlay_on_template_pdf(tpl, ovl, out, std::nullopt, 0, 0);
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(*r, 3u);
  expect_checks(out);
  auto doc = load(out);
  auto pages = *doc.pages();
  ASSERT_EQ(pages.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    std::string name = "VLR_OVL_" + std::to_string(i + 1);
    auto xobjects = pages[i].get("Resources").get("XObject");
    EXPECT_TRUE(xobjects.get(name).is_stream()) << name;
    auto streams = content_streams(doc, pages[i]);
    // The page needs at least its own template content plus the appended stamp stream. The stamp
    // must come last so the overlay draws over the template.
    ASSERT_GE(streams.size(), 2u);
    // q and Q wrap the translation and the Do, so the offset cannot leak into any content appended
    // after the stamp.
    EXPECT_EQ(streams.back(), "q 1 0 0 1 0 0 cm /" + name + " Do Q\n");
    auto form = xobjects.get(name);
    EXPECT_EQ(form.get("Subtype").name_value(), "/Form");
    EXPECT_EQ(form.get("FormType").integer_value(), 1);
    // The engine-written overlay pages are 612 by 792, so each form's BBox is that page's box.
    EXPECT_EQ(numbers(form.get("BBox")), "0 0 612 792");
  }
  // The output keeps the template's PDF version.
  EXPECT_EQ(doc.version(), load(tpl).version());
  std::string text = text_of(out);
  // Words from both layers must be in the extracted text. This shows the template content survives
  // and the overlay form is actually drawn.
  for (const char* word : {"TemplateOne", "OverlayOne", "TemplateThree", "OverlayThree"})
    EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
}

// One parameter case: the dx and dy handed to the call, and the exact stamp line they must
// produce.
struct OffsetCase {
  float dx, dy;
  const char* line;
};

class StampOffsets : public Stamp, public ::testing::WithParamInterface<OffsetCase> {};

// A one-page template and a one-page overlay keep the expected line to the single name VLR_OVL_1.
TEST_P(StampOffsets, OffsetsAreShortestFloatText) {
  auto tpl = write_engine_pdf(dir, "tpl.pdf", {"T"});
  auto ovl = write_engine_pdf(dir, "ovl.pdf", {"O"});
  auto out = dir / "out.pdf";
  auto r = finalize::stamp_overlay_on_template_pdf(tpl, ovl, out, std::nullopt, GetParam().dx, GetParam().dy);
  ASSERT_TRUE(r) << r.error().to_string();
  auto doc = load(out);
  EXPECT_EQ(content_streams(doc, (*doc.pages())[0]).back(), GetParam().line);
}

// 10 prints with no decimal point, and 0.1f prints as 0.1 rather than its longer exact binary
// value. Negative zero keeps its sign as -0, and 1e-7 is written out in plain decimal, with no
// exponent.
INSTANTIATE_TEST_SUITE_P(Lines, StampOffsets,
                         ::testing::Values(OffsetCase{10, -2.5f, "q 1 0 0 1 10 -2.5 cm /VLR_OVL_1 Do Q\n"},
                                           OffsetCase{0.1f, 0, "q 1 0 0 1 0.1 0 cm /VLR_OVL_1 Do Q\n"},
                                           OffsetCase{-0.0f, 0.0000001f, "q 1 0 0 1 -0 0.0000001 cm /VLR_OVL_1 Do Q\n"}));

// BBox of the overlay form by how the overlay page stores its boxes.
TEST_F(Stamp, FormBoxFollowsTheOverlayPagesOwnDirectBoxes) {
  // The template has one page, so each one-page overlay case pairs by default. Only the overlay's
  // page boxes change from case to case.
  auto tpl = write_engine_pdf(dir, "tpl.pdf", {"T"});
  struct Case {
    std::string pdf;
    const char* bbox;
  } cases[] = {
      {text_page_pdf("A", "/MediaBox [0 0 612 792] /CropBox [10 20 300 400]"), "10 20 300 400"},
      {hand_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                 "<< /Type /Page /Parent 2 0 R /MediaBox 4 0 R /Contents 5 0 R >>", "[0 0 300 300]",
                 stream_object("", "0 0 m 10 10 l S")}),
       "0 0 612 792"},
      // Inherited from the page tree as a direct array: pushed down to the page, still direct.
      {hand_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                 "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 595 842] >>",
                 "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>", stream_object("", "0 0 m 10 10 l S")}),
       "0 0 595 842"},
  };
  // Every case rewrites the same ovl.pdf and out.pdf. Each stamp must succeed and still pass
  // expect_checks. In the second case the MediaBox is an indirect reference, and the form gets 0 0
  // 612 792 rather than the referenced [0 0 300 300].
  for (const auto& c : cases) {
    auto ovl = dir / "ovl.pdf";
    write_file(ovl, c.pdf);
    auto out = dir / "out.pdf";
    auto r = finalize::stamp_overlay_on_template_pdf(tpl, ovl, out, std::nullopt, 0, 0);
    ASSERT_TRUE(r) << r.error().to_string();
    auto doc = load(out);
    auto form = (*doc.pages())[0].get("Resources").get("XObject").get("VLR_OVL_1");
    EXPECT_EQ(numbers(form.get("BBox")), c.bbox);
    expect_checks(out);
  }
}

// Page map entries are (template index, overlay index) pairs, counted from zero. {0, 1}, {0, 0}
// stamps template page 0 twice, first with overlay page 1 and then with overlay page 0. The
// 3-against-2 page count is accepted because the map is explicit.
TEST_F(Stamp, PageMapOrderAndEmptyMap) {
  auto tpl = write_engine_pdf(dir, "tpl.pdf", {"T1", "T2", "T3"});
  auto ovl = write_engine_pdf(dir, "ovl.pdf", {"OverlayFirst", "OverlaySecond"});
  auto out = dir / "out.pdf";
  auto r = finalize::stamp_overlay_on_template_pdf(tpl, ovl, out, finalize::PageMap{{0, 1}, {0, 0}}, 0, 0);
  ASSERT_TRUE(r) << r.error().to_string();
  // The return counts map entries stamped, not distinct template pages touched.
  EXPECT_EQ(*r, 2u);
  expect_checks(out);
  auto doc = load(out);
  auto pages = *doc.pages();
  auto streams = content_streams(doc, pages[0]);
  ASSERT_GE(streams.size(), 3u);
  // Stamp lines follow map order: VLR_OVL_1, from entry 0, sits just before VLR_OVL_2 at the end
  // of page 0's content list.
  EXPECT_EQ(streams[streams.size() - 2], "q 1 0 0 1 0 0 cm /VLR_OVL_1 Do Q\n");
  EXPECT_EQ(streams.back(), "q 1 0 0 1 0 0 cm /VLR_OVL_2 Do Q\n");
  auto xobjects = pages[0].get("Resources").get("XObject");
  // Comparing the forms' data with the overlay pages' content ties each name to its map entry.
  // VLR_OVL_1 holds overlay page 1 and VLR_OVL_2 holds overlay page 0.
  auto first = *doc.stream_data(xobjects.get("VLR_OVL_1"));
  auto second = *doc.stream_data(xobjects.get("VLR_OVL_2"));
  auto overlay = load(ovl);
  auto opages = *overlay.pages();
  EXPECT_EQ(first, *overlay.page_content(opages[1]));
  EXPECT_EQ(second, *overlay.page_content(opages[0]));
  // Template pages 1 and 2 are not in the map, so they keep their single original stream and get
  // no form.
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(content_streams(doc, pages[i]).size(), 1u);
    EXPECT_FALSE(pages[i].get("Resources").get("XObject").has_key("VLR_OVL_1"));
  }

  // An empty map is valid. Nothing is stamped, the return is 0, and out.pdf is rewritten with all
  // three template pages, each still holding one content stream.
  auto empty = finalize::stamp_overlay_on_template_pdf(tpl, ovl, out, finalize::PageMap{}, 0, 0);
  ASSERT_TRUE(empty) << empty.error().to_string();
  EXPECT_EQ(*empty, 0u);
  auto plain = load(out);
  EXPECT_EQ(plain.pages()->size(), 3u);
  auto plain_pages = *plain.pages();
  for (const auto& p : plain_pages) EXPECT_EQ(content_streams(plain, p).size(), 1u);
}

// The output lies under new/dir, which does not exist. After every refusal that directory must
// still be absent, which shows the checks run before any directory is created or any file is
// written.
TEST_F(Stamp, RefusalsWriteNothingAndMakeNoDirectories) {
  auto tpl = write_engine_pdf(dir, "tpl.pdf", {"T1", "T2", "T3"});
  auto ovl2 = write_engine_pdf(dir, "ovl2.pdf", {"O1", "O2"});
  auto missing = dir / "missing.pdf";
  auto out = dir / "new/dir/out.pdf";
  struct Case {
    std::string overlay;
    std::optional<finalize::PageMap> map;
    float dx;
    std::string text;
  } cases[] = {
      {ovl2, std::nullopt, 0,
       "invalid configuration: template/overlay page count mismatch without explicit page map (template=3, "
       "overlay=2)"},
      {ovl2, finalize::PageMap{{5, 0}}, 0,
       "invalid configuration: page_map item 0 template index out of range: 5 (allowed 0..2)"},
      {ovl2, finalize::PageMap{{0, 0}, {1, 2}}, 0,
       "invalid configuration: page_map item 1 overlay index out of range: 2 (allowed 0..1)"},
      {missing, std::nullopt, 0,
       "invalid configuration: pdf compose error: No such file or directory (os error 2)"},
      {ovl2, std::nullopt, std::numeric_limits<float>::quiet_NaN(), "invalid configuration: dx and dy must be finite"},
      {ovl2, std::nullopt, std::numeric_limits<float>::infinity(), "invalid configuration: dx and dy must be finite"},
  };
  // Only the overlay, the map and dx vary; dy stays 0. In the messages, "item" is the entry's
  // zero-based position in the map. The allowed ranges come from the page counts: 0..2 for three
  // template pages and 0..1 for two overlay pages.
  for (const auto& c : cases) {
    auto r = finalize::stamp_overlay_on_template_pdf(tpl, c.overlay, out, c.map, c.dx, 0);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(), c.text);
    EXPECT_FALSE(std::filesystem::exists(dir / "new"));
  }
  // Offsets are refused before the files are looked at.
  auto nan = finalize::stamp_overlay_on_template_pdf(missing, missing, out, std::nullopt, 0,
                                                     std::numeric_limits<float>::quiet_NaN());
  // Both inputs are missing here, yet the NaN dy is reported, so the finiteness check comes first.
  ASSERT_FALSE(nan);
  EXPECT_EQ(nan.error().to_string(), "invalid configuration: dx and dy must be finite");

  // Once the inputs are valid (the template doubles as its own overlay), the same nested out path
  // is created, parent directories included.
  auto ok = finalize::stamp_overlay_on_template_pdf(tpl, tpl, out, std::nullopt, 0, 0);
  ASSERT_TRUE(ok) << ok.error().to_string();
  EXPECT_TRUE(std::filesystem::is_regular_file(out));
}

// Each preflight refusal has an exact message and must arrive within 5 seconds. Neither the FIFO
// nor /dev/zero may be read as a stream; they are refused as "not a regular file", as is the
// directory itself.
TEST_F(Stamp, PreflightTexts) {
  auto good = write_engine_pdf(dir, "good.pdf", {"G"});
  auto enc = dir / "enc.pdf";
  // qpdf encrypts with an empty user password, so the file opens without one but is still refused
  // as encrypted.
  must_run("qpdf --encrypt '' owner 256 -- '" + good + "' '" + enc + "'");
  auto empty = dir / "empty.pdf";
  // qpdf --empty writes a PDF with zero pages, which gives the "has no pages" cases.
  must_run("qpdf --empty '" + empty + "'");
  auto fifo = dir / "fifo";
  // mkfifo makes a named pipe with mode 0600; it exists on disk but is not a regular file.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto text = dir / "t.txt";
  write_file(text, "hello");
  struct Case {
    std::string tpl, ovl, text;
  } cases[] = {
      {enc, good, "invalid configuration: template PDF is encrypted"},
      {good, enc, "invalid configuration: overlay PDF is encrypted"},
      {empty, good, "invalid configuration: pdf compose error: template PDF has no pages"},
      {good, empty, "invalid configuration: pdf compose error: overlay PDF has no pages"},
      {fifo, good, "invalid configuration: pdf compose error: not a regular file"},
      {"/dev/zero", good, "invalid configuration: pdf compose error: not a regular file"},
      {dir.path(), good, "invalid configuration: pdf compose error: not a regular file"},
  };
  for (const auto& c : cases) {
    // The time is measured per case, so one slow preflight cannot hide behind fast ones.
    auto start = std::chrono::steady_clock::now();
    auto r = finalize::stamp_overlay_on_template_pdf(c.tpl, c.ovl, dir / "out.pdf", std::nullopt, 0, 0);
    ASSERT_FALSE(r) << c.tpl;
    EXPECT_EQ(r.error().to_string(), c.text);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
  // A text file is a regular file but not a PDF. Only the error prefix is fixed here; the parser's
  // own detail follows it.
  auto r = finalize::stamp_overlay_on_template_pdf(text, good, dir / "out.pdf", std::nullopt, 0, 0);
  ASSERT_FALSE(r);
  // rfind(prefix, 0) returns 0 only when the message starts with the prefix.
  EXPECT_EQ(r.error().to_string().rfind("invalid configuration: pdf compose error: ", 0), 0u) << r.error().to_string();
  // None of the failed calls may leave an output file behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "out.pdf"));
}

// The input here has already been stamped once. Form names are numbered across the whole document:
// the first stamp made VLR_OVL_1 and VLR_OVL_2, so the second stamp adds VLR_OVL_3 and VLR_OVL_4,
// and the earlier forms stay.
TEST_F(Stamp, RestampingKeepsBothOverlays) {
  auto tpl = write_engine_pdf(dir, "tpl.pdf", {"Base1", "Base2"});
  // Both overlay pages carry the same word, so a single find per overlay is enough.
  auto first = write_engine_pdf(dir, "first.pdf", {"FirstOverlay", "FirstOverlay"});
  auto second = write_engine_pdf(dir, "second.pdf", {"SecondOverlay", "SecondOverlay"});
  auto once = dir / "once.pdf";
  auto twice = dir / "twice.pdf";
  ASSERT_TRUE(finalize::stamp_overlay_on_template_pdf(tpl, first, once, std::nullopt, 0, 0));
  auto r = finalize::stamp_overlay_on_template_pdf(once, second, twice, std::nullopt, 0, 0);
  ASSERT_TRUE(r) << r.error().to_string();
  expect_checks(twice);
  auto text = text_of(twice);
  EXPECT_NE(text.find("FirstOverlay"), std::string::npos) << text;
  EXPECT_NE(text.find("SecondOverlay"), std::string::npos) << text;
  EXPECT_NE(text.find("Base2"), std::string::npos) << text;
  auto doc = load(twice);
  auto pages = *doc.pages();
  EXPECT_EQ(content_streams(doc, pages[0]).back(), "q 1 0 0 1 0 0 cm /VLR_OVL_3 Do Q\n");
  EXPECT_EQ(content_streams(doc, pages[1]).back(), "q 1 0 0 1 0 0 cm /VLR_OVL_4 Do Q\n");
  EXPECT_TRUE(pages[1].get("Resources").get("XObject").has_key("VLR_OVL_2"));
}

// The template page has no MediaBox or Resources of its own; both are inherited from its Pages
// node. Stamping adds an XObject to the page's resources, yet the inherited font must still reach
// the page's text.
TEST_F(Stamp, InheritedResourcesAndBoxesKeepTheTemplatesText) {
  auto tpl = dir / "inherit.pdf";
  write_file(tpl, hand_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                            "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 600 800] "
                            "/Resources << /Font << /F1 5 0 R >> >> >>",
                            "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>",
                            stream_object("", "BT /F1 12 Tf 72 400 Td (InheritedText) Tj ET"),
                            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
  auto ovl = write_engine_pdf(dir, "ovl.pdf", {"OverText"});
  auto out = dir / "out.pdf";
  ASSERT_TRUE(finalize::stamp_overlay_on_template_pdf(tpl, ovl, out, std::nullopt, 0, 0));
  expect_checks(out);
  auto text = text_of(out);
  EXPECT_NE(text.find("InheritedText"), std::string::npos) << text;
  EXPECT_NE(text.find("OverText"), std::string::npos) << text;
  auto doc = load(out);
  // Stamping must not change the page size the template inherited.
  EXPECT_EQ(numbers((*doc.pages())[0].get("MediaBox")), "0 0 600 800");
}

// The output may name an input. Writing over the template, or over the overlay, must give exactly
// the bytes of a write to a fresh path with the same arguments.
TEST_F(Stamp, OutputNamingAnInputMatchesAFreshWrite) {
  auto tpl = write_engine_pdf(dir, "tpl.pdf", {"T"});
  auto ovl = write_engine_pdf(dir, "ovl.pdf", {"O"});
  auto fresh = dir / "fresh.pdf";
  ASSERT_TRUE(finalize::stamp_overlay_on_template_pdf(tpl, ovl, fresh, std::nullopt, 3, 4));
  // The copy serves later as an overlay that gets overwritten, and ovl itself stays intact for the
  // failing call below.
  auto over_overlay_copy = dir / "ovl_copy.pdf";
  std::filesystem::copy_file(ovl, over_overlay_copy);
  // The output here is the template path itself. The result must be byte-identical to fresh.pdf,
  // made with offsets 3 and 4.
  ASSERT_TRUE(finalize::stamp_overlay_on_template_pdf(tpl, ovl, tpl, std::nullopt, 3, 4));
  EXPECT_EQ(read_file(tpl), read_file(fresh));

  auto tpl2 = write_engine_pdf(dir, "tpl2.pdf", {"T"});
  auto fresh2 = dir / "fresh2.pdf";
  ASSERT_TRUE(finalize::stamp_overlay_on_template_pdf(tpl2, over_overlay_copy, fresh2, std::nullopt, 0, 0));
  ASSERT_TRUE(finalize::stamp_overlay_on_template_pdf(tpl2, over_overlay_copy, over_overlay_copy, std::nullopt, 0, 0));
  EXPECT_EQ(read_file(over_overlay_copy), read_file(fresh2));

  // A failing call leaves the input as it was, and no temporary file behind.
  auto before = read_file(tpl2);
  // Template index 4 is out of range for the one-page tpl2. The refusal must leave the file, which
  // is also the output path, byte-for-byte unchanged.
  auto bad = finalize::stamp_overlay_on_template_pdf(tpl2, ovl, tpl2, finalize::PageMap{{4, 0}}, 0, 0);
  ASSERT_FALSE(bad);
  EXPECT_EQ(read_file(tpl2), before);
  // No directory entry may contain ".vellora-", the marker this test checks for leftover temporary
  // files.
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".vellora-"), std::string::npos) << e.path();
}

// The overlay's one content stream decodes to 268435456 + 4096 bytes of zeros. That is just past
// the cap named in the error, so decoding the overlay content fails. The refusal must also come
// within 30 seconds.
TEST_F(Stamp, FlateBombInOverlayContentIsRefusedQuickly) {
  auto tpl = write_engine_pdf(dir, "tpl.pdf", {"T"});
  auto bomb = deflated_zeros(268435456ull + 4096);
  auto ovl = dir / "bomb.pdf";
  write_file(ovl, hand_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                            stream_object("/Filter /FlateDecode", bomb)}));
  auto start = std::chrono::steady_clock::now();
  auto r = finalize::stamp_overlay_on_template_pdf(tpl, ovl, dir / "out.pdf", std::nullopt, 0, 0);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "invalid configuration: pdf compose error: decoded stream exceeds 268435456 bytes");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));

  // As the template, the same page is carried as stored and never decoded.
  auto small = write_engine_pdf(dir, "small.pdf", {"O"});
  auto out = dir / "carried.pdf";
  // With the bomb file as the template, the same stream is copied as stored. The call succeeds,
  // and the output stays below the compressed size plus 100000 bytes.
  auto carried = finalize::stamp_overlay_on_template_pdf(ovl, small, out, std::nullopt, 0, 0);
  ASSERT_TRUE(carried) << carried.error().to_string();
  EXPECT_LT(std::filesystem::file_size(out), bomb.size() + 100000);
}

}  // namespace
