// Drawing one table row: the row and cell structure tags, and for every cell its background, inset shadow,
// borders (collapsed ones in the collapsed model) and content, nested or text.
#include <algorithm>

#include "base/unicode.h"
#include "canvas/canvas.h"
#include "flowable/decorations.h"
#include "flowable/font_stack.h"
#include "flowable/table_internal.h"
#include "flowable/table_model.h"
#include "flowable/text_measure.h"
#include "font/registry.h"

namespace vellora::flowable {

using types::Pt;

namespace {

// Cell column indices from this one on are not written into cell tags.
constexpr size_t kMaxTaggedColumn = 65536;

// Half of a length, with odd milli-point values rounded away from zero: 5 gives 3, and -5 gives -2
// - 1 = -3.
Pt half(Pt v) {
  const int64_t m = v.to_milli();
  const int64_t h = m >= 0 ? (m / 2 + m % 2) : (m / 2 - ((-m) % 2));
  return Pt::from_milli(h);
}

// Emits SetFillColor only when canvas.state differs, so neighbouring cells with the same colour
// add no command; this holds only while every fill change also updates canvas.state.
void set_fill(canvas::Canvas& canvas, const types::Color& c) {
  if (canvas.state.fill_color == c) return;
  canvas.state.fill_color = c;
  canvas.commands.emplace_back(canvas::SetFillColor{c});
}

void set_font_size(canvas::Canvas& canvas, Pt size) {
  if (canvas.state.font_size == size) return;
  canvas.state.font_size = size;
  canvas.commands.emplace_back(canvas::SetFontSize{size});
}

// Draws one laid-out line starting at x, moving x forward by each run's measured width. Without a
// registry, the whole line goes out as a single string in the resolved variant face. With one, the
// line is split into fallback-font runs, and each run records its font resolution before it is
// drawn.
void draw_line_text(canvas::Canvas& canvas, const TableCell& cell, const LineLayout& line, Pt x, Pt ly) {
  const TextStyle& st = cell.style;
  const font::FontRegistry* reg = cell.font_registry.get();
  if (!reg) {
    const SharedString face =
        resolve_font_variant_name(nullptr, st.font_name, st.font_weight, st.font_style == style::FontStyleMode::Italic);
    canvas.set_font_name(*face);
    canvas.commands.emplace_back(canvas::DrawString{x, ly, line.text});
    return;
  }
  // primary points into hold or into stack, so both must live until the runs are drawn.
  SharedString hold;
  ResolvedFontStack stack;
  std::vector<std::string> fallbacks;
  const std::string* primary = nullptr;
  if (st.fallback_families.empty()) {
    primary = &resolve_single_font_name(*reg, st, hold);
  } else {
    stack = resolve_font_stack(reg, st);
    fallbacks.reserve(stack.second.size());
    for (const SharedString& f : stack.second) fallbacks.push_back(*f);
    primary = stack.first.get();
  }
  const std::vector<font::FontRun> runs = reg->split_text_by_fallbacks(*primary, fallbacks, line.text);
  const bool spaced = st.letter_spacing != Pt();
  // Counts code points left across the whole line, so letter spacing follows every character but
  // the line's last, even across runs: for "ab" then "c", spacing goes after a and b only.
  size_t remaining = spaced ? count_chars(line.text) : 0;
  for (const font::FontRun& run : runs) {
    emit_font_resolution_meta(canvas, *reg, st.font_name, run.font, *primary);
    canvas.set_font_name(run.font);
    if (!spaced) {
      canvas.commands.emplace_back(canvas::DrawString{x, ly, run.text});
      x += reg->measure_text_width(run.font, st.font_size, run.text);
      continue;
    }
    // A resolvable font with spacing is drawn one code point per DrawString, each advanced by its
    // own measured width.
    if (reg->resolve(run.font)) {
      size_t pos = 0;
      while (pos < run.text.size()) {
        const size_t start = pos;
        base::next_code_point(run.text, pos);
        const std::string ch = run.text.substr(start, pos - start);
        canvas.commands.emplace_back(canvas::DrawString{x, ly, ch});
        const Pt wc = reg->measure_text_width(run.font, st.font_size, ch);
        if (remaining > 0) --remaining;
        x += wc;
        if (remaining > 0) x += st.letter_spacing;
      }
    } else {
      // An unresolvable run is drawn whole with no spacing, but its characters still count against
      // remaining.
      canvas.commands.emplace_back(canvas::DrawString{x, ly, run.text});
      x += reg->measure_text_width(run.font, st.font_size, run.text);
      const size_t n = count_chars(run.text);
      remaining = remaining > n ? remaining - n : 0;
    }
  }
}

}  // namespace

// Draws the row's cells left to right, with c as each cell's first column, in this order: cell
// tag, background, inset shadow, borders, content, end tag. The whole row sits inside a TR tag
// when tag_role is set, and the function returns row_height unchanged.
Pt TableFlowable::draw_row_at(canvas::Canvas& canvas, Pt x, Pt y, const std::vector<Pt>& widths, Pt spacing_x,
                              const TableRow& row, Pt row_height, size_t draw_index,
                              const std::vector<SharedLines>* lines) const {
  // At least 1, so the room and span arithmetic below still works with an empty width list.
  const size_t n = std::max<size_t>(widths.size(), 1);
  if (tag_role) canvas.begin_tag("TR", std::nullopt, std::nullopt, id, std::nullopt, true);
  const Pt row_bottom = y + row_height;
  Pt cell_x = x;
  size_t c = 0;
  for (size_t k = 0; k < row.size(); ++k) {
    const TableCell& cell = row[k];
    // Columns left, but at least 1: with 3 columns, a cell at c = 2 with colspan 4 gets s = 1, and
    // a cell past the last column also spans 1.
    const size_t room = std::max<size_t>(c < n ? n - c : 0, 1);
    const size_t s = std::min<size_t>(room, std::max<uint32_t>(cell.colspan, 1));
    const size_t e = c + s;
    // Spanned widths plus the spacing between them: widths {100, 200, 300}, spacing 10, c = 0, s =
    // 2 gives 310.
    const Pt w = table_detail::sum_widths(widths, c, e) + spacing_x * static_cast<int64_t>(s - 1);
    const Pt em = cell.style.font_size;
    std::array<Pt, 4> pad;
    // All four paddings resolve against the cell width w, vertical ones included.
    for (size_t i = 0; i < 4; ++i) pad[i] = cell.padding[i].resolve_height(w, em, cell.rem_base);
    std::array<Pt, 4> bw;
    std::array<types::Color, 4> bc;
    // The collapsed model takes each side's width and colour from collapsed_border_for_cell at
    // this draw index; the separated model uses the cell's own widths and one colour.
    if (border_collapse == BorderCollapseMode::Collapse) {
      const CollapsedBorder cb = collapsed_border_for_cell(draw_index, c, s, widths, cell);
      bw = cb.widths;
      bc = cb.colors;
    } else {
      bw = table_detail::own_border_widths(cell, w);
      bc.fill(cell.border_color);
    }
    const Pt inset_l = pad[3] + bw[3], inset_r = pad[1] + bw[1];
    const Pt inset_t = pad[0] + bw[0], inset_b = pad[2] + bw[2];

    const bool tagged = static_cast<bool>(cell.role);
    if (tagged) {
      std::optional<uint16_t> col;
      // The column is narrowed to uint16_t, so from kMaxTaggedColumn on the tag carries no column.
      if (c < kMaxTaggedColumn) col = static_cast<uint16_t>(c);
      canvas.begin_tag(*cell.role, std::nullopt, cell.scope, id, col, false);
    }
    if (cell.background) {
      set_fill(canvas, *cell.background);
      canvas.commands.emplace_back(canvas::DrawRect{cell_x, y, w, row_height});
    }
    // Only inset shadows with positive alpha are drawn here.
    if (cell.box_shadow && cell.box_shadow->inset && cell.box_shadow->alpha > 0.0f) {
      const style::BoxShadowSpec& sh = *cell.box_shadow;
      const Pt ox = sh.offset_x.resolve_height(w, em, cell.rem_base);
      const Pt oy = sh.offset_y.resolve_height(row_height, em, cell.rem_base);
      const Pt blur = std::max(sh.blur.resolve_height(w, em, cell.rem_base), Pt());
      const Pt spread = std::max(sh.spread.resolve_height(w, em, cell.rem_base), Pt());
      const Pt grow = blur + spread;
      const Pt two_grow = grow + grow;
      // The rectangle is offset and grown by blur plus spread on every side; the clip keeps it
      // inside the cell, and opacity returns to 1 before the state is restored.
      canvas.save_state();
      canvas.clip_rect(cell_x, y, w, row_height);
      const float a = std::min(sh.alpha, 1.0f);
      canvas.commands.emplace_back(canvas::SetOpacity{a, a});
      set_fill(canvas, sh.color);
      canvas.commands.emplace_back(canvas::DrawRect{cell_x + ox - grow, y + oy - grow, std::max(w + two_grow, Pt()),
                                                    std::max(row_height + two_grow, Pt())});
      canvas.commands.emplace_back(canvas::SetOpacity{1.0f, 1.0f});
      canvas.restore_state();
    }
    const std::array<canvas::DrawRect, 4> sides = {
        canvas::DrawRect{cell_x, y, w, bw[0]},
        canvas::DrawRect{cell_x, row_bottom - bw[2], w, bw[2]},
        canvas::DrawRect{cell_x, y, bw[3], row_height},
        canvas::DrawRect{cell_x + w - bw[1], y, bw[1], row_height},
    };
    // Maps the rectangle order (top, bottom, left, right) to the width and colour index order
    // (top, right, bottom, left). Left and right are drawn last, so they cover the corners.
    const std::array<size_t, 4> side_of = {0, 2, 3, 1};
    for (size_t i = 0; i < 4; ++i) {
      if (bw[side_of[i]] > Pt()) {
        set_fill(canvas, bc[side_of[i]]);
        canvas.commands.emplace_back(sides[i]);
      }
    }
    const Pt cw = std::max(w - inset_l - inset_r, Pt());
    const Pt ch = std::max(row_height - inset_t - inset_b, Pt());
    const Pt content_left = cell_x + inset_l;
    const Pt content_right = cell_x + w - inset_r;
    const Pt content_top = y + inset_t;
    if (cell.content) {
      // Content height clamped to 0..ch, so alignment never places it above the content top or
      // below the content box.
      const Pt h = std::clamp(cell.content->wrap(cw, ch).second, Pt(), ch);
      Pt top = content_top;
      // 0 keeps the content at the top, 1 centres it, and any other value puts it at the bottom.
      if (cell.vertical_align == 1) {
        top = content_top + half(ch - h);
      } else if (cell.vertical_align != 0) {
        top = (row_bottom - inset_b) - h;
      }
      // A positioned cell places its absolute descendants in its padding box, as tall as the row.
      if (cell.containing_block) {
        // Pushed just before the content draws and popped right after, so only this cell's
        // descendants see it.
        canvas.containing_blocks.push_back(canvas::BlockRect{cell_x + bw[3], y + bw[0],
                                                             std::max(w - bw[3] - bw[1], Pt()),
                                                             std::max(row_height - bw[0] - bw[2], Pt())});
      }
      cell.content->draw(canvas, content_left, top, cw, h);
      if (cell.containing_block && !canvas.containing_blocks.empty()) canvas.containing_blocks.pop_back();
    } else {
      SharedLines cell_lines;
      // Uses lines measured earlier for cell k when they exist; otherwise the cell is laid out
      // again at cw.
      if (lines && k < lines->size() && (*lines)[k]) cell_lines = (*lines)[k];
      if (!cell_lines) cell_lines = cell.layout_lines(cw);
      const Pt th = Pt::from_milli(static_cast<__int128>(cell.line_height.to_milli()) *
                                   static_cast<__int128>(cell_lines->size()));
      Pt ly = content_top;
      if (cell.vertical_align == 1) {
        ly = content_top + half(ch - th);
      } else if (cell.vertical_align != 0) {
        ly = (row_bottom - inset_b) - th;
      }
      // A text block taller than the content box starts at the content top and overflows downward,
      // whatever the alignment.
      ly = std::max(ly, content_top);
      const LineTextPlace place = line_text_place(canvas, cell.line_height, cell.style.font_size);
      set_fill(canvas, cell.style.color);
      set_font_size(canvas, cell.style.font_size);
      for (const LineLayout& line : *cell_lines) {
        // Clamped to cw so the centre and right offsets never go negative.
        const Pt lw = std::min(line.width, cw);
        Pt lx = content_left;
        // 1 centres the line, and any other non-zero value aligns it to the right.
        if (cell.text_align == 1) {
          lx = content_left + half(cw - lw);
        } else if (cell.text_align != 0) {
          lx = content_right - lw;
        }
        const Pt text_y = place.text_y(ly);
        draw_line_text(canvas, cell, line, lx, text_y);
        draw_text_decorations(canvas, cell.style, cell.font_registry.get(), lx, text_y, lw);
        ly += cell.line_height;
      }
    }
    if (tagged) canvas.commands.emplace_back(canvas::EndTag{});
    cell_x += w;
    // Spacing falls only between columns, never after a cell that reaches the last one.
    if (e < n) cell_x += spacing_x;
    c = e;
  }
  if (tag_role) canvas.commands.emplace_back(canvas::EndTag{});
  return row_height;
}

}  // namespace vellora::flowable
