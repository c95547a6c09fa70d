// PNG pages against pdftoppm's pictures of the PDF of the same render: the demo's invoice and report and a test
// page of decorations, images, SVG and transforms, on US Letter at 144 dpi in registered fonts, compared over
// 8 x 8 pixel blocks; and the rotated box, whose turn must agree between our pages and pdftoppm's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/base64.h"
#include "lib/vellora.h"
#include "pdf/pdf_tools.h"
#include "raster_test_util.h"

namespace vellora::raster {
namespace {

namespace fs = std::filesystem;
using test::Image;

const fs::path kExamples = fs::path(VELLORA_FIXTURES_DIR) / ".." / ".." / "examples";
constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The working directory for one scope: the examples name their logo relative to it.
class InDirectory {
 public:
  explicit InDirectory(const fs::path& dir) : before_(fs::current_path()) { fs::current_path(dir); }
  ~InDirectory() { fs::current_path(before_); }

 private:
  fs::path before_;
};

// pdftoppm's picture of one page of a PDF file, as opaque RGBA.
Image pdftoppm_page(const std::string& pdf_path, size_t page, uint32_t dpi) {
  const std::string out = pdf_path + ".p" + std::to_string(page);
  const std::string n = std::to_string(page);
  auto [rc, msg] = pdf::testing::run("pdftoppm -r " + std::to_string(dpi) + " -f " + n + " -l " + n +
                                     " -singlefile '" + pdf_path + "' '" + out + "' 2>&1");
  EXPECT_EQ(rc, 0) << msg;
  const std::string ppm = slurp(out + ".ppm");
  std::remove((out + ".ppm").c_str());
  std::istringstream in(ppm);
  std::string magic;
  uint32_t w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  in.get();
  const size_t start = static_cast<size_t>(in.tellg());
  Image im;
  if (magic != "P6" || maxval != 255 || ppm.size() < start + size_t{w} * h * 3) {
    ADD_FAILURE() << "unreadable pdftoppm output for page " << page;
    return im;
  }
  im.width = w;
  im.height = h;
  im.rgba.resize(size_t{w} * h * 4);
  for (size_t i = 0; i < size_t{w} * h; ++i) {
    im.rgba[i * 4] = ppm[start + i * 3];
    im.rgba[i * 4 + 1] = ppm[start + i * 3 + 1];
    im.rgba[i * 4 + 2] = ppm[start + i * 3 + 2];
    im.rgba[i * 4 + 3] = static_cast<char>(255);
  }
  return im;
}

// Over 8 x 8 blocks: a block's difference is the largest of the R, G and B differences of the two block means.
struct BlockMeasure {
  size_t blocks = 0;
  double mean = 0;
  size_t above_48 = 0;
  double worst = 0;
  uint32_t worst_x = 0, worst_y = 0;
  bool passes() const { return mean <= 2.5 && above_48 * 10000 <= blocks * 5; }
};

std::ostream& operator<<(std::ostream& os, const BlockMeasure& m) {
  return os << "mean " << m.mean << ", " << m.above_48 << " of " << m.blocks << " blocks above 48, worst " << m.worst
            << " at block (" << m.worst_x << ", " << m.worst_y << ")";
}

BlockMeasure measure_blocks(const Image& a, const Image& b) {
  BlockMeasure m;
  const uint32_t bw = a.width / 8, bh = a.height / 8;
  double sum = 0;
  for (uint32_t by = 0; by < bh; ++by) {
    for (uint32_t bx = 0; bx < bw; ++bx) {
      double d = 0;
      for (int c = 0; c < 3; ++c) {
        int64_t sa = 0, sb = 0;
        for (uint32_t y = by * 8; y < by * 8 + 8; ++y) {
          for (uint32_t x = bx * 8; x < bx * 8 + 8; ++x) {
            sa += a.at(x, y)[c];
            sb += b.at(x, y)[c];
          }
        }
        d = std::max(d, std::fabs(static_cast<double>(sa - sb)) / 64.0);
      }
      sum += d;
      ++m.blocks;
      if (d > 48) ++m.above_48;
      if (d > m.worst) m.worst = d, m.worst_x = bx, m.worst_y = by;
    }
  }
  m.mean = m.blocks ? sum / static_cast<double>(m.blocks) : 0;
  return m;
}

// The engine of the comparison: US Letter, the two DejaVu Sans faces registered, header and footer in them.
Vellora letter_engine(std::optional<std::string> header, std::optional<std::string> footer) {
  VelloraBuilder b;
  b.page_size = types::Size{test::pt(612), test::pt(792)};
  b.page_size_explicit = true;
  b.font_files = {kSans, kSansBold};
  if (header) b.page_header(header, header, header, "DejaVu Sans", 36, 18, 9, types::Color{0.1f, 0.2f, 0.4f});
  if (footer) b.page_footer(footer, footer, footer, "DejaVu Sans", 36, 24, 9, types::Color{0, 0, 0});
  auto e = std::move(b).build();
  EXPECT_TRUE(e.ok()) << e.error().to_string();
  return std::move(e).value();
}

struct PagePair {
  Image ours;
  Image oracle;
};

// Our PNG pages and pdftoppm's pictures of the PDF of the same render.
std::vector<PagePair> render_both(const Vellora& engine, const std::string& html, const std::string& css,
                                  uint32_t dpi, const std::string& png_css = "") {
  std::vector<PagePair> out;
  auto pdf = engine.render_to_buffer(html, css);
  EXPECT_TRUE(pdf.ok()) << pdf.error().to_string();
  auto pngs = engine.render_image_pages(html, css + png_css, dpi);
  EXPECT_TRUE(pngs.ok()) << pngs.error().to_string();
  if (!pdf.ok() || !pngs.ok()) return out;
  pdf::testing::TempFile file(*pdf);
  auto [rc, info] = pdf::testing::run("pdfinfo '" + file.path() + "' 2>&1");
  EXPECT_EQ(rc, 0) << info;
  EXPECT_NE(info.find("Pages:           " + std::to_string(pngs->size()) + "\n"), std::string::npos)
      << info << " against " << pngs->size() << " PNG pages";
  for (size_t i = 0; i < pngs->size(); ++i) out.push_back({test::decode((*pngs)[i]), pdftoppm_page(file.path(), i + 1, dpi)});
  return out;
}

// Every page is 1224 x 1584 in both and agrees by the block measure.
void expect_pages_agree(const std::vector<PagePair>& pages, const std::string& what) {
  ASSERT_FALSE(pages.empty()) << what;
  for (size_t i = 0; i < pages.size(); ++i) {
    const PagePair& p = pages[i];
    ASSERT_EQ(p.ours.width, 1224u) << what << " page " << i + 1;
    ASSERT_EQ(p.ours.height, 1584u) << what << " page " << i + 1;
    ASSERT_EQ(p.oracle.width, 1224u) << what << " page " << i + 1;
    ASSERT_EQ(p.oracle.height, 1584u) << what << " page " << i + 1;
    const BlockMeasure m = measure_blocks(p.ours, p.oracle);
    EXPECT_TRUE(m.passes()) << what << " page " << i + 1 << ": " << m;
    std::printf("%s page %zu: %s\n", what.c_str(), i + 1, (std::ostringstream() << m).str().c_str());
  }
}

// The examples name Helvetica (a viewer's substitute in the PDF, a host font in PNG): this puts them in DejaVu Sans.
constexpr const char* kRegisteredFonts = "\nbody { font-family: 'DejaVu Sans'; }\n";

bool tools_present() { return pdf::testing::tool_available("pdftoppm") && pdf::testing::tool_available("pdfinfo"); }

TEST(PdfAgreement, DemoInvoice) {
  if (!tools_present()) GTEST_SKIP() << "poppler-utils not installed";
  InDirectory here(kExamples);
  const Vellora engine = letter_engine(std::nullopt, std::nullopt);
  const auto pages = render_both(engine, slurp(kExamples / "invoice.html"),
                                 slurp(kExamples / "invoice.css") + kRegisteredFonts, 144);
  ASSERT_EQ(pages.size(), 1u);
  expect_pages_agree(pages, "invoice");
}

TEST(PdfAgreement, DemoReport) {
  if (!tools_present()) GTEST_SKIP() << "poppler-utils not installed";
  InDirectory here(kExamples);
  const Vellora engine = letter_engine(std::nullopt, "Page {page} of {pages}");
  const auto pages = render_both(engine, slurp(kExamples / "report.html"),
                                 slurp(kExamples / "report.css") + kRegisteredFonts, 144);
  ASSERT_GT(pages.size(), 1u);
  expect_pages_agree(pages, "report");
}

// The test page: a bordered table, a gradient background, a rounded box with a shadow, a half-opaque box over
// another (CSS opacity is not drawn by the engine, so it is an SVG fill opacity), the logo near 1:1, an inline SVG
// with a gradient and a clip path, a rotated box, one 9 pt line, and header and footer.
std::string test_page_html() {
  const std::string logo = "data:image/png;base64," + base::base64_encode(slurp(kExamples / "logo.png"));
  return R"HTML(<h1>Comparison page</h1>
<p class="small">A single line of nine point text that the negative check blanks out of the PNG page.</p>
<table class="grid">
  <tr><th>Item</th><th>Count</th><th>Price</th></tr>
  <tr><td>Paper</td><td>4</td><td>62.50</td></tr>
  <tr><td>Vellum</td><td>2</td><td>48.00</td></tr>
  <tr><td>Boxes</td><td>6</td><td>17.25</td></tr>
</table>
<div class="gradient">Gradient background</div>
<div class="rounded">Rounded border with a shadow</div>
<svg class="half" width="240" height="70" viewBox="0 0 240 70">
  <rect x="0" y="0" width="150" height="50" fill="#1f77b4"/>
  <rect x="80" y="20" width="150" height="50" fill="#d62728" fill-opacity="0.5"/>
</svg>
<img class="logo" src=")HTML" + logo + R"HTML(" alt="logo">
<svg width="160" height="100" viewBox="0 0 160 100">
  <defs>
    <linearGradient id="g" x1="0" y1="0" x2="1" y2="0">
      <stop offset="0" stop-color="#1f77b4"/><stop offset="1" stop-color="#ff7f0e"/>
    </linearGradient>
    <clipPath id="c"><circle cx="80" cy="50" r="45"/></clipPath>
  </defs>
  <rect x="0" y="0" width="160" height="100" fill="url(#g)" clip-path="url(#c)"/>
  <rect x="5" y="5" width="40" height="20" fill="#2ca02c"/>
</svg>
<div class="rotated">Rotated box</div>
<p>The closing paragraph of the comparison page sits below the rotated box and wraps over more than one line of
ordinary body text, so that the measure sees a stretch of plain text as well.</p>)HTML";
}

constexpr const char* kTestPageCss = R"CSS(
body { font-family: 'DejaVu Sans'; font-size: 11pt; color: #222; }
h1 { font-size: 20pt; color: #124; margin: 0 0 8pt 0; }
.small { font-size: 9pt; margin: 0 0 10pt 0; }
table.grid { border-collapse: collapse; width: 60%; margin-bottom: 12pt; }
.grid th, .grid td { border: 1pt solid #333; padding: 3pt 6pt; }
.grid th { background: #e3eef1; font-weight: bold; }
.gradient { height: 50pt; background: linear-gradient(to right, #c6e2ff, #08306b); color: #fff; padding: 6pt;
            margin-bottom: 12pt; }
.rounded { width: 240pt; padding: 10pt; border: 2pt solid #126e82; border-radius: 12pt;
           box-shadow: 4pt 4pt 6pt rgba(0, 0, 0, 0.4); margin-bottom: 16pt; }
.half { display: block; margin-bottom: 12pt; }
.logo { width: 50pt; height: 50pt; display: block; margin-bottom: 12pt; }
.rotated { width: 160pt; height: 40pt; background: #9467bd; color: #fff; transform: rotate(12deg);
           margin: 24pt 0 24pt 40pt; }
)CSS";

TEST(PdfAgreement, TestPage) {
  if (!tools_present()) GTEST_SKIP() << "poppler-utils not installed";
  const Vellora engine = letter_engine("Comparison header", "Comparison footer, page {page} of {pages}");
  const auto pages = render_both(engine, test_page_html(), kTestPageCss, 144);
  ASSERT_EQ(pages.size(), 1u);
  expect_pages_agree(pages, "test page");
}

// The bound is not vacuous: our page with its 9 pt line blanked out fails the same measure.
TEST(PdfAgreement, BlankedLineFailsTheMeasure) {
  if (!tools_present()) GTEST_SKIP() << "poppler-utils not installed";
  const Vellora engine = letter_engine("Comparison header", "Comparison footer, page {page} of {pages}");
  const auto pages = render_both(engine, test_page_html(), kTestPageCss, 144, "\n.small { color: #fff; }\n");
  ASSERT_EQ(pages.size(), 1u);
  const BlockMeasure m = measure_blocks(pages[0].ours, pages[0].oracle);
  EXPECT_FALSE(m.passes()) << m;
  std::printf("blanked line: %s\n", (std::ostringstream() << m).str().c_str());
}

// A rotated box turns clockwise, as in a browser, in our PNG and in pdftoppm's picture of the same render's PDF.
TEST(PdfAgreement, RotatedBoxTurnsClockwise) {
  if (!tools_present()) GTEST_SKIP() << "poppler-utils not installed";
  VelloraBuilder b;
  b.margins = Margins::all(types::Pt::zero());
  b.margins_explicit = true;
  auto engine = std::move(b).build();
  ASSERT_TRUE(engine.ok());
  const std::string html =
      "<div style=\"position: absolute; left: 100pt; top: 100pt; width: 100pt; height: 50pt; background: blue; "
      "transform: rotate(90deg)\"><div style=\"height: 10pt; background: red\"></div></div>";
  const auto pages = render_both(*engine, html, "", 72);
  ASSERT_EQ(pages.size(), 1u);
  for (const Image* im : {&pages[0].ours, &pages[0].oracle}) {
    const char* who = im == &pages[0].ours ? "ours" : "pdftoppm";
    using Px = std::array<int, 4>;
    EXPECT_EQ(im->at(170, 125), (Px{255, 0, 0, 255})) << who;
    EXPECT_EQ(im->at(130, 125), (Px{0, 0, 255, 255})) << who;
    EXPECT_EQ(im->at(150, 165), (Px{0, 0, 255, 255})) << who;
    EXPECT_EQ(im->at(190, 125), (Px{255, 255, 255, 255})) << who;
  }
}

// A zero line width strokes a one-pixel line, in our PNG and in pdftoppm's picture of the same commands as PDF.
TEST(PdfAgreement, ZeroWidthLineIsOnePixel) {
  if (!tools_present()) GTEST_SKIP() << "poppler-utils not installed";
  const canvas::Document doc =
      test::doc_of(100, 100, {{canvas::SetLineWidth{test::pt(0)}, canvas::MoveTo{test::pt(0), test::pt(50.25)},
                               canvas::LineTo{test::pt(100), test::pt(50.25)}, canvas::Stroke{}}});
  const std::string pdf = pdf::testing::write_pdf(doc);
  pdf::testing::TempFile file(pdf);
  const Image theirs = pdftoppm_page(file.path(), 1, 144);
  const Image ours = test::render_one(doc, 144);
  for (const Image* im : {&ours, &theirs}) {
    ASSERT_EQ(im->width, 200u);
    int dark_rows = 0;
    for (uint32_t y = 90; y < 112; ++y) dark_rows += im->at(100, y)[0] < 128 ? 1 : 0;
    EXPECT_EQ(dark_rows, 1) << (im == &ours ? "ours" : "pdftoppm");
  }
}

}  // namespace
}  // namespace vellora::raster
