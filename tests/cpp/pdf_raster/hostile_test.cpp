// Hostile and huge PDFs finish in bounded time and memory; font names from a PDF never leave the font directories.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "pdf_raster_test_util.h"
#include "raster/host_fonts.h"

namespace vellora::pdf_raster_test {
namespace {

using pdftest::TempDir;
using pdftest::write_file;

// Outcome of one rasterisation run in a child process. `finished` is true only when the child
// exited normally and its memory figure came back whole through the pipe. `seconds` is wall time
// measured by the parent from before the fork to after `waitpid`.
struct Cost {
  bool finished = false;
  double seconds = 0;
  long peak_kib = 0;  // the child's own peak: its high-water mark less what it shared with the test at the fork
};

// Finds `key` in this process's `/proc/self/status` and parses the kB number after it; `atol`
// skips the tab and spaces in between. A line "VmHWM:\t  20480 kB" gives 20480. A missing key
// gives 0.
long status_kib(const char* key) {
  std::string status = pdftest::read_file("/proc/self/status");
  const size_t at = status.find(key);
  return at == std::string::npos ? 0 : std::atol(status.c_str() + at + std::strlen(key));
}

// Rasterises in a child process, so that its peak memory is its own.
Cost rasterise_in_child(const std::string& path, uint32_t dpi) {
  // Taken before the fork, so the time includes process creation and the wait for the child.
  const auto start = std::chrono::steady_clock::now();
  int fds[2];
  // If the pipe cannot be made, a default `Cost` comes back with `finished` false, so the case
  // fails instead of running unmeasured.
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // Resident size just after the fork roughly counts the pages inherited from the test.
    // Subtracting it from the high-water mark leaves what rasterising added.
    const long at_fork = status_kib("VmRSS:");
    auto r = pdf_path_to_png_pages(path, dpi, nullptr, true);
    const long own = status_kib("VmHWM:") - at_fork;
    // The write's result is ignored. A short write shows up in the parent as `got != sizeof own`,
    // and so as not finished.
    ssize_t w = write(fds[1], &own, sizeof own);
    (void)w;
    // `_exit` leaves the forked copy without running the test framework's exit handlers. The
    // `finished` check looks only at a normal exit, so a rasterisation error (exit 3) still counts
    // as finished, while a crash or a kill by signal does not.
    _exit(r ? 0 : 3);
  }
  // The parent closes its write end so that `read` sees end of file if the child dies before
  // writing, rather than blocking for ever.
  close(fds[1]);
  long own = 0;
  ssize_t got = read(fds[0], &own, sizeof own);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  Cost c;
  c.finished = WIFEXITED(status) && got == sizeof own;
  c.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  c.peak_kib = own;
  return c;
}

// Builds a one-page PDF: object 1 catalog, 2 page tree, 3 page, 4 content stream. Objects in
// `more` follow from 5 on, which is why the cases refer to `5 0 R` and `6 0 R`.
std::string page_pdf(const std::string& content, const std::string& resources, const std::vector<std::string>& more) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                                      "/Resources " + resources + " >>",
                                      stream_object("", content)};
  objects.insert(objects.end(), more.begin(), more.end());
  return hand_pdf(objects);
}

// Reserving first lets the multi-megabyte strings grow without reallocating. `n` of 0 gives an
// empty string.
std::string repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

struct HostileCase {
  const char* label;
  std::string pdf;
  uint32_t dpi;
};

// Each hostile file must finish within half a minute of an optimised build; unoptimised and sanitised builds (the
// maintainer build) run many times slower, so their bound is eight times that.
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
constexpr double kHostileSeconds = 240.0;
#else
constexpr double kHostileSeconds = 30.0;
#endif

