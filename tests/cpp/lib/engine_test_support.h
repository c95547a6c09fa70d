// Shared pieces of the engine tests: building an engine that must build, and log files removed after the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frame/log_files.h"
#include "lib/vellora.h"
#include "perf/perf_logger.h"

namespace vellora::layouttest {

// The engine a builder makes; a build error fails the test and names the error.
inline Vellora engine(VelloraBuilder b) {
  auto e = std::move(b).build();
  EXPECT_TRUE(e) << e.error().to_string();
  return std::move(e).value();
}

// A debug and a perf log path for one test (the process id keeps parallel tests apart), removed with the hot summary.
struct Logs {
  std::filesystem::path debug;
  std::filesystem::path perf;
  explicit Logs(const std::string& name = "engine")
      : debug(temp_path(name + "_debug.log")), perf(temp_path(name + "_perf.log")) {}
  ~Logs() {
    std::filesystem::remove(debug);
    std::filesystem::remove(perf);
    std::filesystem::remove(perf::hot_summary_path(perf.string()));
  }
};

}  // namespace vellora::layouttest
