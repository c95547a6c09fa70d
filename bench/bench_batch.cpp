// Batch throughput: one-page invoices made from the example invoice (different numbers, 10 to 30 rows each)
// through the sequential, in-memory parallel and streaming batches, on one pool thread and on all, in wall time and
// in the process's CPU time (all threads, getrusage); the streaming batch's perf-log split, pending peak and spill
// files; and the peak resident memory of each configuration, each measured in a child process of its own
// (getrusage ru_maxrss): the streaming batch of 1,000 and 10,000 invoices, and the stress case of a 300-page report
// followed by 2,000 or 10,000 invoices with spilling off and on.
//
//   build/bench/bench/bench_batch --benchmark_min_time=1
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/pool.h"
#include "lib/vellora.h"
#include "perf/perf_logger.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace vellora;

const std::string kExamples = VELLORA_FIXTURES_DIR "/../../examples";

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void replace_all(std::string& s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

// Invoice i: its own number and 10 to 30 item rows; the logo by absolute path.
std::string invoice(size_t i) {
  static const std::string base = [] {
    std::string h = read_text(kExamples + "/invoice.html");
    replace_all(h, "src=\"logo.png\"", "src=\"" + kExamples + "/logo.png\"");
    return h;
  }();
  std::string h = base;
  replace_all(h, "VLR-2026-0117", "VLR-2026-" + std::to_string(10000 + i));
  const size_t body = h.find("<tbody>"), end = h.find("</tbody>");
  std::string rows;
  const size_t n = 10 + (i * 7) % 21;
  for (size_t r = 0; r < n; ++r) {
    const size_t qty = 1 + (r + i) % 9, cents = 125 + 37 * ((r * 13 + i) % 200);
    rows += "<tr><td class=\"desc\">Line " + std::to_string(r + 1) + ": archival paper stock, batch " +
            std::to_string(i) + "</td><td class=\"num\">" + std::to_string(qty) + "</td><td class=\"num\">" +
            std::to_string(cents / 100) + "." + std::to_string(10 + cents % 90) + "</td><td class=\"num\">" +
            std::to_string(qty * cents / 100) + ".00</td></tr>";
  }
  return h.substr(0, body + 7) + rows + h.substr(end);
}

const std::string& invoice_css() {
  static const std::string css = read_text(kExamples + "/invoice.css");
  return css;
}

std::vector<std::string> invoices(size_t n) {
  std::vector<std::string> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(invoice(i));
  return out;
}

// A report of about 300 pages: the example report's text and a long shipment table.
std::string report_300_pages() {
  std::string h = "<h1>Operations report</h1><table class=\"items\"><thead><tr><th>Row</th><th>Depot</th>"
                  "<th>Description</th><th class=\"num\">Amount</th></tr></thead><tbody>";
  for (int r = 0; r < 10500; ++r) {
    h += "<tr><td>" + std::to_string(r + 1) + "</td><td>Depot " + std::to_string(r % 8) +
         "</td><td>Shipment of archival stock, consignment " + std::to_string(r * 7 % 1000) +
         "</td><td class=\"num\">" + std::to_string(100 + r % 900) + ".00</td></tr>";
  }
  return h + "</tbody></table>";
}

fs::path out_path(const char* name) {
  return fs::temp_directory_path() / ("vellora_bench_batch_" + std::to_string(::getpid()) + "_" + name);
}

enum class Road { Sequential, ParallelBuffer, StreamOff, StreamReplay, StreamReplaySpill };

Vellora make_engine(Road road, const std::string& perf_log = "", const std::string& debug_log = "") {
  VelloraBuilder b;
  if (road == Road::StreamReplay || road == Road::StreamReplaySpill) b.jit_mode = JitMode::PlanAndReplay;
  if (!perf_log.empty()) b.perf_out = perf_log;
  if (!debug_log.empty()) b.debug_out = debug_log;
  auto e = std::move(b).build();
  if (!e) {
    std::fprintf(stderr, "engine: %s\n", e.error().to_string().c_str());
    std::abort();
  }
  return std::move(e).value();
}

// Runs one batch of the road; false on an engine error (reported on stderr).
bool run_road(const Vellora& e, Road road, const std::vector<std::string>& docs, const std::string& css,
              const std::string& path) {
  if (road == Road::StreamReplaySpill) ::setenv("VELLORA_JIT_SPILL", "1", 1);
  else ::unsetenv("VELLORA_JIT_SPILL");
  bool ok;
  std::string error;
  switch (road) {
    case Road::Sequential: {
      auto r = e.render_many_to_buffer(docs, css);
      ok = r.ok();
      if (!ok) error = r.error().to_string();
      break;
    }
    case Road::ParallelBuffer: {
      auto r = e.render_many_to_buffer_parallel(docs, css);
      ok = r.ok();
      if (!ok) error = r.error().to_string();
      break;
    }
    default: {
      auto r = e.render_many_to_file_parallel(docs, css, path);
      ok = r.ok();
      if (!ok) error = r.error().to_string();
    }
  }
  if (!ok) std::fprintf(stderr, "batch failed: %s\n", error.c_str());
  return ok;
}

// One numeric field of a JSON line ("name":value).
double field(const std::string& line, const std::string& name) {
  const size_t at = line.find("\"" + name + "\":");
  return at == std::string::npos ? 0 : std::atof(line.c_str() + at + name.size() + 3);
}

// User and system CPU time of the whole process (every thread) in milliseconds.
double process_cpu_ms() {
  struct rusage ru {};
  ::getrusage(RUSAGE_SELF, &ru);
  const auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return ms(ru.ru_utime) + ms(ru.ru_stime);
}

void BM_Batch(benchmark::State& state, Road road) {
  const int threads = state.range(0) == 0 ? base::pool_concurrency() : static_cast<int>(state.range(0));
  const size_t n = 200;
  const std::vector<std::string> docs = invoices(n);
  const fs::path pdf = out_path("batch.pdf");
  const fs::path perf = out_path("perf.log");
  const fs::path debug = out_path("debug.log");
  // Throughput is timed with the logs off. One further call on an engine with the logs on gives the split, the
  // pending peak, the spill files and the throughput with the logs on.
  const bool logs = road >= Road::StreamOff;
  Vellora e = make_engine(road);
  double runs = 0;
  const double cpu_start = process_cpu_ms();
  for (auto _ : state) {
    bool ok = true;
    base::with_pool_concurrency(threads, [&] { ok = run_road(e, road, docs, invoice_css(), pdf.string()); });
    if (!ok) {
      state.SkipWithError("batch failed");
      break;
    }
    ++runs;
  }
  const double cpu_ms = process_cpu_ms() - cpu_start;
  if (logs && runs > 0) {
    Vellora logged = make_engine(road, perf.string(), debug.string());
    const auto start = std::chrono::steady_clock::now();
    base::with_pool_concurrency(threads, [&] { run_road(logged, road, docs, invoice_css(), pdf.string()); });
    const double logged_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    logged.perf_log()->flush();
    logged.debug_log()->flush();
    double recv = 0, send = 0, write = 0, total = 0, pending = 0, spill_files = 0, spill_bytes = 0;
    std::ifstream p(perf);
    for (std::string line; std::getline(p, line);) {
      if (line.find("\"name\":\"batch.recv_wait\"") != std::string::npos) recv += field(line, "ms");
      if (line.find("\"name\":\"batch.send_wait\"") != std::string::npos) send += field(line, "ms");
      if (line.find("\"name\":\"batch.write_time\"") != std::string::npos) write += field(line, "ms");
      if (line.find("\"name\":\"batch.total\"") != std::string::npos) total += field(line, "ms");
      if (line.find("\"name\":\"batch\"") != std::string::npos) pending = std::max(pending, field(line, "pending_max"));
    }
    std::ifstream d(debug);
    for (std::string line; std::getline(d, line);) {
      if (line.rfind("{\"type\":\"jit.spill\"", 0) == 0) {
        spill_files += field(line, "files");
        spill_bytes += field(line, "bytes");
      }
    }
    state.counters["logged_docs_per_s"] = static_cast<double>(n) / logged_s;
    if (total > 0) {
      state.counters["recv_wait_ms"] = recv;
      state.counters["send_wait_ms"] = send;
      state.counters["write_ms"] = write;
      state.counters["total_ms"] = total;
      state.counters["write_share"] = write / total;
      state.counters["pending_max"] = pending;
    }
    if (road == Road::StreamReplaySpill) {
      state.counters["spill_files"] = spill_files;
      state.counters["spill_MB"] = spill_bytes / 1e6;
    }
  }
  ::unsetenv("VELLORA_JIT_SPILL");
  state.counters["threads"] = threads;
  // CPU time of all threads per document: compared across thread counts it gives the parallel efficiency in CPU
  // time, which a busy machine does not distort as it does wall time.
  if (runs > 0) state.counters["cpu_ms_per_doc"] = cpu_ms / (static_cast<double>(n) * runs);
  state.counters["docs_per_s"] = benchmark::Counter(static_cast<double>(n) * runs, benchmark::Counter::kIsRate);
  state.SetItemsProcessed(static_cast<int64_t>(n * runs));
  fs::remove(pdf);
  fs::remove(perf);
  fs::remove(debug);
  fs::remove(perf::hot_summary_path(perf.string()));
}

BENCHMARK_CAPTURE(BM_Batch, render_many_to_buffer, Road::Sequential)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Batch, render_many_to_buffer_parallel, Road::ParallelBuffer)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Batch, stream_off, Road::StreamOff)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Batch, stream_replay, Road::StreamReplay)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Batch, stream_replay_spill, Road::StreamReplaySpill)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- peak resident memory, one child process per configuration ----

