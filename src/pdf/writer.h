// The streaming PDF writer: one file made of any number of documents of drawing commands, written page by page
// onto a borrowed sink, with one shared resource dictionary and everything file-wide written at finish.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "canvas/command.h"
#include "debug/debug_logger.h"
#include "pdf/options.h"
#include "pdf/primitives.h"
#include "pdf/text.h"
#include "perf/perf_logger.h"
#include "types/pt.h"

namespace vellora::font {
class FontRegistry;
struct RegisteredFont;
}  // namespace vellora::font

namespace vellora::pdf {

// One intermediate page-tree node: at most 256 page object numbers, and its own number.
struct PdfPageNode {
  std::vector<uint64_t> kids;
  uint64_t id = 0;
};

// One structure element met on a page of the tagged profile.
struct TagRecord {
  std::optional<size_t> parent;
  std::string role;
  std::optional<std::string> alt;
  std::optional<std::string> scope;
  std::optional<uint32_t> mcid;
  std::optional<uint32_t> table_id;
  std::optional<uint16_t> col_index;
  uint64_t page_index = 0;
  bool operator==(const TagRecord&) const = default;
};

// How a font is written: a standard font by name, a simple embedded font, or a composite glyph-id font.
enum class StreamFontKind : uint8_t { Base14 = 0, Simple = 1, Type0 = 2 };

// One font of the file, registered at its first use.
struct StreamFont {
  // The registered font text is shaped with (composite fonts only); the registry outlives the writer's use.
  const font::RegisteredFont* face = nullptr;
  std::string canonical_name;
  std::string resource_name;
  uint64_t first_object_id = 0;
  std::map<uint16_t, std::string> used_glyphs;
  bool two_byte = false;
  bool registered = false;  // a registered font answers to the name; else the viewer's standard font draws it
  StreamFontKind kind = StreamFontKind::Base14;
};

// A written image, kept to recognise a later picture with the same content.
struct ImageEntry {
  std::string name;
  uint64_t object = 0;
  uint32_t width = 0, height = 0;
  std::string color_space, filter;
  std::string samples_digest, mask_digest;  // SHA-256 of the sample and soft-mask bytes
};

// A written form, kept to recognise a later definition with the same body and size.
struct FormEntry {
  std::string name;
  uint64_t object = 0;
  types::Pt width, height;
  std::string body_digest;  // SHA-256 of the content bytes
};

// The writer record. One instance writes one PDF file; it belongs to one thread.
class PdfStreamWriter {
 public:
  // Validates the options, writes the 15-byte header and builds the record.
  static base::Result<PdfStreamWriter, base::IoError> create(Sink sink, types::Pt page_width, types::Pt page_height,
                                                             std::shared_ptr<const font::FontRegistry> registry,
                                                             PdfOptions options,
                                                             std::optional<debug::DebugLogger> debug,
                                                             std::optional<perf::PerfLogger> perf);

  // Appends the document's pages; the page size must match the writer's within 0.01 pt.
  IoResult add_document(uint64_t doc_id, const canvas::Document& document);

  // Writes fonts, resources, page tree, structure tree, metadata, catalog, table and trailer; returns the file size.
  base::Result<uint64_t, base::IoError> finish();

  // Translates commands into content-stream text, writing the resources they need on the way.
  base::Result<std::string, base::IoError> render_commands(const std::vector<canvas::Command>& commands,
                                                           types::Pt flip_height, bool tags, uint64_t page_index);

  // Writes a content stream, compressed when it is long enough and compression is on.
  IoResult write_content_stream_object(uint64_t n, std::string_view entries, std::string_view bytes);
  // True when a content stream of this many bytes is written compressed.
  bool compresses(uint64_t raw_bytes) const { return options.compress && raw_bytes >= options.compress_threshold; }

  // Registers the font of a name at its first use (kind, resource name, reserved numbers).
  IoResult ensure_font(std::string_view name);

  // The name trimmed of white space and quotes, replaced by the registry's primary name when it resolves.
  static std::string canonical_font_name(const font::FontRegistry* registry, std::string_view name);

  // The colour-profile stream of an output intent, uncompressed, with "/N {components}".
  IoResult write_icc_profile_stream_object(uint64_t n, std::string_view bytes, uint8_t components);

  // A font program as a Flate-compressed stream with "/Length1", its length before compression (and
  // "/Subtype /OpenType" for CFF outlines).
  IoResult write_font_file_stream_object(uint64_t n, std::string_view bytes, bool cff);

  // Takes the next k object numbers (saturating) and grows `offsets` to match; returns the first.
  uint64_t allocate_objects(uint64_t k = 1);

  Sink sink;
  std::vector<uint64_t> offsets;
  uint64_t bytes_written = 15;
  uint64_t next_object_id = 4;
  PdfOptions options;
  types::Pt page_width, page_height;
  std::shared_ptr<const font::FontRegistry> font_registry;
  std::optional<debug::DebugLogger> debug;
  std::optional<perf::PerfLogger> perf;

  std::map<std::string, StreamFont> fonts;
  std::map<uint64_t, std::set<std::string>> fonts_by_doc;
  uint64_t doc_id = 0;
  uint64_t next_font_number = 1;

  std::vector<std::pair<std::string, uint64_t>> image_resources;
  std::unordered_map<std::string, std::string> image_names_by_source;
  std::unordered_map<uint64_t, std::vector<ImageEntry>> image_names_by_hash;
  uint64_t next_image_number = 1;
  uint64_t image_bytes = 0;

  std::vector<std::pair<std::string, uint64_t>> form_resources;
  std::unordered_map<std::string, std::string> form_names_by_source;
  std::unordered_map<uint64_t, std::vector<FormEntry>> form_names_by_hash;
  std::unordered_map<std::string, std::pair<types::Pt, types::Pt>> form_sizes;
  uint64_t next_form_number = 1;

