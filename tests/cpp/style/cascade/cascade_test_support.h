// Test helpers of the resolver and cascade tests: a captured debug log, a resolver and a chain of styled
// elements.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "css/stylesheet.h"
#include "debug/debug_logger.h"
#include "style/cascade/element_test_support.h"
#include "style/cascade/resolver.h"

namespace vellora::style::testing {

// A debug log in a temporary file; `text()` flushes it and returns everything written so far.
class LogCapture {
 public:
  LogCapture() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("vellora_cascade_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".log");
    auto log = debug::DebugLogger::create(path_.string());
    EXPECT_TRUE(log);
    if (log) log_ = std::move(*log);
  }
  ~LogCapture() {
    log_.reset();
    std::filesystem::remove(path_);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::optional<debug::DebugLogger>& logger() const { return log_; }

  std::string text() const {
    if (log_) log_->flush();
    std::ifstream in(path_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // The lines whose "type" member is `type`, each with its line feed.
  std::string lines_of_type(const std::string& type) const {
    std::string out;
    std::istringstream in(text());
    const std::string key = "{\"type\":\"" + type + "\"";
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(key, 0) == 0) out += line + "\n";
    }
    return out;
  }

 private:
  std::filesystem::path path_;
  std::optional<debug::DebugLogger> log_;
};

// The resolver with a viewport of 800 by 600 pt.
inline StyleResolver resolver(const std::string& css, std::optional<debug::DebugLogger> log = std::nullopt) {
  return StyleResolver::new_with_debug_and_viewport(
      css, std::move(log), types::Size{types::Pt::from_milli(800000), types::Pt::from_milli(600000)});
}

// The built-in sheet's style rules in order, each as the trimmed selectors the resolver makes entries of: rule i
// takes source order i, and the author's first rule the number after the last of them.
inline std::vector<std::vector<std::string>> builtin_selectors() {
  std::vector<std::vector<std::string>> rules;
  auto sheet = css::parse_stylesheet(builtin_style_sheet());
  EXPECT_TRUE(sheet.ok());
  if (!sheet.ok()) return rules;
  for (const css::Rule& rule : sheet->rules) {
    std::vector<std::string>& selectors = rules.emplace_back();
    std::istringstream list(css::serialize_selector_list(*rule.style));
    for (std::string part; std::getline(list, part, ',');) {
      const std::size_t first = part.find_first_not_of(" \t\n");
      selectors.push_back(part.substr(first, part.find_last_not_of(" \t\n") + 1 - first));
    }
  }
  return rules;
}

// The source order of the author's first rule.
inline uint64_t first_author_order() { return builtin_selectors().size(); }

// The entries the built-in sheet makes: one per selector, every rule having normal declarations.
inline std::size_t builtin_entry_count() {
  std::size_t n = 0;
  for (const auto& selectors : builtin_selectors()) n += selectors.size();
  return n;
}

// Styles a chain of elements top down, the first being the root; the last one's style is returned. `inline_style`
// is the `style` attribute of the last element.
inline ComputedStyle style_chain(const StyleResolver& r, std::vector<ElementInfo> chain,
                                 std::optional<std::string> inline_style = std::nullopt) {
  chain.front().is_root = true;
  ComputedStyle parent = r.default_style();
  for (std::size_t i = 0; i < chain.size(); ++i) {
    std::optional<std::string_view> attr;
    if (i + 1 == chain.size() && inline_style) attr = *inline_style;
    parent = r.compute_style(chain[i], parent, attr, std::span<const ElementInfo>(chain.data(), i));
  }
  return parent;
}

}  // namespace vellora::style::testing
