/*
 * Exercises build_asset_resolution_trace, which scans HTML for img sources, merges identical
 * sources into one item with a reference count, resolves each through the asset bundle, a data URI
 * or a local path, gives it a render outcome and sums these into a summary and warnings. The tests
 * check item order and counts, the outcome for each kind of payload with the third argument off
 * and on, the refusal of files that are not regular within a time bound, and that markup nested
 * far past the snapshot depth still yields its image.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <cstdlib>
#include <fstream>
#include <string>

#include "html/dom.h"
#include "traces/asset_resolution.h"

namespace vellora::traces {
namespace {

// A 1 x 1 PNG.
const char kPngBase64[] =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNgYGD4DwABBAEAX+XDSwAAAABJRU5ErkJggg==";

// A per-process directory under TMPDIR, or under /tmp when TMPDIR is unset or empty; the result of
// mkdir is not checked, so a directory left by an earlier run with the same pid is reused.
std::string temp_dir() {
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/vlr_asset_trace_" + std::to_string(::getpid());
  ::mkdir(path.c_str(), 0700);
  return path;
}

// Items are sorted by source bytes, so the empty source comes first and the two "a.png" references
// become one item with a count of 2. An img without src is not a reference, giving 4 references
// over 3 sources. A missing local file reports the OS error text, and every unresolved source adds
// a warning, the empty one included.
TEST(AssetTrace, SourcesInByteOrderWithCounts) {
  auto t = build_asset_resolution_trace(
      R"(<img src="b.png"><img src="a.png"><img src="a.png"><img src=""><img alt="no src">)", {}, false);
  ASSERT_EQ(t.assets.size(), 3u);
  EXPECT_EQ(t.assets[0].resolution.source_uri, "");
  EXPECT_EQ(t.assets[0].resolution.resolver, "empty");
  EXPECT_EQ(t.assets[0].resolution.message, "image source is empty");
  EXPECT_EQ(t.assets[0].reference_count, 1u);
  EXPECT_EQ(t.assets[1].resolution.source_uri, "a.png");
  EXPECT_EQ(t.assets[1].reference_count, 2u);
  EXPECT_EQ(t.assets[1].resolution.resolver, "local_path");
  EXPECT_EQ(t.assets[1].render_outcome, "unresolved");
  EXPECT_EQ(t.assets[1].resolution.message, "No such file or directory (os error 2)");
  EXPECT_EQ(t.assets[2].resolution.source_uri, "b.png");
  EXPECT_EQ(t.summary.image_reference_count, 4u);
  EXPECT_EQ(t.summary.unique_image_source_count, 3u);
  EXPECT_EQ(t.summary.unresolved_count, 3u);
  EXPECT_EQ(t.summary.resolved_count, 0u);
  EXPECT_EQ(t.warnings, (std::vector<std::string>{"unresolved image source: ", "unresolved image source: a.png",
                                                  "unresolved image source: b.png"}));
  // Upper case sorts first; sources that differ by spaces are two items with one shown source.
  t = build_asset_resolution_trace(R"(<img src="a.png"><img src="Z.png"><img src=" a.png">)", {}, false);
  ASSERT_EQ(t.assets.size(), 3u);
  EXPECT_EQ(t.assets[0].resolution.source_uri, "a.png");  // " a.png" sorts first, shown trimmed
  EXPECT_EQ(t.assets[1].resolution.source_uri, "Z.png");
  EXPECT_EQ(t.assets[2].resolution.source_uri, "a.png");
}

TEST(AssetTrace, OutcomesAndCounters) {
  // Fixtures: plain text, an SVG holding a text element, an SVG without one, and a FIFO; the
  // bundle holds a PNG signature padded with zero bytes under the name logo.png.
  const std::string dir = temp_dir();
  std::ofstream(dir + "/notes.txt") << "just words";
  std::ofstream(dir + "/pic.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg"><text>x</text></svg>)";
  std::ofstream(dir + "/plain.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="1" height="1"/></svg>)";
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
  assets::AssetBundle bundle;
  bundle.assets.push_back(assets::Asset{"logo.png", std::string("\x89PNG\r\n\x1A\n", 8) + std::string(30, '\0'),
                                        std::nullopt, false, assets::AssetKind::Image});
  const std::string html = std::string("<img src=\"data:image/png;base64,") + kPngBase64 + "\">" +
                           "<img src=\"" + dir + "/notes.txt\"><img src=\"" + dir + "/pic.svg\"><img src=\"" + dir +
                           "/plain.svg\"><img src=\"logo.png\"><img src=\"logo.png\"><img src=\"/dev/zero\">" +
                           "<img src=\"" + dir + "/fifo\">";
  // Only the SVG holding a text element changes with the third argument, from vector_svg to
  // rasterized_svg, which moves one count from vector_svg_count to rasterized_svg_count.
  for (bool fallback : {false, true}) {
    const auto start = std::chrono::steady_clock::now();
    auto t = build_asset_resolution_trace(html, bundle, fallback);
    // Reading /dev/zero never reaches an end and opening a FIFO with no writer blocks, so staying
    // under two seconds shows that both are refused before any read.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
    std::map<std::string, const AssetResolutionItem*> by_source;
    for (const auto& item : t.assets) by_source[item.resolution.source_uri] = &item;
    // A data URI item is keyed by its source with the payload shown as "<payload>".
    const auto* data = by_source.at("data:image/png;base64,<payload>");
    EXPECT_EQ(data->resolution.resolver, "data_uri");
    EXPECT_EQ(data->resolution.mime, "image/png");
    EXPECT_EQ(data->render_outcome, "raster_image");
    EXPECT_EQ(by_source.at(dir + "/notes.txt")->render_outcome, "unsupported");
    EXPECT_EQ(by_source.at(dir + "/pic.svg")->render_outcome, fallback ? "rasterized_svg" : "vector_svg");
    EXPECT_EQ(by_source.at(dir + "/plain.svg")->render_outcome, "vector_svg");
    const auto* logo = by_source.at("logo.png");
    EXPECT_EQ(logo->resolution.resolver, "bundle");
    EXPECT_EQ(logo->resolution.normalized_uri, "bundle://logo.png");
    EXPECT_EQ(logo->reference_count, 2u);
    for (const std::string& refused : {std::string("/dev/zero"), dir + "/fifo"}) {
      EXPECT_EQ(by_source.at(refused)->render_outcome, "unresolved");
      EXPECT_EQ(by_source.at(refused)->resolution.message, "not a regular file");
    }
    // 8 references over 7 sources, logo.png counting twice; 5 resolved (the data URI, the bundle
    // entry and the three local files), 2 unresolved (the device and the FIFO); notes.txt resolves
    // but is unsupported, and the raster images are the data URI and the bundle PNG.
    const AssetResolutionSummary& s = t.summary;
    EXPECT_EQ(s.image_reference_count, 8u);
    EXPECT_EQ(s.unique_image_source_count, 7u);
    EXPECT_EQ(s.resolved_count, 5u);
    EXPECT_EQ(s.unresolved_count, 2u);
    EXPECT_EQ(s.unsupported_count, 1u);
    EXPECT_EQ(s.raster_image_count, 2u);
    EXPECT_EQ(s.vector_svg_count, fallback ? 1u : 2u);
    EXPECT_EQ(s.rasterized_svg_count, fallback ? 1u : 0u);
    EXPECT_EQ(s.bundle_resolved_count, 1u);
    EXPECT_EQ(s.data_uri_resolved_count, 1u);
    EXPECT_EQ(s.local_path_resolved_count, 3u);
    EXPECT_EQ(s.file_uri_resolved_count, 0u);
    EXPECT_NE(std::find(t.warnings.begin(), t.warnings.end(),
                        "unsupported image payload for source: " + dir + "/notes.txt"),
              t.warnings.end());
  }
  for (const char* f : {"/notes.txt", "/pic.svg", "/plain.svg", "/fifo"}) ::unlink((dir + f).c_str());
  ::rmdir(dir.c_str());
}

// The image sits below twenty thousand unclosed div elements, and the trace still finds it and
// counts it once.
TEST(AssetTrace, DeepNestingStillCountsTheImage) {
  std::string html;
  for (int i = 0; i < 20000; ++i) html += "<div>";  // far beyond the snapshot depth of 256
  html += "<img src=\"deep.png\">";
  auto t = build_asset_resolution_trace(html, {}, false);
  ASSERT_EQ(t.assets.size(), 1u);
  EXPECT_EQ(t.assets[0].reference_count, 1u);
}

}  // namespace
}  // namespace vellora::traces
