// The sequential and in-memory batches: many documents into one PDF, one after another or all at once on the
// worker pool, merged in memory or streamed into a file.
#include <optional>
#include <utility>
#include <vector>

#include "base/pool.h"
#include "lib/finalize.h"
#include "lib/output_file.h"
#include "lib/pipeline.h"
#include "lib/render_context.h"
#include "lib/vellora.h"
#include "pdf/writer.h"

namespace vellora {

namespace {

// Lets the pages go on the pool: freeing every command of a large merged document is otherwise a serial tail
// after the parallel renders.
void release_pages(canvas::Document& document) {
  // Each page's command vector is swapped with an empty one, so its memory is freed inside the
  // pool task. The pages stay in place with empty command lists.
  base::parallel_for(document.pages.size(),
                     [&](size_t i) { std::vector<canvas::Command>().swap(document.pages[i].commands); });
}

// The merged document as PDF bytes in memory.
base::Result<std::string> merged_to_pdf(const Vellora& engine, std::vector<canvas::Document> documents) {
  // Merging consumes the list. If it fails, that error is returned before any PDF work.
  auto merged = merge_documents(std::move(documents));
  if (!merged) return base::make_error(std::move(merged).error());
  // The PDF is built with the engine's font registry, PDF options and both logs, the same inputs
  // the streaming writer gets.
  auto bytes = pdf::document_to_pdf_with_metrics_and_registry_with_logs(
      *merged, engine.font_registry(), engine.pdf_options(), engine.debug_log(), engine.perf_log());
  // Pages are released before the write result is checked, so their memory is freed on both the
  // success and failure paths.
  release_pages(*merged);
  // PDF writer errors are wrapped as I/O errors.
  if (!bytes) return base::make_error(error::VelloraError::io(std::move(bytes).error()));
  return std::move(bytes).value();
}

// Writes the summary under `context` and flushes both logs (a successful sequential batch).
void summarize(const Vellora& engine, std::string_view context) {
  // Either log may be absent. The debug log gets the summary before its flush, while the perf log
  // is only flushed.
  if (const auto& debug = engine.debug_log()) {
    debug->emit_summary(context);
    debug->flush();
  }
  if (const auto& perf = engine.perf_log()) perf->flush();
}

// Opens a streaming PDF writer on the given descriptor with one page size. Creation failures
// become I/O errors.
base::Result<pdf::PdfStreamWriter> open_stream_writer(const Vellora& engine, int fd, types::Size size) {
  auto writer = pdf::PdfStreamWriter::create(pdf::Sink::file(fd), size.width, size.height, engine.font_registry(),
                                             engine.pdf_options(), engine.debug_log(), engine.perf_log());
  if (!writer) return base::make_error(error::VelloraError::io(std::move(writer).error()));
  return std::move(writer).value();
}

// Every document of the list through the pipeline on the pool, each outcome in its input slot.
std::vector<std::optional<base::Result<PipelineResult>>> render_all_parallel(const Vellora& engine,
                                                                             const std::vector<std::string>& html_list,
                                                                             const RenderContext& ctx) {
  // Slots are made up front, so each task writes only its own element with no locking, and
  // outcomes stay in input order whatever order the renders finish in.
  std::vector<std::optional<base::Result<PipelineResult>>> outcomes(html_list.size());
  base::parallel_for(html_list.size(), [&](size_t i) {
    // Every task reads the one shared context (page templates and resolver) and passes its own
    // index i as the document's position.
    outcomes[i].emplace(engine.render_to_document_and_page_data_with_resolver_and_report_at(
        i, html_list[i], ctx.page_templates, ctx.resolver, nullptr));
  });
  return outcomes;
}

}  // namespace

// Renders one document after another with a single context built from css. The first failing
// document's error is returned, and no PDF is made.
base::Result<std::string> Vellora::render_many_to_buffer(const std::vector<std::string>& html_list,
                                                         std::string_view css) const {
  lib::PublicCallScope scope(*this);
  // std::nullopt instead of an index builds one context that every document shares.
  RenderContext ctx = build_render_context(css, std::nullopt);
  std::vector<canvas::Document> documents;
  documents.reserve(html_list.size());
  for (size_t i = 0; i < html_list.size(); ++i) {
    // Only the document is kept; the page data of each result is dropped.
    auto r = render_to_document_and_page_data_with_resolver_and_report_at(i, html_list[i], ctx.page_templates,
                                                                          ctx.resolver, nullptr);
    if (!r) return base::make_error(std::move(r).error());
    documents.push_back(std::move(r->document));
  }
  auto bytes = merged_to_pdf(*this, std::move(documents));
  // A failed PDF returns here, so the summary and log flushes happen only on success.
  if (!bytes) return bytes;
  summarize(*this, "render_many_to_buffer");
  return bytes;
}

// Each job carries its own CSS, so each gets its own context built with the job's index. Unlike
// render_many_to_buffer, this writes no summary.
base::Result<std::string> Vellora::render_many_to_buffer_with_css(
    const std::vector<std::pair<std::string, std::string>>& jobs) const {
  lib::PublicCallScope scope(*this);
  std::vector<canvas::Document> documents;
  documents.reserve(jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i) {
    RenderContext ctx = build_render_context(jobs[i].second, i);
    auto r = render_to_document_and_page_data_with_resolver_and_report_at(i, jobs[i].first, ctx.page_templates,
                                                                          ctx.resolver, nullptr);
    if (!r) return base::make_error(std::move(r).error());
    documents.push_back(std::move(r->document));
  }
  return merged_to_pdf(*this, std::move(documents));
}

// All documents render before any result is checked. On failure, the error returned is that of the
// first failing slot in input order, and it comes only after every render has finished.
base::Result<std::string> Vellora::render_many_to_buffer_parallel(const std::vector<std::string>& html_list,
                                                                  std::string_view css) const {
  lib::PublicCallScope scope(*this);
  RenderContext ctx = build_render_context(css, std::nullopt);
  auto outcomes = render_all_parallel(*this, html_list, ctx);
  std::vector<canvas::Document> documents;
  documents.reserve(outcomes.size());
  for (auto& o : outcomes) {
    // The optional was filled by its pool task, so *o is the render result itself.
    if (!*o) return base::make_error(std::move(*o).error());
    documents.push_back(std::move((*o)->document));
    // Dropping the rest of each outcome as soon as its document is taken keeps the leftovers from
    // piling up while the list is walked.
    o.reset();
  }
  return merged_to_pdf(*this, std::move(documents));
}

// Streams each document into the file as soon as it renders, so only one rendered document is held
// at a time. Returns the count the writer's finish reports.
base::Result<uint64_t> Vellora::render_many_to_file(const std::vector<std::string>& html_list, std::string_view css,
                                                    const std::string& path) const {
  lib::PublicCallScope scope(*this);
  // The file is opened before rendering, so a bad path fails before any work.
  auto file = lib::OutputFile::open(path);
  if (!file) return base::make_error(std::move(file).error());
  RenderContext ctx = build_render_context(css, std::nullopt);
  // The writer's page size comes from the first page template. With no template, nothing is
  // rendered.
  if (ctx.page_templates.empty()) return base::make_error(error::VelloraError::no_page_template());
  auto writer = open_stream_writer(*this, file->fd(), ctx.page_templates.at(0).page_size);
  if (!writer) return base::make_error(std::move(writer).error());
  for (size_t i = 0; i < html_list.size(); ++i) {
    auto r = render_to_document_and_page_data_with_resolver_and_report_at(i, html_list[i], ctx.page_templates,
                                                                          ctx.resolver, nullptr);
    if (!r) return base::make_error(std::move(r).error());
    // Documents reach the writer with their index, in input order.
    if (auto added = writer->add_document(i, r->document); !added) {
      return base::make_error(error::VelloraError::io(std::move(added).error()));
    }
  }
  auto written = writer->finish();
  if (!written) return base::make_error(error::VelloraError::io(std::move(written).error()));
  summarize(*this, "render_many_to_writer");
  return *written;
}

// The writer's page size is the first job's first template size when there is one, otherwise the
// engine's page_size_. With no jobs, the writer opens with page_size_ and finishes with no
// documents.
base::Result<uint64_t> Vellora::render_many_to_file_with_css(
    const std::vector<std::pair<std::string, std::string>>& jobs, const std::string& path) const {
  lib::PublicCallScope scope(*this);
  auto file = lib::OutputFile::open(path);
  if (!file) return base::make_error(std::move(file).error());
  // The writer's page size comes from the first job's CSS; that context is built again for the first job.
  types::Size size = page_size_;
  if (!jobs.empty()) {
    RenderContext first = build_render_context(jobs[0].second, 0);
    if (!first.page_templates.empty()) size = first.page_templates.at(0).page_size;
  }
  auto writer = open_stream_writer(*this, file->fd(), size);
  if (!writer) return base::make_error(std::move(writer).error());
  for (size_t i = 0; i < jobs.size(); ++i) {
    // Each job's context is built from its own CSS; for job 0 this repeats the context built
    // above.
    RenderContext ctx = build_render_context(jobs[i].second, i);
    auto r = render_to_document_and_page_data_with_resolver_and_report_at(i, jobs[i].first, ctx.page_templates,
                                                                          ctx.resolver, nullptr);
    if (!r) return base::make_error(std::move(r).error());
    if (auto added = writer->add_document(i, r->document); !added) {
      return base::make_error(error::VelloraError::io(std::move(added).error()));
    }
  }
  auto written = writer->finish();
  if (!written) return base::make_error(error::VelloraError::io(std::move(written).error()));
  return *written;
}

// Renders every document on the pool, then merges them and writes the whole merged document to the
// file descriptor. Returns the writer's count and each input's page data in input order.
base::Result<std::pair<uint64_t, std::vector<std::optional<page_data::PageDataContext>>>>
Vellora::render_many_to_file_parallel_with_page_data(const std::vector<std::string>& html_list,
                                                     std::string_view css, const std::string& path) const {
  lib::PublicCallScope scope(*this);
  auto file = lib::OutputFile::open(path);
  if (!file) return base::make_error(std::move(file).error());
  RenderContext ctx = build_render_context(css, std::nullopt);
  auto outcomes = render_all_parallel(*this, html_list, ctx);
  std::vector<canvas::Document> documents;
  std::vector<std::optional<page_data::PageDataContext>> page_data;
  documents.reserve(outcomes.size());
  page_data.reserve(outcomes.size());
  for (auto& o : outcomes) {
    if (!*o) return base::make_error(std::move(*o).error());
    documents.push_back(std::move((*o)->document));
    // Page data is kept per document, even when empty, so its index still matches the input list.
    page_data.push_back(std::move((*o)->page_data));
    o.reset();
  }
  auto merged = merge_documents(std::move(documents));
  if (!merged) return base::make_error(std::move(merged).error());
  auto written = pdf::document_to_pdf_with_metrics_and_registry_to_writer_with_logs(
      *merged, font_registry_, pdf_options_, file->fd(), debug_log_, perf_log_);
  // As in merged_to_pdf, pages are freed on the pool before the write result is checked.
  release_pages(*merged);
  if (!written) return base::make_error(error::VelloraError::io(std::move(written).error()));
  return std::make_pair(*written, std::move(page_data));
}

}  // namespace vellora
