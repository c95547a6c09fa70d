// The per-document pipeline with its layout stage supplied by the caller, so that tests and batches can feed
// it documents laid out from any story; and the flush every public engine call runs on return.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "html/asset_lint.h"
#include "lib/story.h"
#include "lib/vellora.h"

namespace vellora::lib {

// Lays the document out from its parse: (document, story ms, layout ms) or an error.
using LayoutStage = std::function<base::Result<LayoutResult>(ParsedHtml parsed)>;

// Parse, asset lint and author-CSS report, layout, page data, template bindings, overlays, plan, finalisation,
// the jit.metrics line and the performance spans, in that order. The one parse serves the lint and the layout
// stage; a document the parser refuses is linted by nobody and fails with its InvalidConfig error after the
// author-CSS report, as its first story would.
base::Result<PipelineResult> run_document_pipeline(const Vellora& engine, size_t doc_index, std::string_view html,
                                                   const LayoutStage& layout, const style::StyleResolver& resolver,
                                                   glyph_report::GlyphReport* missing_glyphs);

// "[vellora][assets] doc {}: {message}{suffix}": the suffix lists the first three details and "..." for more.
std::string asset_warning_stderr_line(size_t doc_index, const html::HtmlAssetWarning& warning);
// {"type":"jit.html_asset_warning","doc_id":D,"kind":…,"message":…,"details":[…]} with every detail.
std::string asset_warning_json(size_t doc_index, const html::HtmlAssetWarning& warning);

// Flushes the debug log when it goes out of scope, on every return path of a public engine call.
class PublicCallScope {
 public:
  explicit PublicCallScope(const Vellora& engine) : engine_(engine) {}
  ~PublicCallScope() { engine_.flush_debug_log(); }
  PublicCallScope(const PublicCallScope&) = delete;
  PublicCallScope& operator=(const PublicCallScope&) = delete;

 private:
  const Vellora& engine_;
};

}  // namespace vellora::lib
