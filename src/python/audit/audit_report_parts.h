// Pieces both report dictionaries are built from.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "audit/signals.h"
#include "python/audit/audit_reports.h"
#include "python/bind/build.h"
#include "python/bind/ref.h"

namespace vellora::python {

inline constexpr const char* kVelloraReportVersion = "0.6.15";
inline constexpr const char* kReportSchemaVersion = "1.0.0-draft";

// A dict of counts, keys in byte order.
PyRef count_map_to_py(const std::map<std::string, uint64_t>& counts);
PyRef text_list_to_py(const std::vector<std::string>& items);
// A dict of evidence values in list order (a repeated name keeps its first place and its last value).
PyRef values_to_py(const std::vector<std::pair<std::string, std::string>>& values);
// "sha256:{hex}" of the file, or nothing with the hashing ValueError set.
PyRef hash_item(const std::string& path);
// The contract's six tooling keys and `generated_at`; false with the exception set.
bool set_contract_tooling(DictBuilder& d);
PyRef signal_counts_to_py(const std::vector<audit::SignalCount>& counts);
// `html_hash`, `css_hash`, `css_linked`, `packaging_mode`.
PyRef artifacts_to_py(const ReportPaths& paths, bool css_linked);
// The closing keys of both reports, `tooling` (naming the engine version too when asked) then `artifacts`, and the
// finished report; nothing with the exception set when a key failed.
PyRef finish_report(DictBuilder& r, const ReportPaths& paths, bool css_linked, bool with_engine_version);

}  // namespace vellora::python
