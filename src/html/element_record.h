// The element records the style resolver matches selectors against, built from document nodes, and the short
// selector text that names one element in owner metadata.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "html/dom.h"
#include "style/cascade/element_info.h"

namespace vellora::html {

// The record of an element: tag, id, classes, attributes, its place among the element children of its parent,
// is_root, and, with `with_siblings`, the records of the element siblings before it.
style::ElementInfo element_info(const Dom& dom, NodeId element, bool with_siblings);

// The record with the given position values and sibling list; tag, id, classes and attributes come from the
// node, which must be an element.
style::ElementInfo element_info_basic(const Dom& dom, NodeId element, std::uint64_t child_index,
                                      std::uint64_t sibling_count, bool is_root,
                                      style::PrecedingSiblings preceding_siblings);

// The records of all element children of a parent, each with its own position, is_root false and no siblings
// of its own: the shared list from which every child's preceding siblings are taken.
std::shared_ptr<const std::vector<style::ElementInfo>> sibling_records(const Dom& dom, NodeId parent);

// tag, "#" and the id when there is one, "." and each of the first three classes, ":nth-of-type(" index ")".
std::string selector_fragment(const style::ElementInfo& info);

}  // namespace vellora::html
