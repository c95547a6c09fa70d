// Records of the name table and their decoding to UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sfnt/face.h"

namespace vellora::sfnt {

// One name record with its raw string bytes.
struct NameRecord {
  uint16_t platform_id = 0;
  uint16_t encoding_id = 0;
  uint16_t language_id = 0;
  uint16_t name_id = 0;
  std::string_view raw;
};

// The records whose strings lie in bounds, in table order.
std::vector<NameRecord> name_records(const Face& face);

// The text of a Unicode (platform 0) or Windows 3/0 or 3/1 record, decoded from UTF-16BE; none for other
// platforms and for strings with an unpaired surrogate (a trailing odd byte is ignored).
std::optional<std::string> decode_name(const NameRecord& record);

}  // namespace vellora::sfnt
