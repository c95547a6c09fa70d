// Test helper of the selector and cascade tests: element descriptions from a compact text.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "style/cascade/element_info.h"

namespace vellora::style::testing {

// An element description from a compact text: "tag#id.class.class" plus optional attributes and position.
inline ElementInfo el(const std::string& spec, AttributeMap attrs = {}, uint64_t index = 1, uint64_t count = 1,
                      bool root = false) {
  ElementInfo e;
  std::string* part = &e.tag;
  for (char c : spec) {
    if (c == '#') {
      e.id.emplace();
      part = &*e.id;
    } else if (c == '.') {
      e.classes.emplace_back();
      part = &e.classes.back();
    } else {
      part->push_back(c);
    }
  }
  e.attributes = std::move(attrs);
  e.child_index = index;
  e.sibling_count = count;
  e.is_root = root;
  return e;
}

}  // namespace vellora::style::testing
