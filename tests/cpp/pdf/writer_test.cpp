// Writer lifecycle: the exact empty file, object numbering and order, page-tree nodes, compression, page boxes,
// option validation and the file sink.
#include "pdf/writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include "base/base64.h"
#include "base/pool.h"
#include "pdf/image_tools.h"
#include "pdf/pdf_tools.h"

namespace vellora::pdf {
namespace {

using namespace testing;
using canvas::Command;

TEST(PdfWriter, EmptyDocumentIsByteExact) {
  const std::string pdf = write_pdf(document({}));
  // Objects go out in the order 3, 2, 1, and each cross-reference entry is that object's byte
  // offset. Object 3 sits at 15, after the 9-byte version line and the 6-byte marker line. Object
  // 2 follows at 49, since object 3 takes 34 bytes. The startxref value 150 is where "xref"
  // begins. An extra space or a reordering anywhere moves every later offset.
  const std::string expected =
      "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"
      "3 0 obj\n<< /Font <<  >> >>\nendobj\n"
      "2 0 obj\n<< /Type /Pages /Count 0 /Kids [] >>\nendobj\n"
      "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
      "xref\n0 4\n0000000000 65535 f \n0000000101 00000 n \n0000000049 00000 n \n0000000015 00000 n \n"
      "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n150\n%%EOF";
  EXPECT_EQ(pdf, expected);
  expect_qpdf_accepts(pdf);
}

// PDF 2.0 changes the header and, since 2.0 makes it mandatory, adds the trailer's /ID; nothing else.
TEST(PdfWriter, VersionTwoChangesOnlyTheHeaderAndTheFileId) {
  PdfOptions o;
  o.pdf_version = PdfVersion::V2_0;
  // One page with no commands, written once with default options and once at 2.0, so the two
  // outputs can be compared.
  const std::string a = write_pdf(document({{}}));
  const std::string b = write_pdf(document({{}}), o);
  EXPECT_EQ(b.substr(0, 9), "%PDF-2.0\n");
  const size_t id = b.find(" /ID [<");
  ASSERT_NE(id, std::string::npos);
  const size_t id_end = b.find(">]", id) + 2;
  // Once the header and the " /ID [<...>]" span are cut from the 2.0 output, it must equal the
  // default output after its header.
  EXPECT_EQ(a.substr(9), b.substr(9, id - 9) + b.substr(id_end));
  expect_qpdf_accepts(b);
}

TEST(PdfWriter, PageNumberingAndObjectOrder) {
  std::vector<Command> p1 = {canvas::SetOpacity{0.5f, 0.5f}, canvas::DrawRect{pt(1), pt(2), pt(3), pt(4)}};
  std::vector<Command> p2 = {canvas::SetOpacity{0.5f, 0.5f}};
  // Both pages set the same opacity, so only one graphics state object is expected: page 2 reuses
  // object 7 through the shared resources object 3 rather than getting its own.
  const std::string pdf = write_pdf(document({p1, p2}));
  // Node 4, content 5, page 6, then the graphics state the first page needs, then page 2's pair.
  EXPECT_EQ(object_body(pdf, 6),
            "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 612 792] /Resources 3 0 R /Contents 5 0 R >>");
  EXPECT_EQ(object_body(pdf, 7), "<< /Type /ExtGState /ca 0.5 /CA 0.5 >>");
  EXPECT_EQ(object_body(pdf, 9), "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 612 792] /Resources 3 0 R /Contents 8 0 R >>");
  EXPECT_EQ(object_body(pdf, 4), "<< /Type /Pages /Parent 2 0 R /Count 2 /Kids [6 0 R 9 0 R] >>");
  EXPECT_EQ(object_body(pdf, 2), "<< /Type /Pages /Count 2 /Kids [4 0 R] >>");
  EXPECT_EQ(object_body(pdf, 3), "<< /Font <<  >> /ExtGState << /GS1 7 0 R >> >>");
  // File order: the state made while translating page 1 precedes its content stream 5 and page 6; then content
  // 8, page 9, resources 3, node 4, root 2, catalog 1.
  std::vector<size_t> at;
  // The leading newline keeps a search for "7 0 obj" from matching inside "17 0 obj" or a similar
  // longer number.
  for (int n : {7, 5, 6, 8, 9, 3, 4, 2, 1}) at.push_back(pdf.find("\n" + std::to_string(n) + " 0 obj\n"));
  for (size_t i = 1; i < at.size(); ++i) EXPECT_LT(at[i - 1], at[i]);
  expect_qpdf_accepts(pdf);
}

TEST(PdfWriter, CrossReferenceOffsetsMatchTheFile) {
  const std::string pdf = write_pdf(document({{canvas::DrawRect{pt(1), pt(2), pt(3), pt(4)}}, {}}));
  // rfind finds the last "xref" line, and the +1 skips its leading newline so the offset is that
  // of the 'x' itself, as startxref must state.
  const size_t xref = pdf.rfind("\nxref\n") + 1;
  const size_t startxref = pdf.find("startxref\n");
  EXPECT_EQ(std::stoull(pdf.substr(startxref + 10)), xref);
  EXPECT_EQ(pdf.substr(pdf.size() - 5), "%%EOF");
  // This skips the "xref" line and the "0 N" subsection line to reach the first 20-byte entry.
  size_t line = pdf.find('\n', pdf.find('\n', xref) + 1) + 1;
  // Each entry is exactly 20 bytes, so the walk steps by 20 until it reaches "trailer" and takes
  // the entry's index as the object number.
  for (int id = 0; pdf.compare(line, 7, "trailer") != 0; ++id, line += 20) {
    EXPECT_EQ(pdf[line + 19], '\n');
    // Entry 0 is the free-list head, with offset 0 and generation 65535, and points at no object.
    if (id == 0) continue;
    const uint64_t off = std::stoull(pdf.substr(line, 10));
    // Each in-use entry's first 10 digits must be the byte offset of "id 0 obj\n" in the file.
    EXPECT_EQ(pdf.compare(off, std::to_string(id).size() + 7, std::to_string(id) + " 0 obj\n"), 0) << id;
  }
}

TEST(PdfWriter, PageTreeNodesHold256Pages) {
  std::vector<std::vector<Command>> pages(257);
  // 257 empty pages overflow one 256-page node by one, forcing a second intermediate node under
  // the root.
  const std::string pdf = write_pdf(document(pages));
  // Page 257 opens node 4 + 256 * 2 + 1 = 517 before its own two numbers.
  EXPECT_NE(object_body(pdf, 517).find("/Count 1 /Kids [519 0 R]"), std::string::npos);
  EXPECT_EQ(object_body(pdf, 2), "<< /Type /Pages /Count 257 /Kids [4 0 R 517 0 R] >>");
  expect_qpdf_accepts(pdf);
}

// Object 5 is the first page's content stream: node 4 comes first, then content 5 and page 6, as
// PageNumberingAndObjectOrder shows.
std::string content_of_first_page(const std::string& pdf) { return object_body(pdf, 5); }

TEST(PdfWriter, CompressionThreshold) {
  // "h\n" is 2 bytes and "f*\n" 3: pages of exactly 127 and 128 content bytes.
  auto page_of_len = [](size_t n) {
    std::vector<Command> cmds;
    // An odd length takes one 3-byte "f*\n" and fills the even rest with 2-byte "h\n". For
    // example, 127 = 3 + 62 × 2 and 128 = 64 × 2.
    if (n % 2) {
      cmds.push_back(canvas::FillEvenOdd{});
      n -= 3;
    }
    for (; n > 0; n -= 2) cmds.push_back(canvas::ClosePath{});
    return cmds;
  };
  const std::string raw = write_pdf(document({page_of_len(127)}));
  // A 127-byte stream stays raw with a plain /Length, while the 128-byte one below is deflated, so
  // the default cut-off lies between the two.
  EXPECT_EQ(content_of_first_page(raw).substr(0, 17), "<< /Length 127 >>");
  const std::string packed = write_pdf(document({page_of_len(128)}));
  const std::string body = content_of_first_page(packed);
  ASSERT_EQ(body.substr(0, 23), "<< /Filter /FlateDecode");
  const size_t s = body.find("stream\n") + 7;
  const std::string z = body.substr(s, body.rfind("\nendstream") - s);
  // 256 bytes is room enough for the 128 bytes expected back, and uncompress shrinks len to what
  // it actually wrote.
  std::string inflated(256, '\0');
  uLongf len = inflated.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &len, reinterpret_cast<const Bytef*>(z.data()),
                       z.size()),
            Z_OK);
  inflated.resize(len);
  std::string expected;
  for (int i = 0; i < 64; ++i) expected += "h\n";
  EXPECT_EQ(inflated, expected);

