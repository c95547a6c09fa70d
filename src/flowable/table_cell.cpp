// Table cells: construction with the registered font's natural line height, and the cell's text measuring and
// line breaking through the shared line breaker, with the cell's own caches and perf names.
#include <algorithm>

#include "flowable/font_stack.h"
#include "flowable/limits.h"
#include "flowable/line_break.h"
#include "flowable/line_slice.h"
#include "flowable/text_measure.h"
#include "flowable/table_model.h"
#include "font/registry.h"

namespace vellora::flowable {

using types::Pt;

namespace {

// The text a cell breaks into lines: a cut piece's is its slice's.
const std::string& text_of(const TableCell& c) { return c.slice ? c.slice->text() : c.text; }

}  // namespace

// Copies every field through the content-less constructor, then gives the copy its own clone of
// the nested content; a cell without content stays without it.
TableCell::TableCell(const TableCell& o) : TableCell(o, WithoutContent{}) {
  content = o.content ? o.content->clone_box() : nullptr;
}

// Member-wise copy of everything except the nested content, which stays empty; without_content
// uses it so that a cut piece can receive only its own part of the content.
TableCell::TableCell(const TableCell& o, WithoutContent)
    : text(o.text),
      style(o.style),
      scope(o.scope),
      box_shadow(o.box_shadow),
      background(o.background),
      padding(o.padding),
      border_widths(o.border_widths),
      border_color(o.border_color),
      width(o.width),
      width_cache(o.width_cache),
      lines_cache(o.lines_cache),
      role(o.role),
      colspan(o.colspan),
      rem_base(o.rem_base),
      min_height(o.min_height),
      width_em_base(o.width_em_base),
      width_rem_base(o.width_rem_base),
      slice(o.slice),
      font_registry(o.font_registry),
      line_height(o.line_height),
      preserve_spaces(o.preserve_spaces),
      no_wrap(o.no_wrap),
      containing_block(o.containing_block),
      text_align(o.text_align),
      vertical_align(o.vertical_align) {}

TableCell TableCell::without_content() const { return TableCell(*this, WithoutContent{}); }

// Builds a full copy first, so the content is cloned here too rather than shared; assigning a cell
// to itself changes nothing.
TableCell& TableCell::operator=(const TableCell& o) {
  if (this != &o) *this = TableCell(o);
  return *this;
}

TableCell::~TableCell() = default;

TableCell TableCell::create(std::string text, TextStyle style, uint8_t text_align, uint8_t vertical_align,
                            EdgeLengths padding, std::optional<types::Color> background, EdgeLengths border_widths,
                            types::Color border_color, std::optional<style::BoxShadowSpec> box_shadow,
                            SharedString role, std::optional<std::string> scope, uint64_t colspan, Pt rem_base,
                            std::shared_ptr<const font::FontRegistry> font_registry, bool preserve_spaces,
                            bool no_wrap) {
  TableCell c;
  // Starts from the style's line height; with a "normal" line height and a font the registry
  // resolves, it is raised to the font's natural height when that is larger.
  c.line_height = style.line_height;
  if (style.line_height_normal && font_registry) {
    if (const font::RegisteredFont* f = font_registry->resolve(*style.font_name)) {
      // The natural height per 1000 of font size. It is computed in 64 bits and multiplied in 128
      // bits so that the product cannot overflow. Example: size 12000 milli and s = 1150 give
      // 13800000, which rounds half away from zero to 13800 milli, that is 13.8 pt.
      const int64_t s = int64_t{f->metrics.ascent} - int64_t{f->metrics.descent} + int64_t{f->metrics.line_gap};
      if (s > 0) {
        const __int128 scaled = static_cast<__int128>(style.font_size.to_milli()) * s;
        const __int128 natural = scaled >= 0 ? (scaled + 500) / 1000 : (scaled - 500) / 1000;
        c.line_height = std::max(c.line_height, Pt::from_milli(natural));
      }
    }
  }
  c.text = std::move(text);
  // The em and rem bases for the cell's CSS width are fixed at creation, from this style's font
  // size and the given rem base.
  c.width_em_base = style.font_size;
  c.style = std::move(style);
  c.text_align = text_align;
  c.vertical_align = vertical_align;
  // Padding and border widths are interned, so cells with equal edges can share one stored value.
  c.padding = SharedValue<EdgeLengths>::interned(std::move(padding));
  c.background = background;
  c.border_widths = SharedValue<EdgeLengths>::interned(std::move(border_widths));
  c.border_color = border_color;
  c.box_shadow = std::move(box_shadow);
  c.role = std::move(role);
  c.scope = std::move(scope);
  // A colspan of 0 becomes 1, and larger values are capped at kMaxTableColspan before the
  // narrowing cast.
  c.colspan = static_cast<uint32_t>(std::clamp<uint64_t>(colspan, 1, kMaxTableColspan));
  c.rem_base = rem_base;
  c.width_rem_base = rem_base;
  c.font_registry = std::move(font_registry);
  c.preserve_spaces = preserve_spaces;
  c.no_wrap = no_wrap;
  return c;
}

Pt TableCell::measure_text_width(std::string_view t) const {
  // Widths are looked up in and stored to this cell's own width cache, under the perf name shown.
  return measure_styled_text(style, font_registry.get(), width_cache.get(), t, "layout.tablecell.width");
}

SharedLines TableCell::layout_lines(Pt avail_width) const {
  // A cut piece that holds a slice returns that slice's lines; only a cell without a slice breaks
  // its text again.
  if (SharedLines cut = slice_lines_cached(slice.get(), avail_width, lines_cache.get(), "layout.tablecell.counts",
                                           "layout.tablecell.lines")) {
    return cut;
  }
  LineBreakRules rules = cell_line_rules(no_wrap, preserve_spaces);
  // The line breaker uses the style's letter spacing when it joins measured pieces.
  rules.spacing = joining_letter_spacing(style, font_registry.get());
  return layout_lines_cached(
      text_of(*this), avail_width, rules, [this](std::string_view s) { return measure_text_width(s); },
      lines_cache.get(), "layout.tablecell.counts", "layout.tablecell.lines");
}

LineRun TableCell::line_run(Pt avail_width) const {
  // A piece returns the run of its slice; a whole cell returns a run over every line its text
  // breaks into at this width.
  if (std::optional<LineRun> run =
          slice_run(slice.get(), avail_width, "layout.tablecell.counts", "layout.tablecell.lines")) {
    return *std::move(run);
  }
  return whole_run(layout_lines(avail_width), avail_width);
}

void TableCell::release_text_caches() const {
  width_cache.release();
  lines_cache.release();
}

Pt TableCell::max_line_width() const {
  // Nested content reports its intrinsic width, or zero when it has none.
  if (content) return content->intrinsic_width().value_or(Pt());
  // Each line-feed piece measured whole, without its soft hyphens.
  return unwrapped_width(text_of(*this), {LineBreakMode::NoWrap, false, false},
                         [this](std::string_view s) { return measure_text_width(s); });
}

std::vector<std::string> split_long_word_by_width_paragraph(const TableCell& cell, std::string_view word,
                                                            Pt max_width) {
  // Cuts a word too wide for max_width into pieces, measured with the cell's font and joined with
  // its letter spacing.
  return split_word_by_width(word, max_width, [&](std::string_view s) { return cell.measure_text_width(s); },
                             joining_letter_spacing(cell.style, cell.font_registry.get()));
}

}  // namespace vellora::flowable
