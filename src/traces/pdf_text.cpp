// Page text of written PDFs: the content stream read operation by operation, text decoded with the page's font
// resources, forms followed within the page's bounds.
#include "traces/pdf_text.h"

#include <map>
#include <memory>
#include <set>
#include <utility>

#include "pdf_raster/font.h"
#include "pdf_raster/limits.h"
#include "pdf_raster/objects.h"
#include "pdf_raster/text.h"
#include "pdfobj/content.h"
#include "pdfobj/limits.h"
#include "pdfobj/pdfobj.h"

namespace vellora::traces {

namespace {

// One page's walk: the chunks made so far, the text of the current chunk, and the page's work counters.
class PageTextWalk {
 public:
  explicit PageTextWalk(const pdfobj::Document& doc) : doc_(doc), counted_(doc, &decoded_) {}

  // Walks content drawn with the given resources; false once the page has ended with an error chunk.
  // A form starts with the font current where it is drawn.
  bool walk(std::string_view content, const pdfobj::Object& resources, const pdf_raster::PdfFontResource* font) {
    pdfobj::ContentReader reader(content);
    pdfobj::ContentOperation op;
    std::map<std::string, std::shared_ptr<const PdfFontResource>> fonts;
    for (;;) {
      auto more = reader.next(op);
      if (!more) return fail(more.error().message);
      if (!*more) return true;
      if (++operators_ > pdf_raster::kMaxOperatorsPerPage) return true;  // the page's work budget is spent
      const std::string& name = op.op;
      if (name == "Tj" || name == "'") {
        show(op.operands.empty() ? nullptr : &op.operands[0], font);
      } else if (name == "\"") {
        show(op.operands.size() < 3 ? nullptr : &op.operands[2], font);
      } else if (name == "TJ") {
        if (!op.operands.empty() && op.operands[0].kind == pdfobj::ContentOperand::Kind::Array) {
          for (const pdfobj::ContentOperand& item : op.operands[0].items) show(&item, font);
        }
      } else if (name == "Tf") {
        if (!text_.empty()) close_chunk();
        font = font_named(op, resources, fonts);
      } else if (name == "ET") {
        if (text_.empty() || text_.back() != '\n') text_ += '\n';
      } else if (name == "Do") {
        if (!draw_form(op, resources, font)) return false;
      }
    }
  }

  // The page's chunks, the remaining text closing the last one.
  std::vector<PdfTextChunk> finish() {
    if (!text_.empty()) close_chunk();
    return std::move(chunks_);
  }

  bool fail(const std::string& message) {
    if (!text_.empty()) close_chunk();
    chunks_.push_back(PdfTextChunk{false, message});
    failed_ = true;
    return false;
  }

  bool failed() const { return failed_; }
  void count_decoded(uint64_t n) { decoded_ += n; }

 private:
  using PdfFontResource = pdf_raster::PdfFontResource;

  void close_chunk() {
    chunks_.push_back(PdfTextChunk{true, std::move(text_)});
    text_.clear();
  }

  void show(const pdfobj::ContentOperand* operand, const PdfFontResource* font) {
    if (auto text = pdf_raster::decode_text_operand(operand, font)) text_ += *text;
  }

  // The font a Tf names in the resources (resolved once per walk); none when it cannot be had.
  const PdfFontResource* font_named(const pdfobj::ContentOperation& op, const pdfobj::Object& resources,
                                    std::map<std::string, std::shared_ptr<const PdfFontResource>>& fonts) {
    if (op.operands.empty() || op.operands[0].kind != pdfobj::ContentOperand::Kind::Name) return nullptr;
    const std::string& key = op.operands[0].bytes;
    auto it = fonts.find(key);
    if (it == fonts.end()) {
      std::shared_ptr<const PdfFontResource> resolved;
      auto dict = resolved_entry(resources, "Font");
      if (dict && dict->is_dictionary() && dict->has_key(key)) {
        auto font = pdf_raster::resolve_font_resource(counted_, dict->get(key));
        if (font) resolved = std::make_shared<const PdfFontResource>(std::move(*font));
      }
      it = fonts.emplace(key, std::move(resolved)).first;
    }
    return it->second.get();
  }

