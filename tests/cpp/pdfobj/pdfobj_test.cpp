// The object-model wrapper: push-down of inherited attributes, decoded-data limit, resolution and the writer.
#include "finalize/pdf_fixtures.h"
#include "pdfobj/pdfobj.h"

namespace {

using namespace vellora;
using namespace vellora::pdftest;

TEST(PdfObj, PushDownCopiesInheritedValuesAsStored) {
  // The page inherits MediaBox and Rotate from /Pages, keeps its own CropBox, and gets Resources
  // as the stored reference 5 0 R, not the resolved dictionary.
  auto bytes = hand_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                         "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 595 842] /Rotate 90 "
                         "/Resources 5 0 R >>",
                         "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /CropBox [1 2 3 4] >>",
                         stream_object("", "0 0 m"), "<< /Font << >> >>"});
  auto doc = pdfobj::Document::load_memory(bytes, "t");
  ASSERT_TRUE(doc);
  ASSERT_TRUE(doc->push_down_inherited());
  auto page = (*doc->pages())[0];
  EXPECT_FALSE(page.get("MediaBox").is_indirect());
  EXPECT_EQ(numbers(page.get("MediaBox")), "0 0 595 842");
  EXPECT_EQ(numbers(page.get("CropBox")), "1 2 3 4");
  EXPECT_EQ(page.get("Rotate").integer_value(), 90);
  EXPECT_TRUE(page.get("Resources").is_indirect());
  EXPECT_EQ(page.get("Resources").id().number, 5);
}

TEST(PdfObj, DecodedDataStopsAtTheLimit) {
  // The limit is 268435456 bytes (256 MiB); the second stream decodes to one byte more, while 1000
  // zeros decode normally.
  auto bomb = deflated_zeros(268435456ull + 1);
  auto exact = deflated_zeros(1000);
  auto bytes = hand_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /Contents [4 0 R 5 0 R] >>",
                         stream_object("/Filter /FlateDecode", exact), stream_object("/Filter [/FlateDecode]", bomb)});
  auto doc = pdfobj::Document::load_memory(bytes, "t");
  ASSERT_TRUE(doc);
  auto page = (*doc->pages())[0];
  auto first = doc->stream_data(page.get("Contents").at(0));
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, std::string(1000, '\0'));
  auto r = doc->page_content(page);
  // Page content joins both streams, so the oversized second one fails it as a whole.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "decoded stream exceeds 268435456 bytes");
}

TEST(PdfObj, ResolutionAndLoadErrors) {
  auto bytes = hand_pdf({"<< /Type /Catalog /Pages 2 0 R /Missing [9 0 R] >>",
                         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "<< /Type /Page /Parent 2 0 R >>"});
  auto doc = pdfobj::Document::load_memory(bytes, "t");
  ASSERT_TRUE(doc);
  // A reference to a missing object does not resolve, and object 9 cannot be fetched directly
  // either.
  EXPECT_FALSE(doc->resolve(doc->root().get("Missing").at(0)));
  EXPECT_TRUE(doc->resolve(doc->root().get("Pages")));
  EXPECT_FALSE(doc->object({9, 0}));
  EXPECT_FALSE(pdfobj::Document::load_memory("not a pdf", "t"));
  EXPECT_FALSE(pdfobj::Document::load_memory("", "t"));
}

TEST(PdfObj, WriterIsDeterministicAndKeepsFilteredStreamsAsStored) {
  auto bomb = deflated_zeros(64ull << 20);
  auto bytes = hand_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /MediaBox [0 0 10 10] >>",
                         stream_object("/Filter /FlateDecode", bomb)});
  auto a = pdfobj::Document::load_memory(bytes, "t");
  auto b = pdfobj::Document::load_memory(bytes, "t");
  ASSERT_TRUE(a && b);
  auto wa = a->write("");
  auto wb = b->write("");
  ASSERT_TRUE(wa && wb);
  EXPECT_EQ(*wa, *wb);
  // The output stays within 4096 bytes of the compressed stream, so the 64 MiB of zeros are
  // written still compressed.
  EXPECT_LT(wa->size(), bomb.size() + 4096);
  // An empty version writes a "%PDF-1.4" header.
  EXPECT_EQ(wa->rfind("%PDF-1.4", 0), 0u);
  auto created = pdfobj::Document::create("1.7");
  ASSERT_TRUE(created);
  auto w17 = created->write("1.7");
  ASSERT_TRUE(w17);
  EXPECT_EQ(w17->rfind("%PDF-1.7", 0), 0u);
}

}  // namespace
