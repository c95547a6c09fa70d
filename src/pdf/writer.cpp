// Writer construction, adding documents page by page (content stream, page object, page-tree nodes), content
// stream compression (a document's pages emitted and deflated together on the worker pool), and the two
// one-shot operations.
#include "pdf/writer.h"

#include <algorithm>

#include "base/pool.h"
#include "flate_native/deflate.h"
#include "pdf/detail/render_state.h"
#include "pdf/fonts.h"
#include "pdf/limits.h"
#include "pdf/metadata.h"

namespace vellora::pdf {

namespace {

base::Err<base::IoError> invalid_input(std::string message) {
  return base::make_error(base::IoError::custom(std::move(message)));
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool blank_only(std::string_view s) {
  for (char c : s) {
    if (!is_blank(c)) return false;
  }
  return true;
}

bool sizes_match(types::Pt a, types::Pt b) {
  int64_t d = (a - b).to_milli();
  return d <= kPageSizeToleranceMilli && d >= -kPageSizeToleranceMilli;
}

}  // namespace

const char* to_word(PdfVersion v) { return v == PdfVersion::V2_0 ? "2.0" : "1.7"; }
const char* to_word(ColorSpace c) { return c == ColorSpace::Cmyk ? "cmyk" : "rgb"; }
const char* to_word(PdfProfile p) {
  switch (p) {
    case PdfProfile::Pdfa2b: return "pdfa2b";
    case PdfProfile::Pdfx4: return "pdfx4";
    case PdfProfile::Tagged: return "tagged";
    case PdfProfile::None: break;
  }
  return "none";
}

namespace {

// The three tests a given output intent must pass, the messages naming the profile.
IoResult check_output_intent(const OutputIntent& oi, const std::string& word) {
  if (oi.icc_profile.empty()) return invalid_input(word + " output intent ICC profile cannot be empty");
  if (oi.n_components != 1 && oi.n_components != 3 && oi.n_components != 4) {
    return invalid_input(word + " output intent n_components must be one of 1, 3, or 4 (got " +
                         std::to_string(oi.n_components) + ")");
  }
  if (blank_only(oi.identifier)) return invalid_input(word + " output intent identifier cannot be empty");
  return {};
}

}  // namespace

IoResult validate_pdfx4_output_intent(const PdfOptions& options) {
  if (options.pdf_profile != PdfProfile::Pdfx4) return {};
  if (!options.output_intent) return invalid_input("pdfx4 requires an output intent");
  return check_output_intent(*options.output_intent, "pdfx4");
}

IoResult validate_pdfa2b_options(const PdfOptions& options) {
  if (options.pdf_profile != PdfProfile::Pdfa2b) return {};
  if (options.pdf_version != PdfVersion::V1_7) return invalid_input("pdfa2b requires pdf_version 1.7");
  if (options.output_intent) return check_output_intent(*options.output_intent, "pdfa2b");
  if (options.color_space == ColorSpace::Cmyk) return invalid_input("pdfa2b with cmyk output requires an output intent");
  if (builtin_srgb_icc_profile().empty()) return invalid_input("pdfa2b could not make the built-in sRGB profile");
  return {};
}

bool writes_file_id(const PdfOptions& options) {
  return options.pdf_profile == PdfProfile::Pdfa2b || options.pdf_profile == PdfProfile::Pdfx4 ||
         options.pdf_version == PdfVersion::V2_0;
}

std::string page_box_entries(PdfProfile profile, types::Pt width, types::Pt height) {
  if (profile != PdfProfile::Pdfx4) return {};
  const std::string box = "[0 0 " + format_pt(width) + " " + format_pt(height) + "]";
  return " /TrimBox " + box + " /BleedBox " + box + " /CropBox " + box;
}

base::Result<PdfStreamWriter, base::IoError> PdfStreamWriter::create(
    Sink sink, types::Pt page_width, types::Pt page_height, std::shared_ptr<const font::FontRegistry> registry,
    PdfOptions options, std::optional<debug::DebugLogger> debug, std::optional<perf::PerfLogger> perf) {
  if (auto r = validate_pdfx4_output_intent(options); !r) return base::make_error(std::move(r).error());
  if (auto r = validate_pdfa2b_options(options); !r) return base::make_error(std::move(r).error());
  // The file identifier is a digest of every byte before the trailer: the same input always gives the same file.
  if (writes_file_id(options)) sink.start_digest();
  const char* header = options.pdf_version == PdfVersion::V2_0 ? "%PDF-2.0\n" : "%PDF-1.7\n";
  if (auto r = sink.write(header); !r) return base::make_error(std::move(r).error());
  if (auto r = sink.write("%\xE2\xE3\xCF\xD3\n"); !r) return base::make_error(std::move(r).error());
  PdfStreamWriter w(sink);
  w.offsets.assign(4, 0);
  w.options = std::move(options);
  w.page_width = page_width;
  w.page_height = page_height;
  w.font_registry = std::move(registry);
  w.debug = std::move(debug);
  w.perf = std::move(perf);
  return w;
}

uint64_t PdfStreamWriter::allocate_objects(uint64_t k) {
  const uint64_t first = next_object_id;
  next_object_id = saturating_add(next_object_id, k);
  if (offsets.size() < next_object_id) offsets.resize(next_object_id, 0);
  return first;
}

IoResult PdfStreamWriter::write_content_stream_object(uint64_t n, std::string_view entries, std::string_view bytes) {
  if (!compresses(bytes.size())) {
    content_raw_bytes = saturating_add(content_raw_bytes, bytes.size());
    content_encoded_bytes = saturating_add(content_encoded_bytes, bytes.size());
    return write_pdf_stream_object(sink, bytes_written, offsets, n, entries, bytes);
  }
  return write_deflated_stream_object(n, entries, bytes.size(), flate_native::zlib_deflate_parallel(bytes));
}

IoResult PdfStreamWriter::write_deflated_stream_object(uint64_t n, std::string_view entries, uint64_t raw_bytes,
                                                       std::string_view deflated) {
  content_raw_bytes = saturating_add(content_raw_bytes, raw_bytes);
  content_encoded_bytes = saturating_add(content_encoded_bytes, deflated.size());
  content_compressed_streams = saturating_add(content_compressed_streams, 1);
  std::string e(entries);
  size_t b = e.find_first_not_of(" \t\n\r\f\v");
  e = b == std::string::npos ? std::string() : e.substr(b, e.find_last_not_of(" \t\n\r\f\v") - b + 1);
  e = e.empty() ? "/Filter /FlateDecode" : e + " /Filter /FlateDecode";
  return write_pdf_stream_object(sink, bytes_written, offsets, n, e, deflated);
}

// A page's content stream set aside during a run: where it belongs among the staged bytes, its page and what
// resolving its commands found, then its text and, when compressed, its deflated bytes.
struct PdfStreamWriter::DeferredStream {
  uint64_t staged_at = 0;
  uint64_t object = 0;
  const canvas::Page* page = nullptr;
  uint64_t page_index = 0;
  std::vector<Resolved> resolved;
  std::string content;
  uint64_t raw_bytes = 0;
  std::string deflated;
  bool compressed = false;
  IoResult emitted;
};

IoResult PdfStreamWriter::write_page(const canvas::Page& page, const std::string& media,
                                     std::vector<DeferredStream>* deferred) {
  if (!current_page_node || current_page_node->kids.size() >= kPagesPerNode) {
    if (current_page_node) page_nodes.push_back(std::move(*current_page_node));
    current_page_node = PdfPageNode{};
    current_page_node->kids.reserve(kPagesPerNode);
    current_page_node->id = allocate_objects(1);
  }
  const uint64_t c = allocate_objects(2);
  const uint64_t p = c + 1;
  current_page_node->kids.push_back(p);
  const uint64_t node = current_page_node->id;
  const uint64_t page_index = page_ids.size();
  if (deferred) {
    // The resources the page meets are written now, in order; its content stream goes after them.
    DeferredStream d;
    std::string none;
    if (auto r = render_into(page.commands, page_height, true, page_index, 0, none, Pass::Resolve, &d.resolved);
        !r) {
      return r;
    }
    d.staged_at = bytes_written;  // while staging, bytes_written counts the staged bytes from the run's start
    d.object = c;
    d.page = &page;
    d.page_index = page_index;
    deferred->push_back(std::move(d));
  } else {
    auto content = render_commands(page.commands, page_height, true, page_index);
    if (!content) return base::make_error(std::move(content).error());
    if (auto r = write_content_stream_object(c, "", *content); !r) return r;
  }
  page_ids.push_back(p);
  std::string body = "<< /Type /Page /Parent " + std::to_string(node) + " 0 R" + media + " /Resources 3 0 R" +
                     " /Contents " + std::to_string(c) + " 0 R";
  if (options.pdf_profile == PdfProfile::Tagged) {
    body += " /StructParents " + std::to_string(page_index) + " /Tabs /S";
  }
  body += " >>";
  return write_pdf_object(sink, bytes_written, offsets, p, body);
}

// The run resolves its pages in order (resources are numbered and written as they are met) into memory, with
// each page's content stream left out and noted at its place. The pages' content text is then emitted and
// deflated on the pool, the staged bytes go out with each stream put back at its place, and the offsets of the
// staged objects move by the streams' sizes before them.
base::Result<size_t, base::IoError> PdfStreamWriter::write_page_run(const std::vector<canvas::Page>& pages,
                                                                    size_t first, const std::string& media) {
  std::string staged;
  const uint64_t start = bytes_written;
  const uint64_t first_object = next_object_id;
  std::vector<DeferredStream> deferred;
  size_t end = first;
  IoResult rendered;
  {
    // The writer's own sink comes back on every way out of the block.
    struct SinkSwap {
      Sink& sink;
      const Sink target;
      ~SinkSwap() { sink = target; }
    } swap{sink, sink};
    sink = Sink::memory(staged);
    uint64_t commands = 0;
    for (; end < pages.size() && end - first < kDeflateRunPages && commands < kDeflateRunCommands; ++end) {
      const size_t before = deferred.size();
      rendered = write_page(pages[end], media, &deferred);
      if (deferred.size() > before) {
        deferred.back().staged_at -= start;
        commands += pages[end].commands.size();
      }
      if (!rendered) break;
    }
  }
  // Emitting reads only what the run resolved and changes nothing shared; each page fills only its own slot.
  base::parallel_for(deferred.size(), [&](size_t i) {
    DeferredStream& d = deferred[i];
    d.emitted = render_into(d.page->commands, page_height, true, d.page_index, 0, d.content, Pass::Emit, &d.resolved);
    d.raw_bytes = d.content.size();
    if (d.emitted && compresses(d.raw_bytes)) {
      d.deflated = flate_native::zlib_deflate_parallel(d.content);
      d.content = std::string();
      d.compressed = true;
    }
  });

  bytes_written = start;
  std::vector<uint64_t> moved_by;  // bytes of the streams up to and including each one
  moved_by.reserve(deferred.size());
  size_t from = 0;
  const auto write_staged = [&](uint64_t to_at) -> IoResult {
    const size_t to = static_cast<size_t>(to_at);
    if (to == from) return {};
    if (auto r = sink.write(std::string_view(staged).substr(from, to - from)); !r) return r;
    bytes_written = saturating_add(bytes_written, to - from);
    from = to;
    return {};
  };
  for (DeferredStream& d : deferred) {
    if (!d.emitted) return base::make_error(std::move(d.emitted).error());
  }
  for (DeferredStream& d : deferred) {
    if (auto r = write_staged(d.staged_at); !r) return base::make_error(std::move(r).error());
    const uint64_t before = bytes_written;
    IoResult written = d.compressed ? write_deflated_stream_object(d.object, "", d.raw_bytes, d.deflated)
                                    : write_content_stream_object(d.object, "", d.content);
    if (!written) return base::make_error(std::move(written).error());
    moved_by.push_back((moved_by.empty() ? 0 : moved_by.back()) + (bytes_written - before));
    d.content = std::string();
    d.deflated = std::string();
  }
  if (auto r = write_staged(staged.size()); !r) return base::make_error(std::move(r).error());

  // Objects staged in this run (all numbered in it; fonts and page-tree nodes numbered here are written at finish
  // and still have no offset) move by the streams written before their staged place.
  size_t next_deferred = 0;
  for (uint64_t n = first_object; n < next_object_id && n < offsets.size(); ++n) {
    if (next_deferred < deferred.size() && deferred[next_deferred].object == n) {
      ++next_deferred;
      continue;
    }
    if (offsets[n] < start) continue;
    const uint64_t at = offsets[n] - start;
    const auto after = std::upper_bound(deferred.begin(), deferred.end(), at,
                                        [](uint64_t v, const DeferredStream& d) { return v < d.staged_at; });
    const size_t k = static_cast<size_t>(after - deferred.begin());
    if (k > 0) offsets[n] = saturating_add(offsets[n], moved_by[k - 1]);
  }
  if (!rendered) return base::make_error(std::move(rendered).error());
  return end;
}

IoResult PdfStreamWriter::add_document(uint64_t id, const canvas::Document& document) {
  if (!sizes_match(document.page_size.width, page_width) || !sizes_match(document.page_size.height, page_height)) {
    return invalid_input("mixed page sizes are not supported in a single PDF stream");
  }
  std::vector<const std::vector<canvas::Command>*> pages;
  pages.reserve(document.pages.size());
  for (const auto& p : document.pages) pages.push_back(&p.commands);
  if (auto r = validate_pdfx4_font_embedding(pages, font_registry.get(), options.pdf_profile); !r) return r;
  doc_id = id;
  tj_cache.clear();
  const std::string media = " /MediaBox [0 0 " + format_pt(page_width) + " " + format_pt(page_height) + "]" +
                            page_box_entries(options.pdf_profile, page_width, page_height);
  // Several pages to compress and threads to do it: their content streams are deflated at once on the pool.
  if (options.compress && document.pages.size() > 1 && base::pool_concurrency() > 1) {
    for (size_t first = 0; first < document.pages.size();) {
      auto end = write_page_run(document.pages, first, media);
      if (!end) return base::make_error(std::move(end).error());
      first = *end;
    }
    return {};
  }
  for (const auto& page : document.pages) {
    if (auto r = write_page(page, media, nullptr); !r) return r;
  }
  return {};
}

base::Result<std::string, base::IoError> document_to_pdf_with_metrics_and_registry_with_logs(
    const canvas::Document& document, std::shared_ptr<const font::FontRegistry> registry, const PdfOptions& options,
    std::optional<debug::DebugLogger> debug, std::optional<perf::PerfLogger> perf) {
  std::string bytes;
  auto w = PdfStreamWriter::create(Sink::memory(bytes), document.page_size.width, document.page_size.height,
                                   std::move(registry), options, std::move(debug), std::move(perf));
  if (!w) return base::make_error(std::move(w).error());
  if (auto r = w->add_document(0, document); !r) return base::make_error(std::move(r).error());
  auto total = w->finish();
  if (!total) return base::make_error(std::move(total).error());
  return bytes;
}

base::Result<uint64_t, base::IoError> document_to_pdf_with_metrics_and_registry_to_writer_with_logs(
    const canvas::Document& document, std::shared_ptr<const font::FontRegistry> registry, const PdfOptions& options,
    int fd, std::optional<debug::DebugLogger> debug, std::optional<perf::PerfLogger> perf) {
  auto w = PdfStreamWriter::create(Sink::file(fd), document.page_size.width, document.page_size.height,
                                   std::move(registry), options, std::move(debug), std::move(perf));
  if (!w) return base::make_error(std::move(w).error());
  if (auto r = w->add_document(0, document); !r) return base::make_error(std::move(r).error());
  return w->finish();
}

}  // namespace vellora::pdf
