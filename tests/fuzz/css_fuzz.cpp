// Fuzz entry point for the CSS layer (libFuzzer): every byte string either parses or is rejected, without
// crashes, hangs or unbounded memory. Not part of the default build; see the comment at the end to run it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "css/stylesheet.h"
#include "css/tokenizer.h"
#include "style/values/tokens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellora;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string src = css::preprocess_css(text);
  css::Tokenizer tokenizer(src);
  (void)css::tokenize_all(tokenizer);
  if (auto sheet = css::parse_stylesheet(text); sheet.ok()) {
    for (const css::Rule& rule : sheet->rules) {
      if (rule.kind != css::Rule::Kind::Style) continue;
      (void)css::serialize_selector_list(*rule.style);
      // Serialised blocks must parse again.
      std::string block = css::serialize_block(rule.style->block);
      if (!css::parse_declaration_list(block).ok()) __builtin_trap();
      for (const css::Declaration& d : rule.style->block.normal) (void)style::tokens_debug_string(d.raw);
    }
  }
  (void)css::parse_declaration_list(text);
  (void)css::parse_color(text);
  (void)css::parse_length_percentage(text);
  (void)style::tokens_debug_string(css::parse_raw_list(text));
  (void)style::split_args(text);
  (void)style::split_top_level_whitespace_tokens(text);
  (void)style::extract_function_args(text, "blur(");
  return 0;
}

// With clang:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc tests/fuzz/css_fuzz.cpp \
//     src/css/*.cpp src/style/values/tokens.cpp src/base/*.cpp src/types/pt.cpp src/error/*.cpp \
//     $(pkg-config --libs icu-uc) -ltbb -lcrypto -o css_fuzz && ./css_fuzz -max_total_time=300
// With GCC, tests/fuzz/mutation_driver.cpp supplies a main() that feeds mutated seeds to the same entry point.
