// Initial values of the computed style.
#include "style/computed_style.h"

#include <utility>

namespace vellora::style {

SharedName make_shared_name(std::string name) { return std::make_shared<const std::string>(std::move(name)); }

// Clears the list first, so repeated calls never pile up operations, then joins the four lists in
// a fixed order: translate, rotate, scale, transform. For example, one translate and two transform
// operations give three operations, with the translate first.
void ComputedStyle::rebuild_transform() {
  transform.clear();
  transform.reserve(translate_ops.size() + rotate_ops.size() + scale_ops.size() + transform_ops.size());
  for (const auto* list : {&translate_ops, &rotate_ops, &scale_ops, &transform_ops}) {
    transform.insert(transform.end(), list->begin(), list->end());
  }
}

ComputedStyle default_style(types::Pt base_font_size) {
  ComputedStyle s;
  s.font_size = base_font_size;
  s.root_font_size = base_font_size;
  // The stack's entry and font_name come from two separate make_shared_name calls, so they point
  // to different shared texts, even though both read the same family.
  s.font_stack = {make_shared_name("Helvetica")};
  s.font_name = make_shared_name("Helvetica");
  return s;
}

}  // namespace vellora::style
