// Embedded font programs: subsets keep every glyph the file can show at its own id and outline, carry one tag on
// every name, are Flate-compressed, and fall back to the whole program where a subset would draw differently.
#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <regex>

#include "base/unicode.h"
#include "font/freetype.h"
#include "font/registry.h"
#include "pdf/font_subset.h"
#include "pdf/fonts.h"
#include "pdf/pdf_tools.h"
#include "sfnt/test_font_builder.h"

namespace vellora::pdf {
namespace {

using namespace testing;
using canvas::Command;

const char* kMono = VELLORA_FIXTURES_DIR "/fonts/DejaVuSansMono.ttf";

std::shared_ptr<font::FontRegistry> registry_of(const std::string& bytes) {
  auto r = std::make_shared<font::FontRegistry>();
  EXPECT_TRUE(r->register_bytes_with_source_kind(bytes, std::nullopt, font::FontSourceKind::Bytes).ok());
  return r;
}

std::shared_ptr<font::FontRegistry> mono_registry() {
  auto r = std::make_shared<font::FontRegistry>();
  r->register_file_with_source(kMono, font::FontSourceKind::File);
  return r;
}

PdfOptions profile_options(PdfProfile profile, bool unicode) {
  PdfOptions o;
  o.pdf_profile = profile;
  o.unicode_support = unicode;
  if (profile == PdfProfile::Pdfx4) o.output_intent = OutputIntent{"icc", "FOGRA39", std::nullopt, 4};
  return o;
}

std::string write_with(const canvas::Document& doc, std::shared_ptr<const font::FontRegistry> reg,
                       const PdfOptions& o = {}) {
  auto r = document_to_pdf_with_metrics_and_registry_with_logs(doc, std::move(reg), o, std::nullopt, std::nullopt);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
  return r.ok() ? *r : std::string();
}

// The dictionary text and the decoded data of stream object n (Flate decoded when the dictionary says so).
struct StreamObject {
  std::string dict;
  std::string data;
};

StreamObject stream_object(const std::string& pdf, uint64_t n) {
  const std::string body = object_body(pdf, n);
  const size_t start = body.find(">>\nstream\n");
  if (start == std::string::npos) return {};
  StreamObject out;
  out.dict = body.substr(0, start + 2);
  std::smatch m;
  if (!std::regex_search(out.dict, m, std::regex("/Length (\\d+) >>$"))) return out;
  const std::string raw = body.substr(start + 10, std::stoul(m[1]));
  if (out.dict.find("/Filter /FlateDecode") == std::string::npos) {
    out.data = raw;
    return out;
  }
  std::string inflated(64u << 20, '\0');
  uLongf len = inflated.size();
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &len, reinterpret_cast<const Bytef*>(raw.data()),
                       raw.size()),
            Z_OK);
  inflated.resize(len);
  out.data = std::move(inflated);
  return out;
}

// The "/Length1 n" a font stream states.
size_t length1(const std::string& dict) {
  std::smatch m;
  return std::regex_search(dict, m, std::regex("/Length1 (\\d+)")) ? std::stoul(m[1]) : 0;
}

// An outline written out as text, so two programs' glyphs compare with one equality.
class OutlineText : public font::OutlineSink {
 public:
  std::string text;
  void move_to(float x, float y) override { add("M", {x, y}); }
  void line_to(float x, float y) override { add("L", {x, y}); }
  void quad_to(float x1, float y1, float x, float y) override { add("Q", {x1, y1, x, y}); }
  void curve_to(float x1, float y1, float x2, float y2, float x, float y) override {
    add("C", {x1, y1, x2, y2, x, y});
  }
  void close() override { text += "Z"; }

 private:
  void add(const char* op, std::initializer_list<float> v) {
    text += op;
    for (float f : v) text += " " + std::to_string(f);
  }
};

