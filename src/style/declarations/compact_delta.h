// The stored form of a rule's declarations: only the slots the block sets, built once and shared, immutable, by
// every rule entry of the rule, so a resolver's memory follows the sheet's text, not selectors x whole deltas.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "style/computed_style.h"
#include "style/style_delta.h"
#include "types/pt.h"

namespace vellora::style {

// A style delta holding only its set slots. Never changed after construction; share it through SharedDelta.
class CompactDelta {
 public:
  CompactDelta() = default;
  // Keeps the slots of `delta` that are set (moved out of it).
  explicit CompactDelta(StyleDelta&& delta);
  ~CompactDelta();
  CompactDelta(const CompactDelta&) = delete;
  CompactDelta& operator=(const CompactDelta&) = delete;

  // True when the block set nothing.
  bool empty() const { return slots_.empty(); }
  // The number of set slots (a four-edge property, the border-style flags and each custom map count as one).
  size_t slot_count() const { return slots_.size(); }
  // The whole delta again, equal to the one it was made from.
  StyleDelta expand() const;

  // Writes the set slots into `into` (whose other slots are left alone) and takes them out again; used by
  // apply_compact_delta, which lends a scratch delta for it.
  void fill(StyleDelta& into) const;
  void clear_from(StyleDelta& into) const;

 private:
  struct Slot {
    uint16_t field;
    void* value;  // owned; of the field's type
  };
  std::vector<Slot> slots_;
};

// A rule's declarations as its entries hold them.
using SharedDelta = std::shared_ptr<const CompactDelta>;

// Shares a delta's set slots; an empty delta gives an empty compact delta.
SharedDelta share_delta(StyleDelta&& delta);

// Merges a compact delta into `style` exactly as apply_delta merges the delta it was made from.
void apply_compact_delta(ComputedStyle& style, const CompactDelta& delta, const ComputedStyle& parent,
                         types::Pt parent_font_size, const LineHeightSpec& parent_line_height,
                         types::Pt root_font_size, types::Pt viewport_width, types::Pt viewport_height);

}  // namespace vellora::style
