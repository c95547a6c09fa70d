// Document metadata objects; the namespace and registry constants are the published ones of XMP (ISO 16684-1),
// RDF, PDF/A (ISO 19005), PDF/X (ISO 15930), Dublin Core 1.1 and the ICC.
#include "pdf/metadata.h"

#include "base/unicode.h"
#include "pdf/primitives.h"
#include "pdf/writer.h"

namespace vellora::pdf {

namespace {

// Each namespace and registry string goes into attribute values or literal strings as it is,
// without escaping.
constexpr const char* kXmpMetaNs = "adobe:ns:meta/";
constexpr const char* kRdfNs = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr const char* kPdfaIdNs = "http://www.aiim.org/pdfa/ns/id/";
constexpr const char* kPdfxIdNs = "http://www.npes.org/pdfx/ns/id/";
constexpr const char* kDublinCoreNs = "http://purl.org/dc/elements/1.1/";
constexpr const char* kIccRegistry = "http://www.color.org";
constexpr const char* kSrgbCondition = "sRGB IEC61966-2.1";

// XML 1.0 allows tab, LF and CR among the C0 controls, so NUL through 0x08, 0x0B, 0x0C and
// 0x0E–0x1F are rejected, together with the noncharacters U+FFFE and U+FFFF. For example, 0x09
// passes and 0x0B is replaced.
bool xml_forbidden(char32_t c) {
  return (c <= 0x08) || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) || c == 0xFFFE || c == 0xFFFF;
}

// The ids {5, 7} give "5 0 R 7 0 R"; an empty list gives an empty string.
std::string refs(const std::vector<uint64_t>& ids) {
  std::string out;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i) out += ' ';
    out += std::to_string(ids[i]) + " 0 R";
  }
  return out;
}

}  // namespace

// With no title and a profile other than PDF/X-4, the result is an empty dictionary "<< >>".
std::string info_object(const std::optional<std::string>& title, PdfProfile profile) {
  std::string out = "<<";
  if (title) out += " /Title (" + escape_pdf_text_string(*title) + ")";
  if (profile == PdfProfile::Pdfx4) out += " /GTS_PDFXVersion (PDF/X-4) /Trapped /False";
  return out + " >>";
}

// The input is read one code point at a time, so the reserve is only a starting size. Each
// replacement U+FFFD takes three bytes, which can make the output longer than the input.
std::string xmp_equivalent_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = base::next_code_point(text, pos);
    base::append_utf8(out, xml_forbidden(c) ? char32_t(0xFFFD) : c);
  }
  return out;
}

// Tagged, Pdfa2b and Pdfx4 all return true; only None returns false.
bool writes_metadata(PdfProfile profile) { return profile != PdfProfile::None; }

OutputIntent builtin_srgb_output_intent() {
  OutputIntent intent;
  intent.icc_profile = builtin_srgb_icc_profile();
  intent.identifier = kSrgbCondition;
  intent.info = kSrgbCondition;
  intent.n_components = 3;
  return intent;
}

// A caller-supplied intent wins under any profile and colour space. PDF/A-2B with CMYK output and
// no caller intent gets none.
std::optional<OutputIntent> effective_output_intent(const PdfOptions& options) {
  if (options.output_intent) return options.output_intent;
  if (options.pdf_profile == PdfProfile::Pdfa2b && options.color_space == ColorSpace::Rgb) {
    return builtin_srgb_output_intent();
  }
  return std::nullopt;
}

// The ASCII escape cases are matched against decoded code points, so bytes inside a multi-byte
// sequence can never be taken for '&', '<' or another special character.
std::string escape_xml_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = base::next_code_point(text, pos);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: base::append_utf8(out, xml_forbidden(c) ? char32_t(0xFFFD) : c);
    }
  }
  return out;
}

