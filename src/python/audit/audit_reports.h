// The two report dictionaries of the verification methods, `vellora.a11y.verify.v1` and `vellora.pmr.v1`, and
// their parts: audits, evidence and the blocking summaries. Lock held throughout; failures leave the exception set
// and give no dictionary.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audit/a11y_core.h"
#include "audit/pmr_core.h"
#include "audit/signals.h"
#include "python/bind/ref.h"

namespace vellora::python {

// The two files a report works on: the text it shows and the bytes it opens (they differ only when a temporary
// path is not valid UTF-8).
struct ReportPaths {
  std::string html_shown;
  std::string css_shown;
  std::string html_open;
  std::string css_open;
};

PyRef build_a11y_verify_report_py(const audit::A11yVerifierCoreReport& core, const ReportPaths& paths,
                                  std::string_view mode, const std::optional<std::string>& render_preview_png_path,
                                  PyObject* a11y_report, PyObject* claim_evidence,
                                  const traces::PaginationTraceSummary* summary,
                                  const audit::DiagnosticSignals* signals);

PyRef build_pmr_report_py(const audit::PmrCoreReport& core, const ReportPaths& paths,
                          const traces::PaginationTraceSummary* summary, const audit::DiagnosticSignals* signals);

PyRef pmr_core_audit_to_py(const audit::PmrCoreAudit& audit);
PyRef pmr_core_evidence_to_py(const audit::PmrCoreEvidence& evidence);

PyRef build_a11y_blocking_issue_summary_py(const std::vector<audit::A11yVerifierFinding>& findings,
                                           const std::vector<std::string>& failed_rule_ids);
PyRef build_pmr_blocking_audit_summary_py(const std::vector<audit::PmrCoreAudit>& audits,
                                          const std::vector<std::string>& failed_audit_ids);

// `datetime.datetime.now(datetime.timezone.utc).isoformat()` with every "+00:00" written as "Z".
PyRef generated_at_now();

}  // namespace vellora::python
