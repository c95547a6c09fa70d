// The legacy kern table (OpenType version 0 and Apple version 1 headers), pair values of formats 0, 2 and 3.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sfnt/face.h"

namespace vellora::sfnt {

// One kern subtable: its coverage facts and where its data lies in the font bytes (offset of the subtable start).
struct KernSubtable {
  uint8_t format = 0;
  bool horizontal = true;
  bool cross_stream = false;
  bool variable = false;
  uint32_t offset = 0;       // start of the subtable, header included
  uint32_t length = 0;       // bytes from `offset` that belong to it
  uint8_t header_size = 0;   // 6 (OpenType) or 8 (Apple)

  // Format 1 is Apple's contextual state machine.
  bool has_state_machine() const { return format == 1; }
};

// The readable subtables in table order (at most kMaxKernSubtables); none without a kern table.
std::vector<KernSubtable> kern_subtables(const Face& face);

// The pair's value in font units from a format 0, 2 or 3 subtable; none for other formats and unlisted pairs.
std::optional<int16_t> kern_pair(const Face& face, const KernSubtable& sub, uint16_t left, uint16_t right);

}  // namespace vellora::sfnt
