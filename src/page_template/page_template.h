// Page layouts: a page size, content frames and an optional callback run as each page starts; and the list of
// them a render uses, page n taking template n and every later page the last one.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "doc_context/doc_context.h"
#include "frame/frame.h"
#include "types/values.h"

namespace vellora::page_template {

// Drawn at the start of a page, before anything else of it.
using PageCallback = std::function<void(canvas::Canvas&, const doc_context::DocContext&)>;

// One page layout.
struct PageTemplate {
  std::string id;
  std::vector<frame::Frame> frames;
  types::Size page_size;
  std::shared_ptr<const PageCallback> on_page;
};

// The templates of a render in page order. Besides an explicit list, it can describe one template per page up to
// the largest page with margins of its own, made only when a page asks for it, so a huge page number in the
// per-page margins costs nothing in advance.
class PageTemplates {
 public:
  PageTemplates() = default;
  explicit PageTemplates(std::vector<PageTemplate> list) : list_(std::move(list)), count_(list_.size()) {}

  // Templates "Page1".."Page{N}" of one size, N the largest key of `frames_by_page` (pages are numbered from 1);
  // a page missing from the map gets `default_frame`.
  static PageTemplates per_page(types::Size page_size, frame::Frame default_frame,
                                std::map<uint64_t, frame::Frame> frames_by_page);

  // The number of templates.
  uint64_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // Template `index` (0-based); requires index < size().
  PageTemplate at(uint64_t index) const;
  // The template of 1-based page p: at(min(p - 1, size() - 1)); requires !empty().
  PageTemplate for_page(uint64_t page) const;

 private:
  std::vector<PageTemplate> list_;
  // The per-page form, used when `list_` is empty and `count_` is not.
  types::Size page_size_;
  frame::Frame default_frame_;
  std::map<uint64_t, frame::Frame> frames_by_page_;
  uint64_t count_ = 0;
};

}  // namespace vellora::page_template