// A glyph as a reader draws it: advance and outline ("none" when it has no outline).
std::string glyph_picture(const font::FreeTypeFace& face, uint32_t g) {
  OutlineText o;
  const bool drawn = face.outline(g, o);
  return std::to_string(face.advance(g).value_or(-1)) + (drawn ? o.text : "none");
}

struct Faces {
  std::shared_ptr<font::FreeTypeLibrary> lib = font::FreeTypeLibrary::create();
  std::shared_ptr<const font::FreeTypeFace> whole, subset;
  Faces(const std::string& whole_bytes, const std::string& subset_bytes) {
    whole = lib->open(std::make_shared<const std::string>(whole_bytes));
    subset = lib->open(std::make_shared<const std::string>(subset_bytes));
  }
};

std::string file_bytes(const char* path) {
  auto reg = std::make_shared<font::FontRegistry>();
  reg->register_file_with_source(path, font::FontSourceKind::File);
  return *reg->fonts().at(0).data;
}

// The glyph ids of a CID font's "/W [g [w] ...]": every glyph the text showed, and the space.
std::vector<uint16_t> width_glyphs(const std::string& cid) {
  std::vector<uint16_t> out;
  static const std::regex entry("(\\d+) \\[\\d+\\]");
  for (auto it = std::sregex_iterator(cid.begin(), cid.end(), entry); it != std::sregex_iterator(); ++it) {
    out.push_back(static_cast<uint16_t>(std::stoul((*it)[1])));
  }
  return out;
}

// "ABCDEF+" from a name like "/ABCDEF+Name", or "" when it has no tag.
std::string tag_of(const std::string& dict, const std::string& key, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(dict, m, std::regex("/" + key + " /([A-Z]{6}\\+)?" + name + "[ >]"))) return "?";
  return m[1];
}

TEST(PdfFontSubset, CompositeFontKeepsEveryShownGlyphAtItsId) {
  auto reg = mono_registry();
  const std::string text = "Hi \xD0\x96 fi \xE2\x80\x9C" "AVA";
  const std::string pdf =
      write_with(document({{canvas::SetFontName{"DejaVu Sans Mono"}, canvas::DrawString{pt(72), pt(72), text}}}), reg);
  // Font block: file 7, descriptor 8, CID font 9, ToUnicode 10, Type0 11.
  const StreamObject file = stream_object(pdf, 7);
  const std::string whole = *reg->fonts().at(0).data;
  EXPECT_EQ(length1(file.dict), file.data.size());
  EXPECT_NE(file.dict.find("/Filter /FlateDecode"), std::string::npos) << file.dict;
  EXPECT_LT(file.data.size() * 10, whole.size());
  const std::string tag = tag_of(object_body(pdf, 11), "BaseFont", "DejaVuSansMono");
  EXPECT_TRUE(std::regex_match(tag, std::regex("[A-Z]{6}\\+"))) << object_body(pdf, 11);
  EXPECT_EQ(tag_of(object_body(pdf, 9), "BaseFont", "DejaVuSansMono"), tag);
  EXPECT_EQ(tag_of(object_body(pdf, 8), "FontName", "DejaVuSansMono"), tag);

  Faces faces(whole, file.data);
  ASSERT_TRUE(faces.whole && faces.subset);
  const std::vector<uint16_t> used = width_glyphs(object_body(pdf, 9));
  ASSERT_EQ(used.size(), 8u);  // H i space Ж f “ A V
  const uint16_t space = reg->map_glyph_id_for_char("DejaVuSansMono", U' ');
  for (uint16_t g : used) {
    if (g != space) {
      EXPECT_NE(glyph_picture(*faces.whole, g).find('Z'), std::string::npos) << g;  // real outlines
    }
    EXPECT_EQ(glyph_picture(*faces.subset, g), glyph_picture(*faces.whole, g)) << "glyph " << g;
  }
  // Glyph 0 keeps its box, drawn for text the font cannot map; a glyph never shown keeps its id but no outline.
  EXPECT_EQ(glyph_picture(*faces.subset, 0), glyph_picture(*faces.whole, 0));
  const uint16_t z = reg->map_glyph_id_for_char("DejaVuSansMono", U'Z');
  EXPECT_LT(z, faces.subset->glyph_count());
  EXPECT_NE(glyph_picture(*faces.whole, z).find('Z'), std::string::npos);
  EXPECT_EQ(glyph_picture(*faces.subset, z).find('Z'), std::string::npos);
  expect_qpdf_accepts(pdf);
  if (auto extracted = pdftotext(pdf)) {
    EXPECT_NE(extracted->find(text), std::string::npos) << *extracted;
  }
}

