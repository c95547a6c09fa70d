// Checks of written PDFs: the structure-token scan and catalog flags of a 1,000-page engine-written PDF (pages per
// second), the token scan of a 100 MB file (MB/s, memory independent of the size), and the page-text extraction
// of 100 and 1,000 pages (linear in pages).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "lib/vellora.h"
#include "traces/pdf_structure.h"
#include "traces/pdf_text.h"

namespace {

using namespace vellora;

std::string temp_path(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/vlr_bench_checks_" + std::to_string(getpid()) + "_" + name;
}

// An engine-written PDF of about `pages` pages (one heading and paragraph per page), written once per process.
const std::string& report_pdf(int pages) {
  static std::string paths[2];
  std::string& path = paths[pages > 100 ? 1 : 0];
  if (!path.empty()) return path;
  VelloraBuilder b;
  b.page_footer(std::nullopt, "Page {page} of {pages}", std::nullopt, "Helvetica", 36, 20, 8, {0.3f, 0.3f, 0.3f});
  auto engine = std::move(b).build();
  if (!engine) std::abort();
  std::string html;
  for (int i = 0; i < pages; ++i) {
    html += "<h2 style=\"page-break-before:always\">Page " + std::to_string(i + 1) +
            "</h2><p>Figures for the period were reviewed by the committee and found consistent.</p>";
  }
  auto pdf = engine->render_to_buffer(html, "body{font-family:Helvetica}");
  if (!pdf) std::abort();
  path = temp_path("report" + std::to_string(pages) + ".pdf");
  std::ofstream(path, std::ios::binary) << *pdf;
  return path;
}

void BM_StructureTokenScanReport(benchmark::State& state) {
  const std::string& path = report_pdf(1000);
  for (auto _ : state) {
    auto scan = traces::scan_pdf_structure_tokens(path);
    auto flags = traces::read_pdf_catalog_flags(path);
    benchmark::DoNotOptimize(scan);
    benchmark::DoNotOptimize(flags);
  }
  state.counters["pages_per_s"] = benchmark::Counter(1000.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StructureTokenScanReport)->Unit(benchmark::kMillisecond);

void BM_StructureTokenScan100MB(benchmark::State& state) {
  const std::string path = temp_path("big.bin");
  {
    std::ofstream f(path, std::ios::binary);
    std::string block;
    while (block.size() < (1 << 20)) block += "<< /Type /StructElem /S /P /K [ 3 0 R ] /Alt (x) >> stream 0123456789 ";
    for (int i = 0; i < 100; ++i) f << block.substr(0, 1 << 20);
  }
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  for (auto _ : state) {
    auto scan = traces::scan_pdf_structure_tokens(path);
    benchmark::DoNotOptimize(scan);
  }
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  state.SetBytesProcessed(int64_t(state.iterations()) * (100 << 20));
  state.counters["peak_rise_MiB"] = double(after.ru_maxrss - before.ru_maxrss) / 1024.0;
  std::remove(path.c_str());
}
BENCHMARK(BM_StructureTokenScan100MB)->Unit(benchmark::kMillisecond);

// Page texts of 100 and 1,000 engine-written pages: the time per page should not grow with the page count.
void BM_ExtractPageTexts(benchmark::State& state) {
  const int pages = int(state.range(0));
  const std::string& path = report_pdf(pages);
  size_t got = 0;
  for (auto _ : state) {
    auto texts = traces::extract_pdf_text_chunks(path);
    got = texts ? texts->size() : 0;
    benchmark::DoNotOptimize(texts);
  }
  state.counters["pdf_pages"] = double(got);
  state.counters["pages_per_s"] = benchmark::Counter(double(got) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExtractPageTexts)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
