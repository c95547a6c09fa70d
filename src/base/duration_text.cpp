/*
 * Picks the largest unit the nanosecond count reaches, splits the count into whole units and a
 * remainder, and rounds the remainder to hundredths, carrying into the whole part.
 */
#include "base/duration_text.h"

#include <cstdint>

namespace vellora::base {

std::string duration_text(std::chrono::nanoseconds d) {
  const uint64_t ns = d.count() < 0 ? 0 : static_cast<uint64_t>(d.count());
  uint64_t unit = 1;
  const char* suffix = "ns";
  if (ns >= 1000000000ull) {
    unit = 1000000000ull;
    suffix = "s";
  } else if (ns >= 1000000ull) {
    unit = 1000000ull;
    suffix = "ms";
  } else if (ns >= 1000ull) {
    unit = 1000ull;
    suffix = "\u00b5s";
  }
  uint64_t whole = ns / unit;
  const uint64_t rest = ns % unit;
  // Hundredths of the unit, rounded half up; in nanoseconds there is no fraction.
  uint64_t hundredths = 0;
  if (unit > 1) {
    const unsigned __int128 scaled = static_cast<unsigned __int128>(rest) * 100;
    hundredths = static_cast<uint64_t>(scaled / unit);
    // E.g. 1,999,995,000 ns: rest 999,995,000 × 100 / 1e9 is 99 with 999,500,000 left over, at
    // least half the unit, so 100 hundredths carry over to give "2.00s".
    if ((scaled % unit) * 2 >= unit) ++hundredths;
    if (hundredths == 100) {
      hundredths = 0;
      ++whole;
    }
  }
  std::string out = std::to_string(whole);
  out += '.';
  out += static_cast<char>('0' + hundredths / 10);
  out += static_cast<char>('0' + hundredths % 10);
  out += suffix;
  return out;
}

}  // namespace vellora::base
