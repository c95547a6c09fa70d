// Test flowables for the box tests: a plain box of fixed size that records where it is drawn and how often it is
// wrapped, and can be cut at any height.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "flowable/flowable.h"

namespace vellora::flowable::testing {

inline types::Pt pt(double v) {
  return types::Pt::from_milli(static_cast<__int128>(v * 1000.0 + (v < 0 ? -0.5 : 0.5)));
}

// A box of fixed height; its width is its own or, with fill_width, the available width.
class TestBox : public Flowable {
 public:
  std::string name = "box";
  types::Pt w, h;
  bool fill_width = false;
  std::optional<types::Pt> iw;  // intrinsic width
  bool splittable = false;
  bool oof = false;
  int32_t z = 0;
  bool prefers = false;
  PaginationSpec pag;
  std::shared_ptr<int> wraps = std::make_shared<int>(0);

  static std::unique_ptr<TestBox> make(std::string name, double width, double height) {
    auto b = std::make_unique<TestBox>();
    b->name = std::move(name);
    b->w = pt(width);
    b->h = pt(height);
    return b;
  }

  BoxedFlowable clone_box() const override { return std::make_unique<TestBox>(*this); }
  WrapSize wrap(types::Pt avail_w, types::Pt) const override {
    ++*wraps;
    return {fill_width ? avail_w : w, h};
  }
  std::optional<SplitPair> split(types::Pt, types::Pt avail_h) const override {
    if (!splittable || avail_h <= types::Pt() || avail_h >= h) return std::nullopt;
    auto head = std::make_unique<TestBox>(*this);
    auto tail = std::make_unique<TestBox>(*this);
    head->name = name + ".head";
    head->h = avail_h;
    tail->name = name + ".tail";
    tail->h = h - avail_h;
    return std::make_pair(BoxedFlowable(std::move(head)), BoxedFlowable(std::move(tail)));
  }
  // Records "name" -> "x,y,avail_w,avail_h" in milli-points.
  void draw(canvas::Canvas& canvas, types::Pt x, types::Pt y, types::Pt aw, types::Pt ah) const override {
    canvas.meta("draw:" + name, std::to_string(x.to_milli()) + "," + std::to_string(y.to_milli()) + "," +
                                    std::to_string(aw.to_milli()) + "," + std::to_string(ah.to_milli()));
  }
  std::optional<types::Pt> intrinsic_width() const override { return iw; }
  bool out_of_flow() const override { return oof; }
  int32_t z_index() const override { return z; }
  PaginationSpec pagination() const override { return pag; }
  bool prefers_containing_block_draw_space() const override { return prefers; }
  std::string_view debug_name() const override { return "test"; }
};

// A recorded draw of a TestBox: its name and the four values in points.
struct Drawn {
  std::string name;
  double x, y, w, h;
};

inline std::vector<Drawn> drawn(const std::vector<canvas::Command>& cmds) {
  std::vector<Drawn> out;
  for (const auto& c : cmds) {
    const auto* m = std::get_if<canvas::Meta>(&c.as_variant());
    if (m == nullptr || m->key.rfind("draw:", 0) != 0) continue;
    Drawn d{m->key.substr(5), 0, 0, 0, 0};
    double* slots[4] = {&d.x, &d.y, &d.w, &d.h};
    size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
      size_t next = m->value.find(',', pos);
      *slots[i] = std::stoll(m->value.substr(pos, next - pos)) / 1000.0;
      pos = next == std::string::npos ? next : next + 1;
    }
    out.push_back(d);
  }
  return out;
}

inline std::vector<std::string> drawn_names(const std::vector<canvas::Command>& cmds) {
  std::vector<std::string> out;
  for (const auto& d : drawn(cmds)) out.push_back(d.name);
  return out;
}

// The commands other than the TestBox markers, by variant name.
inline std::vector<std::string> command_names(const std::vector<canvas::Command>& cmds) {
  std::vector<std::string> out;
  for (const auto& c : cmds) {
    if (const auto* m = std::get_if<canvas::Meta>(&c.as_variant()); m && m->key.rfind("draw:", 0) == 0) continue;
    out.push_back(canvas::command_name(c));
  }
  return out;
}

}  // namespace vellora::flowable::testing
