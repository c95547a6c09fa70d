// The SVG compiler's surface as layout uses it: a document compiled once for a box size into drawing items,
// and the replay of those items onto a canvas at the box's corner.
#pragma once

#include <string_view>
#include <vector>

#include "types/pt.h"

namespace vellora::canvas {
class Canvas;
}

namespace vellora::svg {

// One compiled drawing item (an image or a path) in the box's own space. The compiler that makes items is not
// built yet, so for now every document compiles to no items.
struct CompiledItem {
  bool operator==(const CompiledItem&) const = default;
};

// The items of an SVG document fitted into width x height; a document that cannot be read gives none.
std::vector<CompiledItem> compile_svg(std::string_view text, types::Pt width, types::Pt height);

// Appends the drawing commands of the items, offset to (x, y), in list order.
void render_compiled_items(const std::vector<CompiledItem>& items, canvas::Canvas& canvas, types::Pt x,
                           types::Pt y);

}  // namespace vellora::svg
