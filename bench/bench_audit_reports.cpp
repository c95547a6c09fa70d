// The accessibility report's C++ work outside the core: the 29 seeds with the CSS scan, the findings list,
// readiness, deduplication, gate and coverage counts, and the blocking selection, over the same generated business
// documents as bench_verify.py.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "audit/a11y_core.h"
#include "audit/a11y_report.h"
#include "audit/blocking.h"
#include "audit/seeds.h"
#include "business_document.h"

namespace {

const vellora::audit::A11yVerifierCoreReport& core_of(int64_t bytes) {
  static std::map<int64_t, vellora::audit::A11yVerifierCoreReport> cache;
  auto it = cache.find(bytes);
  if (it == cache.end()) {
    const std::string html = business_document(static_cast<size_t>(bytes), false);
    it = cache.emplace(bytes, vellora::audit::verify_accessibility_html_core(std::nullopt, std::nullopt, html,
                                                                               "strict")
                                  .value())
             .first;
  }
  return it->second;
}

void BM_ReportOutsideCore(benchmark::State& state) {
  namespace audit = vellora::audit;
  const auto& core = core_of(state.range(0));
  const std::string css_path = "/tmp/vellora_bench_audit_reports.css";
  std::ofstream(css_path) << "a:focus{outline:2px solid}";
  for (auto _ : state) {
    std::vector<vellora::audit::A11yVerifierFinding> adapter;
    audit::append_adapter_seed_findings(adapter, core, audit::ClaimFlags{}, css_path);
    audit::A11yReportPlan plan = audit::plan_a11y_report(core, "error", {}, adapter, nullptr, nullptr);
    benchmark::DoNotOptimize(audit::select_a11y_blocking_entries(plan.dedup.findings, plan.gate.failed_rule_ids));
    benchmark::DoNotOptimize(plan);
  }
  std::remove(css_path.c_str());
}
BENCHMARK(BM_ReportOutsideCore)->Arg(20 << 10)->Arg(200 << 10)->Arg(2 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
