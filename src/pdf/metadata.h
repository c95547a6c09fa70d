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

// "<< /Title (...) /GTS_PDFXVersion (PDF/X-4) /Trapped /False >>" with the entries that apply.
std::string info_object(const std::optional<std::string>& title, PdfProfile profile);

// The XMP packet: identification by profile, then dc:language and dc:title when given.
std::string build_xmp_metadata(PdfProfile profile, const std::optional<std::string>& lang,
                               const std::optional<std::string>& title);

// The five XML escapes; characters XML 1.0 forbids and invalid UTF-8 become U+FFFD.
std::string escape_xml_text(std::string_view text);

// The OutputIntent dictionary (GTS_PDFX under PDF/X-4, else GTS_PDFA1).
std::string output_intent_object(const OutputIntent& intent, uint64_t profile_stream_id, PdfProfile profile);

// The catalog's /OCProperties dictionary for the group numbers; empty for no groups.
std::string ocproperties_dict(const std::vector<uint64_t>& groups);

// "<< /EscapedName n 0 R ... >>" for a non-empty list of (group name, object number).
std::string optional_content_resources(const std::vector<std::pair<std::string, uint64_t>>& groups);

}  // namespace vellora::pdf