// Every case is written to the same path in turn and rasterised in its own child. It must exit,
// stay under `kHostileSeconds`, and keep its own peak under 1024 × 1024 KiB, that is 1 GiB.
TEST(Hostile, FinishesInBoundedTimeAndMemory) {
  TempDir dir;
  // Noise, so that the image's PNG stays about as large as its samples.
  std::string image_data(100 * 1024, '\0');
  // A linear congruential generator with a fixed seed. Taking the top byte of each state gives the
  // same noise on every run.
  uint32_t seed = 12345;
  for (char& ch : image_data) {
    seed = seed * 1103515245u + 12345u;
    ch = static_cast<char>(seed >> 24);
  }
  // One code space range followed by 100,000 `bfrange` entries, each spanning the whole 0000–FFFF
  // range. Each entry is 21 bytes, so the map is about 2.1 MB.
  std::string cmap = "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n100000 beginbfrange\n" +
                     repeat("<0000> <FFFF> <0000>\n", 100000) + "endbfrange\n";
  // Sizes follow from the repeats. "/Im1 Do " is 8 bytes, so 2 MiB of it makes 262,144 draws of
  // the 320 × 320 image, whose 102,400 sample bytes are exactly `image_data`. The glyph run is 5
  // Mi two-byte codes. The form's 1 MiB comment is drawn 60,000 times. The sampled function
  // declares 10^9 samples but carries two bytes.
  std::vector<HostileCase> cases = {
      {"5 MB of q", page_pdf(repeat("q ", 2500000), "<< >>", {}), 72},
      {"unterminated BI", page_pdf(repeat("BI /W 1 ID ", 20000) + ")", "<< >>", {}), 72},
      {"2 MB of Do over a 100 KB image",
       page_pdf(repeat("/Im1 Do ", 2 * 1024 * 1024 / 8), "<< /XObject << /Im1 5 0 R >> >>",
                {stream_object("/Subtype /Image /Width 320 /Height 320 /BitsPerComponent 8", image_data)}),
       72},
      {"Tj of 10 MB", page_pdf("BT /F1 12 Tf 10 700 Td (" + repeat("abcdefghij", 1024 * 1024) + ") Tj ET",
                               "<< /Font << /F1 5 0 R >> >>",
                               {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}),
       72},
      {"Tj of 10 MB without a font", page_pdf("BT 10 700 Td (" + repeat("abcdefghij", 1024 * 1024) + ") Tj ET",
                                              "<< >>", {}),
       72},
      {"Tj of 10 MB as one glyph run",
       page_pdf("BT /F1 12 Tf 10 700 Td (" + repeat(std::string("\x00\x24", 2), 5 * 1024 * 1024) + ") Tj ET",
                "<< /Font << /F1 5 0 R >> >>",
                {"<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Body /Encoding /Identity-H "
                 "/DescendantFonts [<< /Subtype /CIDFontType2 /CIDToGIDMap /Identity /FontDescriptor "
                 "<< /FontFile2 6 0 R >> >>] >>",
                 stream_object("", pdftest::read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))}),
       72},
      {"ToUnicode of 100,000 ranges",
       page_pdf("BT /F1 12 Tf 10 700 Td <0041> Tj ET", "<< /Font << /F1 5 0 R >> >>",
                {"<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /ToUnicode 6 0 R "
                 "/DescendantFonts [<< /Subtype /CIDFontType2 >>] >>",
                 stream_object("", cmap)}),
       72},
      {"1 MB form drawn 60,000 times",
       page_pdf(repeat("/Fm Do ", 60000), "<< /XObject << /Fm 5 0 R >> >>",
                {stream_object("/Subtype /Form", "% " + std::string(1024 * 1024, 'c') + "\n0 0 m")}),
       72},
      {"sampled function of Size 1000000000",
       page_pdf("/Cs cs 1 sc 0 0 10 10 re f", "<< /ColorSpace << /Cs [/Separation /S /DeviceGray 5 0 R] >> >>",
                {stream_object("/FunctionType 0 /Size [1000000000] /BitsPerSample 8 /Domain [0 1] /Range [0 1]",
                               "\x00\xff")}),
       72},
  };
  for (const HostileCase& c : cases) {
    // The same file is overwritten for each case; only one hostile file exists at a time.
    const std::string path = dir / "case.pdf";
    write_file(path, c.pdf);
    Cost cost = rasterise_in_child(path, c.dpi);
    EXPECT_TRUE(cost.finished) << c.label;
    EXPECT_LT(cost.seconds, kHostileSeconds) << c.label;
    EXPECT_LT(cost.peak_kib, 1024L * 1024) << c.label;
    // Printed even when passing, so the log shows how close each case came to its bounds.
    std::printf("[hostile] %s: %.2f s, peak %ld MiB\n", c.label, cost.seconds, cost.peak_kib / 1024);
  }
}

