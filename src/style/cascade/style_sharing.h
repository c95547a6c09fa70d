// Computed styles shared between the elements of one document that compute the same style.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "style/cascade/element_info.h"
#include "style/cascade/resolver.h"
#include "style/computed_style.h"

namespace vellora::style {

// An immutable computed style that several elements may hold.
using SharedStyle = std::shared_ptr<const ComputedStyle>;

// The styles of one document build. An element's style depends only on its parent's style, the rule entries it
// matches, its `style` attribute and whether it is the root; so an element whose parent style is one this
// object keeps, which matches the same entries as an earlier such element and has no `style` attribute, gets
// that element's style instead of a new one. Kept styles stay alive with this object, so their addresses name
// them. At most kMaxSharedStyles are kept; beyond that styles are computed afresh. With the resolver's debug log
// on every style is computed afresh, so each element still writes its own lines. One thread, one document.
class StyleSharing {
 public:
  explicit StyleSharing(const StyleResolver& resolver);
  StyleSharing(const StyleSharing&) = delete;
  StyleSharing& operator=(const StyleSharing&) = delete;

  // The element's computed style, equal to resolver.compute_style with the same arguments.
  SharedStyle compute(const ElementInfo& element, const ComputedStyle& parent,
                      std::optional<std::string_view> inline_style, std::span<const ElementInfo> ancestors);
  // Keeps a style made elsewhere (a copy with changes), so its children can share theirs.
  void adopt(const SharedStyle& style);
  // The number of elements that got a style computed before.
  size_t hits() const { return hits_; }

 private:
  struct Key {
    const ComputedStyle* parent = nullptr;
    std::vector<const RuleEntry*> normal;
    std::vector<const RuleEntry*> important;
    bool is_root = false;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };

  const StyleResolver& resolver_;
  bool enabled_;
  std::unordered_map<Key, SharedStyle, KeyHash> shared_;
  std::unordered_set<const ComputedStyle*> kept_;
  std::vector<SharedStyle> kept_alive_;
  size_t hits_ = 0;
};

}  // namespace vellora::style
