// The per-document style table: matched rules and parent style as the key, one immutable style per key.
#include "style/cascade/style_sharing.h"

#include <functional>
#include <utility>

#include "style/limits.h"

namespace vellora::style {

namespace {

void mix(size_t& h, const void* p) { h = (h ^ std::hash<const void*>{}(p)) * 0x100000001b3ull; }

}  // namespace

size_t StyleSharing::KeyHash::operator()(const Key& k) const {
  size_t h = k.is_root ? 0x9e3779b97f4a7c15ull : 0xcbf29ce484222325ull;
  mix(h, k.parent);
  for (const RuleEntry* e : k.normal) mix(h, e);
  mix(h, nullptr);  // keeps (a | b) and (a b |) apart
  for (const RuleEntry* e : k.important) mix(h, e);
  return h;
}

StyleSharing::StyleSharing(const StyleResolver& resolver)
    : resolver_(resolver), enabled_(!resolver.debug_logger().has_value()) {}

void StyleSharing::adopt(const SharedStyle& style) {
  if (!enabled_ || !style || kept_alive_.size() >= kMaxSharedStyles) return;
  if (kept_.insert(style.get()).second) kept_alive_.push_back(style);
}

SharedStyle StyleSharing::compute(const ElementInfo& element, const ComputedStyle& parent,
                                  std::optional<std::string_view> inline_style,
                                  std::span<const ElementInfo> ancestors) {
  if (!enabled_) {
    return std::make_shared<const ComputedStyle>(resolver_.compute_style(element, parent, inline_style, ancestors));
  }
  StyleResolver::MatchedRules matched = resolver_.match_rules(element, ancestors);
  // A style attribute is nearly always unique, and a parent that is not kept may die and leave its address to
  // another style: neither makes a key.
  if (inline_style || !kept_.contains(&parent)) {
    auto style = std::make_shared<const ComputedStyle>(
        resolver_.compute_style_from(element, matched, parent, inline_style, ancestors));
    adopt(style);
    return style;
  }
  Key key{&parent, std::move(matched.normal), std::move(matched.important), element.is_root};
  if (auto it = shared_.find(key); it != shared_.end()) {
    ++hits_;
    return it->second;
  }
  StyleResolver::MatchedRules rules{key.normal, key.important};
  auto style = std::make_shared<const ComputedStyle>(
      resolver_.compute_style_from(element, rules, parent, std::nullopt, ancestors));
  if (kept_alive_.size() < kMaxSharedStyles) {
    adopt(style);
    shared_.emplace(std::move(key), style);
  }
  return style;
}

}  // namespace vellora::style
