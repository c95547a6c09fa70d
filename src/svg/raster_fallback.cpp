// Whether a document uses what the compiler leaves out, answered from its elements and attributes alone.
#include <algorithm>

#include "base/ascii.h"
#include "svg/svg.h"
#include "xml/dom.h"

namespace vellora::svg {

// Only elements and attributes are read, not style properties. The answer is true at the first
// element named in kUndrawn, at any element with a mask or filter attribute, or at an image whose
// transform contains "rotate", "skew" or "matrix" in any case.
bool svg_needs_raster_fallback(std::string_view text) {
  const std::optional<xml::Document> doc = xml::Document::parse(text);
  // Text that does not parse as a document answers false.
  if (!doc) return false;
  static constexpr std::string_view kUndrawn[] = {"text",   "mask",    "filter",       "marker",
                                                  "symbol", "pattern", "foreignObject"};
  for (xml::NodeId n = 0; n < doc->size(); ++n) {
    if (!doc->is_element(n)) continue;
    const std::string_view name = doc->local_name(n);
    if (std::find(std::begin(kUndrawn), std::end(kUndrawn), name) != std::end(kUndrawn)) return true;
    if (doc->attribute(n, "mask") || doc->attribute(n, "filter")) return true;
    if (name == "image") {
      if (auto t = doc->attribute(n, "transform")) {
        const std::string lower = base::ascii_lower(*t);
        for (std::string_view w : {"rotate", "skew", "matrix"}) {
          if (lower.find(w) != std::string::npos) return true;
        }
      }
    }
  }
  return false;
}

}  // namespace vellora::svg
