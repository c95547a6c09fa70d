// Drawing a paragraph: aligned lines as strings, in fallback runs with font markers when there is a registry,
// letter-spaced character by character in registered fonts, then the line's decorations.
#include <algorithm>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "canvas/canvas.h"
#include "flowable/align.h"
#include "flowable/decorations.h"
#include "flowable/font_stack.h"
#include "flowable/line_slice.h"
#include "flowable/paragraph.h"
#include "flowable/text_measure.h"
#include "font/registry.h"

namespace vellora::flowable {

namespace {

// Draws one line in fallback runs; letter spacing goes between characters of registered run fonts, never after
// the line's last character.
void draw_runs(canvas::Canvas& canvas, const Paragraph& p, const ResolvedFontStack& stack,
               const std::vector<std::string>& fallbacks, const std::string& line, types::Pt line_x, types::Pt y) {
  // Only called when the paragraph has a registry, so the dereference relies on that check in
  // draw.
  const font::FontRegistry& reg = *p.font_registry;
  const types::Pt size = p.style.font_size;
  const types::Pt spacing = p.style.letter_spacing;
  // Counts characters left in the whole line across all runs, so no spacing is added after the
  // line's final character even when it ends a run.
  size_t remaining = count_chars(line);
  types::Pt pen = line_x;
  for (const font::FontRun& run : reg.split_text_by_fallbacks(*stack.first, fallbacks, line)) {
    // Each run emits its font-resolution marker and switches the canvas font before its text.
    emit_font_resolution_meta(canvas, reg, p.style.font_name, run.font, *stack.first);
    canvas.set_font_name(run.font);
    // Character-by-character drawing happens only with non-zero spacing and a run font the
    // registry resolves; otherwise the run is one string with no spacing.
    if (spacing != types::Pt::zero() && reg.resolve(run.font) != nullptr) {
      // Steps by code point. For "ab" with 1 pt spacing, 'a' is drawn at pen and pen advances by
      // w(a); remaining goes 2 to 1, so 1 pt is added. Then 'b' is drawn and remaining reaches 0,
      // so nothing follows it.
      for (size_t pos = 0; pos < run.text.size();) {
        const size_t start = pos;
        base::next_code_point(run.text, pos);
        std::string ch = run.text.substr(start, pos - start);
        const types::Pt w = reg.measure_text_width(run.font, size, ch);
        canvas.commands.emplace_back(canvas::DrawString{pen, y, std::move(ch)});
        pen += w;
        if (remaining > 0) --remaining;
        if (remaining > 0) pen += spacing;
      }
      continue;
    }
    canvas.commands.emplace_back(canvas::DrawString{pen, y, run.text});
    pen += reg.measure_text_width(run.font, size, run.text);
    // Subtracts the run's characters, clamped so the count never wraps below zero.
    remaining -= std::min(remaining, count_chars(run.text));
  }
}

}  // namespace

void Paragraph::draw(canvas::Canvas& canvas, types::Pt x, types::Pt y, types::Pt avail_w, types::Pt) const {
  PerfSpan span("layout.text.draw");
  // A fragment draws its own cut lines; a whole paragraph breaks at avail_w.
  const LineRun run = line_run(avail_w);
  // The tag opens only when a role is set, and closes after the last line.
  if (tag_role) canvas.begin_tag(*tag_role, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
  // Colour and size commands are emitted only when the canvas state differs, and the state is
  // updated so later drawing compares against it.
  if (canvas.state.fill_color != style.color) {
    canvas.state.fill_color = style.color;
    canvas.commands.emplace_back(canvas::SetFillColor{style.color});
  }
  if (canvas.state.font_size != style.font_size) {
    canvas.state.font_size = style.font_size;
    canvas.commands.emplace_back(canvas::SetFontSize{style.font_size});
  }
  const types::Pt step = used_line_height();
  const font::FontRegistry* reg = font_registry.get();
  std::optional<ResolvedFontStack> stack;
  std::vector<std::string> fallbacks;
  SharedString plain_font;
  // With a registry, fallback names come from the resolved stack, with null names as empty
  // strings. Without one, a single variant name is used for every line.
  if (reg != nullptr) {
    stack = resolve_font_stack(reg, style);
    for (const SharedString& f : stack->second) fallbacks.push_back(f ? *f : std::string());
  } else {
    plain_font = resolve_font_variant_name(nullptr, style.font_name, style.font_weight,
                                           style.font_style == style::FontStyleMode::Italic);
  }
  const LineTextPlace place = line_text_place(canvas, step, style.font_size);
  types::Pt cur_y = y;
  for (const LineLayout& line : run.lines()) {
    // The line's x is shifted by text_align within avail_w using the line's measured width.
    const types::Pt line_x = x + align_offset(text_align, avail_w, line.width);
    const types::Pt text_y = place.text_y(cur_y);
    if (reg == nullptr) {
      canvas.set_font_name(plain_font ? std::string_view(*plain_font) : std::string_view());
      canvas.commands.emplace_back(canvas::DrawString{line_x, text_y, line.text});
    } else {
      draw_runs(canvas, *this, *stack, fallbacks, line.text, line_x, text_y);
    }
    // Decorations follow the line's text, spanning its width from the same x and text y.
    draw_text_decorations(canvas, style, reg, line_x, text_y, line.width);
    // Lines advance by the fixed used line height whatever their content.
    cur_y += step;
  }
  if (tag_role) canvas.commands.emplace_back(canvas::EndTag{});
}

}  // namespace vellora::flowable