// In the child (run with --benchmark_filter=BM_RssChild): renders the configuration named by VELLORA_BENCH_RSS
// ("road:invoices:report"), prints "RSS_KIB=" and its ru_maxrss, and exits.
void BM_RssChild(benchmark::State& state) {
  const char* spec = std::getenv("VELLORA_BENCH_RSS");
  for (auto _ : state) {
  }
  if (!spec) return;
  int road = 0, report = 0;
  unsigned long n = 0;
  if (std::sscanf(spec, "%d:%lu:%d", &road, &n, &report) != 3) std::_Exit(2);
  std::vector<std::string> docs;
  if (report) docs.push_back(report_300_pages());
  for (size_t i = 0; i < n; ++i) {
    docs.push_back(invoice(i));
    // The input then takes what the parent counts as input_MiB, not the spare room its building left.
    docs.back().shrink_to_fit();
  }
  Vellora e = make_engine(static_cast<Road>(road));
  const fs::path pdf = out_path("rss.pdf");
  const bool ok = run_road(e, static_cast<Road>(road), docs, invoice_css(), pdf.string());
  fs::remove(pdf);
  struct rusage ru {};
  ::getrusage(RUSAGE_SELF, &ru);
  std::printf("RSS_KIB=%ld\n", ru.ru_maxrss);
  std::fflush(stdout);
  std::_Exit(ok ? 0 : 1);
}
BENCHMARK(BM_RssChild)->Iterations(1);