  PdfOptions all;
  // With a threshold of 0 even an empty page's stream is deflated.
  all.compress_threshold = 0;
  EXPECT_EQ(content_of_first_page(write_pdf(document({{}}), all)).substr(0, 23), "<< /Filter /FlateDecode");
  PdfOptions none;
  // With compression off, even a 1000-byte stream is written raw, whatever the threshold.
  none.compress = false;
  EXPECT_EQ(content_of_first_page(write_pdf(document({page_of_len(1000)}), none)).substr(0, 18),
            "<< /Length 1000 >>");
  expect_qpdf_accepts(packed);
}

TEST(PdfWriter, ProfilesOnPageObjects) {
  PdfOptions tagged;
  tagged.pdf_profile = PdfProfile::Tagged;
  // With the tagged profile, page object 8 (the second page) must carry /StructParents 1 and the
  // /Tabs /S tab order.
  const std::string t = write_pdf(document({{}, {}}), tagged);
  EXPECT_NE(object_body(t, 8).find(" /StructParents 1 /Tabs /S >>"), std::string::npos);

  PdfOptions x4;
  x4.pdf_profile = PdfProfile::Pdfx4;
  x4.output_intent = OutputIntent{"icc", "FOGRA39", std::nullopt, 4};
  const std::string x = write_pdf(document({{}}), x4);
  // Under PDF/X-4 the page object repeats the media box as TrimBox, BleedBox and CropBox, in this
  // order.
  EXPECT_NE(object_body(x, 6).find("/MediaBox [0 0 612 792] /TrimBox [0 0 612 792] /BleedBox [0 0 612 792] "
                                   "/CropBox [0 0 612 792]"),
            std::string::npos);
}

