// Flex, grid, alignment and content readers: the many CSS keywords folded onto the engine's few modes, grid
// templates reduced to track counts, and the content of ::before and ::after.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "css/items.h"
#include "style/style_delta.h"
#include "layout_values/style_values.h"

namespace vellora::style {

// Direction and wrap words in any order; the part not named keeps its initial value.
std::optional<std::pair<FlexDirectionMode, FlexWrapMode>> parse_flex_flow_str(std::string_view text);

// (align-content, justify-content): one or two distribution keywords.
std::optional<std::pair<AlignContentMode, AlignContentMode>> parse_place_content_str(std::string_view text);

// One lower-case content-distribution keyword.
std::optional<AlignContentMode> justify_content_mode_from_keyword(std::string_view keyword);

// The self-alignment of the first word; a second word is ignored, a third refused.
std::optional<AlignSelfMode> parse_place_self_align_str(std::string_view text);

// The item alignment of the first word; a second word is ignored, a third refused.
std::optional<AlignItemsMode> parse_place_items_align_str(std::string_view text);

// The track count of a grid template (the part before any "/"); absent for none and for no track.
std::optional<uint64_t> parse_grid_track_count(std::string_view text);

// Tracks of a track list, repeat() expanded up to a nesting depth; saturating.
uint64_t count_grid_tracks_in_segment(std::string_view text, uint32_t depth);

// The positive start line of a grid placement, at most the grid line cap; absent for auto, span and names.
std::optional<int32_t> parse_grid_track_start(std::string_view text);

// (row start, column start) of a grid-area text, each read as a start line.
std::pair<std::optional<int32_t>, std::optional<int32_t>> parse_grid_area_starts(std::string_view text);

// The content setting of a raw token list: strings concatenated, or a keyword; absent without either.
std::optional<ContentSpec> content_from_tokens(const css::RawList& tokens);

}  // namespace vellora::style
