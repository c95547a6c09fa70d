// Lays a box out over pages of one height the way frame placement does in empty frames (whole when it fits, else
// its split, else its forced split), for the tests of cuts across pages.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "flowable/flowable.h"

namespace forced_pages {

using vellora::types::Pt;

// The commands of each page, in page order. Fails the test when a page finds no usable cut, or a cut's first
// part is taller than the page unless `over_tall` allows it (a picture that cannot be cut). `on_rest`, when given,
// sees the rest each cut leaves.
inline std::vector<std::vector<vellora::canvas::Command>> paginate(
    vellora::flowable::BoxedFlowable f, Pt width, Pt page_h, bool over_tall = false,
    const std::function<void(const vellora::flowable::Flowable&)>& on_rest = nullptr) {
  std::vector<std::vector<vellora::canvas::Command>> pages;
  for (int guard = 0; f && guard < 10000; ++guard) {
    vellora::canvas::Canvas c(width, page_h);
    vellora::flowable::BoxedFlowable drawn;
    if (f->wrap(width, page_h).second <= page_h) {
      drawn = std::move(f);
    } else {
      std::optional<vellora::flowable::SplitPair> parts = f->split(width, page_h);
      if (!parts) parts = f->forced_split(width, page_h);
      if (!parts) {
        ADD_FAILURE() << "no cut on page " << pages.size() + 1;
        return pages;
      }
      if (!over_tall) {
        EXPECT_LE(parts->first->wrap(width, page_h).second, page_h) << "page " << pages.size() + 1;
      }
      drawn = std::move(parts->first);
      f = std::move(parts->second);
      if (on_rest) on_rest(*f);
    }
    drawn->draw(c, Pt(), Pt(), width, page_h);
    pages.push_back(std::move(c.commands));
  }
  return pages;
}

// The DrawString commands of a page.
inline std::vector<vellora::canvas::DrawString> strings(const std::vector<vellora::canvas::Command>& page) {
  std::vector<vellora::canvas::DrawString> out;
  for (const auto& c : page) {
    if (const auto* s = std::get_if<vellora::canvas::DrawString>(&c.as_variant())) out.push_back(*s);
  }
  return out;
}

// Every string drawn, page after page.
inline std::vector<std::string> texts(const std::vector<std::vector<vellora::canvas::Command>>& pages) {
  std::vector<std::string> out;
  for (const auto& p : pages) {
    for (const auto& s : strings(p)) out.push_back(s.text);
  }
  return out;
}

}  // namespace forced_pages