  std::optional<pdfobj::Object> resolved_entry(const pdfobj::Object& dict, const std::string& key) {
    if (!dict.is_dictionary() || !dict.has_key(key)) return std::nullopt;
    auto r = doc_.resolve(dict.get(key));
    if (!r) return std::nullopt;
    return std::move(*r);
  }

  // A form's text continues the current chunk; forms inside themselves, too deep or beyond the page's count add
  // nothing. False when the form's content ended the page with an error.
  bool draw_form(const pdfobj::ContentOperation& op, const pdfobj::Object& resources, const PdfFontResource* font) {
    if (op.operands.empty() || op.operands[0].kind != pdfobj::ContentOperand::Kind::Name) return true;
    auto xobjects = resolved_entry(resources, "XObject");
    if (!xobjects || !xobjects->is_dictionary() || !xobjects->has_key(op.operands[0].bytes)) return true;
    const pdfobj::Object ref = xobjects->get(op.operands[0].bytes);
    auto form = doc_.resolve(ref);
    if (!form || !form->is_stream()) return true;
    const pdfobj::Object dict = form->stream_dict();
    if (!dict.has_key("Subtype") || dict.get("Subtype").name_value() != "/Form") return true;
    const pdfobj::ObjectId id = ref.is_indirect() ? ref.id() : pdfobj::ObjectId{};
    const std::pair<int, int> key{id.number, id.generation};
    if (ref.is_indirect() && active_.count(key) != 0) return true;
    if (depth_ >= pdf_raster::kMaxFormNesting || forms_ >= pdf_raster::kMaxFormsPerPage) return true;
    ++forms_;
    auto content = counted_.stream_data(*form);
    if (!content) return fail(content.error().message);
    pdfobj::Object form_resources = resources;
    if (auto own = resolved_entry(dict, "Resources"); own && own->is_dictionary()) form_resources = *own;
    if (ref.is_indirect()) active_.insert(key);
    ++depth_;
    const bool ok = walk(*content, form_resources, font);
    --depth_;
    if (ref.is_indirect()) active_.erase(key);
    return ok;
  }

  const pdfobj::Document& doc_;
  uint64_t decoded_ = 0;
  pdf_raster::Doc counted_;
  std::vector<PdfTextChunk> chunks_;
  std::string text_;
  std::set<std::pair<int, int>> active_;
  size_t depth_ = 0;
  uint64_t forms_ = 0;
  uint64_t operators_ = 0;
  bool failed_ = false;
};

// The page's resources: its own, else the nearest ancestor's in the page tree.
pdfobj::Object page_resources(const pdfobj::Document& doc, const pdfobj::Object& page) {
  pdfobj::Object node = page;
  for (int depth = 0; depth < pdfobj::kMaxReferenceDepth; ++depth) {
    if (!node.is_dictionary()) break;
    if (node.has_key("Resources")) {
      auto r = doc.resolve(node.get("Resources"));
      return r ? std::move(*r) : pdfobj::Object();
    }
    if (!node.has_key("Parent")) break;
    auto parent = doc.resolve(node.get("Parent"));
    if (!parent) break;
    node = std::move(*parent);
  }
  return pdfobj::Object();
}

}  // namespace

std::vector<PdfTextChunk> extract_page_text_chunks(const pdfobj::Document& doc, const pdfobj::Object& page) {
  PageTextWalk walk(doc);
  auto content = doc.page_content(page);
  if (!content) {
    walk.fail(content.error().message);
    return walk.finish();
  }
  walk.count_decoded(content->size());
  walk.walk(*content, page_resources(doc, page), nullptr);
  return walk.finish();
}

base::Result<std::vector<PdfPageTextChunks>, std::string> extract_pdf_text_chunks(const std::string& pdf_path) {
  auto doc = pdfobj::Document::load_file(pdf_path);
  if (!doc) return base::make_error(doc.error().message);
  auto pages = doc->pages();
  if (!pages) return base::make_error(pages.error().message);
  std::vector<PdfPageTextChunks> out;
  out.reserve(pages->size());
  for (size_t i = 0; i < pages->size(); ++i) {
    out.push_back(PdfPageTextChunks{i + 1, extract_page_text_chunks(*doc, (*pages)[i])});
  }
  return out;
}

}  // namespace vellora::traces
