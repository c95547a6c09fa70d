// Number and literal writers of the engine's JSON lines.
#include "lib/json_line.h"

#include <cmath>

#include "base/number_text.h"

namespace vellora::lib {

void append_json_opt_uint(std::string& out, std::optional<uint64_t> v) {
  if (v) {
    out += std::to_string(*v);
  } else {
    out += "null";
  }
}

// JSON has no literal for NaN or infinity, so those values are written as null.
void append_json_fixed3(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  base::append_fixed(out, v, 3);
}

// The length passes through its 32-bit float before being widened. The printed digits are
// therefore those of the float's rounding.
void append_json_pt(std::string& out, types::Pt v) { append_json_fixed3(out, static_cast<double>(v.to_f32())); }

void append_json_bool(std::string& out, bool v) { out += v ? "true" : "false"; }

}  // namespace vellora::lib
