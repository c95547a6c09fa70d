// Known-loss lines: every code, its members, the selector text and the counters, per declaration block.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "css/stylesheet.h"
#include "debug/debug_logger.h"
#include "style/declarations/known_loss.h"

namespace {

namespace fs = std::filesystem;
using vellora::debug::DebugLogger;
using namespace vellora::style;

// The lines written for one block, then the summary line with the counters.
std::string lines_for(const std::string& css, const std::string& selector = "p") {
  // The process id in the file name keeps parallel test processes from sharing one log file. The
  // file is deleted once it has been read back.
  fs::path path = fs::temp_directory_path() / ("vellora_known_loss_" + std::to_string(::getpid()) + ".log");
  {
    // The logger exists only inside the inner braces, so it is destroyed before the file is opened
    // for reading.
    auto log = DebugLogger::create(path.string());
    EXPECT_TRUE(log);
    // If the logger cannot be created, the helper returns an empty string. The test still fails,
    // because every expected value contains at least the summary line.
    if (!log) return {};
    auto block = vellora::css::parse_declaration_list(css);
    EXPECT_TRUE(block.ok()) << css;
    // Loss lines are written only when the block parses. The summary with context "t" is always
    // emitted, and that context is what summary() expects.
    if (block.ok()) log_declaration_no_effects(*block, selector, *log);
    log->emit_summary("t");
  }
  // Binary mode reads line feeds back exactly as written, so they can be compared with the "\n"
  // endings in the expected strings.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  fs::remove(path);
  return ss.str();
}

// An empty counts string gives "counts":{}, which is the summary expected when a block logs no
// loss.
std::string summary(const std::string& counts) {
  return "{\"type\":\"debug.summary\",\"context\":\"t\",\"counts\":{" + counts + "}}\n";
}

// Each case pairs one declaration list with the exact loss lines it should produce and the
// counters its summary should carry. Empty strings for both mean nothing is logged.
struct LossCase {
  const char* css;
  const char* lines;   // the loss lines, each ending in a line feed
  const char* counts;  // the summary counters
};

class KnownLoss : public ::testing::TestWithParam<LossCase> {};

// The expected output is the case's loss lines followed by its summary line. The CSS text is
// printed when the check fails.
TEST_P(KnownLoss, Lines) {
  EXPECT_EQ(lines_for(GetParam().css), std::string(GetParam().lines) + summary(GetParam().counts)) << GetParam().css;
}

// The macro splices its arguments by string-literal concatenation, so both must be literals. For
// example, LOSS("X", "\"property\":\"a\"") gives
// {"type":"jit.known_loss","code":"X","property":"a","selector":"p"} and a line feed. The selector
// is fixed to "p", the default of lines_for.
#define LOSS(code, members) "{\"type\":\"jit.known_loss\",\"code\":\"" code "\"," members ",\"selector\":\"p\"}\n"

// Lines come out in declaration order, one for each logged declaration, and repeats are logged
// again (filter twice, opacity twice even with !important). Property names are written in lower
// case ("COLUMN-COUNT" becomes column-count). Some declarations give no line at all: inline-table,
// --foo, orphans, mask: none, grid-template-columns, plain conic-gradient values, and the whole
// second effects list. Each counter equals the number of lines with its code.
INSTANTIATE_TEST_SUITE_P(
    Codes, KnownLoss,
    ::testing::Values(
        LossCase{"display: table-column",
                 LOSS("LAYOUT_MODE_NORMALIZED", R"("property":"display","requested":"table-column","applied":"block",)"
                                                R"("reason":"display_table_column_not_supported")"),
                 R"("jit.known_loss.layout_mode_normalized":1)"},
        LossCase{"display: inline-table", "", ""},
        LossCase{"display: -webkit-inline-box",
                 LOSS("LAYOUT_MODE_NORMALIZED", R"("property":"display","requested":"-webkit-inline-box",)"
                                                R"("applied":"inline","reason":"display_legacy_box_not_supported")"),
                 R"("jit.known_loss.layout_mode_normalized":1)"},
        LossCase{"display: ruby",
                 LOSS("LAYOUT_MODE_NORMALIZED",
                      R"("property":"display","requested":"ruby","applied":"inline","reason":"display_ruby_not_supported")"),
                 R"("jit.known_loss.layout_mode_normalized":1)"},
        LossCase{"display: ruby-text",
                 LOSS("LAYOUT_MODE_NORMALIZED", R"("property":"display","requested":"ruby-text","applied":"block",)"
                                                R"("reason":"display_ruby_internal_not_supported")"),
                 R"("jit.known_loss.layout_mode_normalized":1)"},
        LossCase{"COLUMN-COUNT: 3",
                 LOSS("MULTICOL_SINGLE_COLUMN_FALLBACK", R"("property":"column-count","fallback":"single-column")"),
                 R"("jit.known_loss.multicol_single_column_fallback":1)"},
        LossCase{"opacity: 1",
                 LOSS("FILTERS_EFFECTS_FALLBACK", R"("property":"opacity","fallback":"effect-ignored")"),
                 R"("jit.known_loss.filters_effects_fallback":1)"},
        LossCase{"filter: saturate(50%); backdrop-filter: blur(2px); clip-path: inset(10px); clip-path: none;"
                 "mix-blend-mode: multiply",
                 "", ""},
        LossCase{"filter: blur(2px); clip-path: circle(50%); filter: var(--f); mix-blend-mode: overlay; mask: none",
                 LOSS("FILTERS_EFFECTS_FALLBACK", R"("property":"filter","fallback":"effect-ignored")")
                 LOSS("FILTERS_EFFECTS_FALLBACK", R"("property":"clip-path","fallback":"effect-ignored")")
                 LOSS("FILTERS_EFFECTS_FALLBACK", R"("property":"filter","fallback":"effect-ignored")")
                 LOSS("FILTERS_EFFECTS_FALLBACK", R"("property":"mix-blend-mode","fallback":"effect-ignored")"),
                 R"("jit.known_loss.filters_effects_fallback":4)"},
        LossCase{"isolation: isolate",
                 LOSS("FILTERS_EFFECTS_FALLBACK", R"("property":"isolation","fallback":"effect-ignored")"),
                 R"("jit.known_loss.filters_effects_fallback":1)"},
        LossCase{"background: conic-gradient(red, blue); background: conic-gradient(var(--a), blue)", "", ""},
        LossCase{"background: conic-gradient(red) no-repeat",
                 LOSS("CONIC_GRADIENT_FALLBACK", R"("property":"background","fallback":"gradient-ignored")"),
                 R"("jit.known_loss.conic_gradient_fallback":1)"},
        LossCase{"grid-area: 1 / 2; grid-template-columns: 1fr 1fr",
                 LOSS("DECLARATION_PARSED_NO_EFFECT", R"("property":"grid-area")"),
                 R"("jit.known_loss.declaration_parsed_no_effect":1)"},
        LossCase{"justify-self: var(--j)", LOSS("DECLARATION_PARSED_NO_EFFECT", R"("property":"justify-self")"),
                 R"("jit.known_loss.declaration_parsed_no_effect":1)"},
        LossCase{"foo-bar: 1; --foo: 1; orphans: 2; page-break-after: always",
                 LOSS("DECLARATION_PARSED_NO_EFFECT", R"("property":"foo-bar")")
                 LOSS("DECLARATION_PARSED_NO_EFFECT", R"("property":"page-break-after")"),
                 R"("jit.known_loss.declaration_parsed_no_effect":2)"},
        LossCase{"opacity: .5 !important; opacity: 1",
                 LOSS("FILTERS_EFFECTS_FALLBACK", R"("property":"opacity","fallback":"effect-ignored")")
                 LOSS("FILTERS_EFFECTS_FALLBACK", R"("property":"opacity","fallback":"effect-ignored")"),
                 R"("jit.known_loss.filters_effects_fallback":2)"}));

// Surrounding spaces of the selector are dropped and the inner spaces kept. Its quote marks come
// out JSON-escaped as \".
TEST(KnownLossSelector, TrimmedAndEscaped) {
  EXPECT_EQ(lines_for("opacity: .5", "  @inline html:nth-child(1) > div.\"q\":nth-child(1) "),
            "{\"type\":\"jit.known_loss\",\"code\":\"FILTERS_EFFECTS_FALLBACK\",\"property\":\"opacity\","
            "\"fallback\":\"effect-ignored\",\"selector\":\"@inline html:nth-child(1) > div.\\\"q\\\":nth-child(1)\"}\n" +
                summary(R"("jit.known_loss.filters_effects_fallback":1)"));
}

// Conic stops that use currentcolor or color-mix() count as dynamic, and so does an upper-case
// function name. A var() inside linear-gradient does not count, and neither do conic stops that
// are plain colours.
TEST(KnownLossHelpers, NamesAndDynamicConics) {
  EXPECT_TRUE(is_filters_effects_fallback_property_name("mask-composite"));
  EXPECT_FALSE(is_filters_effects_fallback_property_name("Mask"));
  EXPECT_TRUE(is_dynamic_conic_gradient_expression("CONIC-GRADIENT(CurrentColor, red)"));
  EXPECT_TRUE(is_dynamic_conic_gradient_expression("conic-gradient(color-mix(in srgb, red, blue), red)"));
  EXPECT_FALSE(is_dynamic_conic_gradient_expression("linear-gradient(var(--a), red)"));
  EXPECT_FALSE(is_dynamic_conic_gradient_expression("conic-gradient(red, blue)"));
}

}  // namespace