// Peak RSS in MiB of the configuration, measured in a fresh process.
double child_peak_mib(Road road, size_t invoices_n, bool report) {
  const std::string spec = "VELLORA_BENCH_RSS=" + std::to_string(static_cast<int>(road)) + ":" +
                           std::to_string(invoices_n) + ":" + (report ? "1" : "0");
  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
  env_strings.push_back(spec);
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  int pipefd[2];
  if (::pipe(pipefd) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipefd[0]);
  char exe[] = "/proc/self/exe";
  char filter[] = "--benchmark_filter=BM_RssChild";
  char* argv[] = {exe, filter, nullptr};
  pid_t pid;
  const int rc = ::posix_spawn(&pid, exe, &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipefd[1]);
  if (rc != 0) {
    ::close(pipefd[0]);
    return -1;
  }
  std::string out;
  char buf[64];
  for (ssize_t k; (k = ::read(pipefd[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(k));
  ::close(pipefd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  const size_t at = out.find("RSS_KIB=");
  return at == std::string::npos ? -1 : std::atof(out.c_str() + at + 8) / 1024.0;
}

void BM_PeakMemory(benchmark::State& state, Road road, size_t n, bool report) {
  double mib = 0;
  for (auto _ : state) mib = child_peak_mib(road, n, report);
  state.counters["peak_MiB"] = mib;
  // The HTML the caller holds for the whole call, part of every peak.
  double input = report ? static_cast<double>(report_300_pages().size()) : 0;
  for (size_t i = 0; i < n; ++i) input += static_cast<double>(invoice(i).size());
  state.counters["input_MiB"] = input / (1024 * 1024);
  // What the engine itself holds at the peak, besides the input the caller keeps for the whole call.
  state.counters["engine_MiB"] = mib - input / (1024 * 1024);
}

BENCHMARK_CAPTURE(BM_PeakMemory, stream_off_200, Road::StreamOff, 200, false)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PeakMemory, stream_off_1000, Road::StreamOff, 1000, false)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PeakMemory, stream_off_2000, Road::StreamOff, 2000, false)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PeakMemory, stream_off_10000, Road::StreamOff, 10000, false)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PeakMemory, buffer_parallel_200, Road::ParallelBuffer, 200, false)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PeakMemory, buffer_parallel_2000, Road::ParallelBuffer, 2000, false)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PeakMemory, stress_replay_2000, Road::StreamReplay, 2000, true)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PeakMemory, stress_replay_10000, Road::StreamReplay, 10000, true)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PeakMemory, stress_replay_spill_2000, Road::StreamReplaySpill, 2000, true)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PeakMemory, stress_replay_spill_10000, Road::StreamReplaySpill, 10000, true)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