TEST(PdfFontSubset, SimpleFontDrawsEveryWinAnsiCode) {
  // Simple fonts are drawn by code through the program's cmap, so the subset keeps every character of codes
  // 32..255 (128..159 as Windows-1252) with the glyph and outline the whole program gives it.
  auto reg = mono_registry();
  const std::string whole = *reg->fonts().at(0).data;
  for (const PdfProfile profile : {PdfProfile::Pdfx4, PdfProfile::Pdfa2b}) {
    SCOPED_TRACE(std::string(to_word(profile)));
    const std::string pdf = write_with(
        document({{canvas::SetFontName{"DejaVu Sans Mono"}, canvas::DrawString{pt(9), pt(9), "ok"}}}), reg,
        profile_options(profile, false));
    // Font block: file 7, descriptor 8, simple font 9.
    const StreamObject file = stream_object(pdf, 7);
    EXPECT_EQ(length1(file.dict), file.data.size());
    EXPECT_LT(file.data.size() * 4, whole.size());
    const std::string tag = tag_of(object_body(pdf, 9), "BaseFont", "DejaVuSansMono");
    EXPECT_TRUE(std::regex_match(tag, std::regex("[A-Z]{6}\\+"))) << object_body(pdf, 9);
    EXPECT_EQ(tag_of(object_body(pdf, 8), "FontName", "DejaVuSansMono"), tag);
    EXPECT_NE(object_body(pdf, 8).find("/FontFile2 7 0 R"), std::string::npos);
    Faces faces(whole, file.data);
    ASSERT_TRUE(faces.whole && faces.subset);
    int outlined = 0;
    for (uint32_t code = 32; code <= 255; ++code) {
      const char32_t c = base::windows1252_to_unicode(static_cast<uint8_t>(code));
      const uint32_t g = faces.whole->char_index(c);
      EXPECT_EQ(faces.subset->char_index(c), g) << "code " << code;
      EXPECT_EQ(glyph_picture(*faces.subset, g), glyph_picture(*faces.whole, g)) << "code " << code;
      if (g != 0 && glyph_picture(*faces.whole, g).find('Z') != std::string::npos) ++outlined;
    }
    EXPECT_GT(outlined, 180);  // the comparison covered real outlines, not empty glyphs
    expect_qpdf_accepts(pdf);
  }
}

TEST(PdfFontSubset, EveryProfileKeepsItsFontsEmbeddedAndTagged) {
  auto reg = mono_registry();
  for (const PdfProfile profile : {PdfProfile::Pdfx4, PdfProfile::Pdfa2b}) {
    for (const bool unicode : {true, false}) {
      SCOPED_TRACE(std::string(to_word(profile)) + (unicode ? " composite" : " simple"));
      const std::string pdf = write_with(
          document({{canvas::SetFontName{"DejaVu Sans Mono"}, canvas::DrawString{pt(9), pt(9), "Total 12"}}}), reg,
          profile_options(profile, unicode));
      EXPECT_NE(object_body(pdf, 8).find("/FontFile2 7 0 R"), std::string::npos);
      EXPECT_EQ(length1(stream_object(pdf, 7).dict), stream_object(pdf, 7).data.size());
      if (!tool_available("pdffonts")) continue;
      TempFile f(pdf);
      auto [rc, out] = run("pdffonts '" + f.path() + "' 2>&1");
      EXPECT_EQ(rc, 0) << out;
      // name, type words, encoding, then emb and sub.
      EXPECT_TRUE(std::regex_search(out, std::regex("\n[A-Z]{6}\\+DejaVuSansMono .* yes yes "))) << out;
    }
  }
}

