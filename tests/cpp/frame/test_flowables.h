// Small flowables for the layout tests: a fixed box, a block of equal lines that splits between lines and margins
// around another, with settable pagination, metadata, position flags and a record of every call the layout makes.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "canvas/canvas.h"
#include "flowable/flowable.h"

namespace vellora::layouttest {

using types::Pt;

inline Pt pt(double v) { return Pt::from_milli(static_cast<__int128>(v * 1000.0 + (v < 0 ? -0.5 : 0.5))); }

// Properties shared by the test flowables.
struct Traits {
  std::string name = "test::Box";
  flowable::PaginationSpec pagination;
  std::vector<std::pair<std::string, std::string>> metadata;
  bool fixed = false;
  bool out_of_flow = false;
  int32_t z = 0;
  std::shared_ptr<int> wraps;  // counts wrap calls when set
};

// A box of fixed size that never splits; draws a DrawRect of its size with the label as a Meta before it.
class TestBox : public flowable::Flowable {
 public:
  TestBox(Pt w, Pt h, std::string label, Traits t = {}) : w_(w), h_(h), label_(std::move(label)), t_(std::move(t)) {}

  flowable::BoxedFlowable clone_box() const override { return std::make_unique<TestBox>(*this); }
  flowable::WrapSize wrap(Pt, Pt) const override {
    if (t_.wraps) ++*t_.wraps;
    return {w_, h_};
  }
  std::optional<flowable::SplitPair> split(Pt, Pt) const override {
    return std::nullopt;
  }
  void draw(canvas::Canvas& c, Pt x, Pt y, Pt, Pt) const override {
    c.meta("test.draw", label_);
    c.commands.emplace_back(canvas::DrawRect{x, y, w_, h_});
  }
  bool out_of_flow() const override { return t_.out_of_flow; }
  int32_t z_index() const override { return t_.z; }
  flowable::PaginationSpec pagination() const override { return t_.pagination; }
  bool is_fixed_positioned() const override { return t_.fixed; }
  std::string_view debug_name() const override { return t_.name; }
  flowable::MetadataPairs diagnostic_metadata() const override { return t_.metadata; }

 private:
  Pt w_, h_;
  std::string label_;
  Traits t_;
};

// `lines` lines of `line_h` each; splits after as many whole lines as fit (at least one, fewer than all).
class TestLines : public flowable::Flowable {
 public:
  TestLines(Pt w, Pt line_h, int lines, std::string label, Traits t = {})
      : w_(w), line_h_(line_h), lines_(lines), label_(std::move(label)), t_(std::move(t)) {
    if (t_.name == "test::Box") t_.name = "test::Lines";
  }

  flowable::BoxedFlowable clone_box() const override { return std::make_unique<TestLines>(*this); }
  flowable::WrapSize wrap(Pt, Pt) const override {
    if (t_.wraps) ++*t_.wraps;
    return {w_, line_h_ * static_cast<int64_t>(lines_)};
  }
  std::optional<flowable::SplitPair> split(Pt, Pt avail_h) const override {
    int fit = 0;
    while (fit < lines_ && line_h_ * static_cast<int64_t>(fit + 1) <= avail_h) ++fit;
    if (fit == 0 || fit == lines_) return std::nullopt;
    Traits head = t_, tail = t_;
    head.pagination.break_before = head.pagination.break_after = flowable::BreakAfter::Auto;
    tail.pagination.break_before = flowable::BreakAfter::Auto;
    return std::make_pair(flowable::BoxedFlowable(std::make_unique<TestLines>(w_, line_h_, fit, label_, head)),
                          flowable::BoxedFlowable(std::make_unique<TestLines>(w_, line_h_, lines_ - fit,
                                                                            label_ + "'", tail)));
  }
  void draw(canvas::Canvas& c, Pt x, Pt y, Pt, Pt) const override {
    c.meta("test.draw", label_);
    for (int i = 0; i < lines_; ++i) {
      c.commands.emplace_back(canvas::DrawString{x, y + line_h_ * static_cast<int64_t>(i), label_});
    }
  }
  bool out_of_flow() const override { return t_.out_of_flow; }
  int32_t z_index() const override { return t_.z; }
  flowable::PaginationSpec pagination() const override { return t_.pagination; }
  bool is_fixed_positioned() const override { return t_.fixed; }
  std::string_view debug_name() const override { return t_.name; }
  flowable::MetadataPairs diagnostic_metadata() const override { return t_.metadata; }

