// Image-source resolution: data URIs, bundle assets, file URIs and local paths, with their trace records.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "assets/image_source.h"
#include "base/base64.h"

namespace {

using namespace vellora::assets;
namespace fs = std::filesystem;

// The eight-byte PNG signature followed by filler; the tests expect these bytes to be classed as a
// raster image.
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + "rest-of-png";
// A UTF-8 byte order mark and spaces come before "<svg"; the loader is expected to drop the three
// mark bytes.
const std::string kSvg = "\xEF\xBB\xBF  <svg xmlns='http://www.w3.org/2000/svg'/>";
// Bytes that start with an XML declaration are not classed as SVG by content alone, so this file's
// kind has to come from a name or MIME type.
const std::string kXmlSvg = "<?xml version='1.0'?><svg/>";

class ImageSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps concurrent test processes apart, and remove_all clears
    // whatever an earlier run left behind.
    dir_ = fs::temp_directory_path() / ("vellora_img_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The space in "my pic.png" forces file URIs to decode %20. drawing.txt holds the same bytes
    // as drawing.svg, so only the name differs between the two.
    write("my pic.png", kPng);
    write("drawing.svg", kXmlSvg);
    write("drawing.txt", kXmlSvg);
    write("notes.bin", "plain bytes");
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const std::string& name, const std::string& bytes) {
    // Binary mode writes the bytes unchanged, and the temporary stream is flushed and closed at
    // the end of the statement, before any test reads the file.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

struct Expect {
  std::string resolver;
  std::string content_kind;
  std::string outcome;
  bool success;
  std::optional<std::string> mime;
};

// On failure the resolved bytes must be empty; on success this helper does not look at the bytes.
void check(const ResolvedAsset& r, const Expect& e, const std::string& what) {
  EXPECT_EQ(r.trace.resolver, e.resolver) << what;
  EXPECT_EQ(r.trace.content_kind, e.content_kind) << what;
  EXPECT_EQ(r.trace.render_outcome, e.outcome) << what;
  EXPECT_EQ(r.trace.success, e.success) << what;
  EXPECT_EQ(r.trace.mime, e.mime) << what;
  if (!e.success) {
    EXPECT_TRUE(r.bytes.empty()) << what;
  }
}

TEST_F(ImageSourceTest, DataUris) {
  std::string b64 = vellora::base::base64_encode(kPng);
  struct Case {
    std::string source;
    Expect expect;
    std::string shown;
    std::string bytes;
  } cases[] = {
      {"  data:image/png;base64," + b64 + " ", {"data_uri", "raster_image", "raster_image", true, "image/png"},
       "data:image/png;base64,<payload>", kPng},
      {"data:,hello", {"data_uri", "unknown", "unsupported", true, "application/octet-stream"},
       "data:application/octet-stream,<payload>", "hello"},
      {"data:data:text/plain;charset=x,%3Csvg", {"data_uri", "unknown", "unsupported", true, "text/plain"},
       "data:text/plain,<payload>", "%3Csvg"},
      {"data:image/svg+xml,<svg/>", {"data_uri", "svg", "vector_svg", true, "image/svg+xml"},
       "data:image/svg+xml,<payload>", "<svg/>"},
      {"data:;base64,PHN2Zz4=", {"data_uri", "svg", "vector_svg", true, "application/octet-stream"},
       "data:application/octet-stream;base64,<payload>", "<svg>"},
  };
  // Surrounding whitespace is trimmed, and both the shown and normalized URIs replace the payload
  // with "<payload>". A missing media type reads as application/octet-stream, a doubled "data:"
  // prefix is accepted, the charset parameter is dropped, and a payload without base64 is not
  // percent-decoded. The last case is classed as svg by its decoded bytes despite its generic MIME
  // type.
  for (const Case& c : cases) {
    ResolvedAsset r = resolve_image_asset(nullptr, c.source);
    check(r, c.expect, c.source);
    EXPECT_EQ(r.trace.source_uri, c.shown) << c.source;
    EXPECT_EQ(r.trace.normalized_uri, c.shown) << c.source;
    EXPECT_EQ(r.bytes, c.bytes) << c.source;
  }
  // Not data URIs: bad Base64 and no comma fall through to the local path and fail there.
  for (std::string bad : {"data:image/png;base64,@@@", "data:image/png;base64", "DATA:,x", "data:image/png;base64,QUJ"}) {
    ResolvedAsset r = resolve_image_asset(nullptr, bad);
    check(r, {"local_path", "unknown", "unresolved", false, std::nullopt}, bad);
    EXPECT_EQ(r.trace.source_uri, bad);
    EXPECT_EQ(r.trace.message, "No such file or directory (os error 2)") << bad;
  }
  // For a data URI, the renderable source is the trimmed source text itself.
  EXPECT_EQ(renderable_image_source(nullptr, "  data:,x  "), "data:,x");
}

TEST_F(ImageSourceTest, EmptySources) {
  // Whitespace-only sources count as empty, and they get no normalized URI.
  for (std::string s : {"", "   ", "\t\n"}) {
    ResolvedAsset r = resolve_image_asset(nullptr, s);
    check(r, {"empty", "unknown", "unresolved", false, std::nullopt}, s);
    EXPECT_EQ(r.trace.source_uri, "");
    EXPECT_EQ(r.trace.message, "image source is empty");
    EXPECT_EQ(r.trace.normalized_uri, std::nullopt);
  }
}

TEST_F(ImageSourceTest, BundleAssets) {
  // The "pic" asset carries a Windows path in its third field, and the cases show that this path
  // is matched as well as the asset name.
  AssetBundle bundle{{
      {"style.css", "a{}", std::nullopt, false, AssetKind::Css},
      {"logo.svg", kXmlSvg, std::nullopt, false, AssetKind::Other},
      {"pic", kPng, std::string("C:\\Images\\Photo.PNG"), true, AssetKind::Other},
      {"raw-image", "??", std::nullopt, false, AssetKind::Image},
      {"later.svg", "<svg/>", std::nullopt, false, AssetKind::Svg},
  }};
  struct Case {
    std::string source;
    std::optional<std::string> asset;  // none: not found in the bundle
  } cases[] = {
      {"LOGO.SVG", "logo.svg"},
      {"images/deep/logo.svg", "logo.svg"},
      {"file:///srv/www/logo.svg?v=2#top", "logo.svg"},
      {"style.css", std::nullopt},               // a CSS asset is never an image
      {"c:/images/photo.png", "pic"},            // the source's backslashes read as slashes
      {"C:\\Images\\Photo.PNG", "pic"},
      {"photo.png", std::nullopt},               // the source's file name is the whole Windows path
      {"raw-image", "raw-image"},
      {"  later.svg ", "later.svg"},
  };
  // A source that is not in the bundle is only checked for falling to another resolver; the other
  // resolvers' results are covered elsewhere.
  for (const Case& c : cases) {
    ResolvedAsset r = resolve_image_asset(&bundle, c.source);
    if (!c.asset) {
      EXPECT_NE(r.trace.resolver, "bundle") << c.source;
      continue;
    }
    EXPECT_EQ(r.trace.resolver, "bundle") << c.source;
    EXPECT_EQ(r.trace.asset_name, c.asset) << c.source;
    EXPECT_EQ(r.trace.normalized_uri, "bundle://" + *c.asset) << c.source;
    EXPECT_TRUE(r.trace.success) << c.source;
    EXPECT_EQ(r.trace.message, std::nullopt) << c.source;
  }
  // The upper-case source finds the asset, and its kind comes out as svg even though the asset is
  // tagged Other and its bytes begin with an XML declaration.
  ResolvedAsset logo = resolve_image_asset(&bundle, "LOGO.SVG");
  check(logo, {"bundle", "svg", "vector_svg", true, "image/svg+xml"}, "logo");
  EXPECT_EQ(logo.trace.source_uri, "LOGO.SVG");
  EXPECT_EQ(logo.bytes, kXmlSvg);
  // The name "pic" has no extension, yet the trace reports image/png and a raster image.
  check(resolve_image_asset(&bundle, "pic"), {"bundle", "raster_image", "raster_image", true, "image/png"}, "pic");
  check(resolve_image_asset(&bundle, "raw-image"), {"bundle", "unknown", "unsupported", true, std::nullopt}, "raw");

  EXPECT_EQ(renderable_image_source(&bundle, "pic"), "data:image/png;base64," + vellora::base::base64_encode(kPng));
  EXPECT_EQ(renderable_image_source(&bundle, "raw-image"), "data:application/octet-stream;base64,Pz8=");
  EXPECT_EQ(load_svg_xml_from_image_source(&bundle, "logo.svg"), kXmlSvg);
}

TEST_F(ImageSourceTest, FileUrisAndLocalPaths) {
  std::string pic = path("my pic.png");
  std::string escaped = dir_.string() + "/my%20pic.png";
  // Dropping the leading slash makes the first directory act like a host, and a host is joined as
  // the first path component, so the same file is still read.
  std::string no_slash = dir_.string().substr(1) + "/my%20pic.png";  // file:// + tmp/... reads /tmp/...
  struct Case {
    std::string source;
    Expect expect;
    std::optional<std::string> normalized;
  } cases[] = {
      {"file://" + escaped + "?q=1#frag", {"file_uri", "raster_image", "raster_image", true, "image/png"}, pic},
      {"file://" + no_slash, {"file_uri", "raster_image", "raster_image", true, "image/png"}, pic},
      {" " + pic + " ", {"local_path", "raster_image", "raster_image", true, "image/png"}, pic},
      {path("drawing.svg"), {"local_path", "svg", "vector_svg", true, "image/svg+xml"}, path("drawing.svg")},
      {path("drawing.txt"), {"local_path", "unknown", "unsupported", true, std::nullopt}, path("drawing.txt")},
      {path("missing.png"), {"local_path", "unknown", "unresolved", false, "image/png"}, path("missing.png")},
      {"file://" + path("missing.gif"), {"file_uri", "unknown", "unresolved", false, "image/gif"},
       path("missing.gif")},
      {dir_.string(), {"local_path", "unknown", "unresolved", false, std::nullopt}, dir_.string()},
  };
  // A successful resolution must carry bytes. A missing file still reports the MIME type implied
  // by its extension, while a directory reports none.
  for (const Case& c : cases) {
    ResolvedAsset r = resolve_image_asset(nullptr, c.source);
    check(r, c.expect, c.source);
    EXPECT_EQ(r.trace.normalized_uri, c.normalized) << c.source;
    if (c.expect.success) {
      EXPECT_FALSE(r.bytes.empty()) << c.source;
    }
  }
  // A missing file reports the system error text with its code. A directory and the device
  // /dev/zero both fail as "not a regular file" rather than being read.
  EXPECT_EQ(resolve_image_asset(nullptr, path("missing.png")).trace.message, "No such file or directory (os error 2)");
  EXPECT_EQ(resolve_image_asset(nullptr, dir_.string()).trace.message, "not a regular file");
  EXPECT_EQ(resolve_image_asset(nullptr, "/dev/zero").trace.message, "not a regular file");
  // An escaped NUL does not cut the path short: the file before it is not read.
  ResolvedAsset nul = resolve_image_asset(nullptr, "file://" + escaped + "%00.txt");
  check(nul, {"file_uri", "unknown", "unresolved", false, std::nullopt}, "nul");
  EXPECT_EQ(nul.trace.message, "Invalid argument (os error 22)");
  // A raw NUL at the end of a local path fails in the same way.
  EXPECT_EQ(resolve_image_asset(nullptr, pic + std::string(1, '\0')).trace.success, false);

  // For an existing local file the renderable source is the path itself, whatever its bytes; a
  // missing file gives none.
  EXPECT_EQ(renderable_image_source(nullptr, path("notes.bin")), path("notes.bin"));  // kind plays no part
  EXPECT_EQ(renderable_image_source(nullptr, path("missing.png")), std::nullopt);
  // SVG bytes that start with an XML declaration are not loaded when the name ends in .txt.
  EXPECT_EQ(load_svg_xml_from_image_source(nullptr, path("drawing.txt")), std::nullopt);
  write("bom.svg", kSvg);
  // The byte order mark is stripped from the loaded SVG text.
  EXPECT_EQ(load_svg_xml_from_image_source(nullptr, path("bom.svg")), kSvg.substr(3));
  // Bytes that start with the gzip signature are refused even under a .svg name.
  write("gz.svg", "\x1F\x8B\x08\xFF");
  EXPECT_EQ(load_svg_xml_from_image_source(nullptr, path("gz.svg")), std::nullopt);
}

TEST(ImageSourceHelpers, StepsOfTheResolution) {
  // The URI is trimmed and %2F decodes to a slash; the invalid escape "%zz" and the truncated "%4"
  // stay as literal text.
  EXPECT_EQ(file_uri_to_path_buf(" file:///a/b%2Fc%zz%4 "), "/a/b/c%zz%4");
  // A host part becomes the first component of the path.
  EXPECT_EQ(file_uri_to_path_buf("file://host/x.png"), "/host/x.png");
  // Four literal slashes keep a leading double slash, whereas an escaped double slash in the next
  // case comes out as "/x".
  EXPECT_EQ(file_uri_to_path_buf("file:////x.png"), "//x.png");
  EXPECT_EQ(file_uri_to_path_buf("file://%2F%2Fx"), "/x");
  // An empty path before a query gives none, and the scheme must be lower-case.
  EXPECT_EQ(file_uri_to_path_buf("file://?q"), std::nullopt);
  EXPECT_EQ(file_uri_to_path_buf("FILE:///x"), std::nullopt);
  // Decoded bytes that are not valid UTF-8 become U+FFFD.
  EXPECT_EQ(file_uri_to_path_buf("file:///%FF"), "/\xEF\xBF\xBD");

  // Keys are lower-cased: first the whole path, then its file name. For a file URI, the decoded
  // path and the file name come first, followed by the lower-cased URI itself.
  EXPECT_EQ(lookup_keys("  "), std::vector<std::string>{});
  EXPECT_EQ(lookup_keys("Img/Logo.PNG"), (std::vector<std::string>{"img/logo.png", "logo.png"}));
  EXPECT_EQ(lookup_keys("file:///A/b.png"), (std::vector<std::string>{"/a/b.png", "b.png", "file:///a/b.png"}));
  // Normalizing trims the text, lower-cases it and turns backslashes into slashes.
  EXPECT_EQ(normalize_lookup_key(" A\\B "), "a/b");

  struct MimeCase {
    const char* label;
    std::optional<std::string> mime;
  } mimes[] = {
      {"a.PNG", "image/png"}, {"a.jpg?x=1", "image/jpeg"}, {"a.jpeg#f", "image/jpeg"}, {"x.gif", "image/gif"},
      {"x.webp", "image/webp"}, {"x.bmp", "image/bmp"}, {"x.svgz", "image/svg+xml"}, {".png", "image/png"},
      {"png", std::nullopt}, {"a.tiff", std::nullopt}, {"a.png?x.gif", "image/png"}, {"", std::nullopt},
  };
  // The extension is read in any letter case after the query and fragment are cut, so
  // "a.png?x.gif" is PNG. ".png" counts but a bare "png" does not, .svgz maps to SVG, and .tiff is
  // unknown.
  for (const MimeCase& m : mimes) EXPECT_EQ(infer_image_mime_from_label(m.label), m.mime) << m.label;

  // A MIME type or label naming SVG wins over GIF bytes. By content, only byte order marks and
  // whitespace may come before a lower-case "<svg"; an XML declaration first or an upper-case
  // "<SVG>" gives unknown.
  EXPECT_EQ(content_kind_for(std::string("image/svg+xml"), "x", "GIF89a"), "svg");
  EXPECT_EQ(content_kind_for(std::nullopt, "X.SVG", "GIF89a"), "svg");
  EXPECT_EQ(content_kind_for(std::nullopt, "x", "\xEF\xBB\xBF\xEF\xBB\xBF \n<svg>"), "svg");
  EXPECT_EQ(content_kind_for(std::nullopt, "x", "<?xml?><svg>"), "unknown");
  EXPECT_EQ(content_kind_for(std::nullopt, "x", "<SVG>"), "unknown");
  EXPECT_EQ(content_kind_for(std::nullopt, "x", "GIF89a"), "raster_image");
  // The payload is hidden only when it decodes; "!" is left as it is, and sources that are not
  // data URIs are unchanged.
  EXPECT_EQ(display_source_uri("data:image/png;base64,QUJD"), "data:image/png;base64,<payload>");
  EXPECT_EQ(display_source_uri("data:image/png;base64,!"), "data:image/png;base64,!");
  EXPECT_EQ(display_source_uri("/x.png"), "/x.png");
  // The media type keeps its letter case, and the ";base64" marker is recognized even when another
  // parameter follows it.
  auto parsed = parse_data_uri_bytes("data:Text/Plain;base64;x,QUJD");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->first, "Text/Plain");
  EXPECT_EQ(parsed->second, "ABC");
  EXPECT_EQ(parse_data_uri_bytes("data:;BASE64,QUJD")->second, "QUJD");  // the marker is case-sensitive
}

}  // namespace
