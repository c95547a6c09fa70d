// Stamping a 100-page overlay onto a 100-page template, composing 100 pages from a 10-template catalog whose plan
// uses one template, and inspecting a 1,000-page PDF; with `qpdf --overlay` on the same files as the peer.
// Inputs are written by the engine and by pdftocairo at run time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "finalize/pdf_compose.h"
#include "pdf/writer.h"
#include "pdfinspect/pdfinspect.h"

namespace {

using namespace vellora;

// Rounds to the nearest thousandth, half up: pt(10) gives 10000, and pt(0.0005) gives 1.
types::Pt pt(double v) { return types::Pt::from_milli(static_cast<__int128>(v * 1000.0 + 0.5)); }

// mkdtemp creates one unique directory on the first call; every input and output of this file goes
// there.
std::string dir() {
  static std::string d = [] {
    char tmpl[] = "/tmp/vellora_bench_compose_XXXXXX";
    return std::string(mkdtemp(tmpl));
  }();
  return d;
}

// An engine-written PDF of `pages` text pages, cairo-rewritten when asked.
std::string make_pdf(const std::string& name, int pages, const char* word, bool cairo) {
  // An existing file is reused, so a template or overlay shared by several benchmarks is made once
  // per process.
  std::string path = dir() + "/" + name;
  if (std::filesystem::exists(path)) return path;
  canvas::Document d;
  d.page_size = {pt(612), pt(792)};
  for (int p = 0; p < pages; ++p) {
    canvas::Page page;
    page.commands.push_back(canvas::SetFontSize{pt(10)});
    for (int l = 0; l < 40; ++l)
      page.commands.push_back(canvas::DrawString{pt(54), pt(60 + 16 * l), std::string(word) + " line " +
                                                                               std::to_string(l) + " of page " +
                                                                               std::to_string(p + 1)});
    d.pages.push_back(std::move(page));
  }
  auto pdf = pdf::document_to_pdf_with_metrics_and_registry_with_logs(d, nullptr, {}, std::nullopt, std::nullopt);
  // With cairo, the engine output goes to path.engine.pdf and pdftocairo rewrites it into path.
  // When pdftocairo fails, the engine file's path is returned, so the benchmark still runs on
  // engine output.
  std::string engine_path = cairo ? path + ".engine.pdf" : path;
  std::ofstream(engine_path, std::ios::binary) << (pdf.ok() ? *pdf : std::string());
  if (cairo) {
    std::string cmd = "pdftocairo -pdf '" + engine_path + "' '" + path + "'";
    if (std::system(cmd.c_str()) != 0) return engine_path;
  }
  return path;
}

void report(benchmark::State& state, const std::string& out) {
  std::error_code ec;
  // The file size is read with an error_code, so a missing file does not throw.
  state.counters["out_bytes"] = static_cast<double>(std::filesystem::file_size(out, ec));
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  // ru_maxrss is read in kilobytes and divided by 1024 into MiB. It is the process peak so far, so
  // it includes earlier benchmarks.
  state.counters["peak_rss_MiB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
}

void BM_Stamp100On100(benchmark::State& state) {
  auto tpl = make_pdf("tpl100.pdf", 100, "Template", true);
  auto ovl = make_pdf("ovl100.pdf", 100, "Overlay", false);
  auto out = dir() + "/stamped.pdf";
  for (auto _ : state) {
    auto r = finalize::stamp_overlay_on_template_pdf(tpl, ovl, out, std::nullopt, 0, 0);
    if (!r) state.SkipWithError(r.error().to_string().c_str());
  }
  report(state, out);
}

void BM_QpdfOverlayPeer(benchmark::State& state) {
  auto tpl = make_pdf("tpl100.pdf", 100, "Template", true);
  auto ovl = make_pdf("ovl100.pdf", 100, "Overlay", false);
  auto out = dir() + "/qpdf_overlay.pdf";
  // Same inputs as BM_Stamp100On100; qpdf runs as a child process, and a non-zero exit marks the
  // run skipped.
  std::string cmd = "qpdf '" + tpl + "' --overlay '" + ovl + "' -- '" + out + "'";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("qpdf failed");
  }
  report(state, out);
}

void BM_Compose100FromCatalogOf10(benchmark::State& state) {
  finalize::TemplateCatalog catalog;
  for (int i = 0; i < 10; ++i) {
    std::string id = "t" + std::to_string(i);
    (void)catalog.insert({id, make_pdf(id + ".pdf", 2, "Template", true), std::nullopt});
  }
  auto ovl = make_pdf("ovl100.pdf", 100, "Overlay", false);
  std::vector<finalize::ComposePlanItem> plan;
  // All 100 items name t3, so nine of the ten catalog templates go unused. i % 2 alternates
  // between 0 and 1, and i runs from 0 to 99.
  for (size_t i = 0; i < 100; ++i) plan.push_back({"t3", i % 2, i, 0, 0});
  auto out = dir() + "/composed.pdf";
  for (auto _ : state) {
    auto r = finalize::compose_overlay_with_template_catalog_with_annotation_mode(catalog, ovl, out, plan,
                                                                                 finalize::AnnotationMode::LinkOnly);
    if (!r) state.SkipWithError(r.error().to_string().c_str());
  }
  report(state, out);
}

void BM_Inspect1000Pages(benchmark::State& state) {
  auto path = make_pdf("big1000.pdf", 1000, "Page", false);
  for (auto _ : state) {
    // Inspects the 1000-page engine-written PDF, not rewritten by cairo; report then records that
    // input file's size.
    auto r = pdfinspect::inspect_pdf_path(path);
    if (!r) state.SkipWithError(r.error().message.c_str());
    benchmark::DoNotOptimize(r);
  }
  report(state, path);
}

BENCHMARK(BM_Stamp100On100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QpdfOverlayPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compose100FromCatalogOf10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inspect1000Pages)->Unit(benchmark::kMillisecond);

}  // namespace