 private:
  Pt w_, line_h_;
  int lines_;
  std::string label_;
  Traits t_;
};

// Another flowable with top and bottom margins around it, as a block box holds them: a cut keeps the top margin
// on the head and the bottom one on the tail; the box may drop its top margin at a frame's top and its bottom
// margins at a frame's foot.
class MarginBox : public flowable::Flowable {
 public:
  MarginBox(Pt top, Pt bottom, flowable::BoxedFlowable inner) : top_(top), bottom_(bottom), inner_(std::move(inner)) {}

  flowable::BoxedFlowable clone_box() const override {
    return std::make_unique<MarginBox>(top_, bottom_, inner_->clone_box());
  }
  flowable::WrapSize wrap(Pt w, Pt h) const override {
    const auto [iw, ih] = inner_->wrap(w, h);
    return {iw, top_ + ih + bottom_};
  }
  std::optional<flowable::SplitPair> split(Pt w, Pt h) const override {
    return cut(inner_->split(w, h - top_ - bottom_));
  }
  std::optional<flowable::SplitPair> forced_split(Pt w, Pt h) const override {
    return cut(inner_->forced_split(w, h - top_ - bottom_));
  }
  flowable::BoxedFlowable top_truncated(const flowable::TopCut& /*cut*/) const override {
    if (top_ == Pt()) return nullptr;
    return std::make_unique<MarginBox>(Pt(), bottom_, inner_->clone_box());
  }
  Pt trailing_margin(Pt w, Pt h) const override { return bottom_ + inner_->trailing_margin(w, h); }
  void draw(canvas::Canvas& c, Pt x, Pt y, Pt w, Pt h) const override { inner_->draw(c, x, y + top_, w, h); }
  flowable::PaginationSpec pagination() const override { return inner_->pagination(); }
  std::string_view debug_name() const override { return "test::Margins"; }

 private:
  std::optional<flowable::SplitPair> cut(std::optional<flowable::SplitPair> parts) const {
    if (!parts) return std::nullopt;
    return std::make_pair(flowable::BoxedFlowable(std::make_unique<MarginBox>(top_, Pt(), std::move(parts->first))),
                          flowable::BoxedFlowable(std::make_unique<MarginBox>(Pt(), bottom_, std::move(parts->second))));
  }

  Pt top_, bottom_;
  flowable::BoxedFlowable inner_;
};

inline flowable::BoxedFlowable box(double w, double h, std::string label, Traits t = {}) {
  return std::make_unique<TestBox>(pt(w), pt(h), std::move(label), std::move(t));
}

inline flowable::BoxedFlowable lines(double w, double line_h, int n, std::string label, Traits t = {}) {
  return std::make_unique<TestLines>(pt(w), pt(line_h), n, std::move(label), std::move(t));
}

inline flowable::BoxedFlowable margins(double top, double bottom, flowable::BoxedFlowable inner) {
  return std::make_unique<MarginBox>(pt(top), pt(bottom), std::move(inner));
}

template <class... F>
std::vector<flowable::BoxedFlowable> story(F&&... f) {
  std::vector<flowable::BoxedFlowable> out;
  (out.push_back(std::forward<F>(f)), ...);
  return out;
}

// The values of the Meta commands with a key, in order.
inline std::vector<std::string> metas(const std::vector<canvas::Command>& cmds, std::string_view key) {
  std::vector<std::string> out;
  for (const auto& c : cmds) {
    if (const auto* m = std::get_if<canvas::Meta>(&c.as_variant()); m && m->key == key) out.push_back(m->value);
  }
  return out;
}

// One field of a pagination event value ("reason" of "event=layout|...|reason=x|..." gives "x").
inline std::string event_field(std::string_view value, std::string_view name) {
  const std::string needle = std::string(name) + "=";
  size_t pos = 0;
  while (pos <= value.size()) {
    size_t end = value.find('|', pos);
    if (end == std::string_view::npos) end = value.size();
    std::string_view part = value.substr(pos, end - pos);
    if (part.substr(0, needle.size()) == needle) return std::string(part.substr(needle.size()));
    pos = end + 1;
  }
  return "<absent>";
}

}  // namespace vellora::layouttest
