// Engine builder: defaults, validation texts in their order, fonts, bundles, logs and deep copies.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <filesystem>
#include <limits>

#include "font/registry.h"
#include "frame/log_files.h"
#include "lib/vellora.h"

namespace {

using namespace vellora;
using layouttest::temp_path;

// Fixture path built from the VELLORA_FIXTURES_DIR compile definition.
std::string font_path() { return std::string(VELLORA_FIXTURES_DIR) + "/fonts/DejaVuSansMono.ttf"; }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Builder, DefaultsBuildAnA4EagerEngineWithoutLogs) {
  auto engine = VelloraBuilder{}.build();
  ASSERT_TRUE(engine);
  // A4 in milli-points: 595.28 by 841.89 pt, with 36 pt margins on every side.
  EXPECT_EQ(engine->page_size(), (types::Size{types::Pt::from_milli(595280), types::Pt::from_milli(841890)}));
  EXPECT_EQ(engine->margins(), Margins::all(types::Pt::from_milli(36000)));
  EXPECT_FALSE(engine->page_size_explicit());
  EXPECT_FALSE(engine->margins_explicit());
  EXPECT_FALSE(engine->debug_log());
  EXPECT_FALSE(engine->perf_log());
  EXPECT_EQ(engine->layout_strategy(), LayoutStrategy::Eager);
  EXPECT_EQ(engine->jit_mode(), JitMode::Off);
  // The lazy settings keep their defaults of 4 passes and 50 ms even though the strategy is eager.
  EXPECT_EQ(engine->lazy_max_passes(), 4u);
  EXPECT_EQ(engine->lazy_budget_ms(), 50.0);
  EXPECT_EQ(engine->pdf_options(), pdf::PdfOptions{});
  EXPECT_TRUE(engine->font_registry());
  EXPECT_TRUE(engine->font_registry()->unicode_metrics());
  ASSERT_TRUE(engine->assets());
  EXPECT_TRUE(engine->assets()->assets.empty());
  EXPECT_EQ(engine->bundle_css(), "");
  EXPECT_FALSE(engine->page_header() || engine->page_header_html() || engine->page_footer() ||
               engine->paginated_context() || engine->template_binding_spec() || engine->watermark());
}

// set mutates the builder. error is the text expected after the "invalid configuration: " prefix.
struct ValidationCase {
  const char* what;
  std::function<void(VelloraBuilder&)> set;
  const char* error;  // nullptr: builds
};

class BuilderValidation : public ::testing::TestWithParam<ValidationCase> {};

// Only the first failing check is reported, so a case with several faults names the one checked
// first.
TEST_P(BuilderValidation, ReportsTheFirstFailingCheck) {
  VelloraBuilder b;
  GetParam().set(b);
  // build consumes the builder by move.
  auto engine = std::move(b).build();
  if (!GetParam().error) {
    EXPECT_TRUE(engine) << engine.error().to_string();
    return;
  }
  ASSERT_FALSE(engine);
  EXPECT_EQ(engine.error().kind(), error::VelloraError::Kind::InvalidConfig);
  EXPECT_EQ(engine.error().to_string(), std::string("invalid configuration: ") + GetParam().error);
}

// Sets all four lazy fields at once so that each case varies only the value it tests.
void lazy(VelloraBuilder& b, bool accept, size_t passes, double budget) {
  b.layout_strategy = LayoutStrategy::Lazy;
  b.accept_lazy_layout_cost = accept;
  b.lazy_max_passes = passes;
  b.lazy_budget_ms = budget;
}

// Selects PDF/X-4 and installs an output intent with the given ICC data, identifier and component
// count; the third field stays empty.
void pdfx4(VelloraBuilder& b, std::string icc, std::string id, uint8_t n) {
  b.pdf_options.pdf_profile = pdf::PdfProfile::Pdfx4;
  b.output_intent(pdf::OutputIntent{std::move(icc), std::move(id), std::nullopt, n});
}

