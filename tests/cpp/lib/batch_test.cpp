// Batches end to end: the same bytes from every form and any pool size, which error wins, where each stops, the
// summaries, the file left behind, and the streaming batch's spill files and abnormal ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "base/pool.h"
#include "frame/log_files.h"
#include "lib/engine_test_support.h"
#include "lib/streaming_batch.h"
#include "pdf/pdf_tools.h"

namespace {

namespace fs = std::filesystem;
using namespace vellora;
using namespace vellora::layouttest;
using vellora::pdf::testing::expect_qpdf_accepts;
using vellora::pdf::testing::pdftotext;

// Document i has the heading Invoice 1000+i, rows whose values depend on r and i, and ends with
// "Document i", which the page check looks for.
std::string invoice(size_t i, size_t rows) {
  std::string html = "<h1>Invoice " + std::to_string(1000 + i) + "</h1><table>";
  for (size_t r = 0; r < rows; ++r) {
    html += "<tr><td>Item " + std::to_string(r) + " of doc " + std::to_string(i) + "</td><td>" +
            std::to_string(r * 7 + i) + ".50</td></tr>";
  }
  return html + "</table><p>Document " + std::to_string(i) + "</p>";
}

// Row counts cycle through 3 to 7 (i=0 gives 3, i=4 gives 7, i=5 gives 3 again), so the documents
// differ in length.
std::vector<std::string> invoices(size_t n) {
  std::vector<std::string> out;
  for (size_t i = 0; i < n; ++i) out.push_back(invoice(i, 3 + i % 5));
  return out;
}

const char* kCss = "h1 { font-size: 16pt; } td { padding: 2pt; }";

// Reads in binary so that file output can be compared byte for byte with buffer output.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets or clears an environment variable for one scope.
struct EnvVar {
  std::string name;
  // Holds the previous value, or nothing when the variable was unset, so the destructor restores
  // the exact earlier state.
  std::optional<std::string> old;
  // A null value unsets the variable for the scope.
  EnvVar(const char* n, const char* value) : name(n) {
    if (const char* v = std::getenv(n)) old = v;
    if (value) ::setenv(n, value, 1);
    else ::unsetenv(n);
  }
  ~EnvVar() {
    if (old) ::setenv(name.c_str(), old->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
};

// Removes any leftover tree on entry and removes the whole tree on exit, so each test starts with
// an empty directory.
struct TempDir {
  fs::path path;
  explicit TempDir(const std::string& name) : path(temp_path(name)) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  size_t spill_entries() const {
    size_t n = 0;
    // Counts entries whose names begin with "vellora_spill"; rfind at position 0 is a prefix test,
    // and the bool adds 0 or 1.
    for (const auto& e : fs::directory_iterator(path)) n += e.path().filename().string().rfind("vellora_spill", 0) == 0;
    return n;
  }
};

// Every batch form of one engine over one list; all must agree.
std::vector<std::string> every_form(const Vellora& e, const std::vector<std::string>& docs, const TempDir& dir) {
  // Pairs every document with the same kCss, so the per-job CSS forms should match the shared-CSS
  // forms.
  std::vector<std::pair<std::string, std::string>> jobs;
  for (const auto& h : docs) jobs.emplace_back(h, kCss);
  std::vector<std::string> out;
  // The output holds seven entries in a fixed order: three buffers, then files a to d read back
  // from disk.
  out.push_back(e.render_many_to_buffer(docs, kCss).value());
  out.push_back(e.render_many_to_buffer_parallel(docs, kCss).value());
  out.push_back(e.render_many_to_buffer_with_css(jobs).value());
  const auto file = [&](const char* name) { return (dir.path / name).string(); };
  EXPECT_TRUE(e.render_many_to_file(docs, kCss, file("a.pdf")));
  EXPECT_TRUE(e.render_many_to_file_with_css(jobs, file("b.pdf")));
  auto streamed = e.render_many_to_file_parallel(docs, kCss, file("c.pdf"));
  EXPECT_TRUE(streamed) << streamed.error().to_string();
  auto with_pd = e.render_many_to_file_parallel_with_page_data(docs, kCss, file("d.pdf"));
  EXPECT_TRUE(with_pd);
  for (const char* name : {"a.pdf", "b.pdf", "c.pdf", "d.pdf"}) out.push_back(read_file(dir.path / name));
  // The parallel file form returns the byte count written. The page-data form returns that count
  // plus one entry per document.
  EXPECT_EQ(*streamed, fs::file_size(dir.path / "c.pdf"));
  EXPECT_EQ(with_pd->first, fs::file_size(dir.path / "d.pdf"));
  EXPECT_EQ(with_pd->second.size(), docs.size());
  return out;
}

TEST(Batches, EveryFormGivesTheSameBytesOnOneThreadAndOnAll) {
  TempDir dir("batch_same");
  Vellora e = engine(VelloraBuilder{});
  const auto docs = invoices(12);
  std::vector<std::string> all_threads = every_form(e, docs, dir);
  std::vector<std::string> one_thread;
  // Repeats every form on a pool of one thread, overwriting files a to d in the same directory.
  base::with_pool_concurrency(1, [&] { one_thread = every_form(e, docs, dir); });
  // Every form on both thread counts is compared with the first buffer result.
  for (size_t i = 0; i < all_threads.size(); ++i) {
    EXPECT_EQ(all_threads[i], all_threads[0]) << "form " << i;
    EXPECT_EQ(one_thread[i], all_threads[0]) << "form " << i << " on one thread";
  }
  // A one-document batch gives the same bytes as a single render.
  EXPECT_EQ(e.render_many_to_buffer({docs[0]}, kCss).value(), e.render_to_buffer(docs[0], kCss).value());
  expect_qpdf_accepts(all_threads[0]);
  // The text check is skipped when pdftotext yields nothing.
  if (auto text = pdftotext(all_threads[0])) {
    // Pages are separated by form feeds; document i is on page i.
    size_t page = 0, at = 0;
    // Splits the text at form feeds and checks that chunk k contains "Document k". Counting 12
    // form feeds shows there is one page per document.
    for (size_t next; (next = text->find('\f', at)) != std::string::npos; at = next + 1, ++page) {
      EXPECT_NE(text->substr(at, next - at).find("Document " + std::to_string(page)), std::string::npos) << page;
    }
    EXPECT_EQ(page, docs.size());
  }
}

TEST(Batches, ReplayFormsAgreeWithAndWithoutSpilling) {
  TempDir dir("batch_replay");
  TempDir spill("batch_replay_spill");
  VelloraBuilder b;
  // Replay mode is the mode whose spill behaviour VELLORA_JIT_SPILL_DIR controls in this test.
  b.jit_mode = JitMode::PlanAndReplay;
  Vellora e = engine(std::move(b));
  const auto docs = invoices(20);
  std::vector<std::string> plain = every_form(e, docs, dir);
  std::vector<std::string> spilled;
  {
    // The spill directory is set only for the second, single-threaded run and is restored when the
    // block closes.
    EnvVar env("VELLORA_JIT_SPILL_DIR", spill.path.c_str());
    base::with_pool_concurrency(1, [&] { spilled = every_form(e, docs, dir); });
  }
  for (size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(plain[i], plain[0]) << "form " << i;
    EXPECT_EQ(spilled[i], plain[0]) << "form " << i << " with spilling";
  }
  // No spill files remain after the batches finish.
  EXPECT_EQ(spill.spill_entries(), 0u);
}

TEST(Batches, EmptyListsAndMixedPageSizes) {
  TempDir dir("batch_empty");
  Vellora e = engine(VelloraBuilder{});
  const auto p = [&](const char* n) { return (dir.path / n).string(); };
  // The buffer forms reject an empty list with the merge error.
  EXPECT_EQ(e.render_many_to_buffer({}, kCss).error().to_string(), "no documents provided to merge");
  EXPECT_EQ(e.render_many_to_buffer_with_css({}).error().to_string(), "no documents provided to merge");
  EXPECT_EQ(e.render_many_to_buffer_parallel({}, kCss).error().to_string(), "no documents provided to merge");
  // The sequential file form accepts an empty list and writes a file that qpdf accepts, reporting
  // its size.
  auto empty_file = e.render_many_to_file({}, kCss, p("e1.pdf"));
  ASSERT_TRUE(empty_file);
  EXPECT_EQ(*empty_file, fs::file_size(p("e1.pdf")));
  expect_qpdf_accepts(read_file(p("e1.pdf")));
  ASSERT_TRUE(e.render_many_to_file_with_css({}, p("e2.pdf")));
  EXPECT_EQ(e.render_many_to_file_parallel({}, kCss, p("e3.pdf")).error().to_string(), "no documents provided to merge");
  // The parallel file form fails but leaves only the header lines it had already written.
  EXPECT_EQ(read_file(p("e3.pdf")), std::string("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n"));
  EXPECT_EQ(e.render_many_to_file_parallel_with_page_data({}, kCss, p("e4.pdf")).error().to_string(),
            "no documents provided to merge");
  // The page-data form fails and leaves an empty file.
  EXPECT_EQ(fs::file_size(p("e4.pdf")), 0u);

  // The third document's page is 400 pt wide instead of 500 pt.
  const std::vector<std::pair<std::string, std::string>> mixed = {
      {"<p>a</p>", "@page { size: 500pt 700pt; }"}, {"<p>b</p>", "@page { size: 500pt 700pt; }"},
      {"<p>c</p>", "@page { size: 400pt 700pt; }"}};
  // The buffer form and the file form report the size mismatch with different texts.
  EXPECT_EQ(e.render_many_to_buffer_with_css(mixed).error().to_string(), "documents have inconsistent page sizes");
  EXPECT_EQ(e.render_many_to_file_with_css(mixed, p("m.pdf")).error().to_string(),
            "io error: mixed page sizes are not supported in a single PDF stream");
  // The file form had already streamed the first two documents before it failed.
  EXPECT_GT(fs::file_size(p("m.pdf")), 15u);  // the first two documents were written

  // The missing parent "no" is not created, so opening the file fails with OS error 2.
  EXPECT_EQ(e.render_many_to_file({"<p>x</p>"}, kCss, (dir.path / "no" / "x.pdf").string()).error().to_string(),
            "io error: No such file or directory (os error 2)");
}

// An engine whose documents must carry the "ok" feature; "a" and "b" together are ambiguous.
Vellora bound_engine(const Logs& logs) {
  VelloraBuilder b;
  // Sends the debug log to a file so tests can read its jit.metrics and debug.summary lines.
  b.debug_out = logs.debug.string();
  finalize::TemplateBindingSpec spec;
  spec.by_feature = {{"ok", "T"}, {"a", "T1"}, {"b", "T2"}};
  b.template_binding_spec(spec);
  return engine(std::move(b));
}

// The document at index ambiguous carries both features a and b, the one at index unbound has no
// data-vlr attribute, and the rest carry ok. Indices at or beyond n give a list with no bad
// documents.
std::vector<std::string> marked(size_t n, size_t ambiguous, size_t unbound) {
  std::vector<std::string> out;
  for (size_t i = 0; i < n; ++i) {
    const std::string mark = i == ambiguous ? "vlr.feature.a=1; vlr.feature.b=1" : "vlr.feature.ok=1";
    out.push_back(i == unbound ? "<p>Document " + std::to_string(i) + "</p>"
                               : "<p data-vlr=\"" + mark + "\">Document " + std::to_string(i) + "</p>");
  }
  return out;
}

bool has_doc_line(const std::vector<std::string>& lines, const std::string& type, size_t doc) {
  for (const auto& l : lines_of_type(lines, type)) {
    // The trailing comma keeps doc_id 1 from matching 10 or 11.
    if (l.find("\"doc_id\":" + std::to_string(doc) + ",") != std::string::npos) return true;
  }
  return false;
}

TEST(Batches, WhichErrorWinsAndWhereEachFormStops) {
  Logs logs("batch_errors");
  TempDir dir("batch_errors");
  Vellora e = bound_engine(logs);
  const std::string ambiguous =
      "invalid configuration: ambiguous feature bindings on page 1: features=[\"a\", \"b\"] template_ids={\"T1\", \"T2\"}";
  // Document 2 is ambiguous and document 5 is unbound. The ambiguity in the earlier document is
  // the error reported.
  const auto docs = marked(8, 2, 5);

  auto par = e.render_many_to_buffer_parallel(docs, "");
  ASSERT_FALSE(par);
  EXPECT_EQ(par.error().to_string(), ambiguous);
  auto lines = read_lines(logs.debug);
  // The parallel form still rendered documents 6 and 7 after the failure.
  EXPECT_TRUE(has_doc_line(lines, "jit.metrics", 6));
  EXPECT_TRUE(has_doc_line(lines, "jit.metrics", 7));

  // Removes the log and builds a fresh engine, so the sequential run's log holds only its own
  // lines.
  fs::remove(logs.debug);
  Vellora seq_engine = bound_engine(logs);
  auto seq = seq_engine.render_many_to_buffer(docs, "");
  ASSERT_FALSE(seq);
  EXPECT_EQ(seq.error().to_string(), ambiguous);
  lines = read_lines(logs.debug);
  // No line for document 3 shows the sequential form stops at document 2. A failed batch writes no
  // summary either.
  for (const auto& l : lines) EXPECT_EQ(l.find("\"doc_id\":3"), std::string::npos) << l;
  EXPECT_TRUE(lines_of_type(lines, "debug.summary").empty());

  // The sequential file is a strict prefix of the one a good document 2 gives; the streaming one a prefix too.
  auto good = marked(8, 99, 99);
  const auto p = [&](const char* n) { return (dir.path / n).string(); };
  ASSERT_TRUE(e.render_many_to_file(good, "", p("good.pdf")));
  ASSERT_FALSE(e.render_many_to_file(docs, "", p("bad_seq.pdf")));
  auto streamed = e.render_many_to_file_parallel(docs, "", p("bad_par.pdf"));
  ASSERT_FALSE(streamed);
  const std::string full = read_file(p("good.pdf")), seq_part = read_file(p("bad_seq.pdf")),
                    par_part = read_file(p("bad_par.pdf"));
  // The sequential partial file is longer than 15 bytes and is a strict prefix of the good output.
  // The parallel one is at least 15 bytes and also a prefix.
  EXPECT_GT(seq_part.size(), 15u);
  EXPECT_LT(seq_part.size(), full.size());
  EXPECT_EQ(full.compare(0, seq_part.size(), seq_part), 0);
  EXPECT_GE(par_part.size(), 15u);
  EXPECT_LT(par_part.size(), full.size());
  EXPECT_EQ(full.compare(0, par_part.size(), par_part), 0);

  // The engine renders the next batch correctly.
  ASSERT_TRUE(e.render_many_to_file(good, "", p("again.pdf")));
  EXPECT_EQ(read_file(p("again.pdf")), full);
}

TEST(Batches, SummariesOnlyFromTheSequentialHtmlListForms) {
  Logs logs("batch_summaries");
  TempDir dir("batch_summaries");
  VelloraBuilder b;
  b.debug_out = logs.debug.string();
  Vellora e = engine(std::move(b));
  const auto docs = invoices(3);
  // The parallel forms and the per-job CSS form write no debug.summary.
  ASSERT_TRUE(e.render_many_to_buffer_parallel(docs, kCss));
  ASSERT_TRUE(e.render_many_to_file_parallel(docs, kCss, (dir.path / "x.pdf").string()));
  ASSERT_TRUE(e.render_many_to_buffer_with_css({{docs[0], kCss}}));
  EXPECT_TRUE(lines_of_type(read_lines(logs.debug), "debug.summary").empty());
  ASSERT_TRUE(e.render_many_to_buffer(docs, kCss));
  ASSERT_TRUE(e.render_many_to_file(docs, kCss, (dir.path / "y.pdf").string()));
  const auto summaries = lines_of_type(read_lines(logs.debug), "debug.summary");
  // One summary from each sequential form, in call order. The file form's context is
  // "render_many_to_writer".
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_EQ(summaries[0].rfind("{\"type\":\"debug.summary\",\"context\":\"render_many_to_buffer\",", 0), 0u);
  EXPECT_EQ(summaries[1].rfind("{\"type\":\"debug.summary\",\"context\":\"render_many_to_writer\",", 0), 0u);
}

TEST(Batches, ConcurrentSpillingBatchesKeepTheirOwnFiles) {
  TempDir dir("batch_concurrent");
  TempDir spill("batch_concurrent_spill");
  VelloraBuilder b;
  b.jit_mode = JitMode::PlanAndReplay;
  Vellora e = engine(std::move(b));
  const auto a = invoices(30);
  std::vector<std::string> bdocs;
  for (size_t i = 0; i < 30; ++i) bdocs.push_back("<p>Other batch " + std::to_string(i) + "</p>");
  // The expected bytes are rendered before the spill directory is set.
  const std::string expect_a = e.render_many_to_buffer(a, kCss).value();
  const std::string expect_b = e.render_many_to_buffer(bdocs, kCss).value();
  EnvVar env("VELLORA_JIT_SPILL_DIR", spill.path.c_str());
  // Two threads share one engine and one spill directory.
  std::thread ta([&] { EXPECT_TRUE(e.render_many_to_file_parallel(a, kCss, (dir.path / "a.pdf").string())); });
  std::thread tb([&] { EXPECT_TRUE(e.render_many_to_file_parallel(bdocs, kCss, (dir.path / "b.pdf").string())); });
  ta.join();
  tb.join();
  // Each output still equals its own sequential rendering, and no spill files are left.
  EXPECT_EQ(read_file(dir.path / "a.pdf"), expect_a);
  EXPECT_EQ(read_file(dir.path / "b.pdf"), expect_b);
  EXPECT_EQ(spill.spill_entries(), 0u);
}

}  // namespace
