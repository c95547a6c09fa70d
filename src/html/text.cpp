// Text gathering, white-space normalisation and text-transform of the HTML layer.
#include "html/text.h"

#include <string>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "flowable/line_break.h"
#include "font/registry.h"

namespace vellora::html {

namespace {

// The UTF-8 of U+2026, the ellipsis a paragraph may draw when its text overflows.
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// The UTF-8 of U+00AD and of U+200B, the break marks.
constexpr std::string_view kSoftHyphen = "\xC2\xAD";
constexpr std::string_view kZeroWidthSpace = "\xE2\x80\x8B";

constexpr size_t kTabStop = 8;

using flowable::break_mark_length;
using flowable::has_break_mark;
using flowable::without_break_marks;

// Whether a character stands at `pos` and is not breaking white space.
bool word_character_at(std::string_view text, size_t pos) {
  if (pos >= text.size()) return false;
  return !flowable::is_breaking_white_space(base::next_code_point(text, pos));
}

// The next break mark from `from` on, or npos. Both marks start with a byte that is never a continuation byte.
size_t next_break_mark(std::string_view text, size_t from) {
  for (size_t at = text.find_first_of("\xC2\xE2", from); at != std::string_view::npos;
       at = text.find_first_of("\xC2\xE2", at + 1)) {
    if (break_mark_length(text, at) != 0) return at;
  }
  return std::string_view::npos;
}

// The text with each run of break marks inside a word kept as one mark, where a line may end: a zero-width space
// when the run holds one, else a soft hyphen when `keep_soft` (the mode's lines may wrap at one); every other
// mark dropped (at a word's ends or between white space they mark nothing).
std::string break_marks_inside_words(std::string_view text, bool keep_soft) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  for (size_t hit = next_break_mark(text, 0); hit != std::string_view::npos; hit = next_break_mark(text, pos)) {
    out.append(text.substr(pos, hit - pos));
    pos = hit;
    bool zero_width = false;
    for (size_t len = break_mark_length(text, pos); len != 0; len = break_mark_length(text, pos)) {
      zero_width = zero_width || len == kZeroWidthSpace.size();
      pos += len;
    }
    if (!zero_width && !keep_soft) continue;
    size_t last = out.size();
    while (last > 0 && (static_cast<unsigned char>(out[last - 1]) & 0xC0) == 0x80) --last;
    if (last > 0 && word_character_at(out, last - 1) && word_character_at(text, pos)) {
      out.append(zero_width ? kZeroWidthSpace : kSoftHyphen);
    }
  }
  out.append(text.substr(pos));
  return out;
}

// Whether soft hyphens stay in text of this white-space mode: every mode whose lines wrap may cut at them.
bool keeps_soft_hyphens(style::WhiteSpaceMode mode) {
  return mode != style::WhiteSpaceMode::Pre && mode != style::WhiteSpaceMode::NoWrap;
}

bool is_space_tab_or_feed(char c) { return c == ' ' || c == '\t' || c == '\n'; }

std::string_view trim_space_tab_feed(std::string_view s) {
  while (!s.empty() && is_space_tab_or_feed(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space_tab_or_feed(s.back())) s.remove_suffix(1);
  return s;
}

// Carriage return followed by line feed becomes one line feed, then every other carriage return a line feed.
std::string normalize_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Collapses runs of breaking white space into one space, no-break spaces kept as written; with keep_line_feeds
// (pre-line) a line feed stays, once.
std::string collapse_white_space(std::string_view text, bool keep_line_feeds) {
  std::string out;
  out.reserve(text.size());
  bool space_from_run = false;  // the last character appended is a space made from white space
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = pos;
    char32_t c = base::next_code_point(text, pos);
    if (keep_line_feeds && c == U'\n') {
      if (!out.empty() && out.back() == ' ') out.pop_back();
      if (out.empty() || out.back() != '\n') out.push_back('\n');
      space_from_run = false;
    } else if (flowable::is_breaking_white_space(c)) {
      if (!space_from_run) {
        out.push_back(' ');
        space_from_run = true;
      }
    } else {
      out.append(text.substr(start, pos - start));
      space_from_run = false;
    }
  }
  return std::string(trim_space_tab_feed(out));
}

// White space handled as the mode says, on text whose soft hyphens are settled.
std::string normalize_white_space(std::string_view text, style::WhiteSpaceMode mode) {
  switch (mode) {
    case style::WhiteSpaceMode::Pre:
    case style::WhiteSpaceMode::PreWrap:
    case style::WhiteSpaceMode::BreakSpaces:
      return normalize_line_ends(text);
    case style::WhiteSpaceMode::PreLine:
      return collapse_white_space(text, true);
    case style::WhiteSpaceMode::Normal:
    case style::WhiteSpaceMode::NoWrap:
      break;
  }
  return collapse_white_space(text, false);
}

}  // namespace

bool never_drawn(std::string_view tag) {
  return tag == "script" || tag == "style" || tag == "template" || tag == "title";
}

void collect_text(const Dom& dom, NodeId node, std::string& out) {
  NodeId end = dom.subtree_end(node);
  for (NodeId i = node; i < end;) {
    switch (dom.kind(i)) {
      case NodeKind::Text:
        out.append(dom.text(i));
        ++i;
        break;
      case NodeKind::Element: {
        std::string_view name = dom.name(i);
        if (never_drawn(name)) {
          i = dom.subtree_end(i);
        } else if (name == "br") {
          out.push_back('\n');
          i = dom.subtree_end(i);
        } else if (name == "wbr" && dom.element_namespace(i) == ElementNamespace::Html) {
          out.append(kZeroWidthSpace);
          i = dom.subtree_end(i);
        } else {
          ++i;
        }
        break;
      }
      default:
        ++i;
        break;
    }
  }
}

