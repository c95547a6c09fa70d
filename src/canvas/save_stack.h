// The save/restore stack of code that replays drawing commands: SaveState keeps the values it follows,
// RestoreState puts them back.
#pragma once

#include <utility>
#include <vector>

namespace vellora::canvas {

// One per command list walked (a page, a form body). T is copied at every save, so keep it a small record.
template <class T>
class SaveStack {
 public:
  void save(const T& values) { saved_.push_back(values); }

  // Puts the last saved values into `values` and returns true; with nothing saved, `values` stays as it is and the
  // result is false.
  bool restore(T& values) {
    if (saved_.empty()) return false;
    values = std::move(saved_.back());
    saved_.pop_back();
    return true;
  }

 private:
  std::vector<T> saved_;
};

}  // namespace vellora::canvas
