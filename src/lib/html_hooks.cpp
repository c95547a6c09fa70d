// Forwarding to the HTML layer.
#include "lib/html_hooks.h"

namespace vellora::lib {

// No HTML lint is linked into the engine yet: no warnings, and every snippet counts as static.
std::vector<AssetWarning> scan_asset_warnings(std::string_view html) {
  (void)html;
  return {};
}

bool uses_attribute_placeholders(std::string_view html) {
  (void)html;
  return false;
}

}  // namespace vellora::lib
