// Compact deltas: a table of every slot of StyleDelta, each with the operations that test, move, copy and clear
// it, and a scratch delta per thread that lends a compact delta the form apply_delta reads.
#include "style/declarations/compact_delta.h"

#include <type_traits>
#include <utility>

#include "style/declarations/apply_delta.h"

namespace vellora::style {

namespace {

// What the compact form needs of one slot type.
struct FieldOps {
  bool (*is_set)(const StyleDelta&);
  // A slot counts as set when it differs from a value-initialized T. A slot holding its type's
  // default value is therefore dropped, which loses nothing: expand builds a fresh delta, and that
  // delta already holds the default.
  void* (*take)(StyleDelta&);
  // Moves the slot's value into a new heap object of the slot's type and returns it as void*. The
  // caller owns that pointer until destroy is called on it.
  void (*put)(const void*, StyleDelta&);
  // Copy-assigns from the stored value and leaves it intact, so one compact delta can fill any
  // number of deltas.
  void (*clear)(StyleDelta&);
  // Resets the slot to T{}, which is exactly the state that is_set reports as unset.
  void (*destroy)(void*);
};

// Member may point into StyleDelta or into one of its bases. T is that member's type with const
// and reference stripped, deduced separately for each table entry.
template <auto Member>
constexpr FieldOps Field() {
  using T = std::remove_cvref_t<decltype(std::declval<StyleDelta&>().*Member)>;
  // Each lambda captures nothing, so it converts to a plain function pointer, and the whole table
  // is made of function pointers.
  return FieldOps{
      [](const StyleDelta& d) { return !(d.*Member == T{}); },
      [](StyleDelta& d) -> void* { return new T(std::move(d.*Member)); },
      [](const void* v, StyleDelta& d) { d.*Member = *static_cast<const T*>(v); },
      [](StyleDelta& d) { d.*Member = T{}; },
      [](void* v) { delete static_cast<T*>(v); },
  };
}

// Every slot of a delta, its own and its bases'; a delta equals another exactly when all of these do.
const FieldOps kFields[] = {
    Field<&StyleDelta::font_size>(), Field<&StyleDelta::line_height>(), Field<&StyleDelta::font_family>(),
    Field<&StyleDelta::font_weight>(), Field<&StyleDelta::font_style>(), Field<&StyleDelta::text_transform>(),
    Field<&StyleDelta::text_decoration>(), Field<&StyleDelta::text_overflow>(), Field<&StyleDelta::text_align>(),
    Field<&StyleDelta::vertical_align>(), Field<&StyleDelta::white_space>(), Field<&StyleDelta::word_break>(),
    Field<&StyleDelta::list_style_type>(), Field<&StyleDelta::letter_spacing>(), Field<&StyleDelta::color>(),
    Field<&StyleDelta::content>(), Field<&StyleDelta::display>(), Field<&StyleDelta::position>(),
    Field<&StyleDelta::box_sizing>(), Field<&StyleDelta::overflow>(), Field<&StyleDelta::z_index>(),
    Field<&StyleDelta::width>(), Field<&StyleDelta::height>(), Field<&StyleDelta::min_width>(),
    Field<&StyleDelta::min_height>(), Field<&StyleDelta::max_width>(), Field<&StyleDelta::max_height>(),
    Field<&StyleDelta::inset_left>(), Field<&StyleDelta::inset_top>(), Field<&StyleDelta::inset_right>(),
    Field<&StyleDelta::inset_bottom>(), Field<&StyleDelta::margin>(), Field<&StyleDelta::padding>(),
    Field<&StyleDelta::border_width>(), Field<&StyleDelta::border_radius>(), Field<&StyleDelta::border_spacing>(),
    Field<&StyleDelta::border_collapse>(), Field<&StyleDelta::caption_side>(), Field<&StyleDelta::table_layout>(),
    Field<&StyleDelta::border_style_visible>(), Field<&StyleDelta::background>(),
    Field<&StyleDelta::border_color>(), Field<&StyleDelta::border_top_color>(),
    Field<&StyleDelta::border_right_color>(), Field<&StyleDelta::border_bottom_color>(),
    Field<&StyleDelta::border_left_color>(), Field<&StyleDelta::background_paint>(),
    Field<&StyleDelta::box_shadow>(), Field<&StyleDelta::paint_filter>(), Field<&StyleDelta::backdrop_filter>(),
    Field<&StyleDelta::mix_blend_mode>(), Field<&StyleDelta::clip_path>(), Field<&StyleDelta::transform_origin>(),
    Field<&StyleDelta::transform>(), Field<&StyleDelta::translate>(), Field<&StyleDelta::rotate>(),
    Field<&StyleDelta::scale>(), Field<&StyleDelta::flex_direction>(), Field<&StyleDelta::flex_wrap>(),
    Field<&StyleDelta::justify_content>(), Field<&StyleDelta::align_content>(), Field<&StyleDelta::align_items>(),
    Field<&StyleDelta::align_self>(), Field<&StyleDelta::flex_basis>(), Field<&StyleDelta::gap>(),
    Field<&StyleDelta::order>(), Field<&StyleDelta::flex_grow>(), Field<&StyleDelta::flex_shrink>(),
    Field<&StyleDelta::grid_columns>(), Field<&StyleDelta::grid_rows>(), Field<&StyleDelta::grid_column_start>(),
    Field<&StyleDelta::grid_row_start>(), Field<&StyleDelta::break_before>(), Field<&StyleDelta::break_after>(),
    Field<&StyleDelta::break_inside>(), Field<&StyleDelta::orphans>(), Field<&StyleDelta::widows>(),
    Field<&PendingVarSlots::color_var>(), Field<&PendingVarSlots::background_var>(),
    Field<&PendingVarSlots::border_color_var>(), Field<&PendingVarSlots::border_top_color_var>(),
    Field<&PendingVarSlots::border_right_color_var>(), Field<&PendingVarSlots::border_bottom_color_var>(),
    Field<&PendingVarSlots::border_left_color_var>(), Field<&PendingVarSlots::font_family_var>(),
    Field<&PendingVarSlots::width_var>(), Field<&PendingVarSlots::height_var>(),
    Field<&PendingVarSlots::min_width_var>(), Field<&PendingVarSlots::min_height_var>(),
    Field<&PendingVarSlots::max_width_var>(), Field<&PendingVarSlots::max_height_var>(),
    Field<&PendingVarSlots::translate_var>(), Field<&PendingVarSlots::rotate_var>(),
    Field<&PendingVarSlots::scale_var>(), Field<&PendingVarSlots::transform_var>(),
    Field<&PendingVarSlots::inset_left_var>(), Field<&PendingVarSlots::inset_top_var>(),
    Field<&PendingVarSlots::inset_right_var>(), Field<&PendingVarSlots::inset_bottom_var>(),
    Field<&PendingVarSlots::flex_basis_var>(), Field<&PendingVarSlots::gap_var>(),
    Field<&CustomPropertyMaps::custom_lengths>(), Field<&CustomPropertyMaps::custom_colors>(),
    Field<&CustomPropertyMaps::custom_color_alphas>(), Field<&CustomPropertyMaps::custom_var_refs>(),
    Field<&CustomPropertyMaps::custom_raw_texts>(), Field<&CustomPropertyMaps::custom_font_stacks>(),
};

// A Slot keeps its field's position in this table as a uint16_t, and every operation on that slot
// looks up its FieldOps by that index.
constexpr size_t kFieldCount = sizeof kFields / sizeof kFields[0];

}  // namespace

CompactDelta::CompactDelta(StyleDelta&& delta) {
  // The first pass only counts set slots, so that reserve allocates once and no push_back in the
  // second pass has to reallocate.
  size_t set = 0;
  for (const FieldOps& f : kFields) set += f.is_set(delta) ? 1 : 0;
  slots_.reserve(set);
  // Walking by index keeps the slots in table order and records each one's index. For example, a
  // delta setting only font_size and margin yields two slots, with field 0 and field 31.
  for (size_t i = 0; i < kFieldCount; ++i) {
    if (!kFields[i].is_set(delta)) continue;
    slots_.push_back(Slot{static_cast<uint16_t>(i), nullptr});
    // After take, `delta` holds a moved-from value in that slot; the caller hands the delta over
    // by rvalue and should treat it as consumed.
    slots_.back().value = kFields[i].take(delta);
  }
}

CompactDelta::~CompactDelta() {
  // Each value is deleted through its own field's destroy. Copying is deleted, so each pointer is
  // freed by exactly one CompactDelta.
  for (const Slot& s : slots_) kFields[s.field].destroy(s.value);
}

void CompactDelta::fill(StyleDelta& into) const {
  // Copies every stored value into `into`. The slots this delta does not set keep whatever `into`
  // already held.
  for (const Slot& s : slots_) kFields[s.field].put(s.value, into);
}

void CompactDelta::clear_from(StyleDelta& into) const {
  // Resets only the slots this delta sets. If `into` held nothing else, it is left fully empty
  // again.
  for (const Slot& s : slots_) kFields[s.field].clear(into);
}

StyleDelta CompactDelta::expand() const {
  StyleDelta d;
  // The unset slots of a fresh delta already hold T{}, so filling it reproduces the original delta
  // slot for slot.
  fill(d);
  return d;
}

// The result is const, so all the rule entries sharing it read the same slots, and no entry can
// change them.
SharedDelta share_delta(StyleDelta&& delta) { return std::make_shared<const CompactDelta>(std::move(delta)); }

void apply_compact_delta(ComputedStyle& style, const CompactDelta& delta, const ComputedStyle& parent,
                         types::Pt parent_font_size, const LineHeightSpec& parent_line_height,
                         types::Pt root_font_size, types::Pt viewport_width, types::Pt viewport_height) {
  // One scratch delta per thread, empty between calls: only the slots this delta sets are written and cleared.
  thread_local StyleDelta scratch;
  // The guard calls clear_from when the scope ends, including when fill or apply_delta throws.
  // This keeps the scratch delta empty for the next call on this thread. A slot that fill never
  // reached is reset harmlessly, because it already holds T{}.
  struct Clear {
    const CompactDelta& delta;
    ~Clear() { delta.clear_from(scratch); }
  } clear{delta};
  // Because scratch starts empty, after fill it equals expand() of this delta, without building a
  // new StyleDelta for every call.
  delta.fill(scratch);
  apply_delta(style, scratch, parent, parent_font_size, parent_line_height, root_font_size, viewport_width,
              viewport_height);
}

}  // namespace vellora::style
