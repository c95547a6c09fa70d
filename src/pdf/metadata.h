// Texts of the document-level objects: information dictionary, XMP packet, output intent, and the
// optional-content entries of the catalog and the shared resources.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/options.h"

namespace vellora::pdf {

// "<< /Title (...) /GTS_PDFXVersion (PDF/X-4) /Trapped /False >>" with the entries that apply; the title is a
// text string (UTF-16BE when it is not ASCII).
std::string info_object(const std::optional<std::string>& title, PdfProfile profile);

// The text as the XMP packet holds it (invalid UTF-8 and characters XML forbids as U+FFFD), so that the
// information dictionary of a file with metadata says what its metadata says.
std::string xmp_equivalent_text(std::string_view text);

// The profile writes an XMP metadata stream (every profile but None).
bool writes_metadata(PdfProfile profile);

// The metadata stream's dictionary entries before /Length.
inline constexpr std::string_view kMetadataStreamEntries = "/Type /Metadata /Subtype /XML";

// The built-in sRGB IEC 61966-2.1 ICC profile (LittleCMS, made once per process); empty when it cannot be made.
const std::string& builtin_srgb_icc_profile();

// The GTS_PDFA1 intent a PDF/A-2B file of RGB output gets when the caller gives none: the built-in profile.
OutputIntent builtin_srgb_output_intent();

// The output intent a file is written with: the caller's, or under PDF/A-2B with RGB output the built-in sRGB one.
std::optional<OutputIntent> effective_output_intent(const PdfOptions& options);

// The XMP packet: identification by profile, then dc:language and dc:title when given. Every description carries
// rdf:about and dc:language is an rdf:Bag, as the XMP schema types it, so PDF/A validators accept the packet.
std::string build_xmp_metadata(PdfProfile profile, const std::optional<std::string>& lang,
                               const std::optional<std::string>& title);

// The five XML escapes; characters XML 1.0 forbids and invalid UTF-8 become U+FFFD.
std::string escape_xml_text(std::string_view text);

// The OutputIntent dictionary (GTS_PDFX under PDF/X-4, else GTS_PDFA1); the identifier is kept as raw bytes,
// the condition and information texts are text strings.
std::string output_intent_object(const OutputIntent& intent, uint64_t profile_stream_id, PdfProfile profile);

// The catalog's /OCProperties dictionary for the group numbers; empty for no groups.
std::string ocproperties_dict(const std::vector<uint64_t>& groups);
// The same for a profile: PDF/A-2B forbids /AS in a configuration dictionary and requires its /Name (ISO 19005-2
// 6.9), so its default configuration names itself and leaves usage to the groups' own /Usage.
std::string ocproperties_dict(const std::vector<uint64_t>& groups, PdfProfile profile);

// "<< /EscapedName n 0 R ... >>" for a non-empty list of (group name, object number).
std::string optional_content_resources(const std::vector<std::pair<std::string, uint64_t>>& groups);

}  // namespace vellora::pdf