TEST(PdfFontSubset, ProgramsASubsetWouldDrawDifferentlyStayWhole) {
  using namespace testfont;
  auto font_with = [](const std::string& cmap) {
    auto tables = base_tables(1000, {500, 600, 700, 250}, cmap);
    tables["name"] = name_table({{3, 1, 1, utf16be(u"Odd Map")}, {3, 1, 4, utf16be(u"Odd Map")}});
    tables["OS/2"] = os2_table(Os2Values{});
    tables["post"] = post_table(0, -100, 50, false);
    return build_font(tables);
  };
  const std::map<uint32_t, uint16_t> letters = {{'A', 1}, {'B', 2}, {' ', 3}};
  struct Case {
    const char* what;
    std::string font;
  };
  // Readers reach these glyphs through cmap subtables the subsetter does not keep.
  const Case cases[] = {
      {"Macintosh Roman map only", font_with(cmap_table({{1, 0, cmap_format0(letters)}}))},
      {"symbol map", font_with(cmap_table({{3, 0, cmap_format4({{0xF041, 1}, {0xF042, 2}, {0xF020, 3}})}}))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto reg = registry_of(c.font);
    const std::string pdf =
        write_with(document({{canvas::SetFontName{"Odd Map"}, canvas::DrawString{pt(9), pt(9), "AB"}}}), reg,
                   profile_options(PdfProfile::Pdfx4, false));
    const StreamObject file = stream_object(pdf, 7);
    EXPECT_NE(file.dict.find("/Filter /FlateDecode"), std::string::npos) << file.dict;
    EXPECT_TRUE(file.data == c.font);  // the very bytes registered
    EXPECT_EQ(length1(file.dict), c.font.size());
    EXPECT_EQ(tag_of(object_body(pdf, 9), "BaseFont", "Odd-Map"), "");
    EXPECT_EQ(tag_of(object_body(pdf, 8), "FontName", "Odd-Map"), "");
    expect_qpdf_accepts(pdf);
  }
}

TEST(PdfFontSubset, TagsFollowTheGlyphSetAndRepeat) {
  auto reg = mono_registry();
  auto tag_for = [&](const std::string& text) {
    const std::string pdf = write_with(
        document({{canvas::SetFontName{"DejaVu Sans Mono"}, canvas::DrawString{pt(9), pt(9), text}}}), reg);
    EXPECT_EQ(pdf, write_with(document({{canvas::SetFontName{"DejaVu Sans Mono"},
                                         canvas::DrawString{pt(9), pt(9), text}}}),
                              reg));
    return tag_of(object_body(pdf, 11), "BaseFont", "DejaVuSansMono");
  };
  EXPECT_EQ(tag_for("abc"), tag_for("cab"));  // same glyphs, same subset
  EXPECT_NE(tag_for("abc"), tag_for("abd"));
  const std::string t = subset_tag({0, 3, 68}, "program");
  EXPECT_TRUE(std::regex_match(t, std::regex("[A-Z]{6}"))) << t;
  EXPECT_NE(subset_tag({0, 3, 69}, "program"), t);
  EXPECT_EQ(subset_tag({0, 3, 68}, "program"), t);
}

TEST(PdfFontSubset, SubsetterRefusesWhatIsNoFont) {
  const SubsetRequest request{{0, 1}, {U'A'}, false};
  EXPECT_FALSE(subset_font_program("", request));
  EXPECT_FALSE(subset_font_program("not a font program at all", request));
  EXPECT_FALSE(subset_font_program(std::string(64, '\0'), request));
  const std::string whole = file_bytes(kMono);
  auto subset = subset_font_program(whole, request);
  ASSERT_TRUE(subset);
  EXPECT_LT(subset->size() * 20, whole.size());
}

}  // namespace
}  // namespace vellora::pdf
