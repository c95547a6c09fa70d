/*
 * Exercises emit_css_artifact and emit_html_artifact, which write text to a path and return the
 * text they wrote. make_engine builds engines that differ only in PDF language, title and an
 * optional bundled stylesheet. Each test works in its own temporary directory and removes it at
 * the end. Together the tests pin down the CSS joining rules, parent-directory creation, raw
 * versus wrapped HTML with escaped head fields, and the wording of I/O errors.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/vellora.h"

namespace vellora {
namespace {

namespace fs = std::filesystem;

// The process id and test name keep concurrent runs apart. Removing first clears anything left by
// an earlier run.
fs::path temp_dir(const std::string& name) {
  fs::path p = fs::temp_directory_path() / ("vellora-artifacts-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

// Reads in binary so that NUL and high bytes compare exactly.
std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A non-empty bundle_css is registered as a single CSS asset named base.css. An empty string
// registers no bundle at all.
Vellora make_engine(std::optional<std::string> lang, std::optional<std::string> title, std::string bundle_css = "") {
  VelloraBuilder b;
  b.pdf_options.lang = std::move(lang);
  b.pdf_options.title = std::move(title);
  if (!bundle_css.empty()) {
    assets::AssetBundle bundle;
    bundle.assets.push_back(assets::Asset{"base.css", bundle_css, std::nullopt, false, assets::AssetKind::Css});
    b.register_bundle(std::move(bundle));
  }
  auto e = std::move(b).build();
  EXPECT_TRUE(e.ok());
  return std::move(e).value();
}

TEST(Artifacts, CssIsTheJoinedCssAndMakesItsDirectory) {
  const fs::path dir = temp_dir("css");
  const Vellora plain = make_engine(std::nullopt, std::nullopt);
  const fs::path deep = dir / "a" / "b" / "style.css";
  // The directories a and b do not exist yet, so success shows the missing parents are created.
  auto r = plain.emit_css_artifact("p { color: red }", deep.string());
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  EXPECT_EQ(*r, "p { color: red }");
  EXPECT_EQ(slurp(deep), "p { color: red }");

  const Vellora bundled = make_engine(std::nullopt, std::nullopt, "h1 { margin: 0 }");
  auto joined = bundled.emit_css_artifact("p {}", deep.string());  // truncates the earlier file
  ASSERT_TRUE(joined.ok());
  // Bundled CSS comes first, then a blank line, then the given CSS.
  EXPECT_EQ(*joined, "h1 { margin: 0 }\n\np {}");
  EXPECT_EQ(slurp(deep), *joined);
  // Whitespace-only input adds nothing, so the file holds just the bundle CSS with no separator.
  auto blank = bundled.emit_css_artifact("  ", deep.string());
  ASSERT_TRUE(blank.ok());
  EXPECT_EQ(slurp(deep), "h1 { margin: 0 }");
  fs::remove_all(dir);
}

TEST(Artifacts, BarePathCreatesNoDirectory) {
  const fs::path dir = temp_dir("bare");
  const fs::path before = fs::current_path();
  // The working directory is switched so that the bare name lands in dir. It is restored before
  // the asserts, so a failing assert cannot leave it changed.
  fs::current_path(dir);
  const Vellora e = make_engine(std::nullopt, std::nullopt);
  auto r = e.emit_css_artifact("p {}", "out.css");
  fs::current_path(before);
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  size_t entries = 0;
  // Finding exactly one regular file shows that the empty parent of "out.css" made no directory.
  for (const auto& entry : fs::directory_iterator(dir)) {
    ++entries;
    EXPECT_TRUE(entry.is_regular_file()) << entry.path();
  }
  EXPECT_EQ(entries, 1u);
  EXPECT_EQ(slurp(dir / "out.css"), "p {}");
  fs::remove_all(dir);
}

TEST(Artifacts, HtmlUnwrappedIsWrittenByteForByte) {
  const fs::path dir = temp_dir("raw");
  // Language and title are set to show that unwrapped output ignores them.
  const Vellora e = make_engine("de", "T");
  // The explicit length of 19 keeps the embedded NUL byte. Without it the string would stop at the
  // NUL.
  const std::string html("<p>a < b & \xff\x00 c</p>", 19);
  auto r = e.emit_html_artifact(html, (dir / "x" / "page.html").string(), false);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, html);
  EXPECT_EQ(slurp(dir / "x" / "page.html"), html);
  fs::remove_all(dir);
}

TEST(Artifacts, HtmlWrappedCarriesEscapedLanguageAndTitle) {
  const fs::path dir = temp_dir("wrap");
  struct Case {
    std::optional<std::string> lang, title;
    std::string head;
  };
  // The first case has no language, which gives "en", and escapes & in the title. The second
  // escapes a quote in the language as &quot; and falls back to a default title. In both, the body
  // is passed through unescaped.
  const Case cases[] = {
      {std::nullopt, "A & B", "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\" /><meta name=\"viewport\" "
                              "content=\"width=device-width, initial-scale=1\" /><title>A &amp; B</title></head><body>"},
      {"fr\"x", std::nullopt, "<!doctype html><html lang=\"fr&quot;x\"><head><meta charset=\"utf-8\" /><meta "
                              "name=\"viewport\" content=\"width=device-width, initial-scale=1\" /><title>vellora "
                              "document</title></head><body>"},
  };
  for (const Case& c : cases) {
    const Vellora e = make_engine(c.lang, c.title);
    auto r = e.emit_html_artifact("<p>1 < 2</p>", (dir / "w.html").string(), true);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, c.head + "<p>1 < 2</p></body></html>");
    EXPECT_EQ(slurp(dir / "w.html"), *r);
  }
  fs::remove_all(dir);
}

TEST(Artifacts, DirectoryUnderAFileFails) {
  const fs::path dir = temp_dir("fail");
  // A regular file named "file" makes every path that passes through it fail.
  std::ofstream(dir / "file") << "x";
  const Vellora e = make_engine(std::nullopt, std::nullopt);
  auto css = e.emit_css_artifact("p {}", (dir / "file" / "sub" / "o.css").string());
  ASSERT_FALSE(css.ok());
  // For CSS only the "io error: " prefix is checked; the HTML case below matches the full text.
  EXPECT_EQ(css.error().to_string().rfind("io error: ", 0), 0u) << css.error().to_string();
  auto html = e.emit_html_artifact("<p>", (dir / "file" / "o.html").string(), true);
  ASSERT_FALSE(html.ok());
  // The parent of o.html is a regular file, giving OS error 20.
  EXPECT_EQ(html.error().to_string(), "io error: Not a directory (os error 20)");
  fs::create_directory(dir / "d");
  // The target itself is a directory, giving OS error 21.
  auto onto_dir = e.emit_css_artifact("p {}", (dir / "d").string());
  ASSERT_FALSE(onto_dir.ok());
  EXPECT_EQ(onto_dir.error().to_string(), "io error: Is a directory (os error 21)");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vellora
