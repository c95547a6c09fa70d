// The two table debug switches, read once per process, and the exact wrap and draw debug lines. Each case runs
// this test binary again as a child process with its own environment.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "flowable/table_internal.h"
#include "table_test_util.h"

namespace {

using namespace table_test;

// The child: reports both switches and the table's identity on stdout, then wraps and draws a small table, so
// its debug lines (if any) go to stderr.
TEST(TableDebugChild, Report) {
  // Without the variable set by run_child, this case is skipped, so a normal test run never prints
  // the report or the debug lines.
  if (!std::getenv("VELLORA_TABLE_TEST_CHILD")) GTEST_SKIP() << "runs only as a child process";
  TableFlowable t = TableFlowable::create(numbered_rows(3, 2)).with_header({{cell("H"), cell("h")}});
  // The second digit is 1 only when both switches are on, so verbose alone prints "switches=00".
  std::printf("switches=%d%d id=%u ptr=%s\n", vellora::flowable::table_debug_enabled() ? 1 : 0,
              vellora::flowable::table_debug_enabled() && vellora::flowable::table_debug_verbose_enabled() ? 1 : 0, t.id,
              vellora::flowable::table_detail::data_ptr_hex(t.data.get()).c_str());
  // stdout into a pipe is block-buffered, so flushing here puts the report ahead of the debug
  // lines the wrap writes to stderr in the merged output.
  std::fflush(stdout);
  // 123457 milli-points is the avail_width_pt=123.457 the expected lines check; split over two
  // columns it gives 61.729 and 61.728.
  t.wrap(Pt::from_milli(123457), pt(1000));
  vellora::canvas::Canvas c(pt(600), pt(800));
  // The draw origin 10, 20.5 comes back as x_pt=10.000 y_pt=20.500 in the draw line.
  t.draw(c, pt(10), pt(20.5), Pt::from_milli(123457), pt(1000));
  TableCell hinted = cell("a");
  // A 30 pt hint on one column of a fixed-layout table at 100 pt yields hinted=[30000, 0] and
  // out=[30000, 70000]: the unhinted column takes the remaining 70 pt.
  hinted.width = LengthSpec::Points(pt(30));
  TableFlowable fixed = TableFlowable::create({{hinted, cell("b")}});
  fixed.table_layout = vellora::flowable::TableLayoutMode::Fixed;
  std::printf("fixed_ptr=%s\n", vellora::flowable::table_detail::data_ptr_hex(fixed.data.get()).c_str());
  std::fflush(stdout);
  fixed.wrap(pt(100), pt(1000));
}

// Fields parsed from the child's merged stdout and stderr; each stays empty when its marker is
// missing.
struct ChildOutput {
  std::string text;
  std::string id;
  std::string ptr;
  std::string fixed_ptr;
};

// Runs the child with only the given table switches set (each value in single quotes for the shell).
ChildOutput run_child(const std::string& env) {
  char self[4096];
  // readlink does not add a terminating NUL, so one byte is kept free and set below; on failure
  // the empty result makes the callers' ASSERT on ptr fail.
  const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
  if (len <= 0) return {};
  self[len] = '\0';
  // env -u drops any inherited switch, so the child sees only the ones passed in; the binary path
  // is single-quoted for the shell.
  const std::string cmd = "env -u VELLORA_TABLE_DEBUG -u VELLORA_TABLE_DEBUG_VERBOSE VELLORA_TABLE_TEST_CHILD=1 " +
                          env + " '" + self + "' --gtest_filter=TableDebugChild.Report 2>&1";
  ChildOutput out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.text.append(buf, n);
  pclose(p);
  const size_t id = out.text.find(" id=");
  const size_t ptr = out.text.find(" ptr=");
  // The id runs up to the next space; ptr runs to the end of its line. The leading space in "
  // ptr=" keeps it from matching inside "fixed_ptr=".
  if (id != std::string::npos) out.id = out.text.substr(id + 4, out.text.find(' ', id + 4) - (id + 4));
  if (ptr != std::string::npos) out.ptr = out.text.substr(ptr + 5, out.text.find('\n', ptr) - (ptr + 5));
  const size_t fixed = out.text.find("fixed_ptr=");
  if (fixed != std::string::npos) out.fixed_ptr = out.text.substr(fixed + 10, out.text.find('\n', fixed) - (fixed + 10));
  return out;
}

// switches is the expected pair of digits after "switches=": the debug switch, then the verbose
// one as the child reports it.
struct SwitchCase {
  const char* env;
  const char* switches;
};

class TableDebugSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(TableDebugSwitch, ReadOncePerProcess) {
  const ChildOutput out = run_child(GetParam().env);
  EXPECT_NE(out.text.find(std::string("switches=") + GetParam().switches), std::string::npos) << out.text;
  // Wrap lines appear exactly when the first switch is on; column-width lines appear only for
  // "11".
  const bool on = GetParam().switches[0] == '1';
  EXPECT_EQ(out.text.find("[table.debug.wrap]") != std::string::npos, on) << out.text;
  EXPECT_EQ(out.text.find("[table.debug.widths.begin]") != std::string::npos,
            std::string(GetParam().switches) == "11")
      << out.text;
}

// Accepted: " TRUE " with surrounding spaces, "1" and mixed-case "yEs". Rejected: "on", "2", an
// empty value and a single non-ASCII byte made by printf.
INSTANTIATE_TEST_SUITE_P(
    Values, TableDebugSwitch,
    ::testing::Values(SwitchCase{"VELLORA_TABLE_DEBUG=' TRUE '", "10"}, SwitchCase{"VELLORA_TABLE_DEBUG=1", "10"},
                      SwitchCase{"VELLORA_TABLE_DEBUG=yEs", "10"}, SwitchCase{"VELLORA_TABLE_DEBUG=on", "00"},
                      SwitchCase{"VELLORA_TABLE_DEBUG=2", "00"}, SwitchCase{"VELLORA_TABLE_DEBUG=", "00"},
                      SwitchCase{"VELLORA_TABLE_DEBUG=$(printf '\\377')", "00"},
                      // The verbose switch alone is never even read.
                      SwitchCase{"VELLORA_TABLE_DEBUG_VERBOSE=1", "00"},
                      SwitchCase{"VELLORA_TABLE_DEBUG=1 VELLORA_TABLE_DEBUG_VERBOSE=true", "11"}));

TEST(TableDebugLines, ExactWrapAndDrawLines) {
  const ChildOutput out = run_child("VELLORA_TABLE_DEBUG=1");
  ASSERT_FALSE(out.ptr.empty()) << out.text;
  // height_pt=57.600 is four rows of one 14.4 pt line each: one header row plus three body rows.
  const std::string wrap = "[table.debug.wrap] id=" + out.id + " data_ptr=0x" + out.ptr +
                           " cols=2 avail_width_pt=123.457 body_rows=3 include_header=true height_pt=57.600\n";
  EXPECT_NE(out.text.find(wrap), std::string::npos) << out.text;
  const std::string draw = "[table.debug.draw] id=" + out.id + " data_ptr=0x" + out.ptr +
                           " cols=2 avail_width_pt=123.457 col_widths_pt=[61.729,61.728] body_rows=3"
                           " include_header=true x_pt=10.000 y_pt=20.500\n";
  EXPECT_NE(out.text.find(draw), std::string::npos) << out.text;
  // Only with both switches: no column-width lines here.
  EXPECT_EQ(out.text.find("[table.debug.widths."), std::string::npos) << out.text;
}

TEST(TableDebugLines, ExactColumnWidthLines) {
  const ChildOutput out = run_child("VELLORA_TABLE_DEBUG=1 VELLORA_TABLE_DEBUG_VERBOSE=1");
  ASSERT_FALSE(out.ptr.empty()) << out.text;
  const std::string p = " data_ptr=0x" + out.ptr;
  for (const std::string& line : {
           "[table.debug.widths.begin]" + p +
               " mode=Auto columns=2 avail_width_pt=123.457 approx_col_pt=61.729 header_rows=1 body_rows=3\n",
           "[table.debug.widths.cell]" + p +
               " row=header#0 cell=0 col_start=0 span=1 pref_milli=0 has_content=false text_len=1"
               " text_preview=\"H\" min_milli=1000 max_milli=1000 span_width_pt=61.729\n",
           "[table.debug.widths.row]" + p + " row=body#2 min=[4000, 4000] max=[4000, 4000] pref=[0, 0]\n",
           "[table.debug.widths.end]" + p +
               " mode=Auto avail_milli=123457 total_min=8000 total_max=8000 min=[4000, 4000] max=[4000, 4000]"
               " pref=[0, 0] out=[61729, 61728]\n",
           "[table.debug.widths.fixed.begin] data_ptr=0x" + out.fixed_ptr +
               " columns=2 avail_width_pt=100.000 approx_col_pt=50.000 header_rows=0 body_rows=1\n",
           "[table.debug.widths.fixed.end] data_ptr=0x" + out.fixed_ptr +
               " avail_milli=100000 hinted=[30000, 0] hinted_cols=[true, false] total_milli=100000"
               " out=[30000, 70000]\n"}) {
    // On failure the message shows the line that was sought and then the child's full output.
    EXPECT_NE(out.text.find(line), std::string::npos) << line << "\n" << out.text;
  }
}

}  // namespace
