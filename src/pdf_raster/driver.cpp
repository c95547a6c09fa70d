// The page driver: load, walk the pages, interpret, choose the fonts, rasterise. Every page is interpreted once to
// collect fonts, images and the first error, then interpreted again and rasterised one page at a time, so memory
// holds one page's commands at most.
#include <algorithm>
#include <cmath>
#include <set>

#include "font/freetype.h"
#include "font/registry.h"
#include "pdf_raster/interpreter.h"
#include "pdf_raster/limits.h"
#include "pdf_raster/pdf_raster.h"
#include "raster/raster.h"

namespace vellora::pdf_raster {

namespace {

using types::Pt;

// A page's size in points, as handed to the canvas document of that page.
struct PageSize {
  Pt width, height;
};

// Takes absolute differences, so a box given with its corners swapped still has a positive size,
// and clamps each side to at least one point: [0 792 612 0] gives 612 by 792, while [5 5 5 5]
// gives 1 by 1.
PageSize size_of_box(float x0, float y0, float x1, float y1) {
  return PageSize{Pt::from_f32(std::max(std::fabs(x1 - x0), 1.0f)), Pt::from_f32(std::max(std::fabs(y1 - y0), 1.0f))};
}

// Walks from the page up through Parent links and uses the first MediaBox whose four corners are
// all direct numbers. The seen set ends the walk on a cycle. A fetch failure or a non-dictionary
// node is an error; otherwise, with no usable box, the result falls back to 612 by 792.
base::Result<PageSize> page_size(const pdfobj::Document& doc, ObjectId start) {
  std::set<ObjectId, ObjectIdLess> seen;
  ObjectId node = start;
  for (;;) {
    if (!seen.insert(node).second) break;
    auto obj = doc.object(node);
    if (!obj) return base::make_error(raster_error(obj.error().message));
    if (!obj->is_dictionary()) return base::make_error(raster_error("expected dictionary, found " + obj->type_name()));
    if (obj->has_key("MediaBox")) {
      pdfobj::Object box = obj->get("MediaBox");
      // An indirect MediaBox, or one with fewer than four entries, is not resolved here; the
      // search simply moves on to the parent.
      if (!box.is_indirect() && box.is_array() && box.size() >= 4) {
        float v[4];
        bool ok = true;
        for (size_t i = 0; i < 4 && ok; ++i) {
          pdfobj::Object e = box.at(i);
          // One indirect or non-numeric corner rejects the whole box and ends this loop early, so
          // an ancestor's box may be used instead.
          if (e.is_indirect() || !(e.is_integer() || e.is_real())) {
            ok = false;
          } else {
            v[i] = e.is_integer() ? static_cast<float>(e.integer_value()) : static_cast<float>(e.number_value());
          }
        }
        if (ok) return size_of_box(v[0], v[1], v[2], v[3]);
      }
    }
    if (!obj->has_key("Parent")) break;
    pdfobj::Object parent = obj->get("Parent");
    // Only a reference can be followed by id, so a direct Parent ends the walk with the default
    // size.
    if (!parent.is_indirect()) break;
    node = parent.id();
  }
  return PageSize{Pt::from_f32(612.0f), Pt::from_f32(792.0f)};
}

class Driver {
 public:
  // The limits flag lives in the shared tables, so both passes over the pages see the same
  // setting.
  Driver(pdfobj::Document doc, bool limits) : doc_(std::move(doc)) { tables_.limits = limits; }

  base::Result<bool> load_pages() {
    // Inherited attributes are copied to the pages as stored; a failure leaves the pages as they were.
    (void)doc_.push_down_inherited();
    auto pages = doc_.pages();
    if (!pages) return base::make_error(raster_error(pages.error().message));
    pages_ = std::move(*pages);
    return true;
  }

  size_t page_count() const { return pages_.size(); }

  // Expects index < page_count(); nothing checks it. The page's size is read first, so a broken
  // Parent chain fails the page before anything is decoded.
  base::Result<ParsedPage> interpret(size_t index) {
    const pdfobj::Object& page = pages_[index];
    auto size = page_size(doc_, page.id());
    if (!size) return base::make_error(std::move(size).error());
    if (!page.is_dictionary()) return base::make_error(raster_error("expected dictionary, found " + page.type_name()));
    // Must run before the Doc below is built and before the resources are read, since both add to
    // this page's decoded-byte counter.
    tables_.begin_page();
    const Doc doc(doc_, &tables_.page.decoded);
    PdfResources resources;
    if (page.has_key("Resources")) {
      auto r = resources_from_object(doc, page.get("Resources"), tables_);
      if (!r) return base::make_error(std::move(r).error());
      resources = std::move(*r);
    }
    auto content = doc_.page_content(page);
    if (!content) return base::make_error(raster_error(content.error().message));
    // The content bytes join the same counter that resource reads have already added to, and the
    // page fails as soon as the sum passes the per-page cap.
    tables_.page.decoded += content->size();
    if (tables_.page.decoded > kMaxDecodedBytesPerPage)
      return base::make_error(
          raster_error("decoded data exceeds " + std::to_string(kMaxDecodedBytesPerPage) + " bytes per page"));
    auto decoded = decode_content_with_fallback(std::move(*content));
    if (!decoded) return base::make_error(std::move(decoded).error());
    ParsedPage out;
    out.width = size->width;
    out.height = size->height;
    // Each page starts from a fresh graphics state and an empty save stack. The width goes into
    // the state, while the height is passed separately to the operation parser.
    ParseState state;
    state.page_width = size->width.to_f32();
    std::vector<ParseState> stack;
    ReaderOperations source(*decoded);
    auto r = parse_operations(doc, source, resources, state, size->height.to_f32(), stack, out.commands, tables_);
    if (!r) return base::make_error(std::move(r).error());
    return out;
  }

