// Test helper: every line of a log file parses with Python's json.loads (the reader log consumers use).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vellora::debug::testing {

// Runs python3 over the file; skips when python3 is absent. Reports the first line that fails.
inline void expect_every_line_is_json(const std::string& path) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 not installed";
  const std::string cmd =
      "python3 -c \"import json,sys\n"
      "for i, l in enumerate(open(sys.argv[1], 'rb').read().split(b'\\\\n')[:-1]):\n"
      "    json.loads(l.decode('utf-8'))\n"
      "\" '" + path + "' 2>&1";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << out;
}

}  // namespace vellora::debug::testing
