// Page templates made on demand from per-page frames.
#include "page_template/page_template.h"

#include <algorithm>

namespace vellora::page_template {

PageTemplates PageTemplates::per_page(types::Size page_size, frame::Frame default_frame,
                                      std::map<uint64_t, frame::Frame> frames_by_page) {
  PageTemplates t;
  t.page_size_ = page_size;
  t.default_frame_ = default_frame;
  // The count is the largest page key, so {3: f} yields three templates with pages 1 and 2 on the
  // default frame; an empty map yields none.
  t.count_ = frames_by_page.empty() ? 0 : frames_by_page.rbegin()->first;
  t.frames_by_page_ = std::move(frames_by_page);
  return t;
}

PageTemplate PageTemplates::at(uint64_t index) const {
  // An explicit list always takes precedence; otherwise a template named "Page<n>" is built on
  // each call, its frame's cursor reset to zero.
  if (!list_.empty()) return list_[static_cast<size_t>(index)];
  const uint64_t page = index + 1;
  auto it = frames_by_page_.find(page);
  frame::Frame f = it != frames_by_page_.end() ? it->second : default_frame_;
  f.cursor = types::Pt::zero();
  return PageTemplate{"Page" + std::to_string(page), {f}, page_size_, nullptr};
}

PageTemplate PageTemplates::for_page(uint64_t page) const {
  // Page 0 is treated as page 1 and pages past the last template reuse it: with 3 templates, page
  // 10 gets at(2).
  const uint64_t index = page == 0 ? 0 : page - 1;
  return at(std::min(index, count_ - 1));
}

}  // namespace vellora::page_template
