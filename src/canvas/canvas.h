// The recording canvas layout draws into: a command list per page, a cache of the last emitted graphics state,
// marked-content ids numbered per page, and the containing-block stack of positioned layout.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/command.h"

namespace vellora::canvas {

// The values last emitted on the current page; every page (and every consumer) starts from the defaults.
struct GraphicsState {
  std::string font_name = "Helvetica";
  Pt line_width = Pt::from_milli(1000);
  Pt font_size = Pt::from_milli(12000);
  Color fill_color;
  Color stroke_color;
  types::MixBlendMode blend_mode = types::MixBlendMode::Normal;
  uint8_t line_cap = 0;
  uint8_t line_join = 0;
  bool operator==(const GraphicsState&) const = default;
};

// A containing block: x, y, width, height in page points.
struct BlockRect {
  Pt x, y, width, height;
  bool operator==(const BlockRect&) const = default;
};

// Used by one thread at a time. Producers append most commands to `commands` directly and compare with `state`
// before emitting a value it tracks.
class Canvas {
 public:
  Canvas(Pt width, Pt height);

  void save_state();
  // Pops the saved state; without one, nothing happens.
  void restore_state();
  // Emits SetFontName only when the name differs byte for byte from the current one.
  void set_font_name(std::string_view name);
  void meta(std::string_view key, std::string value);
  // Returns the element's marked-content id; none for a group-only element. Ids stop at 4294967295.
  std::optional<uint32_t> begin_tag(std::string_view role, std::optional<std::string> alt,
                                    std::optional<std::string> scope, std::optional<uint32_t> table_id,
                                    std::optional<uint16_t> col_index, bool group_only);
  void clip_rect(Pt x, Pt y, Pt width, Pt height);
  // Appends the "__vlr_bbox" marker: x, y, width, height as milli-points joined by commas.
  void record_flowable_bounds(Pt x, Pt y, Pt width, Pt height);
  // Closes the current page and starts the next from the page-start state, ids counted from 0 again.
  void show_page();
  // Shows the current page when it has commands or no page was shown yet, then hands over the document.
  Document finish() &&;
  // Hands over the pages already shown; the unshown page's commands are discarded.
  Document finish_without_show() &&;

  const types::Size& page_size() const { return page_size_; }
  const std::vector<Page>& pages() const { return pages_; }
  uint32_t next_mcid() const { return next_mcid_; }
  size_t saved_state_depth() const { return state_stack_.size(); }

  std::vector<Command> commands;
  GraphicsState state;
  std::vector<BlockRect> containing_blocks;

 private:
  std::vector<Page> pages_;
  std::vector<GraphicsState> state_stack_;
  types::Size page_size_;
  uint32_t next_mcid_ = 0;
};

}  // namespace vellora::canvas
