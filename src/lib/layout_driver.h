// The layout driver behind Vellora::build_document_with_layout_strategy, with the story supplied by a factory so
// that every pass builds it anew.
#pragma once

#include <cstddef>

#include "base/result.h"
#include "lib/story.h"
#include "lib/vellora.h"
#include "page_template/page_template.h"

namespace vellora::lib {

// Runs one pass under Eager, or passes until two consecutive documents hash equal within the pass limit and the
// time budget under Lazy; writes jit.layout_strategy and the "layout.strategy" perf entries on success.
base::Result<LayoutResult> run_layout_passes(const Vellora& engine, size_t doc_index, const StoryFactory& story,
                                             const page_template::PageTemplates& templates,
                                             glyph_report::GlyphReport* collector);

}  // namespace vellora::lib
