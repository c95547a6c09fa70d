// Completing a streaming PDF: fonts, optional-content groups, the shared resources, page tree, structure tree,
// metadata, output intent, information dictionary, catalog, cross-reference table and trailer, then the logs.
#include <chrono>

#include "debug/json.h"
#include "font/registry.h"
#include "pdf/fonts.h"
#include "pdf/metadata.h"
#include "pdf/shading.h"
#include "pdf/writer.h"

namespace vellora::pdf {

namespace {

// Builds an indirect reference with generation 0, so ref(7) gives "7 0 R"; every object this
// writer emits is referenced this way.
std::string ref(uint64_t n) { return std::to_string(n) + " 0 R"; }

// Writes two lowercase hex digits per byte, high nibble first, so byte 0x3a becomes "3a" and an
// empty input gives an empty string.
std::string hex_digits(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// Zero-pads the byte offset to ten digits and appends the tail, so offset 1234 with " 00000 n \n"
// gives "0000001234 00000 n \n", a 20-byte cross-reference entry; an offset with ten or more
// digits is not padded.
std::string xref_line(uint64_t offset, const char* tail) {
  std::string digits = std::to_string(offset);
  if (digits.size() < 10) digits.insert(0, 10 - digits.size(), '0');
  return digits + tail;
}

}  // namespace

// Emits one JSON line listing, for each document id in ascending order, its font names in set
// order and the number of glyphs used from each.
void PdfStreamWriter::log_font_report(const std::map<std::string, StreamFont>& all_fonts,
                                      const std::map<uint64_t, std::set<std::string>>& by_doc) const {
  std::string line = "{\"type\":\"jit.fonts\",\"docs\":[";
  bool first_doc = true;
  for (const auto& [doc, names] : by_doc) {
    if (!first_doc) line += ',';
    first_doc = false;
    line += "{\"doc_id\":" + std::to_string(doc) + ",\"fonts\":[";
    bool first_font = true;
    for (const auto& name : names) {
      // Fonts are keyed by their normalized name, so the report looks names up the same way; a
      // name with no registered font reports 0 glyphs.
      auto it = all_fonts.find(normalize_font_key(name));
      const uint64_t glyphs = it == all_fonts.end() ? 0 : it->second.used_glyphs.size();
      if (!first_font) line += ',';
      first_font = false;
      line += "{\"name\":\"" + debug::json_escape(name) + "\",\"glyphs\":" + std::to_string(glyphs) + "}";
    }
    line += "]}";
  }
  line += "]}";
  debug->log_json(line);
}

// Takes the tag records out of the writer and allocates n + 2 consecutive ids: record i at first +
// i, the parent tree at first + n and the root at first + n + 1; for example, n = 3 and first = 40
// give records 40 to 42, parent tree 43 and root 44.
IoResult PdfStreamWriter::write_structure_tree(uint64_t& root) {
  std::vector<TagRecord> records = std::move(tag_records);
  tag_records.clear();
  const uint64_t n = records.size();
  const uint64_t first = allocate_objects(saturating_add(n, 2));
  const uint64_t parent_tree = first + n;
  root = first + n + 1;
  std::vector<std::vector<size_t>> children(n);
  for (size_t i = 0; i < n; ++i) {
    // Children are collected in record order, so each element's /K lists its kids by ascending
    // record index.
    if (records[i].parent && *records[i].parent < n) children[*records[i].parent].push_back(i);
  }
  // The first header of each table column is the one its data cells point to.
  std::map<std::pair<uint32_t, uint16_t>, uint64_t> headers;
  for (size_t i = 0; i < n; ++i) {
    const auto& r = records[i];
    // emplace keeps the first TH seen for a table and column, so later headers of the same column
    // are never referenced.
    if (r.role == "TH" && r.table_id && r.col_index) headers.emplace(std::make_pair(*r.table_id, *r.col_index), first + i);
  }
  const uint64_t page_count = page_ids.size();
  std::vector<std::vector<std::optional<uint64_t>>> slots(page_count);
  std::vector<uint64_t> top;
  for (size_t i = 0; i < n; ++i) {
    const auto& r = records[i];
    // A record whose page index is past the last page gets no element object, no root entry and no
    // parent-tree slot.
    if (r.page_index >= page_count) continue;
    std::vector<std::string> parts;
    if (r.mcid) parts.push_back(std::to_string(*r.mcid));
    for (size_t c : children[i]) parts.push_back(ref(first + c));
    std::string k;
    // /K is the marked-content id first, then the child references: nothing gives an empty array,
    // one item is written bare, and several form an array, so mcid 2 plus child 41 give "[2 41 0
    // R]".
    if (parts.empty()) {
      k = "[]";
    } else if (parts.size() == 1) {
      k = parts[0];
    } else {
      k = "[";
      for (size_t p = 0; p < parts.size(); ++p) k += (p ? " " : "") + parts[p];
      k += "]";
    }
    std::string body = "<< /Type /StructElem /S /" + escape_pdf_name(r.role) + " /P " +
                       ref(r.parent ? first + *r.parent : root) + " /Pg " + ref(page_ids[r.page_index]) + " /K " + k;
    if (r.alt) body += " /Alt (" + escape_pdf_text_string(*r.alt) + ")";
    if (r.scope) body += " /Scope /" + escape_pdf_name(*r.scope);
    // A data cell links to the header stored for its table and column, if any.
    if (r.role == "TD" && r.table_id && r.col_index) {
      if (auto h = headers.find({*r.table_id, *r.col_index}); h != headers.end()) {
        body += " /Headers [" + ref(h->second) + "]";
      }
    }
    body += " >>";
    if (auto w = write_pdf_object(sink, bytes_written, offsets, first + i, body); !w) return w;
    // Parent-less records become the root's kids, in record order.
    if (!r.parent) top.push_back(first + i);
    if (r.mcid) {
      auto& page_slots = slots[r.page_index];
      // Each page's slot list grows to the highest marked-content id plus one; ids never filled
      // are written as null, so mcids 0 and 2 give "[a 0 R null b 0 R]".
      if (page_slots.size() <= *r.mcid) page_slots.resize(size_t(*r.mcid) + 1);
      page_slots[*r.mcid] = first + i;
    }
  }
  std::string nums;
  // Every page gets a /Nums entry keyed by its page index, even when its slot array is empty.
  for (uint64_t p = 0; p < page_count; ++p) {
    if (p) nums += ' ';
    nums += std::to_string(p) + " [";
    for (size_t s = 0; s < slots[p].size(); ++s) {
      if (s) nums += ' ';
      nums += slots[p][s] ? ref(*slots[p][s]) : "null";
    }
    nums += "]";
  }
  if (auto w = write_pdf_object(sink, bytes_written, offsets, parent_tree, "<< /Nums [" + nums + "] >>"); !w) return w;
  std::string kids;
  for (size_t i = 0; i < top.size(); ++i) kids += (i ? " " : "") + ref(top[i]);
  return write_pdf_object(sink, bytes_written, offsets, root,
                          "<< /Type /StructTreeRoot /K [" + kids + "] /ParentTree " + ref(parent_tree) + " >>");
}

// Writes everything still pending in a fixed order and returns the total byte count. Object 1 is
// the catalog, object 2 the page-tree root and object 3 the shared resources; all other objects
// take freshly allocated ids. The first failed write returns its error at once.
base::Result<uint64_t, base::IoError> PdfStreamWriter::finish() {
  const auto start = std::chrono::steady_clock::now();
  auto fail = [](IoResult r) { return base::make_error(std::move(r).error()); };
  // The page node still being filled is closed here so its pages reach the page tree.
  if (current_page_node) {
    page_nodes.push_back(std::move(*current_page_node));
    current_page_node.reset();
  }
  // Fonts are moved out and the members cleared, so the writer holds no fonts afterwards.
  std::map<std::string, StreamFont> all_fonts = std::move(fonts);
  std::map<uint64_t, std::set<std::string>> by_doc = std::move(fonts_by_doc);
  fonts.clear();
  fonts_by_doc.clear();
  if (debug) log_font_report(all_fonts, by_doc);

  std::string font_dict;
  if (auto r = write_fonts(all_fonts, font_dict); !r) return fail(std::move(r));

  std::vector<std::pair<std::string, uint64_t>> groups;
  std::vector<uint64_t> group_ids;
  // Each optional-content group gets one object, in the order the names were collected; the
  // name-to-id pairs feed the /Properties resource and the ids feed /OCProperties.
  for (const auto& name : optional_content_groups) {
    const uint64_t id = allocate_objects(1);
    const std::string body = "<< /Type /OCG /Name (" + escape_pdf_text_string(name) +
                             ") /Intent [/View /Design] /Usage << /View << /ViewState /ON >> /Print << "
                             "/PrintState /ON >> >> >>";
    if (auto r = write_pdf_object(sink, bytes_written, offsets, id, body); !r) return fail(std::move(r));
    groups.emplace_back(name, id);
    group_ids.push_back(id);
  }
  optional_content_groups.clear();

  // One resource dictionary, object 3, serves every page; images and forms share a single /XObject
  // dictionary, images first.
  std::string resources = "<< /Font " + font_dict;
  if (!image_resources.empty() || !form_resources.empty()) {
    auto xobjects = image_resources;
    xobjects.insert(xobjects.end(), form_resources.begin(), form_resources.end());
    resources += " /XObject " + pdf::shading_resources(xobjects);
  }
  if (!extgstate_resources.empty()) resources += " /ExtGState " + pdf::shading_resources(extgstate_resources);
  if (!shading_resources.empty()) resources += " /Shading " + pdf::shading_resources(shading_resources);
  if (!groups.empty()) resources += " /Properties " + optional_content_resources(groups);
  resources += " >>";
  if (auto r = write_pdf_object(sink, bytes_written, offsets, 3, resources); !r) return fail(std::move(r));

  uint64_t total_pages = 0;
  std::string root_kids;
  // Each page node becomes an intermediate /Pages object under object 2, whose /Count is the sum
  // of the node counts; nodes with 3 and 2 kids give /Count 5.
  for (const auto& node : page_nodes) {
    std::string kids;
    for (size_t i = 0; i < node.kids.size(); ++i) kids += (i ? " " : "") + ref(node.kids[i]);
    const std::string body = "<< /Type /Pages /Parent 2 0 R /Count " + std::to_string(node.kids.size()) +
                             " /Kids [" + kids + "] >>";
    if (auto r = write_pdf_object(sink, bytes_written, offsets, node.id, body); !r) return fail(std::move(r));
    total_pages += node.kids.size();
    root_kids += (root_kids.empty() ? "" : " ") + ref(node.id);
  }
  page_nodes.clear();
  if (auto r = write_pdf_object(sink, bytes_written, offsets, 2,
                                "<< /Type /Pages /Count " + std::to_string(total_pages) + " /Kids [" + root_kids +
                                    "] >>");
      !r) {
    return fail(std::move(r));
  }

  std::optional<uint64_t> struct_root;
  // A structure tree is written only for the Tagged profile.
  if (options.pdf_profile == PdfProfile::Tagged) {
    uint64_t root = 0;
    if (auto r = write_structure_tree(root); !r) return fail(std::move(r));
    struct_root = root;
  }

  std::optional<uint64_t> metadata_id;
  if (writes_metadata(options.pdf_profile)) {
    metadata_id = allocate_objects(1);
    const std::string packet = build_xmp_metadata(options.pdf_profile, options.lang, options.title);
    if (auto r = write_pdf_stream_object(sink, bytes_written, offsets, *metadata_id, kMetadataStreamEntries, packet);
        !r) {
      return fail(std::move(r));
    }
  }

  std::optional<uint64_t> intent_id;
  // The ICC profile stream is written first, so the output intent object can reference its id.
  if (const std::optional<OutputIntent> effective = effective_output_intent(options)) {
    const OutputIntent& oi = *effective;
    const uint64_t profile_id = allocate_objects(1);
    if (auto r = write_icc_profile_stream_object(profile_id, oi.icc_profile, oi.n_components); !r) {
      return fail(std::move(r));
    }
    intent_id = allocate_objects(1);
    if (auto r = write_pdf_object(sink, bytes_written, offsets, *intent_id,
                                  output_intent_object(oi, profile_id, options.pdf_profile));
        !r) {
      return fail(std::move(r));
    }
  }

  std::string catalog = "<< /Type /Catalog /Pages 2 0 R";
  if (options.lang) catalog += " /Lang (" + escape_pdf_text_string(*options.lang) + ")";
  if (options.title) catalog += " /ViewerPreferences << /DisplayDocTitle true >>";

  std::optional<uint64_t> info_id;
  // An information dictionary is written when there is a title or the profile is Pdfx4.
  if (options.title || options.pdf_profile == PdfProfile::Pdfx4) {
    info_id = allocate_objects(1);
    // With metadata, the title says exactly what dc:title says.
    std::optional<std::string> title = options.title;
    if (title && metadata_id) title = xmp_equivalent_text(*title);
    if (auto r = write_pdf_object(sink, bytes_written, offsets, *info_id, info_object(title, options.pdf_profile));
        !r) {
      return fail(std::move(r));
    }
  }

  if (metadata_id) catalog += " /Metadata " + ref(*metadata_id);
  if (intent_id) catalog += " /OutputIntents [" + ref(*intent_id) + "]";
  if (!group_ids.empty()) catalog += " /OCProperties " + ocproperties_dict(group_ids, options.pdf_profile);
  if (struct_root) catalog += " /StructTreeRoot " + ref(*struct_root) + " /MarkInfo << /Marked true >>";
  catalog += " >>";
  if (auto r = write_pdf_object(sink, bytes_written, offsets, 1, catalog); !r) return fail(std::move(r));

  // next_object_id bounds the table, so it covers ids 0 to count - 1; an id with no recorded
  // offset gets offset 0.
  const uint64_t count = next_object_id;
  // The offset is taken before the table is written, so startxref points at the "xref" keyword.
  const uint64_t xref_offset = bytes_written;
  std::string table = "xref\n0 " + std::to_string(count) + "\n";
  if (auto r = sink.write(table); !r) return fail(std::move(r));
  bytes_written = saturating_add(bytes_written, table.size());
  static constexpr std::string_view kFreeHead = "0000000000 65535 f \n";
  if (auto r = sink.write(kFreeHead); !r) return fail(std::move(r));
  bytes_written = saturating_add(bytes_written, kFreeHead.size());
  // Entries go out in batches: each line is 20 bytes, so the count stays exact.
  std::string lines;
  for (uint64_t id = 1; id < count; ++id) {
    lines += xref_line(id < offsets.size() ? offsets[id] : 0, " 00000 n \n");
    // A batch is flushed once it reaches 65536 bytes or at the last id, which keeps memory bounded
    // on files with many objects.
    if (lines.size() >= 65536 || id + 1 == count) {
      if (auto r = sink.write(lines); !r) return fail(std::move(r));
      bytes_written = saturating_add(bytes_written, lines.size());
      lines.clear();
    }
  }
  std::string trailer = "trailer\n<< /Size " + std::to_string(count) + " /Root 1 0 R";
  if (info_id) trailer += " /Info " + ref(*info_id);
  if (writes_file_id(options)) {
    // Two equal halves: the file is new, so its permanent and its changing identifier agree.
    const std::string id = "<" + hex_digits(sink.digest().substr(0, 16)) + ">";
    trailer += " /ID [" + id + " " + id + "]";
  }
  // The trailer ends with the table offset and the end-of-file marker, with no line feed after it.
  trailer += " >>\nstartxref\n" + std::to_string(xref_offset) + "\n%%EOF";
  if (auto r = sink.write(trailer); !r) return fail(std::move(r));
  bytes_written = saturating_add(bytes_written, trailer.size());

  const double ms =
      static_cast<double>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count()) /
      1e6;
  // The compression ratio is given in parts per million, with 128-bit arithmetic so the product
  // cannot overflow; for example, raw 4000 and encoded 1000 give 250000, and a raw count of zero
  // reports 1000000.
  const uint64_t ratio =
      content_raw_bytes == 0
          ? 1000000
          : static_cast<uint64_t>((unsigned __int128)content_encoded_bytes * 1000000 / content_raw_bytes);
  // The same counters go to the debug log and the performance log.
  const std::vector<std::pair<std::string, uint64_t>> counts = {
      {"bytes", bytes_written},
      {"pages", page_ids.size()},
      {"fonts", all_fonts.size()},
      {"images", image_resources.size()},
      {"forms", form_resources.size()},
      {"shadings", shading_resources.size()},
      {"extgstates", extgstate_resources.size()},
      {"image_bytes", image_bytes},
      {"content_stream_raw_bytes", content_raw_bytes},
      {"content_stream_encoded_bytes", content_encoded_bytes},
      {"content_stream_compressed", content_compressed_streams},
      {"content_stream_ratio_ppm", ratio},
  };
  if (debug) {
    std::string line = "{\"type\":\"jit.link\",\"ms\":";
    debug::append_json_fixed(line, ms, 3);
    for (const auto& [k, v] : counts) line += ",\"" + k + "\":" + std::to_string(v);
    line += '}';
    debug->log_json(line);
  }
  if (perf) {
    perf->log_span_ms("pdf.link", std::nullopt, ms);
    perf->log_counts("pdf.link", std::nullopt, counts);
  }
  // The byte count includes the cross-reference table and trailer.
  return bytes_written;
}

}  // namespace vellora::pdf
