// Recording canvas operations.
#include "canvas/canvas.h"

#include <charconv>
#include <limits>

namespace vellora::canvas {

Canvas::Canvas(Pt width, Pt height) : page_size_{width, height} {}

// The copy pushed here is what restore_state brings back. This keeps the cached state in step with
// the restore the output makes at the matching RestoreState.
void Canvas::save_state() {
  state_stack_.push_back(state);
  commands.emplace_back(SaveState{});
}

void Canvas::restore_state() {
  // Emits no RestoreState either, so the cache and the commands stay in step.
  if (state_stack_.empty()) return;
  state = std::move(state_stack_.back());
  state_stack_.pop_back();
  commands.emplace_back(RestoreState{});
}

void Canvas::set_font_name(std::string_view name) {
  if (name == state.font_name) return;
  state.font_name.assign(name);
  commands.emplace_back(SetFontName{std::string(name)});
}

void Canvas::meta(std::string_view key, std::string value) {
  commands.emplace_back(Meta{std::string(key), std::move(value)});
}

std::optional<uint32_t> Canvas::begin_tag(std::string_view role, std::optional<std::string> alt,
                                          std::optional<std::string> scope, std::optional<uint32_t> table_id,
                                          std::optional<uint16_t> col_index, bool group_only) {
  std::optional<uint32_t> mcid;
  if (!group_only) {
    // At the maximum the counter stops instead of wrapping, so later elements on the page repeat
    // the last id rather than restart at 0.
    mcid = next_mcid_;
    if (next_mcid_ != std::numeric_limits<uint32_t>::max()) ++next_mcid_;
  }
  commands.emplace_back(BeginTag{std::string(role), mcid, std::move(alt), std::move(scope), table_id, col_index,
                                 group_only});
  return mcid;
}

void Canvas::clip_rect(Pt x, Pt y, Pt width, Pt height) { commands.emplace_back(ClipRect{x, y, width, height}); }

void Canvas::record_flowable_bounds(Pt x, Pt y, Pt width, Pt height) {
  std::string value;
  value.reserve(48);
  char buf[24];
  const Pt parts[4] = {x, y, width, height};
  for (int i = 0; i < 4; ++i) {
    if (i) value += ',';
    // Each part goes out as its milli-point integer; e.g. x 72, y 100.5, width 10 and height 0
    // give "72000,100500,10000,0".
    auto r = std::to_chars(buf, buf + sizeof buf, parts[i].to_milli());
    value.append(buf, r.ptr);
  }
  commands.emplace_back(Meta{"__vlr_bbox", std::move(value)});
}

void Canvas::show_page() {
  // A finished page is kept until the document is written: its list keeps no spare room from growing.
  commands.shrink_to_fit();
  pages_.push_back(Page{std::move(commands)});
  // A moved-from vector is only known to be valid, so it is cleared to start the next page empty.
  commands.clear();
  state_stack_.clear();
  state = GraphicsState{};
  // Restarting at 0 makes ids count per page, as the header's overview describes.
  next_mcid_ = 0;
}

Document Canvas::finish() && {
  // A document always gets at least one page: when nothing was shown, an empty page is shown here.
  if (!commands.empty() || pages_.empty()) show_page();
  return Document{page_size_, std::move(pages_)};
}

Document Canvas::finish_without_show() && { return Document{page_size_, std::move(pages_)}; }

const char* command_name(const Command& c) {
  static constexpr const char* kNames[] = {
      "SaveState", "RestoreState", "Translate", "Scale", "Rotate", "ConcatMatrix", "Meta", "SetFillColor",
      "SetStrokeColor", "SetLineWidth", "SetLineCap", "SetLineJoin", "SetMiterLimit", "SetDash", "SetOpacity",
      "SetBlendMode", "ApplyBackdropFilter", "SetFontName", "SetFontSize", "ClipRect", "ClipPath", "ShadingFill",
      "MoveTo", "LineTo", "CurveTo", "ClosePath", "Fill", "FillEvenOdd", "Stroke", "FillStroke",
      "FillStrokeEvenOdd", "DrawString", "DrawStringTransformed", "DrawGlyphRun", "DrawRect", "DrawImage",
      "DefineForm", "DrawForm", "BeginTag", "EndTag", "BeginArtifact", "BeginOptionalContent",
      "EndMarkedContent"};
  // Only the counts are checked. kNames must still follow the variant's order of alternatives,
  // since index() selects the entry.
  static_assert(std::size(kNames) == std::variant_size_v<CommandVariant>);
  return kNames[c.index()];
}

}  // namespace vellora::canvas
