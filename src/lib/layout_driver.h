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

// The number of passes the engine's layout strategy allows: 1 under Eager, the lazy limit (at least 1) under Lazy.
size_t layout_pass_limit(const Vellora& engine);

// The passes of a parsed document: each pass builds its story from the one snapshot, which is dropped as soon as
// no later pass can read it (right after the story under Eager, after the layout otherwise). The parse's time is
// counted in the story time.
base::Result<LayoutResult> run_layout_passes_on(const Vellora& engine, size_t doc_index, ParsedHtml parsed,
                                                const page_template::PageTemplates& templates,
                                                const style::StyleResolver& resolver,
                                                glyph_report::GlyphReport* collector);

}  // namespace vellora::lib
