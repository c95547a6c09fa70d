// The decoded-image budget of one call: 200 pages each drawing a distinct 2,000 x 2,000 PNG stay under 1 GiB.
// The render runs in a child process (this test binary again) so that its peak resident size is its own.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/base64.h"
#include "raster/detail/context.h"
#include "raster/limits.h"
#include "raster_test_util.h"

namespace vellora::raster::test {
namespace {

constexpr const char* kChildSwitch = "VELLORA_RASTER_MEMORY_CHILD";
constexpr uint32_t kSide = 2000;
constexpr int kImages = 200;

void put_u32(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
}

void put_chunk(std::string& png, const char* type, const std::string& data) {
  put_u32(png, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  png += body;
  put_u32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// A 2,000 x 2,000 one-bit palette PNG of one colour: tiny to hold, 16 MB once decoded. Only the palette differs
// between images, so 200 distinct ones cost nothing to make.
std::string solid_png(const std::string& idat, uint8_t r, uint8_t g, uint8_t b) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  put_u32(ihdr, kSide);
  put_u32(ihdr, kSide);
  ihdr += std::string("\x01\x03\x00\x00\x00", 5);  // 1 bit, palette
  put_chunk(png, "IHDR", ihdr);
  put_chunk(png, "PLTE", std::string{static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)});
  put_chunk(png, "IDAT", idat);
  put_chunk(png, "IEND", "");
  return png;
}

std::string zero_rows_idat() {
  const std::string raw(size_t{kSide} * (1 + (kSide + 7) / 8), '\0');
  uLongf n = compressBound(raw.size());
  std::string out(n, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9);
  out.resize(n);
  return out;
}

// The peak resident size of this process in KiB (VmHWM).
uint64_t peak_rss_kib() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

// In the child: 200 pages, page i drawing image i, then a last page drawing image 0 again after it was evicted.
void run_child() {
  const std::string idat = zero_rows_idat();
  std::vector<std::vector<Command>> pages;
  std::vector<std::array<int, 3>> colours;
  for (int i = 0; i < kImages; ++i) {
    const std::array<int, 3> c{i, 255 - i, (i * 7) % 256};
    colours.push_back(c);
    const std::string uri = "data:image/png;base64," +
                            base::base64_encode(solid_png(idat, uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])));
    pages.push_back({canvas::DrawImage{pt(0), pt(0), pt(40), pt(40), uri}});
  }
  pages.push_back(pages.front());
  const canvas::Document doc = doc_of(40, 40, pages);
  const uint64_t before = detail::decode_attempts();
  auto r = document_to_png_pages(doc, 72, nullptr, true);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), size_t{kImages} + 1);
  // Image 0 was evicted by the budget and decoded again: every image once, image 0 twice.
  EXPECT_EQ(detail::decode_attempts() - before, uint64_t{kImages} + 1);
  for (int i : {0, 57, kImages - 1, kImages}) {
    const auto c = colours[size_t(i % kImages)];
    EXPECT_EQ(decode((*r)[size_t(i)]).at(20, 20), (std::array<int, 4>{c[0], c[1], c[2], 255})) << "page " << i;
  }
  std::printf("peak_kib=%llu\n", static_cast<unsigned long long>(peak_rss_kib()));
}

TEST(ImageMemory, DistinctLargeImagesStayUnderOneGiB) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the address sanitizer's shadow and quarantine are not the engine's memory";
#endif
  if (std::getenv(kChildSwitch) != nullptr) {
    run_child();
    return;
  }
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = '\0';
  const std::string cmd = std::string(kChildSwitch) + "=1 '" + self +
                          "' --gtest_filter=ImageMemory.DistinctLargeImagesStayUnderOneGiB 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, got);
  const int rc = ::pclose(p);
  ASSERT_EQ(rc, 0) << out;
  const size_t at = out.find("peak_kib=");
  ASSERT_NE(at, std::string::npos) << out;
  const uint64_t peak_kib = std::strtoull(out.c_str() + at + 9, nullptr, 10);
  // 16 MB per decoded image: without the budget the 200 images would need over 3 GiB.
  EXPECT_LT(peak_kib, uint64_t{1024} * 1024) << out;
  EXPECT_GT(peak_kib, kImageCacheBudgetBytes / 1024 / 2) << "the images were not decoded at all?\n" << out;
  std::printf("peak resident size of the 200-image render: %llu MiB\n",
              static_cast<unsigned long long>(peak_kib / 1024));
}

}  // namespace
}  // namespace vellora::raster::test
