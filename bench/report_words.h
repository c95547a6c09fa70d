// The words the engine benchmarks build their report-like documents from: words(seed, n) is n of them, repeatable.
#pragma once

#include <string>

inline std::string words(int seed, int n) {
  static const char* const kWords[] = {"layout", "engine", "page", "frame", "paragraph", "report", "quarterly",
                                       "figures", "were", "reviewed", "by", "the", "committee", "and", "found",
                                       "consistent", "with", "earlier", "estimates", "of", "growth"};
  std::string t;
  for (int i = 0; i < n; ++i) {
    if (i) t += ' ';
    t += kWords[(seed * 7 + i * 3 + i / 5) % (sizeof kWords / sizeof *kWords)];
  }
  return t;
}
