// Parsing of page-data operation words.
#include "page_data/spec.h"

#include "base/ascii.h"
#include "base/unicode.h"
#include "page_data/limits.h"

namespace vellora::page_data {

// Trimmed and ASCII-lowered first, so "SUM: +3" gives scale 3, and plain "sum" means two decimal
// digits. After "sum:" only one optional '+' and then digits are accepted: "sum:", "sum:-1",
// "sum:2.5" and "sum:70000" (above kMaxSumScale) all give none.
std::optional<PageDataOp> PaginatedContextSpec::parse_op(std::string_view word) {
  const std::string w = base::ascii_lower(base::trim_unicode_white_space(word));
  if (w == "every") return PageDataOp::every();
  if (w == "count") return PageDataOp::count();
  if (w == "sum") return PageDataOp::sum(2);
  constexpr std::string_view kPrefix = "sum:";
  if (w.compare(0, kPrefix.size(), kPrefix) != 0) return std::nullopt;
  std::string_view rest = base::trim_unicode_white_space(std::string_view(w).substr(kPrefix.size()));
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  uint64_t scale = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    scale = scale * 10 + static_cast<uint64_t>(c - '0');
    // Stop before the value can wrap; anything past the limit is refused anyway.
    if (scale > kMaxSumScale) return std::nullopt;
  }
  return PageDataOp::sum(static_cast<uint32_t>(scale));
}

}  // namespace vellora::page_data
