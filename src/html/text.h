// Text of the HTML layer: gathering a subtree's text, white-space normalisation, text-transform, and the
// missing-glyph report of the text a paragraph will show.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "layout_values/text_style.h"
#include "font/glyph_report.h"
#include "html/dom.h"
#include "layout_values/style_values.h"

namespace vellora::font {
class FontRegistry;
}

namespace vellora::html {

// Whether an element of this tag gives nothing on the page, its subtree included, wherever it stands and whatever
// its CSS: script, style, template and title. Browsers never draw them.
bool never_drawn(std::string_view tag);

// Appends the raw text of a subtree: the elements never drawn contribute nothing, br one line feed, an HTML wbr
// one zero-width space, text nodes their text; comments nothing. Iterative, so any depth of tree costs no stack.
void collect_text(const Dom& dom, NodeId node, std::string& out);

// collect_text into a fresh buffer, then normalize_text.
std::string extract_text(const Dom& dom, NodeId node, style::WhiteSpaceMode mode);

// Whether the white-space mode keeps white space as written (pre, pre-wrap, break-spaces).
bool keeps_white_space(style::WhiteSpaceMode mode);

// White space handled as CSS white-space says: pre modes keep it (carriage returns become line feeds), the
// others collapse runs of Unicode white space into one space (pre-line keeps single line feeds) and trim. A run of
// break marks inside a word stays as one mark where lines may wrap there: a zero-width space in every mode (pre
// and nowrap lines leave it out), a soft hyphen in the modes that wrap; every other mark is dropped.
std::string normalize_text(std::string_view text, style::WhiteSpaceMode mode);

// text-transform with full Unicode case mapping; capitalize upper-cases the first character after white space.
std::string apply_text_transform(std::string_view text, style::TextTransformMode mode);

// Preserved text without the one line feed (a carriage return and line feed count as one) that ends it: that line
// feed closes the box's last line and opens no empty line below it, as browsers draw it. A text that is only a
// line feed comes back empty, which a paragraph still draws as one empty line.
std::string without_final_line_feed(std::string text);

// For text whose white space is kept: each tab becomes the 1 to 8 spaces that reach the next column that is a
// multiple of 8. Columns count characters from the start of each line, combining marks and invisible characters
// (break marks, joiners, direction marks ...) none, so monospaced listings keep their columns in the PDF and the
// PNG alike. Text without a tab comes back as it is.
std::string expand_tabs(std::string text);

// A cell's text from its trimmed text content: break marks settled as normalize_text does (and the trim redone),
// the cell's text-transform applied, tabs expanded when its white space is kept. Empty when nothing is left.
std::string finish_cell_text(std::string_view trimmed, style::WhiteSpaceMode white_space,
                             style::TextTransformMode transform);

// Records the characters of the text that no font of the text style can draw, and the ellipsis when the style
// may draw one; nothing unless both a report and a registry are given.
void report_missing_glyphs(glyph_report::GlyphReport* report, const font::FontRegistry* fonts,
                           const flowable::TextStyle& text_style, std::string_view text);

// True when the node has an element child, or text under it that is not only white space.
bool node_has_renderable_content(const Dom& dom, NodeId node);

}  // namespace vellora::html
