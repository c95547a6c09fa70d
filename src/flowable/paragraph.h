// The paragraph: a run of text in one style, broken into lines at the width it is given, cut between lines with
// orphans and widows, and drawn as strings with font fallback, letter spacing, alignment and decorations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "flowable/flowable.h"
#include "flowable/text_cache.h"
#include "layout_values/text_style.h"

namespace vellora::font {
class FontRegistry;
}

namespace vellora::flowable {

class LineSlice;
struct LineRun;

// Copies share the two caches, the role and the registry; the fragments of a split get fresh caches and share
// the lines they were cut from, so a long paragraph is broken into lines once, not once per page.
class Paragraph final : public CloneAsCopy<Paragraph> {
 public:
  // The default style and pagination, new empty caches, no role, no registry, the three bytes 0.
  explicit Paragraph(std::string text);

  // The text; a line feed ends a hard line. A fragment of a split joins its lines with line feeds when first asked.
  const std::string& text() const;

  // Replaces the style; the caches are kept, so builders set it before the first measurement.
  Paragraph with_style(TextStyle s) &&;
  // Sets the structure role to a new shared copy of the text.
  Paragraph with_tag_role(std::string_view role) &&;
  // Sets the registry used for measuring, fallback runs and line metrics.
  Paragraph with_font_registry(std::shared_ptr<const font::FontRegistry> registry) &&;

  // The width of a text in the paragraph's style, memoised in the width cache.
  types::Pt measure_text_width(std::string_view text) const;
  // The lines at an available width (effective width at least 1 pt), memoised in the line cache.
  SharedLines layout_lines(types::Pt avail_w) const;
  // The step from one line to the next.
  types::Pt used_line_height() const;

  WrapSize wrap(types::Pt avail_w, types::Pt avail_h) const override;
  // Between lines, keeping orphans and widows; the second piece never holds only blank lines.
  std::optional<SplitPair> split(types::Pt avail_w, types::Pt avail_h) const override;
  // As split, else after the first line when it is taller than the room, else, when orphans and widows refuse
  // every cut even on an empty frame, after the lines that fit.
  std::optional<SplitPair> forced_split(types::Pt avail_w, types::Pt avail_h) const override;
  void draw(canvas::Canvas& canvas, types::Pt x, types::Pt y, types::Pt avail_w, types::Pt avail_h) const override;
  // The width of the widest line-feed piece, measured as written or, when larger, summed as the line breaker
  // fills a line, so the paragraph laid out at this width keeps each piece on one line. Worked out once, kept with
  // the widths of its text.
  std::optional<types::Pt> intrinsic_width() const override;
  // The widest word (with break marks or hyphens, its widest part), its white space kept or not; under word-break
  // break-all or anywhere, the widest character of its words; a paragraph that does not wrap its lines, its
  // widest line. Worked out once, kept with the widths of its text.
  std::optional<types::Pt> min_content_width() const override;
  PaginationSpec pagination() const override { return pagination_spec; }
  std::string_view debug_name() const override { return "vellora::flowable::Paragraph"; }

  TextStyle style;
  PaginationSpec pagination_spec;
  WidthCacheHandle width_cache;
  LayoutCacheHandle lines_cache;
  std::shared_ptr<const std::string> tag_role;
  std::shared_ptr<const font::FontRegistry> font_registry;
  uint8_t preserve_spaces = 0;  // white space kept as written
  uint8_t no_wrap = 0;          // lines break only at line feeds
  uint8_t text_align = 0;       // 0 left, 1 centre, anything else right
  // Drawn inside a table cell: the lines wrap as the cell's own text does (a word wider than the line is cut);
  // a paragraph that never wraps is unchanged.
  uint8_t cell_wrap = 0;

 private:
  // The lines at an available width: the fragment's own run when it was cut at this width, else layout_lines.
  LineRun line_run(types::Pt avail_w) const;
  // The two fragments of the run, the first holding its first `head` lines (0 < head < the run's size).
  SplitPair cut_after(const LineRun& run, size_t head) const;

  std::string text_;                        // empty in a fragment, whose text comes from its slice
  std::shared_ptr<const LineSlice> slice_;  // null unless the paragraph is a fragment of a split
};

// A word cut into pieces that fit the width, measuring single characters in the paragraph's style, with the
// letter spacing between them that drawing puts there.
std::vector<std::string> split_long_word_by_width(const Paragraph& paragraph, std::string_view word,
                                                  types::Pt width);

}  // namespace vellora::flowable