// Expected messages shared by several cases.
const char* kAccept = "layout_strategy=lazy requires accept_lazy_layout_cost(true)";
const char* kPasses = "layout_strategy=lazy requires lazy_max_passes >= 2";
const char* kBudget = "layout_strategy=lazy requires lazy_budget_ms > 0";
const char* kSize = "page size must be between 1 and 14400 pt";
const char* kMargins = "margins must be finite and not negative";
const char* kNoRoom = "margins leave no room on the page";

// Rounds points to whole milli-points, so 595.279 becomes 595279 and 14400.001 becomes 14400001;
// limits one milli-point apart stay exact.
types::Pt pt(double v) { return types::Pt::from_milli(static_cast<__int128>(std::llround(v * 1000.0))); }

// The cases fix the check order: page size, margin sign, margin room, then the lazy checks
// (accept, passes >= 2, finite positive budget), then the profile checks (intent present, ICC,
// component count, identifier). Budgets of 0, -0, negative, NaN and infinity fail; 0.001 and the
// smallest subnormal pass. Room must be strictly positive: a 595.28 pt left margin on a 595.28 pt
// page fails, while 595.279 passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuilderValidation,
    ::testing::Values(
        ValidationCase{"lazy unaccepted wins over passes and budget", [](auto& b) { lazy(b, false, 1, 0); }, kAccept},
        ValidationCase{"lazy one pass", [](auto& b) { lazy(b, true, 1, 0); }, kPasses},
        ValidationCase{"lazy zero budget", [](auto& b) { lazy(b, true, 2, 0.0); }, kBudget},
        ValidationCase{"lazy negative zero budget", [](auto& b) { lazy(b, true, 2, -0.0); }, kBudget},
        ValidationCase{"lazy negative budget", [](auto& b) { lazy(b, true, 2, -1.0); }, kBudget},
        ValidationCase{"lazy NaN budget", [](auto& b) { lazy(b, true, 2, std::nan("")); }, kBudget},
        ValidationCase{"lazy infinite budget", [](auto& b) { lazy(b, true, 2, INFINITY); }, kBudget},
        ValidationCase{"lazy small budget", [](auto& b) { lazy(b, true, 2, 0.001); }, nullptr},
        ValidationCase{"lazy subnormal budget", [](auto& b) { lazy(b, true, 2, std::numeric_limits<double>::denorm_min()); },
                       nullptr},
        ValidationCase{"eager ignores lazy settings", [](auto& b) { b.lazy_max_passes = 0; b.lazy_budget_ms = -1; },
                       nullptr},
        ValidationCase{"lazy fault before pdfx4 fault",
                       [](auto& b) {
                         // Lazy is unaccepted while passes and budget are valid, and the PDF/X-4
                         // intent is also missing; the lazy fault is reported.
                         lazy(b, false, 4, 50);
                         b.pdf_options.pdf_profile = pdf::PdfProfile::Pdfx4;
                       },
                       kAccept},
        ValidationCase{"pdfx4 without intent", [](auto& b) { b.pdf_options.pdf_profile = pdf::PdfProfile::Pdfx4; },
                       "pdf_profile=pdfx4 requires output_intent"},
        ValidationCase{"pdfx4 empty icc", [](auto& b) { pdfx4(b, "", "", 2); },
                       "output_intent ICC profile cannot be empty"},
        ValidationCase{"pdfx4 two components and empty identifier", [](auto& b) { pdfx4(b, "icc", "", 2); },
                       "output_intent n_components must be one of 1, 3, or 4 (got 2)"},
        ValidationCase{"pdfx4 zero components", [](auto& b) { pdfx4(b, "icc", "id", 0); },
                       "output_intent n_components must be one of 1, 3, or 4 (got 0)"},
        ValidationCase{"pdfx4 blank identifier", [](auto& b) { pdfx4(b, "icc", "   ", 4); },
                       "output_intent identifier cannot be empty"},
        ValidationCase{"pdfx4 valid", [](auto& b) { pdfx4(b, "icc", "FOGRA39", 4); }, nullptr},
        ValidationCase{"pdfa2b cmyk without intent",
                       [](auto& b) {
                         b.pdf_options.pdf_profile = pdf::PdfProfile::Pdfa2b;
                         b.pdf_options.color_space = pdf::ColorSpace::Cmyk;
                       },
                       "pdf_profile=pdfa2b with color_space=cmyk requires output_intent"},
        ValidationCase{"pdfa2b rgb takes the built-in intent",
                       [](auto& b) { b.pdf_options.pdf_profile = pdf::PdfProfile::Pdfa2b; }, nullptr},
        ValidationCase{"pdfa2b cmyk with intent",
                       [](auto& b) {
                         // The intent is installed through the PDF/X-4 helper and is kept when the
                         // profile is switched to PDF/A-2b with CMYK.
                         pdfx4(b, "icc", "FOGRA39", 4);
                         b.pdf_options.pdf_profile = pdf::PdfProfile::Pdfa2b;
                         b.pdf_options.color_space = pdf::ColorSpace::Cmyk;
                       },
                       nullptr},
        ValidationCase{"malformed intent under another profile", [](auto& b) {
                         // The ICC data is empty and the component count is 7, yet the build
                         // succeeds because the default profile does not check the intent.
                         b.output_intent(pdf::OutputIntent{"", "", std::nullopt, 7});
                       }, nullptr},
        ValidationCase{"zero-width page", [](auto& b) { b.page_size = {pt(0), pt(100)}; }, kSize},
        ValidationCase{"negative page", [](auto& b) { b.page_size = {pt(-50), pt(100)}; }, kSize},
        ValidationCase{"page beyond PDF's limit", [](auto& b) { b.page_size = {pt(100), pt(14400.001)}; }, kSize},
        ValidationCase{"smallest and largest page sides",
                       [](auto& b) {
                         // A page 1 pt wide and 14400 pt tall is in range, and 0.4 pt margins on
                         // each side leave 0.2 pt of width.
                         b.page_size = {pt(1), pt(14400)};
                         b.margins = Margins::all(pt(0.4));
                       },
                       nullptr},
        ValidationCase{"negative margin", [](auto& b) { b.margins.left = pt(-0.001); }, kMargins},
        ValidationCase{"negative per-page margin", [](auto& b) { b.page_margins[4] = Margins{pt(1), pt(-1), pt(1), pt(1)}; },
                       kMargins},
        ValidationCase{"left margin as wide as the page", [](auto& b) { b.margins = Margins{pt(0), pt(0), pt(0), pt(595.28)}; },
                       kNoRoom},
        ValidationCase{"top and bottom fill the page", [](auto& b) { b.margins = Margins{pt(421), pt(0), pt(420.89), pt(0)}; },
                       kNoRoom},
        ValidationCase{"per-page margins without room", [](auto& b) { b.page_margins[2] = Margins::all(pt(300)); },
                       kNoRoom},
        ValidationCase{"a thousandth of a point is room", [](auto& b) { b.margins = Margins{pt(0), pt(0), pt(0), pt(595.279)}; },
                       nullptr},
        ValidationCase{"page size fault before margin faults",
                       [](auto& b) {
                         // The zero page size is reported before the negative top margin.
                         b.page_size = {pt(0), pt(0)};
                         b.margins.top = pt(-1);
                       },
                       kSize},
        ValidationCase{"margin sign before room", [](auto& b) {
                         // 400 pt margins on each side of the default page leave no width (800 >
                         // 595.28), but the negative per-page margin is reported first.
                         b.margins = Margins::all(pt(400));
                         b.page_margins[2] = Margins::all(pt(-1));
                       }, kMargins},
        ValidationCase{"geometry fault before lazy fault",
                       [](auto& b) {
                         // Margins of 500 pt leave no room, and that fault wins over the
                         // unaccepted lazy setting.
                         lazy(b, false, 1, 0);
                         b.margins = Margins::all(pt(500));
                       },
                       kNoRoom}),
    [](const ::testing::TestParamInfo<ValidationCase>& info) {
      std::string name;
      // Parameter names may hold only letters, digits and underscores, so other characters become
      // '_'.
      for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

TEST(Builder, FontsFromDirectoriesFilesAndTheBundle) {
  VelloraBuilder b;
  // The missing file and directory are skipped without failing the build, so only the real file is
  // registered.
  b.register_font_file("/nonexistent/missing.ttf");
  b.register_font_dir("/nonexistent/dir");
  b.register_font_file(font_path());
  b.unicode_metrics = false;
  auto engine = std::move(b).build();
  ASSERT_TRUE(engine);
  EXPECT_EQ(engine->font_registry()->fonts().size(), 1u);
  EXPECT_FALSE(engine->font_registry()->unicode_metrics());
}

// A bundled font that does not parse fails the whole build, and the error names that asset.
TEST(Builder, ABundleFontThatDoesNotParseFailsWithItsName) {
  assets::AssetBundle bundle;
  bundle.assets.push_back(assets::Asset{"good.ttf", read_file(font_path()), std::nullopt, false, assets::AssetKind::Font});
  bundle.assets.push_back(assets::Asset{"broken.ttf", "not a font", std::nullopt, false, assets::AssetKind::Font});
  VelloraBuilder b;
  b.register_bundle(bundle);
  auto engine = std::move(b).build();
  ASSERT_FALSE(engine);
  EXPECT_EQ(engine.error().to_string(), "asset error: invalid font data for broken.ttf");
}

TEST(Builder, RegisterBundleReplacesTheEarlierBundle) {
  assets::AssetBundle first, second;
  first.assets.push_back(assets::Asset{"a.css", "a{}", std::nullopt, false, assets::AssetKind::Css});
  first.assets.push_back(assets::Asset{"f.ttf", "junk", std::nullopt, false, assets::AssetKind::Font});
  second.assets.push_back(assets::Asset{"b.css", "b{}", std::nullopt, false, assets::AssetKind::Css});
  second.assets.push_back(assets::Asset{"m.ttf", read_file(font_path()), std::nullopt, false, assets::AssetKind::Font});
  VelloraBuilder b;
  // The second bundle replaces the first entirely. The junk font from the first bundle is never
  // parsed, and only b{} remains as the bundle CSS.
  b.register_bundle(first).register_bundle(second);
  auto engine = std::move(b).build();
  ASSERT_TRUE(engine) << engine.error().to_string();
  EXPECT_EQ(engine->bundle_css(), "b{}");
  EXPECT_EQ(engine->assets()->assets.size(), 2u);
  EXPECT_EQ(engine->font_registry()->fonts().size(), 1u);
  EXPECT_EQ(engine->font_registry()->fonts()[0].source_kind, font::FontSourceKind::Bundle);
}

TEST(Builder, SettersConvertFloatsAndCloneCopiesDeeply) {
  VelloraBuilder b;
  // Floats are converted to milli-points, so 10.0004 becomes 10000. NaN becomes zero, and so does
  // the footer's infinite size.
  b.page_header(std::string("{page}"), std::nullopt, std::nullopt, "Helvetica", 10.0004f, NAN, 12.5f,
                types::Color{1, 0, 0});
  b.page_footer(std::nullopt, std::string("f"), std::nullopt, "Courier", 1.0f, 2.0f, INFINITY, types::Color{});
  b.page_header_html(std::nullopt, std::nullopt, std::string("<b>x</b>"), 1, 2, 3, 4);
  b.watermark(WatermarkSpec::text("DRAFT"));
  page_data::PaginatedContextSpec pc;
  pc.ops["amount"] = page_data::PageDataOp::sum(2);
  b.paginated_context(pc);
  finalize::TemplateBindingSpec tb;
  tb.default_template_id = "T0";
  b.template_binding_spec(tb);
  b.page_margins[3] = Margins::all(types::Pt::from_milli(5000));

  ASSERT_TRUE(b.page_header());
  EXPECT_EQ(b.page_header()->x, types::Pt::from_milli(10000));
  EXPECT_EQ(b.page_header()->y_from_top, types::Pt::zero());
  EXPECT_EQ(b.page_header()->font_size, types::Pt::from_milli(12500));
  EXPECT_EQ(b.page_footer()->font_size, types::Pt::zero());
  // The last numeric argument of page_header_html ends up as the height, 4 pt.
  EXPECT_EQ(b.page_header_html()->height, types::Pt::from_milli(4000));

  // clone copies deeply: later changes to b do not reach copy.
  VelloraBuilder copy = b.clone();
  b.page_margins.clear();
  b.watermark(WatermarkSpec::image("x.png"));
  EXPECT_EQ(copy.page_margins.size(), 1u);
  EXPECT_EQ(copy.watermark()->value, "DRAFT");

  auto engine = std::move(copy).build();
  ASSERT_TRUE(engine);
  // The three optional texts fill the first, each and last slots in that order.
  EXPECT_EQ(engine->page_header()->first, "{page}");
  EXPECT_EQ(engine->page_footer()->each, "f");
  EXPECT_EQ(engine->page_header_html()->last, "<b>x</b>");
  EXPECT_EQ(engine->paginated_context(), pc);
  EXPECT_EQ(engine->template_binding_spec(), tb);
  EXPECT_EQ(engine->page_margins().size(), 1u);
}

TEST(Builder, PerfOnWithoutAPathWritesTheDefaultLog) {
  const auto dir = temp_path("perf_default");
  std::filesystem::create_directories(dir);
  const auto old = std::filesystem::current_path();
  // Changes into a temporary directory so the default perf log lands there.
  std::filesystem::current_path(dir);
  {
    VelloraBuilder b;
    b.perf = true;
    auto engine = std::move(b).build();
    ASSERT_TRUE(engine);
    EXPECT_TRUE(engine->perf_log());
    EXPECT_TRUE(std::filesystem::exists(dir / "vellora_perf.log"));
  }
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}

TEST(Builder, LogsThatCannotBeOpenedFailAsIoErrors) {
  VelloraBuilder debug;
  // The debug log's directory does not exist, so the build fails with OS error 2.
  debug.debug_out = "/nonexistent-dir/x/debug.log";
  auto a = std::move(debug).build();
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error().to_string(), "io error: No such file or directory (os error 2)");

  const auto ok = temp_path("debug_ok.log");
  VelloraBuilder perf;
  // The debug log opens fine, but the perf log cannot, and that still fails the build as an Io
  // error.
  perf.debug_out = ok.string();
  perf.perf_out = "/nonexistent-dir/x/perf.log";
  auto b = std::move(perf).build();
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().kind(), error::VelloraError::Kind::Io);
  std::filesystem::remove(ok);
}

