// Shared helpers of the flowable tests: a performance context writing to a temporary log, command dumps and a
// recording stub box.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "flowable/flowable.h"
#include "flowable/line_break.h"
#include "flowable/text_cache.h"

namespace flowtest {

namespace fs = std::filesystem;
using vellora::types::Pt;

inline Pt pt(double v) { return Pt::from_milli(static_cast<__int128>(v * 1000.0 + (v < 0 ? -0.5 : 0.5))); }

// The text of each line, in order.
inline std::vector<std::string> texts(const vellora::flowable::SharedLines& lines) {
  std::vector<std::string> out;
  for (const auto& l : *lines) out.push_back(l.text);
  return out;
}

// Each line as laid out in a font of 6 pt a character: no break mark shown, and measured as the text it shows.
inline void expect_lines_as_shown(const vellora::flowable::SharedLines& lines) {
  for (const auto& l : *lines) {
    EXPECT_FALSE(vellora::flowable::has_break_mark(l.text)) << l.text;
    EXPECT_EQ(l.width, pt(6) * static_cast<int64_t>(l.text.size())) << l.text;
  }
}

// Installs a performance context for its lifetime and restores the previous one afterwards.
class PerfCapture {
 public:
  explicit PerfCapture(std::optional<uint64_t> doc_id = 7) {
    static int counter = 0;
    path_ = (fs::temp_directory_path() /
             ("vellora_flowable_perf_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + ".log"))
                .string();
    auto log = vellora::perf::PerfLogger::create(path_);
    saved_ = vellora::flowable::PERF_CTX;
    vellora::flowable::PERF_CTX = vellora::flowable::PerfContext{doc_id, *log};
  }
  ~PerfCapture() {
    vellora::flowable::PERF_CTX = saved_;
    std::error_code ec;
    fs::remove(path_, ec);
    fs::remove(vellora::perf::hot_summary_path(path_), ec);
  }
  // The lines written so far.
  std::vector<std::string> lines() const {
    vellora::flowable::PERF_CTX->logger.flush();
    std::ifstream in(path_);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  // The counts lines written so far under a name, as their "counts" object text.
  std::vector<std::string> counts(const std::string& name) const {
    std::vector<std::string> out;
    const std::string tag = "\"type\":\"perf.counts\",\"name\":\"" + name + "\"";
    for (const std::string& l : lines()) {
      if (l.find(tag) == std::string::npos) continue;
      const size_t at = l.find("\"counts\":");
      out.push_back(l.substr(at + 9, l.size() - at - 10));
    }
    return out;
  }
  size_t spans(const std::string& name) const {
    size_t n = 0;
    const std::string tag = "\"type\":\"perf.span\",\"name\":\"" + name + "\"";
    for (const std::string& l : lines()) n += l.find(tag) != std::string::npos;
    return n;
  }

 private:
  std::string path_;
  std::optional<vellora::flowable::PerfContext> saved_;
};

// The command names of a list, e.g. {"SaveState", "ClipRect", ...}.
inline std::vector<std::string> names(const std::vector<vellora::canvas::Command>& cmds) {
  std::vector<std::string> out;
  for (const auto& c : cmds) out.push_back(vellora::canvas::command_name(c));
  return out;
}

// A box of fixed size that records one DrawRect and splits in two equal halves when asked for less height.
struct StubBox final : vellora::flowable::CloneAsCopy<StubBox> {
  Pt w, h;
  vellora::flowable::MetadataPairs meta;
  bool splittable = false;
  bool outside = false;
  int32_t z = 0;
  bool fixed = false;
  bool prefers = false;
  std::optional<Pt> intrinsic;
  vellora::flowable::PaginationSpec spec;

  StubBox(Pt width, Pt height) : w(width), h(height) {}
  vellora::flowable::WrapSize wrap(Pt, Pt) const override { return {w, h}; }
  std::optional<vellora::flowable::SplitPair> split(Pt, Pt avail_h) const override {
    if (!splittable || avail_h >= h) return std::nullopt;
    auto a = std::make_unique<StubBox>(*this);
    auto b = std::make_unique<StubBox>(*this);
    a->h = h / 2;
    b->h = h - a->h;
    return vellora::flowable::SplitPair(std::move(a), std::move(b));
  }
  void draw(vellora::canvas::Canvas& c, Pt x, Pt y, Pt, Pt) const override {
    c.commands.push_back(vellora::canvas::DrawRect{x, y, w, h});
  }
  std::optional<Pt> intrinsic_width() const override { return intrinsic; }
  bool out_of_flow() const override { return outside; }
  int32_t z_index() const override { return z; }
  vellora::flowable::PaginationSpec pagination() const override { return spec; }
  bool prefers_containing_block_draw_space() const override { return prefers; }
  bool is_fixed_positioned() const override { return fixed; }
  std::string_view debug_name() const override { return "stub"; }
  vellora::flowable::MetadataPairs diagnostic_metadata() const override { return meta; }
};

// `n` words of a small vocabulary in an order fixed by `seed`, with a double space now and then: text with words of
// many widths for line breaking.
inline std::string words(size_t n, uint32_t seed) {
  static const char* const kVocab[] = {"a", "page", "frame", "glyph", "kerning", "line", "width", "paragraphs",
                                       "cell", "flow", "orphan", "widow", "margin", "border", "font", "text"};
  std::string out;
  uint32_t x = seed;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    if (i) out += (x >> 20) % 9 == 0 ? "  " : " ";
    out += kVocab[(x >> 8) % 16];
  }
  return out;
}

}  // namespace flowtest
