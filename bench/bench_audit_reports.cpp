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

namespace {

std::string business_document(size_t bytes) {
  std::string body;
  for (int i = 0; body.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    body += "<section id=s" + n + "><h2>Section " + n + "</h2><p>Quarterly figures for region " + n +
            " are shown below; see the appendix for details.</p>"
            "<table><caption>Sales " + n + "</caption><tr><th scope=col>Item</th><th scope=col>Amount</th></tr>"
            "<tr><td>Widgets</td><td>1200</td></tr><tr><td>Gadgets</td><td>800</td></tr></table>"
            "<figure><img src=c" + n + ".png alt='Chart of sales in region " + n + "'><figcaption>Sales by month, "
            "region " + n + "</figcaption></figure>"
            "<form><label for=f" + n + ">Name</label><input id=f" + n + "><select aria-label=Region></select></form>"
            "<p><a href=/r" + n + ">Region report " + n + "</a> and <a href=/more>more</a></p>"
            "<dl><dt>Owner</dt><dd>Team " + n + "</dd><dt>Status</dt><dd>Open</dd></dl></section>";
  }
  return "<!doctype html><html lang=en><head><title>Report</title></head><body><main>" + body +
         "</main></body></html>";
}

const vellora::audit::A11yVerifierCoreReport& core_of(int64_t bytes) {
  static std::map<int64_t, vellora::audit::A11yVerifierCoreReport> cache;
  auto it = cache.find(bytes);
  if (it == cache.end()) {
    const std::string html = business_document(static_cast<size_t>(bytes));
    it = cache.emplace(bytes, vellora::audit::verify_accessibility_html_core(std::nullopt, std::nullopt, html,
                                                                               "strict"))
             .first;
  }
  return it->second;
}

void BM_ReportOutsideCore(benchmark::State& state) {
  namespace py = vellora::python;
  const auto& core = core_of(state.range(0));
  const std::string css_path = "/tmp/vellora_bench_audit_reports.css";
  std::ofstream(css_path) << "a:focus{outline:2px solid}";
  for (auto _ : state) {
    std::vector<vellora::audit::A11yVerifierFinding> adapter;
    py::append_adapter_seed_findings(adapter, core, py::ClaimFlags{}, css_path);
    py::A11yReportPlan plan = py::plan_a11y_report(core, "error", {}, adapter, nullptr, nullptr);
    benchmark::DoNotOptimize(py::select_a11y_blocking_entries(plan.dedup.findings, plan.gate.failed_rule_ids));
    benchmark::DoNotOptimize(plan);
  }
  std::remove(css_path.c_str());
}
BENCHMARK(BM_ReportOutsideCore)->Arg(20 << 10)->Arg(200 << 10)->Arg(2 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