TEST(PdfWriter, Pdfx4OutputIntentValidation) {
  struct Case {
    std::optional<OutputIntent> intent;
    const char* message;
  };
  // Each case makes one check fail, in the order the writer checks them: no intent, an empty
  // profile, a component count of 2, and an identifier of blanks only, which counts as empty.
  const Case cases[] = {
      {std::nullopt, "pdfx4 requires an output intent"},
      {OutputIntent{"", "id", std::nullopt, 2}, "pdfx4 output intent ICC profile cannot be empty"},
      {OutputIntent{"icc", "id", std::nullopt, 2}, "pdfx4 output intent n_components must be one of 1, 3, or 4 (got 2)"},
      {OutputIntent{"icc", "  \t", std::nullopt, 3}, "pdfx4 output intent identifier cannot be empty"},
  };
  for (const auto& c : cases) {
    PdfOptions o;
    o.pdf_profile = PdfProfile::Pdfx4;
    o.output_intent = c.intent;
    std::string bytes;
    auto w = PdfStreamWriter::create(Sink::memory(bytes), pt(10), pt(10), nullptr, o, std::nullopt, std::nullopt);
    ASSERT_FALSE(w.ok());
    EXPECT_EQ(w.error().message, c.message);
    // A refused configuration must fail before the header is written, leaving the sink untouched.
    EXPECT_TRUE(bytes.empty());
  }
}

TEST(PdfWriter, MixedPageSizes) {
  std::string bytes;
  auto w = PdfStreamWriter::create(Sink::memory(bytes), pt(612), pt(792), nullptr, {}, std::nullopt, std::nullopt);
  ASSERT_TRUE(w.ok());
  // 612.01 against the writer's 612 is accepted, while 612.011 is refused. So a difference of 0.01
  // pt passes and anything larger does not.
  EXPECT_TRUE(w->add_document(0, document({{}}, 612.01, 792)).ok());
  const size_t before = bytes.size();
  auto r = w->add_document(1, document({{}}, 612.011, 792));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "mixed page sizes are not supported in a single PDF stream");
  // A refused document writes nothing, and the writer stays usable for the next document.
  EXPECT_EQ(bytes.size(), before);
  EXPECT_TRUE(w->add_document(2, document({{}}, 612, 791.99)).ok());
  auto total = w->finish();
  ASSERT_TRUE(total.ok());
  // finish reports the total byte count, which must match what reached the memory sink.
  EXPECT_EQ(*total, bytes.size());
  expect_qpdf_accepts(bytes);
}

