// Stamping rendered overlay pages onto template PDFs, and composing a new PDF from a catalog of templates.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "pdfinspect/pdfinspect.h"
#include "pdfobj/pdfobj.h"

namespace vellora::finalize {

struct TemplateAsset {
  std::string template_id;
  std::string path;
  std::optional<size_t> expected_page_count;
};

// Templates by id, ordered by the ids' bytes; ids are stored exactly as given.
class TemplateCatalog {
 public:
  base::Result<bool> insert(TemplateAsset asset);
  const std::map<std::string, TemplateAsset>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }

 private:
  std::map<std::string, TemplateAsset> entries_;
};

struct ComposePlanItem {
  std::string template_id;
  size_t template_page = 0;
  size_t overlay_page = 0;
  float dx = 0;
  float dy = 0;
};

enum class AnnotationMode : unsigned char { None, LinkOnly, CarryWidgets };

using PageMap = std::vector<std::pair<size_t, size_t>>;

// Draws overlay pages over template pages; returns the number of pairs stamped.
base::Result<size_t> stamp_overlay_on_template_pdf(const std::string& template_path, const std::string& overlay_path,
                                                   const std::string& out_path, const std::optional<PageMap>& page_map,
                                                   float dx, float dy);

// Builds one output page per plan item from a template page and an overlay page; returns the page count.
base::Result<size_t> compose_overlay_with_template_catalog_with_annotation_mode(
    const TemplateCatalog& catalog, const std::string& overlay_path, const std::string& out_path,
    const std::vector<ComposePlanItem>& plan, AnnotationMode mode);

// Inspects an input before it is loaded; `label` is "template" or "overlay".
base::Result<pdfinspect::PdfInspectReport> preflight_finalize_pdf(const std::string& path, const std::string& label);

// The page's own direct CropBox, else its own direct MediaBox, else [0 0 612 792].
pdfobj::Object page_box(const pdfobj::Object& page);
// The page's own Resources: a direct dictionary or the object a reference leads to, copied; else an empty dictionary.
pdfobj::Object page_resources_object(const pdfobj::Document& doc, const pdfobj::Object& page);

// Follows references; an unresolvable one is "pdf compose error: {}".
base::Result<pdfobj::Object> resolve_finalize_object(const pdfobj::Document& doc, const pdfobj::Object& o);
// True when the object resolves to a name whose bytes are `text` or "/" + `text`.
bool object_is_name(const pdfobj::Document& doc, const pdfobj::Object& o, const std::string& text);

// Copies the template page's qualifying annotations into `out` with P set to `new_page`; nothing when none qualify.
base::Result<std::optional<pdfobj::Object>> clone_template_annotations_for_output_page(
    pdfobj::Document& out, const pdfobj::Document& template_doc, const pdfobj::Object& template_page,
    const pdfobj::Object& new_page, AnnotationMode mode);

}  // namespace vellora::finalize
