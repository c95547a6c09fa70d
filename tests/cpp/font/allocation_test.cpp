// Measuring allocates nothing on the table path and on a cache hit (so a cached shaped width is never shaped
// again: shaping allocates its buffer).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "font/registry.h"
#include "font/standard_fonts.h"
#include "font_test_support.h"

namespace {
// Counts every call to the replaced global operator new in this test binary; relaxed ordering is
// enough because only totals read between steps are compared.
std::atomic<long> g_allocations{0};
}  // namespace

// Replaces the global operator new for the whole program, so any heap allocation made while
// measuring raises the counter.
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // A zero-byte request asks malloc for one byte so a non-null pointer comes back; if malloc
  // fails, bad_alloc is thrown.
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
// Memory comes from malloc, so both deletes hand it back with std::free; the sized form ignores
// the size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace vellora;
using types::Pt;

TEST(MeasureAllocations, TablePathAndCacheHitsAllocateNothing) {
  font::FontRegistry reg;
  reg.register_file_with_source(fonttest::mono_path(), font::FontSourceKind::File);
  const font::RegisteredFont* mono = reg.resolve("DejaVu Sans Mono");
  ASSERT_NE(mono, nullptr);
  const std::string latin = "Grüße aus der Straße, naïve café";
  const std::string shaped = "Price: 20 \xE2\x82\xAC \xE2\x80\x94 \xD7\x90\xD7\x91";
  Pt size = Pt::from_milli(11000);
  // Measured before the first load of the counter, so any allocation this first table-path call
  // makes is not counted.
  Pt table = reg.measure_text_width("DejaVu Sans Mono", size, latin);
  long counted = g_allocations.load();
  Pt first = reg.measure_text_width("DejaVu Sans Mono", size, shaped);
  EXPECT_GT(g_allocations.load(), counted);  // a miss shapes and stores, so the counter does see allocations

  // The baseline is taken after the shaped text was stored, so every shaped measure in the loop
  // must be a cache hit.
  long before = g_allocations.load();
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(mono->metrics.measure_text_width(size, latin), table);
    EXPECT_EQ(reg.measure_text_width("DejaVu Sans Mono", size, latin), table);
    // A padded, quoted, lower-case spelling of the family must reach the same cached width without
    // allocating.
    EXPECT_EQ(reg.measure_text_width("  'dejavu sans mono' ", size, shaped), first);
  }
  // Any allocation in the 300 measurements of the loop makes this fail.
  EXPECT_EQ(g_allocations.load(), before);
}

TEST(MeasureAllocations, StandardFontWidthsAllocateNothing) {
  font::FontRegistry reg;
  const std::string text = "Gr\xC3\xBC\xC3\x9F\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x89\xA4 \xE4\xB8\xAD";
  const Pt size = Pt::from_milli(9000);
  // Helvetica is never registered here, so the standard-font widths answer; this first call falls
  // before the baseline.
  const Pt expected = reg.measure_text_width(" 'Helvetica' ", size, text);
  long before = g_allocations.load();
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(reg.measure_text_width(" 'Helvetica' ", size, text), expected);
    EXPECT_EQ(font::standard_font_text_width("times-roman", size, text).has_value(), true);
  }
  EXPECT_EQ(g_allocations.load(), before);
}

}  // namespace
