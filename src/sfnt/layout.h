// What the GSUB and GPOS lookups of a face may do with one glyph, read conservatively: enough to know when a
// glyph keeps text on its two sides apart for the shaper.
#pragma once

#include <cstdint>
#include <vector>

#include "sfnt/face.h"

namespace vellora::sfnt {

// Whether one of the lookups (indices into the LookupList of the GSUB or GPOS table `table_tag`), or a lookup
// one of them calls from a context rule, may match `glyph` anywhere (input, backtrack, lookahead, ligature
// component, the first glyph of a pair, a mark or its base) or skip over it while matching. Anything the reader
// does not know, cannot read or cannot finish within kMaxLayoutScanSteps counts as a yes. Without a GDEF class
// table the glyph is taken for a base glyph, which is what the shaper makes of a space.
bool lookups_may_touch_glyph(const Face& face, uint32_t table_tag, const std::vector<uint16_t>& lookups,
                             uint16_t glyph);

}  // namespace vellora::sfnt