// Page `i` is object 3+2i and its content 4+2i; the font follows the last content at 3+2·10000 =
// 20003. For i = 0 that is 3 and 4; for i = 9999 it is 20001 and 20002. MediaBox and Resources sit
// on the page tree node and are inherited by every page.
TEST(Hostile, ManyPagesOneAtATime) {
  TempDir dir;
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
  const int pages = 10000;
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
                    " /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + std::to_string(3 + 2 * pages) +
                    " 0 R >> >> >>");
  for (int i = 0; i < pages; ++i) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(4 + 2 * i) + " 0 R >>");
    objects.push_back(stream_object("", "BT /F1 24 Tf 72 700 Td (Page " + std::to_string(i + 1) + ") Tj ET 0 0 m 10 10 l S"));
  }
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  write_file(dir / "many.pdf", hand_pdf(objects));
  // At 10 dpi a 612 × 792 pt page is about 85 × 110 px, so the 1 GiB bound measures what the
  // document and its pages hold rather than page pixels. Time is only printed, not checked.
  Cost cost = rasterise_in_child(dir / "many.pdf", 10);
  EXPECT_TRUE(cost.finished);
  EXPECT_LT(cost.peak_kib, 1024L * 1024);
  std::printf("[hostile] 10,000 pages at 10 dpi: %.2f s, peak %ld MiB\n", cost.seconds, cost.peak_kib / 1024);
}

// The font file is copied to `/tmp/evil.ttf` so that a name escaping the font directories would
// find a real, loadable font there.
TEST(Hostile, FontNamesNeverClimbOutOfTheFontDirectories) {
  TempDir dir;
  std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/tmp/evil.ttf",
                             std::filesystem::copy_options::overwrite_existing);
  const uint64_t reads_before = raster::testing::font_file_reads();
  // `#2F` is the PDF name escape for "/", so the font name decodes to "../../../../tmp/evil". It
  // is also selected directly by a resource name that the page's resources do not list.
  const std::string content = "BT /F1 30 Tf 10 700 Td (Evil) Tj /..#2F..#2F..#2F..#2Ftmp#2Fevil 30 Tf (Evil) Tj ET";
  write_file(dir / "evil.pdf",
             page_pdf(content, "<< /Font << /F1 5 0 R >> >>",
                      {"<< /Type /Font /Subtype /Type1 /BaseFont /..#2F..#2F..#2F..#2F..#2Ftmp#2Fevil >>"}));
  // Same layout with names matching no font (`#20` is an escaped space), giving the fallback
  // rendering to compare against.
  write_file(dir / "plain.pdf",
             page_pdf("BT /F1 30 Tf 10 700 Td (Evil) Tj /Nothing#20Known 30 Tf (Evil) Tj ET",
                      "<< /Font << /F1 5 0 R >> >>", {"<< /Type /Font /Subtype /Type1 /BaseFont /NothingKnown >>"}));
  auto evil = pdf_path_to_png_pages(dir / "evil.pdf", 72, nullptr, true);
  auto plain = pdf_path_to_png_pages(dir / "plain.pdf", 72, nullptr, true);
  ASSERT_TRUE(evil && plain);
  // Equal PNG bytes show that the escaped path drew nothing different from an unknown name.
  EXPECT_EQ(*evil, *plain);  // both fall back to the same sans-serif host font
  // Resolution may yield nothing; only when it yields a path must that path not be the planted
  // file.
  auto trace = raster::inspect_system_font_resolution("../../../../tmp/evil");
  if (trace) {
    EXPECT_NE(trace->resolved_path, "/tmp/evil.ttf");
  }
  (void)reads_before;
  // A fixed path outside `TempDir`, so it is removed by hand.
  std::filesystem::remove("/tmp/evil.ttf");
}

}  // namespace
}  // namespace vellora::pdf_raster_test
