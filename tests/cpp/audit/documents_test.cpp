// HTML written by others: the documentation pages installed on the machine go through the facts and both cores.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "audit/a11y_core.h"
#include "audit/pmr_core.h"

namespace vellora::audit {
namespace {

// Collects at most `limit` `.html` files under /usr/share/doc and returns an empty list when that
// directory is absent. Sorting happens before truncation, so the same paths are kept on every run
// whatever order the directory walk yields.
std::vector<std::filesystem::path> installed_html_files(size_t limit) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  const std::filesystem::path root = "/usr/share/doc";
  if (!std::filesystem::is_directory(root, ec)) return out;
  for (auto it = std::filesystem::recursive_directory_iterator(
           root, std::filesystem::directory_options::skip_permission_denied, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Stops at the first iteration error instead of retrying. skip_permission_denied already steps
    // past unreadable subdirectories, so an error here is something else.
    if (ec) break;
    if (it->is_regular_file(ec) && it->path().extension() == ".html") out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  if (out.size() > limit) out.resize(limit);
  return out;
}

TEST(InstalledDocuments, FactsAndCoresHold) {
  const std::vector<std::filesystem::path> files = installed_html_files(200);
  // Skipped rather than passed, so a machine without documentation cannot look like a green run.
  if (files.empty()) GTEST_SKIP() << "no HTML documentation installed";
  PmrCoreInputs inputs;
  // Gives the paged-media core a nonzero CSS byte count, the same for every file.
  inputs.css_bytes = 1;
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string html = buffer.str();
    for (const char* profile : {"strict", "cav"}) {
      const A11yVerifierCoreReport a =
          verify_accessibility_html_core(std::nullopt, std::nullopt, html, profile).value();
      // 19 fixed findings, plus one per duplicate id or missing reference (at least one each),
      // plus one extra under cav. For example, 3 duplicate ids and no missing references under cav
      // gives 19 + 3 + 1 + 1 = 24.
      const size_t expected = 19 + std::max<size_t>(1, a.facts.duplicate_ids.size()) +
                              std::max<size_t>(1, a.facts.missing_id_references.size()) +
                              (std::string(profile) == "cav" ? 1 : 0);
      EXPECT_EQ(a.findings.size(), expected);
      // Running again on the same input must give an identical report.
      EXPECT_EQ(a, verify_accessibility_html_core(std::nullopt, std::nullopt, html, profile).value());
      const PmrCoreReport p = verify_paged_media_rank_html_core(std::nullopt, std::nullopt, html, profile, "error",
                                                                inputs)
                                  .value();
      EXPECT_EQ(p.audits.size(), 13u);
      // ASSERT so that the score loop below only runs over exactly five categories.
      ASSERT_EQ(p.categories.size(), 5u);
      for (const PmrCoreCategory& c : p.categories) {
        EXPECT_GE(c.score, 0.0);
        EXPECT_LE(c.score, 100.0);
      }
      EXPECT_GE(p.score, 0.0);
      EXPECT_LE(p.score, 100.0);
      EXPECT_EQ(p,
                verify_paged_media_rank_html_core(std::nullopt, std::nullopt, html, profile, "error", inputs).value());
    }
  }
}

}  // namespace
}  // namespace vellora::audit