  CallTables& tables() { return tables_; }

 private:
  pdfobj::Document doc_;
  CallTables tables_;
  std::vector<pdfobj::Object> pages_;
};

// Load failures the loader flags as I/O become I/O errors; all other failures become raster
// errors.
base::Result<Driver> open(const std::string& path, bool limits) {
  auto doc = pdfobj::Document::load_file(path);
  if (!doc) {
    if (doc.error().io) return base::make_error(error::VelloraError::io(base::IoError::custom(doc.error().message)));
    return base::make_error(raster_error(doc.error().message));
  }
  Driver d(std::move(*doc), limits);
  auto r = d.load_pages();
  if (!r) return base::make_error(std::move(r).error());
  return d;
}

base::Result<std::vector<std::string>> rasterise(const std::string& path, uint32_t dpi,
                                                 const font::FontRegistry* fonts, bool shape_text, bool limits) {
  auto opened = open(path, limits);
  if (!opened) return base::make_error(std::move(opened).error());
  Driver& driver = *opened;
  // First pass: every page, to collect programs and images and to meet the first error before any pixel.
  for (size_t i = 0; i < driver.page_count(); ++i) {
    auto page = driver.interpret(i);
    if (!page) return base::make_error(std::move(page).error());
  }
  // With zero pages, the first pass does nothing, so this check runs after it and reports the
  // document as empty.
  if (driver.page_count() == 0) return base::make_error(raster_error("no pages"));
  std::unique_ptr<font::FontRegistry> own;
  const font::FontRegistry* chosen = fonts;
  // Once any embedded program was found, a registry built only from those programs replaces the
  // caller's registry for every page; otherwise the caller's registry, possibly null, is used.
  if (!driver.tables().font_programs.empty()) {
    own = registry_of_programs(driver.tables().font_programs, driver.tables());
    chosen = own.get();
  }
  std::vector<std::string> out;
  out.reserve(driver.page_count());
  // The first pass's results were dropped, so each page is interpreted again and wrapped alone in
  // a one-page document; at most one page's commands are held while it is rasterised.
  for (size_t i = 0; i < driver.page_count(); ++i) {
    auto page = driver.interpret(i);
    if (!page) return base::make_error(std::move(page).error());
    canvas::Document one;
    one.page_size = types::Size{page->width, page->height};
    one.pages.push_back(canvas::Page{std::move(page->commands)});
    auto pngs = raster::document_to_png_pages(one, dpi, chosen, shape_text);
    if (!pngs) return base::make_error(std::move(pngs).error());
    if (pngs->empty()) return base::make_error(raster_error("no rendered page output"));
    // The document holds one page, so its last PNG is that page's image.
    out.push_back(std::move(pngs->back()));
  }
  return out;
}

}  // namespace

// Each program is tried first as plain font bytes. When that fails, programs of Unstated kind are
// skipped; the others go through FreeType, whose library is created once, on first need, and kept
// in the tables for later calls. Programs that neither route accepts are left out and get no
// alias.
std::unique_ptr<font::FontRegistry> registry_of_programs(const std::map<std::string, FontProgram>& programs,
                                                          CallTables& tables) {
  auto registry = std::make_unique<font::FontRegistry>();
  for (const auto& [label, program] : programs) {
    auto sfnt = registry->register_bytes_with_source_kind(*program.bytes, label, font::FontSourceKind::Bytes);
    if (!sfnt) {
      if (program.kind == FontProgramKind::Unstated) continue;
      if (!tables.freetype) tables.freetype = font::FreeTypeLibrary::create();
      if (!tables.freetype) continue;
      auto ft = registry->register_freetype_program(program.bytes, label, font::FontSourceKind::Bytes,
                                                    *tables.freetype);
      if (!ft) continue;
    }
    // The label must reach this program even when another program's own names took the label first.
    registry->set_alias(label, registry->fonts().size() - 1);
  }
  return registry;
}

// The public entry point, with limits on.
base::Result<std::vector<std::string>> pdf_path_to_png_pages(const std::string& path, uint32_t dpi,
                                                             const font::FontRegistry* fonts, bool shape_text) {
  return rasterise(path, dpi, fonts, shape_text, true);
}

namespace testing {

// Interprets every page once from bytes held in memory. Along with the pages, it returns the font
// programs and the number of image sources gathered in the tables; no rasterising is done.
base::Result<Interpreted> interpret_pdf_bytes(std::string bytes, bool limits) {
  auto doc = pdfobj::Document::load_memory(std::move(bytes), "pdf");
  if (!doc) return base::make_error(raster_error(doc.error().message));
  Driver driver(std::move(*doc), limits);
  auto r = driver.load_pages();
  if (!r) return base::make_error(std::move(r).error());
  Interpreted out;
  for (size_t i = 0; i < driver.page_count(); ++i) {
    auto page = driver.interpret(i);
    if (!page) return base::make_error(std::move(page).error());
    out.pages.push_back(std::move(*page));
  }
  if (out.pages.empty()) return base::make_error(raster_error("no pages"));
  out.font_programs = driver.tables().font_programs;
  out.image_conversions = driver.tables().image_sources.size();
  return out;
}

// The same path as the public entry point, with limits off.
base::Result<std::vector<std::string>> pdf_path_to_png_pages_unbounded(const std::string& path, uint32_t dpi,
                                                                       const font::FontRegistry* fonts,
                                                                       bool shape_text) {
  return rasterise(path, dpi, fonts, shape_text, false);
}

}  // namespace testing

}  // namespace vellora::pdf_raster
