// Layout passes: story, pagination under the thread's perf context, convergence by document hash, and the
// jit.layout_strategy line.
#include "lib/layout_driver.h"

#include <string>
#include <utility>

#include "doc_template/doc_template.h"
#include "lib/clock.h"
#include "lib/document_hash.h"
#include "lib/json_line.h"

namespace vellora::lib {

namespace {

// Installs the thread's perf context for one pass and puts the previous one back on every path.
class PerfContextScope {
 public:
  // std::exchange saves the current context and installs the new one in one step. An empty
  // optional installs "no context".
  explicit PerfContextScope(std::optional<flowable::PerfContext> ctx)
      : saved_(std::exchange(flowable::PERF_CTX, std::move(ctx))) {}
  // This restores on every exit from the scope, including when build returns an error.
  ~PerfContextScope() { flowable::PERF_CTX = std::move(saved_); }
  // Copying is refused, so the saved context is restored exactly once.
  PerfContextScope(const PerfContextScope&) = delete;
  PerfContextScope& operator=(const PerfContextScope&) = delete;

 private:
  std::optional<flowable::PerfContext> saved_;
};

struct PassOutput {
  canvas::Document document;
  double story_ms = 0;
  double layout_ms = 0;
};

// One pass builds a fresh story from the factory and paginates it. Story time and layout time are
// measured separately. Missing glyphs of this pass only go to `pass_collector`, which may be null.
base::Result<PassOutput> run_pass(const Vellora& engine, size_t doc_index, const StoryFactory& story_factory,
                                  const page_template::PageTemplates& templates,
                                  glyph_report::GlyphReport* pass_collector) {
  PassOutput out;
  const auto story_start = Clock::now();
  base::Result<StoryBoxes> story = story_factory(pass_collector);
  if (!story) return base::make_error(std::move(story).error());
  out.story_ms = elapsed_ms(story_start);

  // The template gets a document id only when debug logging is on.
  const std::optional<uint64_t> doc_id = engine.debug_log() ? std::optional<uint64_t>(doc_index) : std::nullopt;
  doc_template::DocTemplate doc(doc_id, templates, std::move(story).value(), engine.debug_log());
  const auto layout_start = Clock::now();
  std::optional<flowable::PerfContext> ctx;
  // A perf context is installed only when a perf log exists; otherwise the global is cleared for
  // the pass.
  if (engine.perf_log()) ctx = flowable::PerfContext{static_cast<uint64_t>(doc_index), *engine.perf_log()};
  // The lambda ends the scope right after build, so the previous context is back before the error
  // check and the timing.
  base::Result<canvas::Document> doc_result = [&] {
    PerfContextScope scope(std::move(ctx));
    return doc.build();
  }();
  if (!doc_result) return base::make_error(std::move(doc_result).error());
  out.document = std::move(doc_result).value();
  out.layout_ms = elapsed_ms(layout_start);
  return out;
}

}  // namespace

// Eager runs exactly one pass, which counts as converged. Lazy runs up to the pass limit, stopping
// early when a pass hashes equal to the one before it. After the first pass, Lazy also stops once
// the time budget is spent. For example, with a limit of 3, hashes A, B, B give 3 converged
// passes, and A, B, C give 3 unconverged ones.
base::Result<LayoutResult> run_layout_passes(const Vellora& engine, size_t doc_index, const StoryFactory& story,
                                             const page_template::PageTemplates& templates,
                                             glyph_report::GlyphReport* collector) {
  const auto start = Clock::now();
  const bool lazy = engine.layout_strategy() == LayoutStrategy::Lazy;
  const size_t pass_limit = layout_pass_limit(engine);

  LayoutResult result;
  // This keeps only the last pass's glyph report, so missing glyphs from earlier passes do not
  // accumulate.
  glyph_report::GlyphReport kept_glyphs;
  size_t passes = 0;
  // The initial 0 is never compared, because the test below needs passes > 1.
  uint64_t previous_hash = 0;
  bool converged = false;
  bool budget_hit = false;
  while (true) {
    // The budget is checked only before starting a further pass. The first pass always runs, and a
    // pass that has started may overrun the budget.
    if (lazy && passes > 0 && elapsed_ms(start) >= engine.lazy_budget_ms()) {
      budget_hit = true;
      break;
    }
    glyph_report::GlyphReport pass_glyphs;
    auto pass = run_pass(engine, doc_index, story, templates, collector ? &pass_glyphs : nullptr);
    if (!pass) return base::make_error(std::move(pass).error());
    result.story_ms += pass->story_ms;
    result.layout_ms += pass->layout_ms;
    ++passes;
    // Each pass replaces the previous document, so the result is always the last pass's.
    result.document = std::move(pass->document);
    if (collector) kept_glyphs = std::move(pass_glyphs);
    // Only a later pass compares hashes, so the last pass the limit allows (every Eager pass) needs none.
    if (!lazy) {
      converged = true;
      break;
    }
    // With a Lazy limit of 1, no hash is computed and converged stays false.
    if (passes == 1 && passes == pass_limit) break;
    const uint64_t hash = document_hash(result.document);
    if (passes > 1 && hash == previous_hash) {
      converged = true;
      break;
    }
    // Reaching the limit without two equal consecutive hashes leaves converged false.
    if (passes == pass_limit) break;
    previous_hash = hash;
  }
  const double total_ms = elapsed_ms(start);

  if (const auto& debug = engine.debug_log()) {
    std::string line = "{\"type\":\"jit.layout_strategy\",\"doc_id\":";
    line += std::to_string(doc_index);
    line += ",\"strategy\":\"";
    line += to_word(engine.layout_strategy());
    line += "\",\"pass_limit\":";
    line += std::to_string(pass_limit);
    line += ",\"passes\":";
    line += std::to_string(passes);
    line += ",\"converged\":";
    append_json_bool(line, converged);
    line += ",\"budget_ms\":";
    append_json_fixed3(line, engine.lazy_budget_ms());
    line += ",\"elapsed_ms\":";
    append_json_fixed3(line, total_ms);
    line += ",\"budget_hit\":";
    append_json_bool(line, budget_hit);
    line += '}';
    debug->log_json(line);
    debug->increment("jit.layout.strategy", 1);
    // Only Lazy can fail to converge, since Eager always sets converged.
    if (lazy && !converged) debug->increment("jit.known_loss.lazy_layout_no_convergence", 1);
  }
  if (const auto& perf = engine.perf_log()) {
    const uint64_t id = doc_index;
    perf->log_span_ms("layout.strategy", id, total_ms);
    // The booleans are logged as counts of 0 or 1.
    perf->log_counts("layout.strategy", id,
                     {{"passes", passes},
                      {"pass_limit", pass_limit},
                      {"converged", converged ? 1u : 0u},
                      {"budget_hit", budget_hit ? 1u : 0u}});
  }
  // This is reached only on success. An error from any pass returns earlier and leaves the
  // caller's collector untouched.
  if (collector) *collector = std::move(kept_glyphs);
  return result;
}

// Lazy is raised to at least 1 when lazy_max_passes is 0; Eager is always 1.
size_t layout_pass_limit(const Vellora& engine) {
  return engine.layout_strategy() == LayoutStrategy::Lazy ? std::max<size_t>(engine.lazy_max_passes(), 1) : 1;
}

// The DOM is parsed once and kept, and each pass rebuilds its story from it. The parse time goes
// to the first story built and is also added once to the total story time.
base::Result<LayoutResult> run_layout_passes_on(const Vellora& engine, size_t doc_index, ParsedHtml parsed,
                                                const page_template::PageTemplates& templates,
                                                const style::StyleResolver& resolver,
                                                glyph_report::GlyphReport* collector) {
  const size_t pass_limit = layout_pass_limit(engine);
  // The DOM moves into the optional so it can be released early. parsed.parse_ms is still read
  // afterwards.
  std::optional<html::Dom> snapshot(std::move(parsed.dom));
  std::optional<double> parse_ms = parsed.parse_ms;
  size_t built = 0;
  // When Lazy stops before the limit, `built` never reaches it, and the DOM lives until this
  // factory is gone.
  const StoryFactory story = [&](glyph_report::GlyphReport* missing) -> base::Result<StoryBoxes> {
    // std::exchange hands parse_ms to the first build only; later builds get nullopt.
    StoryBoxes boxes = story_from_dom(*snapshot, resolver, engine.font_registry(), engine.assets(), missing,
                                      engine.svg_form_xobjects(), engine.svg_raster_fallback(), engine.perf_log(),
                                      static_cast<uint64_t>(doc_index), std::exchange(parse_ms, std::nullopt));
    // The story holds everything layout needs from the document; no pass beyond the limit reads it again.
    if (++built == pass_limit) snapshot.reset();
    return boxes;
  };
  base::Result<LayoutResult> result = run_layout_passes(engine, doc_index, story, templates, collector);
  // This is added once, however many passes ran.
  if (result) result->story_ms += parsed.parse_ms;
  return result;
}

}  // namespace vellora::lib

namespace vellora {

base::Result<LayoutResult> Vellora::build_document_with_layout_strategy(size_t doc_index, std::string_view html,
                                                                        const page_template::PageTemplates& templates,
                                                                        const style::StyleResolver& resolver,
                                                                        glyph_report::GlyphReport* collector) const {
  const auto parse_start = lib::Clock::now();
  auto dom = html::Dom::parse(html);
  // A parse error returns before any pass, so no jit.layout_strategy line or layout perf line is
  // written.
  if (!dom) return base::make_error(lib::html_parse_error(std::move(dom).error()));
  lib::ParsedHtml parsed{std::move(dom).value(), lib::elapsed_ms(parse_start)};
  return lib::run_layout_passes_on(*this, doc_index, std::move(parsed), templates, resolver, collector);
}

}  // namespace vellora
