// Stamping: each chosen overlay page becomes a form drawn over a template page.
#include <cmath>
#include <limits>

#include "finalize/pdf_common.h"

namespace vellora::finalize {

using error::VelloraError;

namespace {

// Prefix of the XObject names given to stamped forms; each stamp is this prefix followed by a
// decimal number.
constexpr const char* kOverlayPrefix = "VLR_OVL_";

// The highest k of any "VLR_OVL_{k}" already in a page's XObject dictionary, so a re-stamp keeps earlier stamps.
size_t highest_overlay_number(const LoadedPdf& tpl) {
  // Stays 0 when no page carries a stamp, so the first stamp written is number 1.
  size_t best = 0;
  const std::string prefix = kOverlayPrefix;
  for (const auto& page : tpl.pages) {
    auto res = dictionary_entry_copy(tpl.doc, page, "Resources");
    auto xobjects = dictionary_entry_copy(tpl.doc, res, "XObject");
    for (const auto& key : xobjects.keys()) {
      // A key equal to the bare prefix, or not starting with it, is not a stamp name.
      if (key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0) continue;
      size_t k = 0;
      bool digits = true;
      // A non-digit, or a value about to pass half the size_t range, discards the whole key;
      // accepted numbers stay at most half the range, leaving room for the later additions of pair
      // counts.
      for (size_t i = prefix.size(); i < key.size() && digits; ++i) {
        char c = key[i];
        if (c < '0' || c > '9') digits = false;
        else if (k > (std::numeric_limits<size_t>::max() / 2 - 9) / 10) digits = false;
        else k = k * 10 + static_cast<size_t>(c - '0');
      }
      // Leading zeros are harmless: "VLR_OVL_007" counts as 7.
      if (digits && k > best) best = k;
    }
  }
  return best;
}

VelloraError not_dictionary(const pdfobj::Object& o) {
  return compose_error("expected dictionary, found " + o.type_name());
}

}  // namespace

// Validates the offsets, preflights both files, loads them, checks every pair, edits the loaded
// template's pages in memory, and writes the output only after every pair has succeeded; any
// earlier error returns before saving.
base::Result<size_t> stamp_overlay_on_template_pdf(const std::string& template_path, const std::string& overlay_path,
                                                   const std::string& out_path, const std::optional<PageMap>& page_map,
                                                   float dx, float dy) {
  // Rejects NaN or infinite offsets before any file is inspected.
  if (!std::isfinite(dx) || !std::isfinite(dy))
    return base::make_error(VelloraError::invalid_config("dx and dy must be finite"));
  auto tpl_report = preflight_finalize_pdf(template_path, "template");
  if (!tpl_report) return base::make_error(std::move(tpl_report.error()));
  auto ovl_report = preflight_finalize_pdf(overlay_path, "overlay");
  if (!ovl_report) return base::make_error(std::move(ovl_report.error()));

  auto tpl = load_finalize_pdf(template_path);
  if (!tpl) return base::make_error(std::move(tpl.error()));
  auto ovl = load_finalize_pdf(overlay_path);
  if (!ovl) return base::make_error(std::move(ovl.error()));

  // Range checks use the preflight reports' page counts, not the loaded page lists, which are
  // checked separately below.
  size_t tcount = tpl_report->page_count;
  size_t ocount = ovl_report->page_count;
  PageMap pairs;
  if (page_map) {
    // An explicit map is taken as given: pages may repeat, be omitted or be reordered, and an
    // empty map stamps nothing but still writes the output and returns 0.
    pairs = *page_map;
  } else {
    if (tcount != ocount)
      return base::make_error(VelloraError::invalid_config(
          "template/overlay page count mismatch without explicit page map (template=" + std::to_string(tcount) +
          ", overlay=" + std::to_string(ocount) + ")"));
    // Identity pairing; for example, three pages give (0,0), (1,1), (2,2).
    for (size_t i = 0; i < tcount; ++i) pairs.emplace_back(i, i);
  }
  // Highest valid index for the error text; a zero-page file prints "0..0".
  auto bound = [](size_t n) { return std::to_string(n == 0 ? 0 : n - 1); };
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (pairs[i].first >= tcount)
      return base::make_error(VelloraError::invalid_config("page_map item " + std::to_string(i) +
                                                           " template index out of range: " +
                                                           std::to_string(pairs[i].first) + " (allowed 0.." +
                                                           bound(tcount) + ")"));
    if (pairs[i].second >= ocount)
      return base::make_error(VelloraError::invalid_config("page_map item " + std::to_string(i) +
                                                           " overlay index out of range: " +
                                                           std::to_string(pairs[i].second) + " (allowed 0.." +
                                                           bound(ocount) + ")"));
  }
  // The reader's page list can differ from the inspection's count only for a damaged tree; refuse rather than index.
  for (const auto& [t, o] : pairs)
    if (t >= tpl->pages.size() || o >= ovl->pages.size())
      return base::make_error(compose_error("page tree changed between inspection and loading"));

  size_t first_number = highest_overlay_number(*tpl);
  // Names continue after the highest existing number: with VLR_OVL_4 already present and two
  // pairs, this loop adds VLR_OVL_5 and VLR_OVL_6.
  for (size_t n = 1; n <= pairs.size(); ++n) {
    const auto& [t, o] = pairs[n - 1];
    const auto& overlay_page = ovl->pages[o];
    if (!overlay_page.is_dictionary()) return base::make_error(not_dictionary(overlay_page));
    auto content = ovl->doc.page_content(overlay_page);
    if (!content) return base::make_error(compose_error(content.error().message));
    // The form is built inside the template document from the overlay page and its content, so the
    // output needs only the template document.
    auto form = form_xobject(tpl->doc, ovl->doc, overlay_page, *content);
    if (!form) return base::make_error(std::move(form.error()));
    std::string name = kOverlayPrefix + std::to_string(first_number + n);

    auto& template_page = tpl->pages[t];
    if (!template_page.is_dictionary()) return base::make_error(not_dictionary(template_page));
    // The edited Resources and XObject dictionaries are written back in turn (XObject into
    // Resources, Resources into the page); dropping either set would lose the new name.
    auto resources = dictionary_entry_copy(tpl->doc, template_page, "Resources");
    auto xobjects = dictionary_entry_copy(tpl->doc, resources, "XObject");
    xobjects.set(name, *form);
    resources.set("XObject", xobjects);
    template_page.set("Resources", resources);
    // The draw operation goes after the page's existing content, so the overlay paints on top,
    // shifted by dx and dy.
    auto appended = tpl->doc.append_content(template_page, draw_form_line(name, dx, dy));
    if (!appended) return base::make_error(compose_error(appended.error().message));
  }

  auto bytes = tpl->doc.write("");
  if (!bytes) return base::make_error(compose_error(bytes.error().message));
  auto saved = save_finalize_output(out_path, *bytes, {template_path, overlay_path});
  if (!saved) return base::make_error(std::move(saved.error()));
  // Counts pairs, so a repeated page counts once per stamp.
  return pairs.size();
}

}  // namespace vellora::finalize
