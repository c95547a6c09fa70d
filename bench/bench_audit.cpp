// Audit contract costs: hashing and parsing the embedded registries (the first-use work), metadata() once the
// contract is initialised, and coverage over many (rule id, verdict) pairs.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "audit_contract/contract.h"
#include "audit_contract/coverage.h"
#include "audit_contract/gate_levels.h"
#include "audit_contract/registry_texts.h"

namespace ac = vellora::audit_contract;

namespace {

// Each iteration redoes the work that first use does: it hashes the three registry texts to hex
// digests, folds them into one fingerprint, and then parses the texts.
void BM_ContractFirstUseWork(benchmark::State& state) {
  for (auto _ : state) {
    const std::string a = ac::hex_sha256(ac::audit_registry_text());
    const std::string w = ac::hex_sha256(ac::wcag20aa_registry_text());
    const std::string s = ac::hex_sha256(ac::section508_html_registry_text());
    benchmark::DoNotOptimize(ac::contract_fingerprint_of(a, w, s));
    // Parsing each text once: the gate tables parse the audit registry, coverage the other two.
    benchmark::DoNotOptimize(ac::a11y_gate_tables_from(ac::audit_registry_text()));
    benchmark::DoNotOptimize(
        ac::section508_html_coverage_over(ac::wcag20aa_registry_text(), ac::section508_html_registry_text(), {}));
  }
  // Each iteration counts the three texts' combined length once, even though every text is both
  // hashed and parsed inside the loop.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(ac::audit_registry_text().size() + ac::wcag20aa_registry_text().size() +
                                               ac::section508_html_registry_text().size()));
}
BENCHMARK(BM_ContractFirstUseWork)->Unit(benchmark::kMicrosecond);

void BM_MetadataAfterFirstUse(benchmark::State& state) {
  // This untimed call pays any first-use initialisation up front, so the loop below measures only
  // calls on an already-initialised contract.
  benchmark::DoNotOptimize(ac::metadata());
  for (auto _ : state) benchmark::DoNotOptimize(ac::metadata());
}
BENCHMARK(BM_MetadataAfterFirstUse);

// Cycles the five ids against the six verdicts; since 5 and 6 share no factor, the pairing repeats
// only every 30 entries. For example, i = 7 gives kIds[2] with kVerdicts[1], so
// ("pmr.tables.semantic_table_headers", "fail").
ac::RuleVerdicts many_pairs(size_t n) {
  static const char* kIds[] = {"vlr.a11y.ids.duplicate_id", "vlr.a11y.structure.single_main",
                               "pmr.tables.semantic_table_headers", "vlr.a11y.claim.wcag20aa_level_readiness",
                               "vlr.a11y.unknown_rule"};
  static const char* kVerdicts[] = {"pass", "fail", "warn", "manual_needed", "not_applicable", "other"};
  ac::RuleVerdicts out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.emplace_back(kIds[i % 5], kVerdicts[i % 6]);
  return out;
}

void BM_CoverageWcag(benchmark::State& state) {
  // The pairs are built once before the timed loop, so only the coverage call is measured; with
  // Arg(100000) each iteration adds 100000 items.
  const ac::RuleVerdicts pairs = many_pairs(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ac::wcag20aa_coverage_from_rule_verdicts(pairs));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CoverageWcag)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CoverageSection508(benchmark::State& state) {
  // This uses the same pair list as the WCAG benchmark, so the two coverage results compare like
  // with like.
  const ac::RuleVerdicts pairs = many_pairs(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ac::section508_html_coverage_from_rule_verdicts(pairs));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CoverageSection508)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

// ---- facts and cores over generated business documents ----

#include "audit/a11y_core.h"
#include "audit/facts.h"
#include "audit/pmr_core.h"
#include "business_document.h"
#include "html/dom.h"

namespace {

// Memoises generated documents by requested size, so every benchmark below that asks for the same
// size reuses one build. The returned reference stays valid after later emplace calls, because
// std::map nodes do not move.
const std::string& document_of(int64_t bytes) {
  static std::map<int64_t, std::string> cache;
  auto it = cache.find(bytes);
  // The generator's second argument is true here, while the report benchmarks pass false.
  if (it == cache.end()) it = cache.emplace(bytes, business_document(static_cast<size_t>(bytes), true)).first;
  return it->second;
}

void BM_DomParse(benchmark::State& state) {
  const std::string& html = document_of(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(vellora::html::Dom::parse(html));
  // Bytes processed is taken from html.size(), the generated length, and not from the requested
  // argument.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(html.size()));
}

void BM_Facts(benchmark::State& state) {
  const std::string& html = document_of(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(vellora::audit::verify_accessibility_html_facts(html));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(html.size()));
}

void BM_A11yCore(benchmark::State& state) {
  const std::string& html = document_of(state.range(0));
  for (auto _ : state)
    benchmark::DoNotOptimize(vellora::audit::verify_accessibility_html_core(std::nullopt, std::nullopt, html, "cav"));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(html.size()));
}

void BM_PmrCore(benchmark::State& state) {
  const std::string& html = document_of(state.range(0));
  // The default-constructed inputs are created once outside the loop and reused by every call.
  vellora::audit::PmrCoreInputs inputs;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        vellora::audit::verify_paged_media_rank_html_core(std::nullopt, std::nullopt, html, "cav", "error", inputs));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(html.size()));
}

// Shared argument list for the four benchmarks below: 102400, 1048576 and 10485760 bytes (100 KiB,
// 1 MiB, 10 MiB), reported in milliseconds.
#define VLR_SIZES ->Arg(100 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_DomParse) VLR_SIZES;
BENCHMARK(BM_Facts) VLR_SIZES;
BENCHMARK(BM_A11yCore) VLR_SIZES;
BENCHMARK(BM_PmrCore) VLR_SIZES;
#undef VLR_SIZES

}  // namespace
