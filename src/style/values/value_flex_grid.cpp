// Flex, grid, alignment and content readers.
#include "style/values/value_flex_grid.h"

#include <limits>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "style/detail/text.h"
#include "style/limits.h"
#include "style/values/tokens.h"

namespace vellora::style {

namespace {

// Lower-cased words between ASCII blanks.
std::vector<std::string> keyword_words(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  // Only ASCII blanks separate words; other Unicode spaces stay inside a word.
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; };
  while (i < text.size()) {
    while (i < text.size() && blank(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !blank(text[i])) ++i;
    if (i > start) out.push_back(base::ascii_lower(text.substr(start, i - start)));
  }
  return out;
}

std::optional<AlignSelfMode> self_mode(std::string_view w) {
  if (w == "auto" || w == "normal") return AlignSelfMode::Auto;
  // Baseline values have no mode of their own and align as start.
  if (w == "start" || w == "flex-start" || w == "self-start" || w == "first" || w == "last" || w == "baseline") {
    return AlignSelfMode::FlexStart;
  }
  if (w == "end" || w == "flex-end" || w == "self-end") return AlignSelfMode::FlexEnd;
  if (w == "center") return AlignSelfMode::Center;
  if (w == "stretch") return AlignSelfMode::Stretch;
  return std::nullopt;
}

std::optional<AlignItemsMode> items_mode(std::string_view w) {
  if (w == "start" || w == "flex-start" || w == "normal" || w == "baseline") return AlignItemsMode::FlexStart;
  if (w == "end" || w == "flex-end") return AlignItemsMode::FlexEnd;
  if (w == "center") return AlignItemsMode::Center;
  if (w == "stretch") return AlignItemsMode::Stretch;
  return std::nullopt;
}

// The first word decides, a second is read and ignored, a third refuses the value.
template <class F>
auto first_of_two(std::string_view text, F mode) -> decltype(mode(std::string_view())) {
  // Works with any mode function returning an optional, so one template serves both place-self and
  // place-items.
  auto words = keyword_words(text);
  if (words.empty() || words.size() > 2) return std::nullopt;
  return mode(words[0]);
}

uint64_t saturating_add(uint64_t a, uint64_t b) {
  // Sums and products clamp at the largest uint64_t, so a huge repeat count cannot wrap to a small
  // track total.
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

uint64_t saturating_mul(uint64_t a, uint64_t b) {
  if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a) return std::numeric_limits<uint64_t>::max();
  return a * b;
}

// "+"? then ASCII digits only, fitting 64 bits.
std::optional<uint64_t> repeat_count(std::string_view t) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    uint64_t d = static_cast<uint64_t>(c - '0');
    // Checks before multiplying that v × 10 + d stays within 64 bits; a longer number is refused
    // instead of wrapping.
    if (v > (std::numeric_limits<uint64_t>::max() - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

// The tracks a repeat(count, list) part stands for: count times the list's tracks, else 1.
uint64_t repeat_tracks(std::string_view inner, uint32_t depth) {
  int round = 0, square = 0;
  // Looks for the first comma outside brackets; commas inside nested functions or line names
  // belong to the list.
  for (std::size_t i = 0; i < inner.size(); ++i) {
    char c = inner[i];
    if (c == '(') ++round;
    else if (c == ')') round = round > 0 ? round - 1 : 0;
    else if (c == '[') ++square;
    else if (c == ']') square = square > 0 ? square - 1 : 0;
    else if (c == ',' && round == 0 && square == 0) {
      std::string_view count = detail::trim(inner.substr(0, i));
      std::string_view list = detail::trim(inner.substr(i + 1));
      if (count.empty() || list.empty()) return 1;
      auto n = repeat_count(count);
      // A count that is not plain digits (such as auto-fill), or a zero count, makes the repeat
      // count as one track.
      if (!n || *n == 0) return 1;
      // The list is counted one level deeper, so nested repeats multiply: "3, 1fr 2fr" gives 3 × 2
      // = 6.
      uint64_t tracks = count_grid_tracks_in_segment(list, depth + 1);
      // A list with no tracks, including one nested past the depth limit, which counts 0, also
      // counts as one track.
      return tracks > 0 ? saturating_mul(*n, tracks) : 1;
    }
  }
  return 1;
}

// A signed 32-bit decimal: optional sign, ASCII digits only.
std::optional<int32_t> decimal_i32(std::string_view t) {
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return std::nullopt;
  int64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
    // Allows one past the int32 maximum so "-2147483648" can be read; the check stops growth long
    // before int64 could overflow.
    if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1) return std::nullopt;
  }
  if (negative) v = -v;
  // A positive 2147483648 passes the loop but is refused here.
  if (v > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(v);
}

}  // namespace

std::optional<std::pair<FlexDirectionMode, FlexWrapMode>> parse_flex_flow_str(std::string_view text) {
  auto words = keyword_words(text);
  if (words.empty()) return std::nullopt;
  std::pair out{FlexDirectionMode::Row, FlexWrapMode::NoWrap};
  for (const auto& w : words) {
    // Reverse forms fold into their plain direction, and later words override earlier ones, so
    // "row column" gives Column. Any unknown word refuses the value.
    if (w == "row" || w == "row-reverse") out.first = FlexDirectionMode::Row;
    else if (w == "column" || w == "column-reverse") out.first = FlexDirectionMode::Column;
    else if (w == "nowrap") out.second = FlexWrapMode::NoWrap;
    else if (w == "wrap" || w == "wrap-reverse") out.second = FlexWrapMode::Wrap;
    else return std::nullopt;
  }
  return out;
}

std::optional<AlignContentMode> justify_content_mode_from_keyword(std::string_view w) {
  // Normal and stretch have no mode of their own and align as start.
  if (w == "start" || w == "flex-start" || w == "normal" || w == "stretch") return AlignContentMode::FlexStart;
  if (w == "end" || w == "flex-end") return AlignContentMode::FlexEnd;
  if (w == "center") return AlignContentMode::Center;
  if (w == "space-between") return AlignContentMode::SpaceBetween;
  if (w == "space-around") return AlignContentMode::SpaceAround;
  if (w == "space-evenly") return AlignContentMode::SpaceEvenly;
  return std::nullopt;
}

std::optional<std::pair<AlignContentMode, AlignContentMode>> parse_place_content_str(std::string_view text) {
  auto words = keyword_words(text);
  if (words.empty() || words.size() > 2) return std::nullopt;
  auto align = justify_content_mode_from_keyword(words[0]);
  if (!align) return std::nullopt;
  // One word sets both axes: "center" gives (Center, Center).
  auto justify = words.size() > 1 ? justify_content_mode_from_keyword(words[1]) : align;
  if (!justify) return std::nullopt;
  return std::pair{*align, *justify};
}

std::optional<AlignSelfMode> parse_place_self_align_str(std::string_view text) {
  return first_of_two(text, self_mode);
}

std::optional<AlignItemsMode> parse_place_items_align_str(std::string_view text) {
  return first_of_two(text, items_mode);
}

uint64_t count_grid_tracks_in_segment(std::string_view text, uint32_t depth) {
  // Past the depth limit a segment counts 0 tracks, which repeat_tracks then turns into one.
  if (depth > kMaxGridRepeatDepth) return 0;
  uint64_t total = 0;
  for (const auto& piece : split_top_level_whitespace_tokens(text)) {
    std::string_view part = detail::trim(piece);
    // Bracketed line names such as "[a]" add no track.
    if (part.empty() || (part.front() == '[' && part.back() == ']')) continue;
    constexpr std::string_view kRepeat = "repeat(";
    // The prefix test is case-sensitive; parse_grid_track_count lower-cases first. "[a] 1fr
    // repeat(2, 10px [b] 20px)" counts 1 + 2 × 2 = 5.
    if (part.size() > kRepeat.size() && part.substr(0, kRepeat.size()) == kRepeat && part.back() == ')') {
      total = saturating_add(total, repeat_tracks(part.substr(kRepeat.size(), part.size() - kRepeat.size() - 1), depth));
    } else {
      total = saturating_add(total, 1);
    }
  }
  return total;
}

std::optional<uint64_t> parse_grid_track_count(std::string_view text) {
  std::string lower = detail::trim_lower(text);
  if (lower.empty()) return std::nullopt;
  std::string_view t = lower;
  // Only the part before a "/" is counted.
  if (auto slash = t.find('/'); slash != std::string_view::npos) {
    t = detail::trim(t.substr(0, slash));
    if (t.empty()) return std::nullopt;
  }
  if (t == "none") return std::nullopt;
  uint64_t n = count_grid_tracks_in_segment(t, 0);
  if (n == 0) return std::nullopt;
  return n;
}

std::optional<int32_t> parse_grid_track_start(std::string_view text) {
  std::string lower = detail::trim_lower(text);
  std::string_view t = lower;
  if (t.empty() || t == "auto") return std::nullopt;
  if (auto slash = t.find('/'); slash != std::string_view::npos) {
    t = detail::trim(t.substr(0, slash));
    if (t.empty() || t == "auto") return std::nullopt;
  }
  auto parts = split_top_level_whitespace_tokens(t);
  if (parts.empty()) return std::nullopt;
  const std::string& first = parts.front();
  // A lone sign or "span" gives no start; a line name also fails the decimal read below.
  if (first == "+" || first == "-" || first == "span") return std::nullopt;
  auto n = decimal_i32(first);
  // Zero and negative lines are refused.
  if (!n || *n <= 0) return std::nullopt;
  // A huge line would make as many filler cells; lines beyond the cap read as the cap.
  return *n > kMaxGridLine ? kMaxGridLine : *n;
}

std::pair<std::optional<int32_t>, std::optional<int32_t>> parse_grid_area_starts(std::string_view text) {
  std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return {parse_grid_track_start(text), std::nullopt};
  std::string_view rest = text.substr(slash + 1);
  // The column start is the text between the first and second "/", so "2 / 3 / 4 / 5" gives (2,
  // 3).
  std::string_view second = rest.substr(0, rest.find('/'));
  return {parse_grid_track_start(text.substr(0, slash)), parse_grid_track_start(second)};
}

std::optional<ContentSpec> content_from_tokens(const css::RawList& tokens) {
  std::string buffer;
  bool seen = false;
  for (const css::Item& item : tokens) {
    // Function items such as counter(), and every other non-token item, are skipped, so only
    // quoted strings build the text.
    if (item.kind != css::ItemKind::Token) continue;
    if (item.token == css::TokenKind::String) {
      // Strings are joined with nothing between them: "a" "b" gives "ab".
      buffer += item.text;
      seen = true;
    } else if (item.token == css::TokenKind::Ident) {
      std::string w = base::ascii_lower(item.text);
      // A keyword returns at once, even after strings have been read.
      if (w == "none" || w == "normal") return ContentSpec::None();
      if (w == "inherit") return ContentSpec::Inherit();
      if (w == "initial" || w == "unset" || w == "revert" || w == "revert-layer") return ContentSpec::Initial();
    }
  }
  // With neither a string nor a keyword the value is absent.
  if (!seen) return std::nullopt;
  return ContentSpec::Text(std::move(buffer));
}

}  // namespace vellora::style
