// Spill files: the exact bytes of a small document, every command through a round trip, length rounding, float
// bits, refusals of corrupted files, numbering, counters and the private directory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "spill/format.h"
#include "spill/spill_store.h"

namespace {

namespace fs = std::filesystem;
using namespace vellora;
using canvas::Command;
using types::Pt;

// A fresh base directory per test, removed afterwards.
struct BaseDir {
  fs::path path;
  BaseDir() {
    // The name joins the process id and the test name so that concurrent test processes and
    // different tests never share a directory, and the first remove_all clears anything a crashed
    // earlier run left behind.
    path = fs::temp_directory_path() / ("vellora_spill_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path);
  }
  ~BaseDir() { fs::remove_all(path); }
  // Counts the direct children of the base directory, and returns 0 once the directory is gone, so
  // a test can tell whether a store's private directory still exists.
  size_t entries() const {
    if (!fs::exists(path)) return 0;
    return static_cast<size_t>(std::distance(fs::directory_iterator(path), fs::directory_iterator()));
  }
};

// Each store makes its own private directory under the base; the EXPECT reports the creation error
// text when it fails.
std::shared_ptr<spill::SpillStore> make_store(const BaseDir& base) {
  auto s = spill::SpillStore::create(base.path.string());
  EXPECT_TRUE(s) << s.error().to_string();
  return std::move(s).value();
}

std::string read_file(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Wraps pages in a 612 by 792 point page size, given in thousandths of a point.
canvas::Document letter(std::vector<canvas::Page> pages) {
  return canvas::Document{types::Size{Pt::from_milli(612000), Pt::from_milli(792000)}, std::move(pages)};
}

Pt milli(int64_t m) { return Pt::from_milli(m); }

// One command of every variant, with values that survive the thousandth-of-a-point grid.
std::vector<Command> every_command() {
  using namespace canvas;
  // The stop offsets and colour channels are plain floats; a few values such as 1.5f are not whole
  // numbers, so the float fields are checked too.
  types::ShadingAxial axial{1.5f, 2, 3, 4, {{0.f, {1, 0, 0}}, {1.f, {0, 0, 1}}}};
  types::ShadingRadial radial{1, 2, 3, 4, 5, 6, {{0.25f, {0.1f, 0.2f, 0.3f}}}};
  DefineForm inner{"inner", milli(10000), milli(20000), {Command{Fill{}}, Command{DrawRect{milli(1), milli(2), milli(3), milli(4)}}}};
  // The outer form holds the inner one, so the round trip also covers a form nested inside a form.
  DefineForm outer{"outer", milli(30500), milli(40250), {Command{SaveState{}}, Command{inner}, Command{RestoreState{}}}};
  // One tag fills every optional field and the other leaves them all empty, so both states of each
  // optional are encoded.
  BeginTag tag{"TD", 7u, std::string("alt text"), std::string("Column"), 3u, uint16_t{2}, true};
  BeginTag bare{"P", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false};
  return {
      Command{SaveState{}},
      Command{RestoreState{}},
      Command{Translate{milli(12345), milli(-6789)}},
      Command{Scale{1.5f, -2.f}},
      Command{Rotate{0.785f}},
      Command{ConcatMatrix{1, 0.5f, -0.5f, 1, milli(100), milli(-200)}},
      Command{Meta{"k\xc3\xa9", "v"}},
      Command{SetFillColor{{0.1f, 0.2f, 0.3f}}},
      Command{SetStrokeColor{{1, 1, 0}}},
      Command{SetLineWidth{milli(750)}},
      Command{SetLineCap{2}},
      Command{SetLineJoin{1}},
      Command{SetMiterLimit{milli(10000)}},
      Command{SetDash{{milli(3000), milli(1500)}, milli(250)}},
      Command{SetOpacity{0.5f, 0.25f}},
      Command{SetBlendMode{types::MixBlendMode::Screen}},
      Command{ApplyBackdropFilter{milli(1), milli(2), milli(3), milli(4), milli(5), {0.5f, milli(6000)}}},
      Command{SetFontName{"Helvetica"}},
      Command{SetFontSize{milli(12000)}},
      Command{ClipRect{milli(0), milli(0), milli(100000), milli(50000)}},
      Command{ClipPath{true}},
      Command{ShadingFill{types::Shading{axial}}},
      Command{ShadingFill{types::Shading{radial}}},
      Command{MoveTo{milli(1), milli(2)}},
      Command{LineTo{milli(3), milli(4)}},
      Command{CurveTo{milli(1), milli(2), milli(3), milli(4), milli(5), milli(6)}},
      Command{ClosePath{}},
      Command{Fill{}},
      Command{FillEvenOdd{}},
      Command{Stroke{}},
      Command{FillStroke{}},
      Command{FillStrokeEvenOdd{}},
      Command{DrawString{milli(72000), milli(72000), "Hello \xe4\xb8\xad"}},
      Command{DrawStringTransformed{milli(1), milli(2), "t", 1, 0.5f, -0.5f, 1}},
      Command{DrawGlyphRun{milli(1), milli(2), {1, 2, 65535}, {{milli(500), milli(0)}, {milli(600), milli(-1)}}, 1, 0, 0, 1}},
      Command{DrawRect{milli(1), milli(2), milli(3), milli(4)}},
      Command{DrawImage{milli(1), milli(2), milli(3), milli(4), "img0"}},
      Command{outer},
      Command{DrawForm{milli(1), milli(2), milli(3), milli(4), "outer"}},
      Command{tag},
      Command{bare},
      Command{EndTag{}},
      Command{BeginArtifact{std::string("Pagination")}},
      Command{BeginArtifact{std::nullopt}},
      Command{BeginOptionalContent{"Watermark"}},
      Command{EndMarkedContent{}},
  };
}

TEST(SpillFormat, SmallDocumentHasTheseExactBytes) {
  BaseDir base;
  auto store = make_store(base);
  canvas::Document doc = letter({canvas::Page{{Command{canvas::SaveState{}}, Command{canvas::SetLineCap{1}},
                                               Command{canvas::Meta{"k", "v"}}}}});
  // Spill numbers start at 0, which is why this first file is vellora_spill_0.bin.
  auto path = store->spill(doc);
  ASSERT_TRUE(path) << path.error().to_string();
  const unsigned char expected[] = {0xa0, 0x56, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc0, 0x15, 0x0c, 0x00, 0x00,
                                    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x0a,
                                    0x01, 0x06, 0x01, 0x00, 0x00, 0x00, 0x6b, 0x01, 0x00, 0x00, 0x00, 0x76};
  EXPECT_EQ(read_file(*path), std::string(reinterpret_cast<const char*>(expected), sizeof expected));
  EXPECT_EQ(fs::path(*path).filename(), "vellora_spill_0.bin");
  // The byte counter equals the length of the single file written so far, 38 bytes.
  EXPECT_EQ(store->bytes_written(), 38u);

  auto empty = store->spill(letter({}));
  ASSERT_TRUE(empty);
  // A document with no pages still gets a 20-byte file, and it loads back equal to the empty
  // document.
  EXPECT_EQ(fs::file_size(*empty), 20u);
  auto back = store->load(*empty);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, letter({}));
}

TEST(SpillFormat, EveryCommandRoundTripsWithItsOwnTag) {
  BaseDir base;
  auto store = make_store(base);
  std::vector<Command> commands = every_command();
  // All 43 variants are present, and their tags cover 1 to 43 once each.
  std::vector<int> tags(44, 0);
  std::vector<bool> variants(43, false);
  for (const Command& c : commands) {
    ++tags[spill::command_tag(c)];
    variants[c.index()] = true;
  }
  for (bool v : variants) EXPECT_TRUE(v);
  for (int t = 1; t <= 43; ++t) EXPECT_GE(tags[t], 1) << t;

  // The middle page is empty and the last page repeats one command, so page boundaries and an
  // empty page must survive the round trip too.
  canvas::Document doc = letter({canvas::Page{commands}, canvas::Page{}, canvas::Page{{commands.back()}}});
  auto path = store->spill(doc);
  ASSERT_TRUE(path) << path.error().to_string();
  auto back = store->load(*path);
  ASSERT_TRUE(back) << back.error().to_string();
  ASSERT_EQ(back->pages.size(), 3u);
  // Comparing command by command first names the first command that differs before the whole
  // document is compared.
  for (size_t i = 0; i < commands.size(); ++i) {
    EXPECT_EQ(back->pages[0].commands[i], commands[i]) << canvas::command_name(commands[i]);
  }
  EXPECT_EQ(*back, doc);
  // A successful load removes the spill file.
  EXPECT_FALSE(fs::exists(*path));
}

TEST(SpillFormat, LengthsRoundToThousandthsAndFloatsKeepTheirBits) {
  // Pt stores a length with 32 fractional bits, so multiplying by 2^32 gives the raw value; 0.0005
  // pt is half of the thousandth grid and rounds away from zero to 1, and its negative rounds to
  // -1.
  const Pt half = Pt::from_raw(static_cast<int64_t>(std::llround(0.0005 * 4294967296.0)));
  EXPECT_EQ(spill::pt_to_spill(half), 1);
  EXPECT_EQ(spill::pt_from_spill(1), Pt::from_raw(static_cast<int64_t>(std::llround(0.001 * 4294967296.0))));
  const Pt neg_half = Pt::from_raw(-half.raw());
  EXPECT_EQ(spill::pt_to_spill(neg_half), -1);
  // 12.345 pt becomes 12345 thousandths, and converting back gives exactly the same raw value.
  const Pt p = Pt::from_raw(static_cast<int64_t>(std::llround(12.345 * 4294967296.0)));
  EXPECT_EQ(spill::pt_to_spill(p), 12345);
  EXPECT_EQ(spill::pt_from_spill(12345), p);
  EXPECT_EQ(spill::pt_from_spill(-12345), Pt::from_raw(-p.raw()));
  // The extremes clamp instead of wrapping.
  EXPECT_EQ(spill::pt_from_spill(std::numeric_limits<int64_t>::max()).raw(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(spill::pt_from_spill(std::numeric_limits<int64_t>::min()).raw(), std::numeric_limits<int64_t>::min());
  // The largest raw length survives the trip with its whole-point part intact, even though its
  // fraction is rounded to the grid.
  EXPECT_EQ(spill::pt_from_spill(spill::pt_to_spill(Pt::from_raw(std::numeric_limits<int64_t>::max()))).raw() / 4294967296,
            std::numeric_limits<int64_t>::max() / 4294967296);

  BaseDir base;
  auto store = make_store(base);
  // A quiet NaN carrying a payload, built from raw bits so that the test can check the payload is
  // kept bit for bit.
  uint32_t nan_bits = 0x7fc01234u;
  float nan;
  std::memcpy(&nan, &nan_bits, 4);
  // Negative zero, the NaN and infinity would all be lost by an arithmetic conversion, so they
  // show that floats are stored by their bits.
  canvas::Document doc = letter({canvas::Page{{Command{canvas::Scale{-0.0f, nan}},
                                               Command{canvas::SetOpacity{std::numeric_limits<float>::infinity(), 0}}}}});
  auto path = store->spill(doc);
  ASSERT_TRUE(path);
  auto back = store->load(*path);
  ASSERT_TRUE(back);
  const auto& scale = std::get<canvas::Scale>(back->pages[0].commands[0].as_variant());
  EXPECT_TRUE(std::signbit(scale.sx));
  uint32_t bits;
  std::memcpy(&bits, &scale.sy, 4);
  EXPECT_EQ(bits, nan_bits);
  EXPECT_TRUE(std::isinf(std::get<canvas::SetOpacity>(back->pages[0].commands[1].as_variant()).fill));
}

// A file of the given body after a one-page header of `commands` commands.
std::string with_header(uint32_t commands, const std::string& body) {
  // Two 8-byte fields of zeros, then a page count of 1, then the command count of that page,
  // stored from the count's in-memory bytes.
  std::string out(8, '\0');
  out += std::string(8, '\0');
  out += std::string("\x01\x00\x00\x00", 4);
  out += std::string(reinterpret_cast<const char*>(&commands), 4);
  return out + body;
}

TEST(SpillFormat, CorruptedFilesAreRefusedAsInvalidData) {
  BaseDir base;
  auto store = make_store(base);
  // Each case pairs the file bytes with the exact error text that load must return.
  const struct {
    std::string bytes;
    std::string error;
  } cases[] = {
      {with_header(1, std::string(1, '\0')), "unknown spill command tag 0"},
      {with_header(1, "\x2c"), "unknown spill command tag 44"},
      {with_header(1, std::string("\x13\x03", 2)), "unknown shading tag 3"},
      {with_header(1, std::string("\x0f\x02\x00\x00\x00\xc3\x28", 7)), "invalid utf-8 sequence of 1 bytes from index 0"},
      {with_header(1, std::string("\x0f\x01\x00\x00\x00\xe4", 6)), "incomplete utf-8 byte sequence from index 0"},
      {with_header(1, std::string("\x03\x01\x02\x03\x04", 5)), "failed to fill whole buffer"},
      {with_header(1, std::string("\x0f\xff\xff\xff\x7f", 5)), "spill count 2147483647 exceeds the remaining file size"},
      {with_header(0xffffffffu, ""), "spill count 4294967295 exceeds the remaining file size"},
      {std::string(16, '\0') + std::string("\xff\xff\xff\x0f", 4), "spill count 268435455 exceeds the remaining file size"},
      {std::string(10, '\0'), "failed to fill whole buffer"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // The case files go in the store's private directory and use names outside the store's spill
    // numbering.
    const std::string p = store->dir() + "/case" + std::to_string(n++) + ".bin";
    write_file(p, c.bytes);
    auto r = store->load(p);
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error().to_string(), c.error);
    EXPECT_TRUE(fs::exists(p));  // a file that fails stays until the store goes
  }
}

TEST(SpillFormat, LenientBytesTheWriterNeverProduces) {
  BaseDir base;
  auto store = make_store(base);
  const std::string p = store->dir() + "/lenient.bin";
  // SetBlendMode 7 -> Normal; BeginArtifact with flag byte 2 -> present; ClipPath 5 -> true.
  write_file(p, with_header(3, std::string("\x2a\x07" "\x24\x02\x01\x00\x00\x00x" "\x12\x05", 11)));
  auto r = store->load(p);
  ASSERT_TRUE(r) << r.error().to_string();
  const auto& cmds = r->pages[0].commands;
  EXPECT_EQ(std::get<canvas::SetBlendMode>(cmds[0].as_variant()).mode, types::MixBlendMode::Normal);
  EXPECT_EQ(std::get<canvas::BeginArtifact>(cmds[1].as_variant()).subtype, std::optional<std::string>("x"));
  EXPECT_TRUE(std::get<canvas::ClipPath>(cmds[2].as_variant()).evenodd);
}

TEST(SpillFormat, DeeplyNestedFormsAreRefused) {
  BaseDir base;
  auto store = make_store(base);
  std::string body;
  // Each repeated chunk opens another form whose single command is the next chunk, so 300 chunks
  // nest 300 levels deep, beyond the limit of 256.
  for (int i = 0; i < 300; ++i) body += std::string("\x22\x00\x00\x00\x00", 5) + std::string(16, '\0') + std::string("\x01\x00\x00\x00", 4);
  const std::string p = store->dir() + "/deep.bin";
  write_file(p, with_header(1, body));
  auto r = store->load(p);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "spill form nesting exceeds 256 levels");
}

TEST(SpillStore, NumbersCountersAndLoading) {
  BaseDir base;
  auto store = make_store(base);
  const canvas::Document doc = letter({canvas::Page{{Command{canvas::Fill{}}}}});
  auto a = store->spill(doc);
  ASSERT_TRUE(a);
  EXPECT_EQ(fs::path(*a).filename(), "vellora_spill_0.bin");
  // A file already holding number 1 makes that spill fail; the number is not reused.
  write_file(store->dir() + "/vellora_spill_1.bin", "taken");
  auto b = store->spill(doc);
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().to_string(), "File exists (os error 17)");
  // The number taken by the failed attempt is skipped, so the next spill gets number 2.
  auto c = store->spill(doc);
  ASSERT_TRUE(c);
  EXPECT_EQ(fs::path(*c).filename(), "vellora_spill_2.bin");
  // Only the two successful spills count, in both files and bytes.
  EXPECT_EQ(store->files_written(), 2u);
  EXPECT_EQ(store->bytes_written(), fs::file_size(*a) + fs::file_size(*c));

  auto loaded = store->load(*a);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, doc);
  EXPECT_FALSE(fs::exists(*a));
  // The first load deleted the file, so a second load gets ENOENT from the OS.
  auto again = store->load(*a);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().to_string(), "No such file or directory (os error 2)");
  EXPECT_EQ(store->files_written(), 2u);  // loads leave the counters alone
}