  std::vector<std::pair<std::string, uint64_t>> extgstate_resources;
  std::unordered_map<uint32_t, std::string> opacity_extgstates;  // fill permille << 16 | stroke permille
  std::unordered_map<uint8_t, std::string> blend_extgstates;
  uint64_t next_extgstate_number = 1;

  std::vector<std::pair<std::string, uint64_t>> shading_resources;
  // Keyed by the gradient's content key and the height its points are flipped about.
  std::map<std::pair<uint64_t, int64_t>, std::string> shading_names_by_hash;
  uint64_t next_shading_number = 1;

  std::set<std::string> optional_content_groups;
  TjCache tj_cache;
  std::vector<TagRecord> tag_records;
  std::vector<uint64_t> page_ids;
  std::optional<PdfPageNode> current_page_node;
  std::vector<PdfPageNode> page_nodes;
  uint64_t content_raw_bytes = 0;
  uint64_t content_encoded_bytes = 0;
  uint64_t content_compressed_streams = 0;

 private:
  explicit PdfStreamWriter(Sink s) : sink(s) {}
  enum class Pass : uint8_t;
  struct Resolved;
  struct RenderState;
  struct DeferredStream;
  // One page: its content stream and its page object. With `deferred`, the page's commands are only resolved
  // here and its content stream is set aside there, to be emitted later at its place.
  IoResult write_page(const canvas::Page& page, const std::string& media, std::vector<DeferredStream>* deferred);
  // Writes pages [first, end): resolved in order, then their content text emitted and deflated at once on the
  // worker pool; the bytes are those of writing them one by one. Returns where the run ended.
  base::Result<size_t, base::IoError> write_page_run(const std::vector<canvas::Page>& pages, size_t first,
                                                     const std::string& media);
  IoResult write_deflated_stream_object(uint64_t n, std::string_view entries, uint64_t raw_bytes,
                                        std::string_view deflated);
  IoResult render_into(const std::vector<canvas::Command>& commands, types::Pt flip_height, bool tags,
                       uint64_t page_index, int form_depth, std::string& out, Pass pass,
                       std::vector<Resolved>* resolved);
  IoResult render_one(const canvas::Command& command, RenderState& st, std::string& out);
  // The name of an opacity, blend or shading command's graphics resource, made at its first use (null: none).
  IoResult resource_name(const canvas::Command& command, RenderState& st, const std::string*& name);
  // A form's resource name and size as far as it is defined (none when it is not yet).
  Resolved form_of(const std::string& resource_id) const;
  // The structure record of a tag opened on a page of the tagged profile.
  void record_tag(const canvas::BeginTag& c, RenderState& st);
  // Writes a graphics-state object and names it "GS{n}".
  base::Result<std::string, base::IoError> new_extgstate(const std::string& body);
  // The image's resource name, loaded and written at its first use; null when it cannot be loaded.
  IoResult image_name(const canvas::DrawImage& cmd, const std::string*& name);
  IoResult draw_image(const canvas::DrawImage& cmd, RenderState& st, std::string& out);
  IoResult define_form(const canvas::DefineForm& cmd, RenderState& st);
  IoResult draw_string(const canvas::DrawString& cmd, RenderState& st, std::string& out);
  // The string operand of a composite font's run; emitting, it reads what resolving recorded and changes nothing.
  void glyph_operand(StreamFont& font, const RenderState& st, std::string_view text, std::string& out);
  // The debug lines of a simple font's text with characters replaced or drawn by fallbacks.
  void log_winansi_loss(const WinAnsiText& enc, std::string_view font_name, std::string_view text);
  IoResult write_fonts(std::map<std::string, StreamFont>& all_fonts, std::string& font_dict);
  IoResult write_structure_tree(uint64_t& root);
  void log_font_report(const std::map<std::string, StreamFont>& all_fonts,
                       const std::map<uint64_t, std::set<std::string>>& by_doc) const;
};

// Refuses a PDF/X-4 profile without a usable output intent (kind invalid input).
IoResult validate_pdfx4_output_intent(const PdfOptions& options);

// Refuses a PDF/A-2B file that could not meet its profile: a PDF 2.0 header (PDF/A-2 files are PDF 1.7), a
// caller's output intent that is not usable (the PDF/X-4 tests, texts naming pdfa2b), or CMYK output without an
// output intent, since the built-in intent is sRGB.
IoResult validate_pdfa2b_options(const PdfOptions& options);

// The file carries a trailer /ID: PDF/A-2B and PDF/X-4 require one, and PDF 2.0 makes it mandatory.
bool writes_file_id(const PdfOptions& options);

// " /TrimBox [...] /BleedBox [...] /CropBox [...]" covering the page under PDF/X-4; empty otherwise.
std::string page_box_entries(PdfProfile profile, types::Pt width, types::Pt height);

// One document as a whole PDF in memory.
base::Result<std::string, base::IoError> document_to_pdf_with_metrics_and_registry_with_logs(
    const canvas::Document& document, std::shared_ptr<const font::FontRegistry> registry, const PdfOptions& options,
    std::optional<debug::DebugLogger> debug, std::optional<perf::PerfLogger> perf);

// One document as a whole PDF written to an open file descriptor; returns the bytes written.
base::Result<uint64_t, base::IoError> document_to_pdf_with_metrics_and_registry_to_writer_with_logs(
    const canvas::Document& document, std::shared_ptr<const font::FontRegistry> registry, const PdfOptions& options,
    int fd, std::optional<debug::DebugLogger> debug, std::optional<perf::PerfLogger> perf);

}  // namespace vellora::pdf