std::string extract_text(const Dom& dom, NodeId node, style::WhiteSpaceMode mode) {
  std::string raw;
  collect_text(dom, node, raw);
  return normalize_text(raw, mode);
}

bool keeps_white_space(style::WhiteSpaceMode mode) {
  return mode == style::WhiteSpaceMode::Pre || mode == style::WhiteSpaceMode::PreWrap ||
         mode == style::WhiteSpaceMode::BreakSpaces;
}

std::string normalize_text(std::string_view text, style::WhiteSpaceMode mode) {
  // Settled before white space is looked at, so spaces on both sides of a dropped mark collapse into one.
  if (has_break_mark(text)) {
    return normalize_white_space(break_marks_inside_words(text, keeps_soft_hyphens(mode)), mode);
  }
  return normalize_white_space(text, mode);
}

std::string apply_text_transform(std::string_view text, style::TextTransformMode mode) {
  switch (mode) {
    case style::TextTransformMode::None:
      return std::string(text);
    case style::TextTransformMode::Uppercase:
      return base::to_upper_full(text);
    case style::TextTransformMode::Lowercase:
      return base::to_lower_full(text);
    case style::TextTransformMode::Capitalize:
      break;
  }
  // Each character alone takes its full upper-case mapping (not the title-case one); only white space starts a
  // word, so punctuation and the rest of a word stay as written.
  std::string out;
  out.reserve(text.size());
  bool word_start = true;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = pos;
    char32_t c = base::next_code_point(text, pos);
    std::string_view bytes = text.substr(start, pos - start);
    if (base::is_unicode_white_space(c)) {
      out.append(bytes);
      word_start = true;
    } else {
      if (word_start) {
        out.append(base::to_upper_full(bytes));
      } else {
        out.append(bytes);
      }
      word_start = false;
    }
  }
  return out;
}

std::string without_final_line_feed(std::string text) {
  if (text.ends_with("\r\n")) {
    text.resize(text.size() - 2);
  } else if (text.ends_with('\n') || text.ends_with('\r')) {
    text.pop_back();
  }
  return text;
}

std::string expand_tabs(std::string text) {
  size_t first_tab = text.find('\t');
  if (first_tab == std::string::npos) return text;
  // Lines before the one holding the first tab are copied as they are.
  size_t line_start = text.rfind('\n', first_tab);
  line_start = line_start == std::string::npos ? 0 : line_start + 1;
  std::string out;
  out.reserve(text.size() + kTabStop);
  out.append(text, 0, line_start);
  size_t column = 0;
  size_t pos = line_start;
  while (pos < text.size()) {
    char b = text[pos];
    if (b == '\t') {
      size_t spaces = kTabStop - column % kTabStop;
      out.append(spaces, ' ');
      column += spaces;
      ++pos;
    } else if (b == '\n') {
      out.push_back('\n');
      column = 0;
      ++pos;
    } else if (static_cast<unsigned char>(b) < 0x80) {
      out.push_back(b);
      ++column;
      ++pos;
    } else {
      size_t start = pos;
      char32_t c = base::next_code_point(text, pos);
      out.append(text, start, pos - start);
      // Invisible characters (break marks, joiners, direction marks, byte-order marks ...) take no room on the line.
      if (!base::is_combining_mark(c) && !base::is_unicode_default_ignorable(c)) ++column;
    }
  }
  return out;
}

std::string finish_cell_text(std::string_view trimmed, style::WhiteSpaceMode white_space,
                             style::TextTransformMode transform) {
  std::string text;
  if (has_break_mark(trimmed)) {
    const std::string kept = break_marks_inside_words(trimmed, keeps_soft_hyphens(white_space));
    text = apply_text_transform(flowable::trim_breaking_white_space(kept), transform);
  } else {
    text = apply_text_transform(trimmed, transform);
  }
  if (keeps_white_space(white_space)) text = expand_tabs(std::move(text));
  return text;
}

void report_missing_glyphs(glyph_report::GlyphReport* report, const font::FontRegistry* fonts,
                           const flowable::TextStyle& text_style, std::string_view text) {
  if (report == nullptr || fonts == nullptr) return;
  // Break marks are never drawn, so no font needs them.
  if (has_break_mark(text)) {
    report_missing_glyphs(report, fonts, text_style, without_break_marks(std::string(text)));
    return;
  }
  std::string primary = text_style.font_name ? *text_style.font_name : std::string();
  std::vector<std::string> fallbacks;
  fallbacks.reserve(text_style.fallback_families.size());
  for (const auto& name : text_style.fallback_families) {
    if (name) fallbacks.push_back(*name);
  }
  fonts->report_missing_glyphs(primary, fallbacks, text, *report);
  if (text_style.text_overflow == style::TextOverflowMode::Ellipsis) {
    fonts->report_missing_glyphs(primary, fallbacks, kEllipsis, *report);
  }
}

bool node_has_renderable_content(const Dom& dom, NodeId node) {
  // With an element child the answer is yes whatever the text; without one, the text under the node is the
  // text of its direct text children, so no subtree walk is needed.
  std::string text;
  for (NodeId child : dom.children(node)) {
    switch (dom.kind(child)) {
      case NodeKind::Element:
        return true;
      case NodeKind::Text:
        text.append(dom.text(child));
        break;
      default:
        break;
    }
  }
  if (dom.kind(node) == NodeKind::Text) text.append(dom.text(node));
  return !base::trim_unicode_white_space(text).empty();
}

}  // namespace vellora::html
