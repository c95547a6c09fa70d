// Module functions: each row has its own handler.
#include "python/functions.h"

#include <iterator>

#include "python/assets/asset_functions.h"
#include "python/audit/audit_contract_functions.h"
#include "python/checks/pdf_check_functions.h"
#include "python/checks/png_check_functions.h"
#include "python/bind/entries.h"
#include "python/pdf/pdf_functions.h"

namespace vellora::python {

namespace {

using K = ArgKind;

// Each Param row holds a name, a default and a kind. The default is null when there is none and is
// otherwise Python source text such as "None", "False" or "0.0".
constexpr Param kPath[] = {{"path", nullptr, K::Text}};
constexpr Param kTemplates[] = {{"templates", nullptr, K::TextPairs}};
constexpr Param kVendored[] = {{"source", nullptr, K::Text},
                               {"kind", nullptr, K::Text},
                               {"name", "None", K::OptText},
                               {"trusted", "False", K::Bool},
                               {"remote", "False", K::Bool}};
constexpr Param kUrl[] = {{"url", nullptr, K::Text}};
constexpr Param kParts[] = {{"parts", nullptr, K::TextList}};
constexpr Param kName[] = {{"name", nullptr, K::Text}};
constexpr Param kFindings[] = {{"findings", nullptr, K::Any}};
constexpr Param kPngPath[] = {{"png_path", nullptr, K::Text}};
constexpr Param kPngPair[] = {{"source_png_path", nullptr, K::Text}, {"render_png_path", nullptr, K::Text}};
constexpr Param kPdfPath[] = {{"pdf_path", nullptr, K::Text}};
// The default of mode carries its own quotes, being the Python string literal for error.
constexpr Param kUaSeed[] = {{"pdf_path", nullptr, K::Text}, {"mode", "\"error\"", K::Text}};
// page_map is an IndexPairs kind, which lets None through the generic check. dx and dy default to
// 0.0.
constexpr Param kStamp[] = {{"template", nullptr, K::Text}, {"overlay", nullptr, K::Text},
                            {"out", nullptr, K::Text},      {"page_map", "None", K::IndexPairs},
                            {"dx", "0.0", K::F32},          {"dy", "0.0", K::F32}};
constexpr Param kCompose[] = {{"templates", nullptr, K::TextPairs},
                              {"plan", nullptr, K::PlanItems},
                              {"overlay", nullptr, K::Text},
                              {"out", nullptr, K::Text},
                              {"annotation_mode", "None", K::OptText}};

// The row's qualified name is the bare name with "()" appended, e.g. "inspect_pdf()". The
// parameter count comes from std::size of the array, so it can never drift from the array. Every
// row made this way uses Borrow::None, since a module function has no instance to borrow.
#define VLR_HANDLED(name, params, handler) \
  Entry { EntrySig{name, name "()", params, std::size(params), false}, Borrow::None, handler, false }

// audit_contract_metadata is written out in full because it takes no parameters. It has a null
// params pointer and a count of 0, which std::size cannot produce, and its last field is true
// where the macro puts false.
constexpr Entry kFunctions[] = {
    VLR_HANDLED("inspect_pdf", kPath, handle_inspect_pdf),
    VLR_HANDLED("inspect_template_catalog", kTemplates, handle_inspect_template_catalog),
    VLR_HANDLED("vendored_asset", kVendored, handle_vendored_asset),
    VLR_HANDLED("fetch_asset", kUrl, handle_fetch_asset),
    VLR_HANDLED("concat_css", kParts, handle_concat_css),
    Entry{EntrySig{"audit_contract_metadata", "audit_contract_metadata()", nullptr, 0, false}, Borrow::None,
          handle_audit_contract_metadata, true},
    VLR_HANDLED("audit_contract_registry", kName, handle_audit_contract_registry),
    VLR_HANDLED("audit_contract_wcag20aa_coverage", kFindings, handle_audit_contract_wcag20aa_coverage),
    VLR_HANDLED("audit_contract_section508_html_coverage", kFindings, handle_audit_contract_section508_html_coverage),
    VLR_HANDLED("audit_contrast_render_png", kPngPath, handle_audit_contrast_render_png),
    VLR_HANDLED("audit_sparse_page_visual_pair", kPngPair, handle_audit_sparse_page_visual_pair),
    VLR_HANDLED("extract_pdf_page_texts", kPdfPath, handle_extract_pdf_page_texts),
    VLR_HANDLED("export_pdf_reading_order_trace", kPdfPath, handle_export_pdf_reading_order_trace),
    VLR_HANDLED("export_pdf_structure_trace", kPdfPath, handle_export_pdf_structure_trace),
    VLR_HANDLED("verify_pdf_ua_seed", kUaSeed, handle_verify_pdf_ua_seed),
    VLR_HANDLED("finalize_stamp_pdf", kStamp, handle_finalize_stamp_pdf),
    VLR_HANDLED("finalize_compose_pdf", kCompose, handle_finalize_compose_pdf),
};

#undef VLR_HANDLED

// Adding or removing a row fails the build until this count is updated, along with the seventeen
// stated in the header.
static_assert(std::size(kFunctions) == 17);

}  // namespace

// The method definitions are derived from kFunctions itself. module.cpp walks the result until it
// reaches an ml_name of null.
PyMethodDef* module_function_defs() { return make_method_defs<kFunctions>(); }

}  // namespace vellora::python