// Pages whose content streams are deflated together on the pool: every resource a page meets is still written
// before that page's content, in order, so the bytes (cross-reference offsets and file identifier included) are
// those of one page after another on one thread. 150 pages make three runs; short pages stay uncompressed.
TEST(PdfWriter, PagesDeflatedTogetherGiveTheBytesOfOnePageAfterAnother) {
  // A 2×1 RGBA PNG, embedded below as a base64 data URI so the page needs no file.
  const std::string png = make_rgba_png(2, 1, std::string("\x10\x20\x30\xFF\x40\x50\x60\x80", 8));
  const std::string image = "data:image/png;base64," + base::base64_encode(png);
  const types::Shading shading{
      types::ShadingAxial{10, 100, 10, 300, {{0, types::Color{1, 0, 0}}, {1, types::Color{0, 0, 1}}}}};
  std::vector<std::vector<Command>> pages;
  for (int i = 0; i < 150; ++i) {
    std::vector<Command> page;
    page.push_back(canvas::BeginTag{"P", static_cast<uint32_t>(i), {}, {}, {}, {}, false});
    // The moduli spread resource kinds unevenly over the 150 pages: opacity states, images (half
    // of them a missing path), shadings, and forms drawing 40 rectangles each.
    if (i % 5 == 1) page.push_back(canvas::SetOpacity{0.01f * static_cast<float>(i % 50), 1});
    if (i % 7 == 2) {
      page.push_back(canvas::DrawImage{pt(10), pt(20), pt(30), pt(40), i % 14 == 2 ? image : "/no/such.png"});
    }
    if (i % 11 == 3) page.push_back(canvas::ShadingFill{shading});
    if (i % 13 == 4) {
      std::vector<Command> body;
      for (int k = 0; k < 40; ++k) body.push_back(canvas::DrawRect{pt(k), pt(i), pt(3), pt(4)});
      // Only three form names exist, so later pages reuse forms defined earlier, which exercises
      // the sharing of resources across pages in different runs.
      page.push_back(canvas::DefineForm{"form" + std::to_string(i % 3), pt(100), pt(50), std::move(body)});
      page.push_back(canvas::DrawForm{pt(5), pt(5), pt(100), pt(50), "form" + std::to_string(i % 3)});
    }
    page.push_back(canvas::SetFontName{i % 3 == 0 ? "Helvetica" : "Times-Roman"});
    // Every fourth page is too short to compress.
    const int lines = i % 4 == 3 ? 1 : 5 + i % 30;
    for (int k = 0; k < lines; ++k) {
      const std::string text = "Line " + std::to_string(k) + " of page " + std::to_string(i);
      page.push_back(canvas::DrawString{pt(72), pt(100 + k * 12), text});
    }
    page.push_back(canvas::EndTag{});
    pages.push_back(std::move(page));
  }
  const canvas::Document doc = document(pages);
  PdfOptions tagged;
  tagged.pdf_profile = PdfProfile::Tagged;
  PdfOptions v2;
  v2.pdf_version = PdfVersion::V2_0;
  PdfOptions every;
  every.compress_threshold = 0;
  // Each option set is written with a pool of 1 and a pool of 4, and the bytes must be identical,
  // covering tagging, the 2.0 file identifier and compression of every stream.
  for (const PdfOptions& options : {PdfOptions{}, tagged, v2, every}) {
    std::string one, many;
    base::with_pool_concurrency(1, [&] { one = write_pdf(doc, options); });
    base::with_pool_concurrency(4, [&] { many = write_pdf(doc, options); });
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(many, one);
  }
  std::string many;
  base::with_pool_concurrency(4, [&] { many = write_pdf(doc); });
  // Object 3, the shared resources, must name each kind of resource the pages used: image, form,
  // shading, graphics state and the second standard font.
  const std::string resources = object_body(many, 3);
  for (const char* name : {"/Im1 ", "/Fm1 ", "/Sh1 ", "/GS1 ", "/F2 "}) {
    EXPECT_NE(resources.find(name), std::string::npos) << name << " in " << resources;
  }
  expect_qpdf_accepts(many);
}

TEST(PdfWriter, FileSinkWritesTheSameBytes) {
  const auto doc = document({{canvas::DrawString{pt(72), pt(100), "file"}}});
  const std::string mem = write_pdf(doc);
  char path[] = "/tmp/vellora_pdf_sink_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // The document is written straight to the descriptor. The result is the byte count, which must
  // match the in-memory rendering.
  auto n = document_to_pdf_with_metrics_and_registry_to_writer_with_logs(doc, nullptr, {}, fd, std::nullopt,
                                                                         std::nullopt);
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(*n, mem.size());
  // The buffer is 10 bytes larger than expected, so a file longer than the memory output would
  // show up as a longer read.
  std::string back(mem.size() + 10, '\0');
  ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
  EXPECT_EQ(read(fd, back.data(), back.size()), static_cast<ssize_t>(mem.size()));
  back.resize(mem.size());
  EXPECT_EQ(back, mem);
  close(fd);
  unlink(path);

  // /dev/null opened read-only makes the first write fail with EBADF, and the system's message
  // surfaces unchanged.
  int ro = open("/dev/null", O_RDONLY);
  auto bad = document_to_pdf_with_metrics_and_registry_to_writer_with_logs(doc, nullptr, {}, ro, std::nullopt,
                                                                           std::nullopt);
  close(ro);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "Bad file descriptor (os error 9)");
}

}  // namespace
}  // namespace vellora::pdf
