// The lint of HTML asset references the engine ignores (linked style sheets and fonts, style elements, script
// sources) and the test for page placeholders in attribute values of overlay snippets.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "html/dom.h"

namespace vellora::html {

// One ignored kind of reference: "stylesheet", "font-preload", "style-tag" or "script".
struct HtmlAssetWarning {
  std::string kind;
  std::string message;
  std::vector<std::string> details;  // the href or src values in document order; empty for "style-tag"

  bool operator==(const HtmlAssetWarning&) const = default;
};

// At most one warning per kind, in the order stylesheet, font-preload, style-tag, script. Never fails; a document
// past the parser's budget gives none.
std::vector<HtmlAssetWarning> scan_html_asset_warnings(std::string_view html);
// The same warnings read from a document already parsed, so a render lints the snapshot its story is built from.
std::vector<HtmlAssetWarning> scan_html_asset_warnings(const Dom& dom);

// True when an attribute value of some element holds "{page}", "{pages}", "{sum:" or "{total:".
bool template_uses_attribute_placeholders(std::string_view html);

}  // namespace vellora::html
