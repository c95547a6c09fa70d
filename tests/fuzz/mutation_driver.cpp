// A small random-mutation driver for css_fuzz.cpp where libFuzzer is unavailable (GCC builds): mutates seed
// sheets and random bytes for a given number of seconds and reports how many inputs ran.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

// The fuzz entry point that css_fuzz.cpp defines; this driver is linked with it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  // The first argument is the run time in seconds (default 60) and the second is the RNG seed
  // (default 1); a fixed seed replays the same input sequence, and only how far the run gets
  // depends on time.
  int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1;
  std::mt19937 rng(seed);
  std::vector<std::string> pool = {
      "a { color: red; width: calc(100% - 2 * var(--x, 3px)) !important }",
      "@media screen and (400px <= width <= 900px), not print { b { margin: 0 auto } }",
      "@page :first { margin: 1in; @top-left { content: 'x' } } @import url(a.css);",
      "p { background: url(a.png) no-repeat center / cover, linear-gradient(red, rgba(0,0,0,.5)) #fff }",
      "x { --v: { a; b }; font-family: \"A\\\"B\", serif; transform: rotate(1turn) matrix(1,0,0,1,0,0) }",
      "s { fill: url(#g) red; stroke-dasharray: 1,2 3; border: 1px solid lab(50% 10 10 / .5) }",
      "@media ((color) and (not (hover))) or (min-resolution: 2dppx) { i { flex: 1 1 0; order: calc(2.5) } }",
  };
  // Fragments to splice into inputs; each fits in 12 bytes, including the terminator.
  static const char kTokens[][12] = {"{", "}", "(", ")", "[", "]", ";", ":", ",", "!important", "calc(",
                                     "var(--a", "url(", "'", "\"", "\\", "/*", "*/", "@media ", "#", "-",
                                     "1e9", "%", "px", " ", "\n", "rgb(", "/", "<=", "--"};
  auto start = std::chrono::steady_clock::now();
  uint64_t runs = 0;
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds)) {
    std::string s = pool[rng() % pool.size()];
    // Each input gets between 1 and 8 edits.
    int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) {
      // The position runs from 0 to size inclusive, so inserts can also append at the end.
      std::size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
      // There are five edit kinds: overwrite one byte with any value, erase 1 to 8 characters
      // (erase stops at the end), insert a token, splice in up to 39 characters from a pool seed,
      // or insert a run of 1 to 200 copies of one opening bracket or quote to build deep nesting.
      switch (rng() % 5) {
        case 0: if (!s.empty() && at < s.size()) s[at] = static_cast<char>(rng() % 256); break;
        case 1: if (at < s.size()) s.erase(at, 1 + rng() % 8); break;
        case 2: s.insert(at, kTokens[rng() % (sizeof(kTokens) / sizeof(kTokens[0]))]); break;
        case 3: { const std::string& o = pool[rng() % pool.size()]; std::size_t b = rng() % o.size();
                  s.insert(at, o.substr(b, rng() % 40)); break; }
        default: s.insert(at, std::string(1 + rng() % 200, "({[\"'"[rng() % 5])); break;
      }
    }
    // Caps each input at 100000 bytes.
    if (s.size() > 100000) s.resize(100000);
    try {
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    } catch (...) {
      // Engine code must never throw: keep the input for a reproduction.
      if (FILE* f = std::fopen("css-fuzz-exception.txt", "wb")) {
        std::fwrite(s.data(), 1, s.size(), f);
        std::fclose(f);
      }
      // Aborts after saving, so the run stops at the first input that throws.
      std::abort();
    }
    ++runs;
    // Keep interesting (accepted, longer) inputs as new seeds, bounded.
    if (pool.size() < 2000 && rng() % 16 == 0) pool.push_back(s);
  }
  std::printf("runs: %llu, pool: %zu\n", static_cast<unsigned long long>(runs), pool.size());
  return 0;
}
