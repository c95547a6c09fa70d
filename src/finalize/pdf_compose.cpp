// Composition: a new document whose pages each show a template page with an overlay page drawn over it.
#include <cmath>
#include <map>

#include "finalize/pdf_common.h"

namespace vellora::finalize {

using error::VelloraError;

namespace {

// Only the six ASCII white-space bytes count, and an empty id is blank.
bool blank(const std::string& s) {
  for (char c : s)
    if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')) return false;
  return true;
}

VelloraError not_dictionary(const pdfobj::Object& o) {
  return compose_error("expected dictionary, found " + o.type_name());
}

}  // namespace

// Blank ids are rejected, and for a duplicate the first entry stays and the new one is refused.
base::Result<bool> TemplateCatalog::insert(TemplateAsset asset) {
  if (blank(asset.template_id)) return base::make_error(VelloraError::invalid_config("template_id cannot be empty"));
  if (entries_.count(asset.template_id))
    return base::make_error(VelloraError::invalid_config("duplicate template_id in catalog: " + asset.template_id));
  // The key is copied before the asset is moved into the map in the same call.
  std::string id = asset.template_id;
  entries_.emplace(std::move(id), std::move(asset));
  return true;
}

// Returns no value when the mode is None, the page has no Annots, Annots is not an array, or
// nothing qualifies. An element that fails to resolve fails the call.
base::Result<std::optional<pdfobj::Object>> clone_template_annotations_for_output_page(
    pdfobj::Document& out, const pdfobj::Document& template_doc, const pdfobj::Object& template_page,
    const pdfobj::Object& new_page, AnnotationMode mode) {
  if (mode == AnnotationMode::None || !template_page.has_key("Annots")) return std::optional<pdfobj::Object>();
  auto annots = resolve_finalize_object(template_doc, template_page.get("Annots"));
  if (!annots) return base::make_error(std::move(annots.error()));
  if (!annots->is_array()) return std::optional<pdfobj::Object>();
  auto result = pdfobj::Object::array();
  size_t copied = 0;
  for (size_t i = 0; i < annots->size(); ++i) {
    auto element = resolve_finalize_object(template_doc, annots->at(i));
    if (!element) return base::make_error(std::move(element.error()));
    pdfobj::Object copy;
    // For a stream, its dictionary is taken. Other non-dictionaries and entries without a Subtype
    // are skipped.
    if (element->is_stream()) copy = element->stream_dict().shallow_copy();
    else if (element->is_dictionary()) copy = element->shallow_copy();
    else continue;
    if (!copy.has_key("Subtype")) continue;
    auto subtype = copy.get("Subtype");
    // Links are always carried; Widgets are carried only in CarryWidgets mode.
    bool qualifies = object_is_name(template_doc, subtype, "Link") ||
                     (mode == AnnotationMode::CarryWidgets && object_is_name(template_doc, subtype, "Widget"));
    if (!qualifies) continue;
    // The old page reference would drag the template's whole page tree along; it is replaced anyway.
    copy.remove("P");
    auto imported = out.import(copy);
    if (!imported) return base::make_error(compose_error(imported.error().message));
    // The new page must already be an indirect object for this P entry to point at it.
    imported->set("P", new_page);
    result.push_back(out.make_indirect(*imported));
    ++copied;
  }
  if (copied == 0) return std::optional<pdfobj::Object>();
  return std::optional<pdfobj::Object>(result);
}

// Plan and catalog are checked first, then every template and the overlay are preflighted and
// loaded, then every plan item is checked. Pages are built only after that, and the file is
// written once at the end. The result is the number of pages written.
base::Result<size_t> compose_overlay_with_template_catalog_with_annotation_mode(
    const TemplateCatalog& catalog, const std::string& overlay_path, const std::string& out_path,
    const std::vector<ComposePlanItem>& plan, AnnotationMode mode) {
  // Empty inputs and non-finite offsets fail before any file is opened.
  if (plan.empty()) return base::make_error(VelloraError::invalid_config("compose plan cannot be empty"));
  if (catalog.empty()) return base::make_error(VelloraError::invalid_config("template catalog cannot be empty"));
  for (const auto& item : plan)
    if (!std::isfinite(item.dx) || !std::isfinite(item.dy))
      return base::make_error(VelloraError::invalid_config("dx and dy must be finite"));

  auto out = pdfobj::Document::create("1.7");
  if (!out) return base::make_error(compose_error(out.error().message));

  auto count_mismatch = [](const std::string& id, size_t expected, size_t found) {
    return VelloraError::invalid_config("template page count mismatch for template_id=" + id + ": expected " +
                                        std::to_string(expected) + " found " + std::to_string(found));
  };
  // Every template is checked and loaded, used or not, so its faults surface in id order.
  std::map<std::string, LoadedPdf> templates;
  // Every file read is recorded, so saving over one of them goes through a temporary file.
  std::vector<std::string> inputs;
  for (const auto& [id, asset] : catalog.entries()) {
    auto report = preflight_finalize_pdf(asset.path, "template");
    if (!report) return base::make_error(std::move(report.error()));
    // The count is checked against both the preflight report and the loaded page list. Expecting 2
    // where the file has 3 gives "expected 2 found 3".
    if (asset.expected_page_count && *asset.expected_page_count != report->page_count)
      return base::make_error(count_mismatch(id, *asset.expected_page_count, report->page_count));
    auto loaded = load_finalize_pdf(asset.path);
    if (!loaded) return base::make_error(std::move(loaded.error()));
    if (asset.expected_page_count && *asset.expected_page_count != loaded->pages.size())
      return base::make_error(count_mismatch(id, *asset.expected_page_count, loaded->pages.size()));
    templates.emplace(id, std::move(*loaded));
    inputs.push_back(asset.path);
  }
  auto ovl_report = preflight_finalize_pdf(overlay_path, "overlay");
  if (!ovl_report) return base::make_error(std::move(ovl_report.error()));
  auto ovl = load_finalize_pdf(overlay_path);
  if (!ovl) return base::make_error(std::move(ovl.error()));
  inputs.push_back(overlay_path);

  // Gives the highest valid index: with 3 pages the message reads "allowed 0..2".
  auto bound = [](size_t n) { return std::to_string(n == 0 ? 0 : n - 1); };
  for (size_t i = 0; i < plan.size(); ++i) {
    const auto& item = plan[i];
    auto it = templates.find(item.template_id);
    if (it == templates.end())
      return base::make_error(VelloraError::invalid_config("plan item " + std::to_string(i) +
                                                           " references unknown template_id: " + item.template_id));
    size_t tcount = it->second.pages.size();
    if (item.template_page >= tcount)
      return base::make_error(VelloraError::invalid_config("plan item " + std::to_string(i) +
                                                           " template_page out of range: " +
                                                           std::to_string(item.template_page) + " (allowed 0.." +
                                                           bound(tcount) + ")"));
    if (item.overlay_page >= ovl->pages.size())
      return base::make_error(VelloraError::invalid_config("plan item " + std::to_string(i) +
                                                           " overlay_page out of range: " +
                                                           std::to_string(item.overlay_page) + " (allowed 0.." +
                                                           bound(ovl->pages.size()) + ")"));
  }

  auto pages_node = out->root().get("Pages");
  auto kids = pdfobj::Object::array();
  // n counts from 1 and names the two forms of each output page, such as VLR_TPL_1 and VLR_OVL_1.
  for (size_t n = 1; n <= plan.size(); ++n) {
    const auto& item = plan[n - 1];
    const auto& tpl = templates.at(item.template_id);
    const auto& template_page = tpl.pages[item.template_page];
    const auto& overlay_page = ovl->pages[item.overlay_page];
    if (!template_page.is_dictionary()) return base::make_error(not_dictionary(template_page));
    if (!overlay_page.is_dictionary()) return base::make_error(not_dictionary(overlay_page));
    auto tcontent = tpl.doc.page_content(template_page);
    if (!tcontent) return base::make_error(compose_error(tcontent.error().message));
    auto ocontent = ovl->doc.page_content(overlay_page);
    if (!ocontent) return base::make_error(compose_error(ocontent.error().message));

    auto tform = form_xobject(*out, tpl.doc, template_page, *tcontent);
    if (!tform) return base::make_error(std::move(tform.error()));
    auto oform = form_xobject(*out, ovl->doc, overlay_page, *ocontent);
    if (!oform) return base::make_error(std::move(oform.error()));
    std::string n_text = std::to_string(n);
    // The template form is drawn first at the origin, and the overlay second, so it lies on top,
    // shifted by the item's dx and dy. With dx 10 and dy -5 only the overlay moves.
    auto contents = out->new_stream(
        draw_form_line("VLR_TPL_" + n_text, 0.0f, 0.0f) + draw_form_line("VLR_OVL_" + n_text, item.dx, item.dy),
        pdfobj::Object::dictionary());
    // The output page takes the template page's box, with CropBox preferred, so the overlay is
    // placed on the template's page size.
    auto media_box = out->import(page_box(template_page));
    if (!media_box) return base::make_error(compose_error(media_box.error().message));

    auto xobjects = pdfobj::Object::dictionary();
    xobjects.set("VLR_TPL_" + n_text, *tform);
    xobjects.set("VLR_OVL_" + n_text, *oform);
    auto resources = pdfobj::Object::dictionary();
    resources.set("XObject", xobjects);
    auto page_dict = pdfobj::Object::dictionary();
    page_dict.set("Type", pdfobj::Object::name("Page"));
    page_dict.set("Parent", pages_node);
    page_dict.set("Contents", contents);
    page_dict.set("Resources", resources);
    page_dict.set("MediaBox", *media_box);
    // The page is made indirect before the annotations are cloned, because each clone's P entry
    // points at it. Annots is added only when something qualified.
    auto page = out->make_indirect(page_dict);
    auto annots = clone_template_annotations_for_output_page(*out, tpl.doc, template_page, page, mode);
    if (!annots) return base::make_error(std::move(annots.error()));
    if (*annots) page.set("Annots", **annots);
    kids.push_back(page);
  }
  // Kids and Count are set once all pages exist, and Count equals the plan size.
  pages_node.set("Kids", kids);
  pages_node.set("Count", pdfobj::Object::integer(static_cast<int64_t>(plan.size())));

  // The whole document is serialised in memory before saving, so an earlier failure leaves nothing
  // written.
  auto bytes = out->write("1.7");
  if (!bytes) return base::make_error(compose_error(bytes.error().message));
  auto saved = save_finalize_output(out_path, *bytes, inputs);
  if (!saved) return base::make_error(std::move(saved.error()));
  return plan.size();
}

}  // namespace vellora::finalize
