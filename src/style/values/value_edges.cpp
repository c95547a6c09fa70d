// Edge, corner, spacing, line-style and decoration readers.
#include "style/values/value_edges.h"

#include <string>
#include <vector>

#include "base/ascii.h"
#include "style/detail/text.h"
#include "style/values/tokens.h"
#include "style/values/value_length.h"

namespace vellora::style {

namespace {

using flowable::LengthSpec;

// The CSS count rule: one value for all, two for pairs, three with the second repeated.
std::array<LengthSpec, 4> expand4(const std::vector<LengthSpec>& v) {
  // Callers pass at least one value; with more than four only the first four are used. Three
  // values "1 2 3" give 1, 2, 3, 2.
  switch (v.size()) {
    case 1:
      return {v[0], v[0], v[0], v[0]};
    case 2:
      return {v[0], v[1], v[0], v[1]};
    case 3:
      return {v[0], v[1], v[2], v[1]};
    default:
      return {v[0], v[1], v[2], v[3]};
  }
}

std::optional<std::vector<LengthSpec>> edge_pieces(std::string_view text, size_t max_count, bool allow_auto) {
  // Pieces are cut at ASCII white space outside round brackets, so "calc(1px + 2px) 0" is two
  // pieces.
  auto pieces = split_top_level_whitespace(text);
  if (pieces.empty() || pieces.size() > max_count) return std::nullopt;
  std::vector<LengthSpec> out;
  for (const auto& piece : pieces) {
    std::string_view p = detail::trim(piece);
    if (allow_auto && base::ascii_iequals(p, "auto")) {
      out.push_back(LengthSpec::Auto());
      continue;
    }
    auto l = length_spec_from_string(p);
    // One unreadable piece refuses the whole value.
    if (!l) return std::nullopt;
    out.push_back(*l);
  }
  return out;
}

}  // namespace

std::optional<std::array<LengthSpec, 4>> parse_inset_shorthand_components(std::string_view text) {
  auto v = edge_pieces(text, 4, true);
  if (!v) return std::nullopt;
  return expand4(*v);
}

std::optional<std::array<LengthSpec, 2>> parse_logical_edge_pair_components(std::string_view text,
                                                                            bool allow_auto) {
  auto v = edge_pieces(text, 2, allow_auto);
  if (!v) return std::nullopt;
  // A single value serves both ends.
  return std::array<LengthSpec, 2>{(*v)[0], v->size() == 2 ? (*v)[1] : (*v)[0]};
}

std::optional<std::array<LengthSpec, 4>> parse_border_radius_str(std::string_view text) {
  // Without a "/" find gives npos and the whole text is taken; with one, the vertical radii after
  // it are ignored.
  std::string_view horizontal = text.substr(0, text.find('/'));
  auto v = length_specs_from_words(detail::trim(horizontal));
  if (v.empty()) return std::nullopt;
  // Values past the fourth are dropped rather than refusing the value.
  if (v.size() > 4) v.resize(4);
  return expand4(v);
}

std::optional<std::array<LengthSpec, 2>> parse_border_spacing_str(std::string_view text) {
  auto v = length_specs_from_words(text);
  if (v.empty()) return std::nullopt;
  // Values past the second are ignored.
  return std::array<LengthSpec, 2>{v[0], v.size() >= 2 ? v[1] : v[0]};
}

std::optional<bool> border_line_style_from_tokens(const css::RawList& tokens) {
  for (const auto& item : tokens) {
    // Non-identifiers and unknown words are skipped, so "1px red none" gives false; the first
    // known style decides.
    if (item.kind != css::ItemKind::Token || item.token != css::TokenKind::Ident) continue;
    std::string w = base::ascii_lower(item.text);
    if (w == "solid" || w == "dashed" || w == "dotted" || w == "double" || w == "groove" || w == "ridge" ||
        w == "inset" || w == "outset") {
      return true;
    }
    if (w == "none" || w == "hidden") return false;
  }
  return std::nullopt;
}

std::optional<TextDecorationLines> parse_text_decoration_str(std::string_view text) {
  std::string lower = detail::trim_lower(text);
  TextDecorationLines lines;
  bool seen = false;
  for (std::string_view w : detail::split_unicode_words(lower)) {
    // "none" wins wherever it stands: "underline none" gives no lines. Other unknown words, such
    // as colours, are ignored.
    if (w == "none") return TextDecorationLines{};
    if (w == "underline") {
      lines.underline = seen = true;
    } else if (w == "overline") {
      lines.overline = seen = true;
    } else if (w == "line-through") {
      lines.line_through = seen = true;
    }
  }
  if (!seen) return std::nullopt;
  return lines;
}

}  // namespace vellora::style
