// Small writers for the engine's compact JSON lines: members in the written order, no blanks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "types/pt.h"

namespace vellora::lib {

// A decimal integer, or null.
void append_json_opt_uint(std::string& out, std::optional<uint64_t> v);
// A double with three decimals; null when it is not finite.
void append_json_fixed3(std::string& out, double v);
// A length as its 32-bit float with three decimals (595.28 pt gives 595.280).
void append_json_pt(std::string& out, types::Pt v);
void append_json_bool(std::string& out, bool v);

}  // namespace vellora::lib
