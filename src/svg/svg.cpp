// SVG compilation and replay. Until the compiler lands, no document yields items and nothing is drawn, so
// pictures keep their place in the layout but stay empty.
#include "svg/svg.h"

namespace vellora::svg {

std::vector<CompiledItem> compile_svg(std::string_view, types::Pt, types::Pt) { return {}; }

void render_compiled_items(const std::vector<CompiledItem>&, canvas::Canvas&, types::Pt, types::Pt) {}

}  // namespace vellora::svg
