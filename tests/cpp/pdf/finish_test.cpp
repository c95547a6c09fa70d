// Document finish and metadata objects: structure tree, optional content, XMP, output intents, information
// dictionary, logs; every file passes qpdf.
#include <expat.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "pdf/metadata.h"
#include "pdf/pdf_tools.h"

namespace vellora::pdf {
namespace {

using namespace testing;
using canvas::BeginTag;
using canvas::Command;

Command tag(const char* role, std::optional<uint32_t> mcid, std::optional<uint32_t> table = {},
            std::optional<uint16_t> col = {}, bool group = false) {
  return BeginTag{role, mcid, {}, {}, table, col, group};
}

// A table with two headers of column 0 and cells of columns 0 and 5, followed by a figure outside
// the table. This traces how cells find their headers and how marked-content identifiers fill each
// page's parent-tree array.
TEST(PdfFinish, StructureTreeOfATable) {
  PdfOptions o;
  o.pdf_profile = PdfProfile::Tagged;
  const std::vector<Command> page = {
      tag("Table", {}, 1, {}, true),
      tag("TH", 0, 1, 0),  canvas::EndTag{},
      tag("TH", 1, 1, 0),  canvas::EndTag{},  // a second header of column 0 is ignored
      tag("TD", 2, 1, 0),  canvas::EndTag{},
      tag("TD", 4, 1, 5),  canvas::EndTag{},  // no header for column 5; identifier 3 unused
      canvas::EndTag{},
      BeginTag{"Figure", 5u, std::string("A (chart)"), std::string("Row"), {}, {}, false}, canvas::EndTag{},
  };
  // The second, empty page shifts the object numbers: content 7 and page 8 come before the
  // records, and the page gets its own empty parent-tree entry, "1 []".
  const std::string pdf = write_pdf(document({page, {}}), o);
  // Pages: node 4, content 5, page 6; content 7, page 8. Records 9..14, parent tree 15, root 16.
  EXPECT_EQ(object_body(pdf, 9), "<< /Type /StructElem /S /Table /P 16 0 R /Pg 6 0 R /K [10 0 R 11 0 R 12 0 R 13 0 R] >>");
  // Group tags such as the Table have no identifier, so their /K lists only child references. Leaf
  // tags have only their identifier.
  EXPECT_EQ(object_body(pdf, 10), "<< /Type /StructElem /S /TH /P 9 0 R /Pg 6 0 R /K 0 >>");
  // The cell of column 0 points at object 10, the first header of that column; the second header,
  // object 11, is not used as a header.
  EXPECT_EQ(object_body(pdf, 12), "<< /Type /StructElem /S /TD /P 9 0 R /Pg 6 0 R /K 2 /Headers [10 0 R] >>");
  EXPECT_EQ(object_body(pdf, 13), "<< /Type /StructElem /S /TD /P 9 0 R /Pg 6 0 R /K 4 >>");
  EXPECT_EQ(object_body(pdf, 14),
            "<< /Type /StructElem /S /Figure /P 16 0 R /Pg 6 0 R /K 5 /Alt (A \\(chart\\)) /Scope /Row >>");
  // Each index in a page's array is an identifier. Identifier 3 was never opened, so slot 3 holds
  // null, and identifiers 4 and 5 still land at indexes 4 and 5.
  EXPECT_EQ(object_body(pdf, 15), "<< /Nums [0 [10 0 R 11 0 R 12 0 R null 13 0 R 14 0 R] 1 []] >>");
  // Only elements whose parent is the root appear here: the table and the figure that follows it.
  EXPECT_EQ(object_body(pdf, 16), "<< /Type /StructTreeRoot /K [9 0 R 14 0 R] /ParentTree 15 0 R >>");
  // Tagged files carry an XMP packet without identification.
  EXPECT_EQ(object_body(pdf, 1),
            "<< /Type /Catalog /Pages 2 0 R /Metadata 17 0 R /StructTreeRoot 16 0 R /MarkInfo << /Marked true >> >>");
  expect_qpdf_accepts(pdf);
}

// Covers the three /K forms. A group with one child and no identifier gets a bare reference, an
// element with neither gets an empty array, and an element with both lists its identifier first.
// The test also covers a file with no tags at all.
TEST(PdfFinish, KFormsAndEmptyTree) {
  PdfOptions o;
  o.pdf_profile = PdfProfile::Tagged;
  const std::vector<Command> page = {tag("L", {}, {}, {}, true), tag("LI", {}, {}, {}, true), canvas::EndTag{},
                                     canvas::EndTag{}, tag("Sect", 0), tag("P", 1), canvas::EndTag{},
                                     tag("P", 2), canvas::EndTag{}, canvas::EndTag{}};
  // With one page, records start at 7: L is 7, LI is 8, Sect is 9, and the two P elements are 10
  // and 11.
  const std::string pdf = write_pdf(document({page}), o);
  EXPECT_NE(object_body(pdf, 7).find("/K 8 0 R >>"), std::string::npos);           // one child, no identifier
  EXPECT_NE(object_body(pdf, 8).find("/K [] >>"), std::string::npos);              // neither
  EXPECT_NE(object_body(pdf, 9).find("/K [0 10 0 R 11 0 R] >>"), std::string::npos);  // identifier and children
  // Two untagged pages still write a parent-tree entry for each page and a root with an empty /K.
  const std::string empty = write_pdf(document({{}, {}}), o);
  EXPECT_EQ(object_body(empty, 9), "<< /Nums [0 [] 1 []] >>");
  EXPECT_EQ(object_body(empty, 10), "<< /Type /StructTreeRoot /K [] /ParentTree 9 0 R >>");
  expect_qpdf_accepts(empty);
}

// Groups are opened "b" first and repeated on two pages, yet "a" gets the lower number, 9. Each
// name is written once, after both pages' objects (4 to 8).
TEST(PdfFinish, OptionalContentGroupsInNameOrder) {
  const std::vector<Command> page = {canvas::BeginOptionalContent{"b"}, canvas::EndMarkedContent{},
                                     canvas::BeginOptionalContent{"a"}, canvas::EndMarkedContent{}};
  const std::string pdf = write_pdf(document({page, page}));
  EXPECT_EQ(object_body(pdf, 9),
            "<< /Type /OCG /Name (a) /Intent [/View /Design] /Usage << /View << /ViewState /ON >> /Print << "
            "/PrintState /ON >> >> >>");
  // Object 3 is the resources dictionary that both pages use. With no text, its /Font dictionary
  // is empty and it holds only the group names.
  EXPECT_EQ(object_body(pdf, 3), "<< /Font <<  >> /Properties << /a 9 0 R /b 10 0 R >> >>");
  EXPECT_NE(object_body(pdf, 1).find("/OCProperties << /OCGs [9 0 R 10 0 R] /D << /Order [9 0 R 10 0 R]"),
            std::string::npos);
  expect_qpdf_accepts(pdf);
}

// A title is written only when given and its parentheses are escaped. PDF/X-4 adds its version and
// /Trapped /False even without a title.
TEST(PdfMetadata, InformationAndXmp) {
  EXPECT_EQ(info_object(std::string("Report"), PdfProfile::None), "<< /Title (Report) >>");
  EXPECT_EQ(info_object(std::nullopt, PdfProfile::Pdfx4), "<< /GTS_PDFXVersion (PDF/X-4) /Trapped /False >>");
  EXPECT_EQ(info_object(std::string("A(1)"), PdfProfile::Pdfx4),
            "<< /Title (A\\(1\\)) /GTS_PDFXVersion (PDF/X-4) /Trapped /False >>");
  // With no identification, language or title, the packet is only the wrapper around an empty RDF
  // element.
  EXPECT_EQ(build_xmp_metadata(PdfProfile::Tagged, std::nullopt, std::nullopt),
            "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
            "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
            "</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>");
  // For PDF/A the packet holds identification, then language, then title, in that order. The "&"
  // in the title appears as &amp;.
  const std::string a = build_xmp_metadata(PdfProfile::Pdfa2b, std::string("en"), std::string("Q&A"));
  const size_t id = a.find("<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" pdfaid:part=\"2\" "
                           "pdfaid:conformance=\"B\"/>\n");
  const size_t lang = a.find("<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:language><rdf:Bag>"
                             "<rdf:li>en</rdf:li></rdf:Bag></dc:language></rdf:Description>\n");
  const size_t title = a.find("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Q&amp;A</rdf:li></rdf:Alt>");
  ASSERT_NE(id, std::string::npos);
  ASSERT_NE(lang, std::string::npos);
  ASSERT_NE(title, std::string::npos);
  EXPECT_LT(id, lang);
  EXPECT_LT(lang, title);
  EXPECT_NE(build_xmp_metadata(PdfProfile::Pdfx4, std::nullopt, std::nullopt)
                .find("<rdf:Description rdf:about=\"\" xmlns:pdfxid=\"http://www.npes.org/pdfx/ns/id/\" pdfxid:part=\"4\" "
                      "pdfxid:GTS_PDFXVersion=\"PDF/X-4\"/>\n"),
            std::string::npos);
  // Markup characters become entities, while the control character and the UTF-8 form of U+FFFE
  // each become U+FFFD. The tab is kept.
  EXPECT_EQ(escape_xml_text("<a href='x'>\"&\x01\xEF\xBF\xBE\t"),
            "&lt;a href=&apos;x&apos;&gt;&quot;&amp;\xEF\xBF\xBD\xEF\xBF\xBD\t");
}

// Expat rejects control characters and malformed UTF-8, so a successful final parse shows that the
// stray bytes in the language and title were replaced.
TEST(PdfMetadata, XmpWithControlCharactersParsesAsXml) {
  const std::string packet =
      build_xmp_metadata(PdfProfile::Pdfa2b, std::string("e\x02n"), std::string("a\x01b <&> \"q\" '\xFF"));
  XML_Parser p = XML_ParserCreateNS(nullptr, '\x01');
  const bool ok = XML_Parse(p, packet.data(), static_cast<int>(packet.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(p);
  EXPECT_TRUE(ok) << packet;
}

// Without a profile the subtype is GTS_PDFA1. When info is absent, the identifier also fills
// /OutputCondition and /Info.
TEST(PdfMetadata, OutputIntentsAndGroups) {
  const OutputIntent oi{"icc", "FOGRA(39)", std::nullopt, 4};
  EXPECT_EQ(output_intent_object(oi, 12, PdfProfile::None),
            "<< /Type /OutputIntent /S /GTS_PDFA1 /DestOutputProfile 12 0 R /OutputConditionIdentifier "
            "(FOGRA\\(39\\)) /OutputCondition (FOGRA\\(39\\)) /RegistryName (http://www.color.org) /Info "
            "(FOGRA\\(39\\)) >>");
  OutputIntent with_info = oi;
  with_info.info = "Coated";
  EXPECT_NE(output_intent_object(with_info, 1, PdfProfile::Pdfx4).find("/S /GTS_PDFX "), std::string::npos);
  EXPECT_NE(output_intent_object(with_info, 1, PdfProfile::Pdfx4).find("/Info (Coated) >>"), std::string::npos);
  // An empty group list yields an empty string rather than a dictionary.
  EXPECT_EQ(ocproperties_dict({}), "");
  // The same group list fills /OCGs, /Order, /ON and both auto-state entries.
  EXPECT_EQ(ocproperties_dict({12, 13}),
            "<< /OCGs [12 0 R 13 0 R] /D << /Order [12 0 R 13 0 R] /ON [12 0 R 13 0 R] /AS [<< /Event /View "
            "/Category [/View] /OCGs [12 0 R 13 0 R] >> << /Event /Print /Category [/Print] /OCGs [12 0 R 13 0 R] "
            ">>] >> >>");
  // The space in the name is written as #20 so the name stays one token.
  EXPECT_EQ(optional_content_resources({{"Watermark Layer", 4}}), "<< /Watermark#20Layer 4 0 R >>");
}

// Each case states whether the catalog gets /Metadata and /OutputIntents and whether the file
// contains /Info. PDF/X-4 without a title still expects /Info, because its version and trapping
// entries go there.
TEST(PdfFinish, ProfilesWriteTheirDocumentObjects) {
  struct Case {
    PdfProfile profile;
    bool intent;
    std::optional<std::string> title;
    bool metadata, info, intents;
  };
  const Case cases[] = {
      {PdfProfile::None, false, std::nullopt, false, false, false},
      {PdfProfile::None, true, std::string("T"), false, true, true},
      {PdfProfile::Pdfa2b, true, std::string("A\x01"), true, true, true},
      {PdfProfile::Pdfx4, true, std::nullopt, true, true, true},
  };
  for (const auto& c : cases) {
    PdfOptions o;
    o.pdf_profile = c.profile;
    o.title = c.title;
    o.lang = "en-GB";
    // The fourth field, 3, is checked below as /N of the profile stream. The 128-byte profile
    // gives /Length 128.
    if (c.intent) o.output_intent = OutputIntent{std::string(128, 'p'), "sRGB", std::nullopt, 3};
    const std::string pdf = write_pdf(document({{canvas::DrawRect{pt(10), pt(10), pt(5), pt(5)}}}), o);
    const std::string catalog = pdf.substr(pdf.rfind("1 0 obj\n"));
    EXPECT_EQ(catalog.find("/Metadata") != std::string::npos, c.metadata);
    // The whole file is searched here, not just the catalog tail.
    EXPECT_EQ(pdf.find("/Info ") != std::string::npos, c.info);
    EXPECT_EQ(catalog.find("/OutputIntents [") != std::string::npos, c.intents);
    // /Lang is expected under every profile, with or without a title.
    EXPECT_NE(catalog.find("/Lang (en-GB)"), std::string::npos);
    EXPECT_EQ(catalog.find("/ViewerPreferences << /DisplayDocTitle true >>") != std::string::npos,
              c.title.has_value());
    if (c.intent) {
      EXPECT_NE(pdf.find("<< /N 3 /Length 128 >>"), std::string::npos);
    }
    if (c.profile == PdfProfile::Pdfa2b) {
      // The \x01 in the PDF/A title is expected to appear as U+FFFD, in either the information
      // dictionary or the XMP packet.
      EXPECT_NE(pdf.find("A\xEF\xBF\xBD"), std::string::npos);
    }
    expect_qpdf_accepts(pdf);
  }
}

// Writes a debug log and a performance log into a fresh temporary directory and checks the JSON
// lines they contain.
TEST(PdfFinish, LogLines) {
  char dir[] = "/tmp/vellora_pdf_logs_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string dpath = std::string(dir) + "/debug.log", ppath = std::string(dir) + "/perf.log";
  {
    auto dbg = debug::DebugLogger::create(dpath);
    auto prf = perf::PerfLogger::create(ppath);
    ASSERT_TRUE(dbg.ok() && prf.ok());
    // "≤" is outside WinAnsi and expects one fallback. The two CJK characters expect two
    // replacements, with the quote between them kept. The image path does not exist.
    auto r = document_to_pdf_with_metrics_and_registry_with_logs(
        document({{canvas::SetFontName{"Times-Roman"}, canvas::DrawString{pt(1), pt(1), "x \xE2\x89\xA4 y"},
                   canvas::DrawString{pt(1), pt(1), "\xE4\xB8\xAD\"\xE4\xB8\xAD"},
                   canvas::DrawImage{pt(0), pt(0), pt(1), pt(1), "/nonexistent/img.png"}}}),
        nullptr, {}, *dbg, *prf);
    ASSERT_TRUE(r.ok());
    dbg->emit_summary("t");
  }
  std::ifstream d(dpath), p(ppath);
  std::stringstream ds, ps;
  ds << d.rdbuf();
  ps << p.rdbuf();
  const std::string dl = ds.str(), pl = ps.str();
  // Samples keep the original UTF-8 and escape the quote as \".
  EXPECT_NE(dl.find("{\"type\":\"pdf.winansi.fallback\",\"font\":\"Times-Roman\",\"fallbacks\":1,\"sample\":\"x \xE2\x89\xA4 y\"}"),
            std::string::npos)
      << dl;
  EXPECT_NE(dl.find("{\"type\":\"pdf.winansi.lossy\",\"font\":\"Times-Roman\",\"replaced\":2,"
                    "\"sample\":\"\xE4\xB8\xAD\\\"\xE4\xB8\xAD\"}"),
            std::string::npos)
      << dl;
  EXPECT_NE(dl.find("\"jit.known_loss.font_fallback_used\":1,\"pdf.winansi.fallback\":1,\"pdf.winansi.lossy\":2"),
            std::string::npos)
      << dl;
  EXPECT_NE(dl.find("{\"type\":\"jit.known_loss\",\"code\":\"FONT_FALLBACK_USED\",\"font\":\"Times-Roman\""),
            std::string::npos);
  EXPECT_NE(dl.find("{\"type\":\"pdf.image.missing\",\"source\":\"/nonexistent/img.png\",\"cwd\":\""),
            std::string::npos);
  EXPECT_NE(dl.find("{\"type\":\"jit.fonts\",\"docs\":[{\"doc_id\":0,\"fonts\":[{\"name\":\"Times-Roman\",\"glyphs\":0}]}]}"),
            std::string::npos);
  // The missing image is counted in the metrics as zero images and zero image bytes.
  EXPECT_NE(dl.find(",\"pages\":1,\"fonts\":1,\"images\":0,\"forms\":0,\"shadings\":0,\"extgstates\":0,"
                    "\"image_bytes\":0,\"content_stream_raw_bytes\":"),
            std::string::npos);
  // The performance log records the missing image under image.decode with a null document id.
  EXPECT_NE(pl.find("\"name\":\"image.decode\",\"doc_id\":null,\"counts\":{\"missing\":1}"), std::string::npos) << pl;
  EXPECT_NE(pl.find("\"name\":\"pdf.link\""), std::string::npos);
  std::remove(dpath.c_str());
  std::remove(ppath.c_str());
  // perf_hot.log may also be created, so it is removed too; rmdir removes only an empty directory.
  std::remove((std::string(dir) + "/perf_hot.log").c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace vellora::pdf
