// What the engine asks of the HTML layer besides the story: the lint of ignored asset references and the test
// for placeholders inside attribute values of overlay snippets.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vellora::lib {

// One ignored kind of reference, with the offending references in document order.
struct AssetWarning {
  std::string kind;
  std::string message;
  std::vector<std::string> details;
};

std::vector<AssetWarning> scan_asset_warnings(std::string_view html);
bool uses_attribute_placeholders(std::string_view html);

}  // namespace vellora::lib