TEST(SpillStore, PrivateDirectoriesKeepStoresApartAndGoWithThem) {
  BaseDir base;
  {
    // Two stores on the same base each get their own directory, named with the vellora_spill.
    // prefix.
    auto one = make_store(base);
    auto two = make_store(base);
    EXPECT_NE(one->dir(), two->dir());
    EXPECT_EQ(fs::path(one->dir()).parent_path(), base.path);
    EXPECT_EQ(fs::path(one->dir()).filename().string().rfind("vellora_spill.", 0), 0u);
    // The private directory is owner-only (0700) and each spill file is owner read/write only
    // (0600).
    EXPECT_EQ(fs::status(one->dir()).permissions() & fs::perms::all, fs::perms::owner_all);
    const canvas::Document d1 = letter({canvas::Page{{Command{canvas::Meta{"who", "one"}}}}});
    const canvas::Document d2 = letter({canvas::Page{{Command{canvas::Meta{"who", "two"}}}}});
    auto p1 = one->spill(d1);
    auto p2 = two->spill(d2);
    ASSERT_TRUE(p1 && p2);
    EXPECT_NE(*p1, *p2);  // both are "vellora_spill_0.bin", in different directories
    EXPECT_EQ(fs::path(*p1).filename(), fs::path(*p2).filename());
    EXPECT_EQ(fs::status(*p1).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(*two->load(*p2), d2);
    EXPECT_EQ(*one->load(*p1), d1);
    // The file spilled here is never loaded, so it shows that destroying the store removes files
    // that are still present.
    ASSERT_TRUE(one->spill(d1));  // left behind on purpose
    // The base holds only the two private directories, not loose files.
    EXPECT_EQ(base.entries(), 2u);
  }
  // Once both stores leave scope, their directories and leftover files are gone.
  EXPECT_EQ(base.entries(), 0u);
}

TEST(SpillStore, BaseDirectoryIsCreatedWithParentsOrRefused) {
  BaseDir base;
  // Missing parent directories of the base path are created.
  auto nested = spill::SpillStore::create((base.path / "a" / "b").string());
  ASSERT_TRUE(nested);
  EXPECT_TRUE(fs::is_directory(base.path / "a" / "b"));
  // Dropping the store here removes its private directory before the refused case runs.
  nested.value().reset();
  write_file((base.path / "file").string(), "x");
  // A regular file stands where a directory is needed, so creation fails with ENOTDIR.
  auto refused = spill::SpillStore::create((base.path / "file" / "sub").string());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "Not a directory (os error 20)");
}

}  // namespace