TEST(Options, WatermarkConstructorsAndWords) {
  // The image constructor sets the defaults shared by all three kinds: Helvetica at 48 pt, opacity
  // 0.15, no rotation, grey, overlay layer, artifact semantics.
  const WatermarkSpec w = WatermarkSpec::image("logo.png");
  EXPECT_EQ(w.kind, WatermarkKind::Image);
  EXPECT_EQ(w.value, "logo.png");
  EXPECT_EQ(w.font_name, "Helvetica");
  EXPECT_EQ(w.font_size, types::Pt::from_milli(48000));
  EXPECT_EQ(w.opacity, 0.15f);
  EXPECT_EQ(w.rotation, 0.0f);
  EXPECT_EQ(w.color, (types::Color{0.6f, 0.6f, 0.6f}));
  EXPECT_EQ(w.layer, WatermarkLayer::Overlay);
  EXPECT_EQ(w.semantics, WatermarkSemantics::Artifact);
  EXPECT_EQ(WatermarkSpec::text("t").kind, WatermarkKind::Text);
  EXPECT_EQ(WatermarkSpec::html("<p>").kind, WatermarkKind::Html);
  // Each mode maps to its short word, and PlanAndReplay maps to "replay".
  EXPECT_STREQ(to_word(JitMode::Off), "off");
  EXPECT_STREQ(to_word(JitMode::PlanOnly), "plan");
  EXPECT_STREQ(to_word(JitMode::PlanAndReplay), "replay");
  EXPECT_STREQ(to_word(LayoutStrategy::Lazy), "lazy");
}

}  // namespace
