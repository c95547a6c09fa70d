// Hash files: 64 lower-case hex digits, no newline, and the error texts of the three operations. The binding is
// not part of the core library, so its Python-free hash layer is compiled into this test directly.
#include "python/render/hash_text.cpp"  // NOLINT(bugprone-suspicious-include)

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace vellora::python {
namespace {

// mkdtemp replaces the XXXXXX in the writable array in place; if it fails, the tests fall back to
// writing in /tmp itself.
std::string temp_dir() {
  char tmpl[] = "/tmp/vellora_hash_XXXXXX";
  const char* d = ::mkdtemp(tmpl);
  return d != nullptr ? std::string(d) : std::string("/tmp");
}

// Reads in binary mode, so a trailing newline or carriage return in a hash file would show up in
// the comparison.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// These are the standard SHA-256 digests of the empty string and "abc".
TEST(HashText, HexDigestOfKnownInputs) {
  EXPECT_EQ(sha256_hex_text(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex_text("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Three full read blocks plus a 17-byte tail exercise both whole-block and partial final reads.
// The file digest must match the in-memory digest of the same bytes.
TEST(HashText, FileDigestStreamsAcrossBlocks) {
  std::string dir = temp_dir();
  std::string path = dir + "/a.pdf";
  std::string data;
  for (size_t i = 0; i < kHashReadBlock * 3 + 17; ++i) data += static_cast<char>(i * 31);
  std::ofstream(path, std::ios::binary) << data;
  auto hex = sha256_file_hex_text(path);
  ASSERT_TRUE(hex.ok());
  EXPECT_EQ(hex.value(), sha256_hex_text(data));
}

// The file starts with 200 bytes, so a write that did not truncate would leave trailing 'x's and
// fail the 64-byte size check.
TEST(HashText, WritesExactlyTheDigitsAndTruncates) {
  std::string dir = temp_dir();
  std::string path = dir + "/a.sha256";
  std::ofstream(path) << std::string(200, 'x');
  std::string hex = sha256_hex_text("pdf");
  ASSERT_TRUE(write_hash_file_text(path, hex).ok());
  EXPECT_EQ(slurp(path), hex);
  EXPECT_EQ(slurp(path).size(), 64u);
}

// Each text is an operation-specific prefix plus the system error text and "(os error N)". A
// directory fails at read time with error 21, not at open. A path holding an embedded NUL fails
// with error 22.
TEST(HashText, ErrorTexts) {
  std::string dir = temp_dir();
  auto missing = sha256_file_hex_text(dir + "/missing.pdf");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "failed to open output file for hashing: No such file or directory (os error 2)");
  auto directory = sha256_file_hex_text(dir);
  ASSERT_FALSE(directory.ok());
  EXPECT_EQ(directory.error(), "failed to read output file for hashing: Is a directory (os error 21)");
  auto nowhere = write_hash_file_text(dir + "/no/such/dir/h", "ab");
  ASSERT_FALSE(nowhere.ok());
  EXPECT_EQ(nowhere.error(), "failed to write deterministic hash file: No such file or directory (os error 2)");
  auto nul = write_hash_file_text(std::string("a\0b", 3), "ab");
  ASSERT_FALSE(nul.ok());
  EXPECT_EQ(nul.error(), "failed to write deterministic hash file: Invalid argument (os error 22)");
}

}  // namespace
}  // namespace vellora::python
