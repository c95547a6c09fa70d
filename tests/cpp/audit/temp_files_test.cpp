/*
 * Tests the helpers that write an HTML and CSS pair into the temporary directory for verification
 * and that read artifact files back as text. ScopedTmpdir steers where files go by changing TMPDIR
 * for one test, and slurp and exists inspect the results from outside. The tests check the naming
 * of the pair, the file permissions, deletion when the owner goes out of scope, the exact error
 * texts on failure, and that only regular files are read.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "audit/temp_files.h"

namespace vellora::audit {
namespace {

// Sets TMPDIR for one test and puts the old value back.
class ScopedTmpdir {
 public:
  explicit ScopedTmpdir(const char* value) {
    // Save the prior value before overwriting it so the destructor can restore it; if the variable
    // was absent, old_ stays empty.
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    // An empty string is set as is rather than unset, which EmptyTmpdirCountsAsUnset relies on.
    if (value) setenv("TMPDIR", value, 1);
    else unsetenv("TMPDIR");
  }
  ~ScopedTmpdir() {
    if (old_) setenv("TMPDIR", old_->c_str(), 1);
    else unsetenv("TMPDIR");
  }

 private:
  // Empty when TMPDIR was unset at construction, so the destructor unsets it again.
  std::optional<std::string> old_;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

TEST(VerificationTempFiles, WritesBothFilesPrivatelyAndRemovesThem) {
  const std::string dir = testing::TempDir();
  // Pointing TMPDIR at gtest's temp directory makes the pair land there.
  ScopedTmpdir tmp(dir.c_str());
  std::string html_path, css_path;
  {
    VerificationTempFiles files;
    // An empty CSS body still creates a CSS file; nullopt means both writes succeeded.
    EXPECT_EQ(files.write("vellora_pmr_", "<p>\xc3\xa9</p>", "", "h", "c"), std::nullopt);
    html_path = files.html_path();
    css_path = files.css_path();
    // Drop the five-character ".html" suffix to get the stem the CSS path must share.
    const std::string stem = html_path.substr(0, html_path.size() - 5);
    EXPECT_EQ(css_path, stem + ".css");
    // The stem holds the prefix, then this process id, then an underscore.
    EXPECT_NE(stem.find("vellora_pmr_" + std::to_string(::getpid()) + "_"), std::string::npos);
    EXPECT_EQ(slurp(html_path), "<p>\xc3\xa9</p>");
    EXPECT_EQ(slurp(css_path), "");
    struct stat st {};
    ASSERT_EQ(::stat(html_path.c_str(), &st), 0);
    // Only owner read and write may be set.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  // Leaving the block destroyed the owner, which must have deleted both files.
  EXPECT_FALSE(exists(html_path));
  EXPECT_FALSE(exists(css_path));
}

TEST(VerificationTempFiles, MissingDirectoryGivesTheHtmlMessage) {
  ScopedTmpdir tmp("/nonexistent-vellora-dir");
  VerificationTempFiles files;
  // The HTML file is written first, and its message is joined to the OS text with ": ".
  EXPECT_EQ(files.write("vellora_a11y_verify_", "x", "y", "failed to write temp html for verification",
                        "failed to write temp css for verification"),
            std::optional<std::string>(
                "failed to write temp html for verification: No such file or directory (os error 2)"));
}

TEST(VerificationTempFiles, EmptyTmpdirCountsAsUnset) {
  ScopedTmpdir tmp("");
  EXPECT_EQ(verification_temp_dir(), "/tmp");
}

TEST(ArtifactText, ReadErrorsAreOsTextsOrTheUtf8Message) {
  std::string error;
  EXPECT_FALSE(read_artifact_text(testing::TempDir() + "no-such-artifact.html", error));
  // Failures carry the OS message followed by the errno in "(os error N)" form.
  EXPECT_EQ(error, "No such file or directory (os error 2)");
  const std::string bad = testing::TempDir() + "artifact_bad_utf8.css";
  std::ofstream(bad, std::ios::binary) << "a\xff";
  EXPECT_FALSE(read_artifact_text(bad, error));
  EXPECT_EQ(error, "stream did not contain valid UTF-8");
  // A path with an embedded NUL byte fails with the invalid-argument text.
  EXPECT_FALSE(read_artifact_text(std::string("a\0b", 3), error));
  EXPECT_EQ(error, "Invalid argument (os error 22)");
}

// A FIFO without a writer would block the read for ever, and /dev/zero never ends: both are refused at once.
TEST(ArtifactText, OnlyRegularFilesAreRead) {
  const std::string fifo = testing::TempDir() + "artifact_fifo_" + std::to_string(::getpid());
  ::unlink(fifo.c_str());
  // The unlink before this clears any leftover node, since mkfifo fails when the path exists.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string error;
  // The temp directory itself is included: directories get the same refusal.
  for (const std::string& path : {fifo, std::string("/dev/zero"), testing::TempDir()}) {
    error.clear();
    EXPECT_FALSE(read_artifact_text(path, error)) << path;
    EXPECT_EQ(error, "not a regular file") << path;
  }
  ::unlink(fifo.c_str());
  const std::string good = testing::TempDir() + "artifact_good.css";
  std::ofstream(good, std::ios::binary) << "p { color: red }";
  // On success the file content comes back as the optional's value.
  EXPECT_EQ(read_artifact_text(good, error), std::optional<std::string>("p { color: red }"));
}

}  // namespace
}  // namespace vellora::audit
