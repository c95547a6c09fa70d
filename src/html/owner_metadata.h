// Owner metadata: the author's data-vlr pairs and the vlr.owner.* keys that name the element a box came from.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "flowable/flowable.h"
#include "style/cascade/element_info.h"
#include "style/computed_style.h"

namespace vellora::html {

// Ordered (key, value) pairs; keys may repeat among author pairs.
using MetadataPairs = flowable::MetadataPairs;

// The pairs of a data-vlr attribute: pieces split at ";", each trimmed, split at its first "=", key and value
// trimmed; pieces without "=" or with an empty key are skipped.
MetadataPairs parse_author_pairs(std::string_view value);

// Whether an element carries owner metadata at all: an id, author pairs, a class, a data-vlr-role or
// data-vlr-component attribute, one of the structural tags, or absolute or fixed positioning.
bool wants_owner_metadata(const style::ElementInfo& record, const MetadataPairs& author_pairs,
                          style::PositionMode position);

// Sets the first pair with the key to the trimmed value, or appends it; an absent or blank value changes nothing.
void upsert_pair(MetadataPairs& pairs, std::string_view key, std::optional<std::string_view> value);

// The author pairs followed by the owner keys: tag, selector, dom_path, id, classes, role, page, component.
// `ancestors` are the element's ancestor records, root first, without the element itself.
MetadataPairs authored_owner_metadata(const MetadataPairs& author_pairs, const style::ElementInfo& record,
                                      std::span<const style::ElementInfo> ancestors);

}  // namespace vellora::html