std::string build_xmp_metadata(PdfProfile profile, const std::optional<std::string>& lang,
                               const std::optional<std::string>& title) {
  std::string out = "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>";
  out += "\n<x:xmpmeta xmlns:x=\"" + std::string(kXmpMetaNs) + "\">\n";
  out += "<rdf:RDF xmlns:rdf=\"" + std::string(kRdfNs) + "\">\n";
  // Only PDF/A-2B and PDF/X-4 get an identification description; None and Tagged packets hold only
  // the Dublin Core descriptions.
  if (profile == PdfProfile::Pdfa2b) {
    out += "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"" + std::string(kPdfaIdNs) +
           "\" pdfaid:part=\"2\" pdfaid:conformance=\"B\"/>\n";
  } else if (profile == PdfProfile::Pdfx4) {
    out += "<rdf:Description rdf:about=\"\" xmlns:pdfxid=\"" + std::string(kPdfxIdNs) +
           "\" pdfxid:part=\"4\" pdfxid:GTS_PDFXVersion=\"PDF/X-4\"/>\n";
  }
  // Language and title each open their own Description element with this text instead of sharing
  // one.
  const std::string dc_open = "<rdf:Description rdf:about=\"\" xmlns:dc=\"" + std::string(kDublinCoreNs) + "\">";
  if (lang) {
    out += dc_open + "<dc:language><rdf:Bag><rdf:li>" + escape_xml_text(*lang) +
           "</rdf:li></rdf:Bag></dc:language></rdf:Description>\n";
  }
  if (title) {
    out += dc_open + "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + escape_xml_text(*title) +
           "</rdf:li></rdf:Alt></dc:title></rdf:Description>\n";
  }
  out += "</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
  return out;
}

// The identifier is escaped twice: as raw bytes for /OutputConditionIdentifier and as a text
// string for /OutputCondition. /Info falls back to that condition text when the intent has no
// info. The subtype is GTS_PDFX only under PDF/X-4; None and Tagged get GTS_PDFA1 as well.
std::string output_intent_object(const OutputIntent& intent, uint64_t profile_stream_id, PdfProfile profile) {
  const std::string id = escape_pdf_string(intent.identifier);
  const std::string condition = escape_pdf_text_string(intent.identifier);
  return "<< /Type /OutputIntent /S /" + std::string(profile == PdfProfile::Pdfx4 ? "GTS_PDFX" : "GTS_PDFA1") +
         " /DestOutputProfile " + std::to_string(profile_stream_id) + " 0 R /OutputConditionIdentifier (" + id +
         ") /OutputCondition (" + condition + ") /RegistryName (" + kIccRegistry + ") /Info (" +
         (intent.info ? escape_pdf_text_string(*intent.info) : condition) + ") >>";
}

// /N is the only extra entry here; write_pdf_stream_object appends /Length after it.
IoResult PdfStreamWriter::write_icc_profile_stream_object(uint64_t n, std::string_view bytes, uint8_t components) {
  return write_pdf_stream_object(sink, bytes_written, offsets, n, "/N " + std::to_string(components), bytes);
}

// The same reference list fills /OCGs, /Order, /ON and both usage-application entries. As a result
// every group starts on, is listed in the given order, and follows both View and Print usage.
std::string ocproperties_dict(const std::vector<uint64_t>& groups) {
  if (groups.empty()) return {};
  const std::string r = refs(groups);
  return "<< /OCGs [" + r + "] /D << /Order [" + r + "] /ON [" + r + "] /AS [<< /Event /View /Category [/View] /OCGs [" +
         r + "] >> << /Event /Print /Category [/Print] /OCGs [" + r + "] >>] >> >>";
}

// Other profiles, and PDF/A-2B with no groups, fall back to the general form, which returns an
// empty string for an empty list.
std::string ocproperties_dict(const std::vector<uint64_t>& groups, PdfProfile profile) {
  if (profile != PdfProfile::Pdfa2b || groups.empty()) return ocproperties_dict(groups);
  const std::string r = refs(groups);
  return "<< /OCGs [" + r + "] /D << /Name (Default) /Order [" + r + "] /ON [" + r + "] >> >>";
}

// Names pass through escape_pdf_name, so an empty name or one made only of NULs becomes "/Span".
// Duplicate names are written as given, and an empty list gives "<<  >>".
std::string optional_content_resources(const std::vector<std::pair<std::string, uint64_t>>& groups) {
  std::string out = "<< ";
  for (size_t i = 0; i < groups.size(); ++i) {
    if (i) out += ' ';
    out += '/' + escape_pdf_name(groups[i].first) + ' ' + std::to_string(groups[i].second) + " 0 R";
  }
  return out + " >>";
}

}  // namespace vellora::pdf
