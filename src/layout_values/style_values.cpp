// Variant names of the style mode enumerations, as the style debug output prints them.
#include "layout_values/style_values.h"

#include <array>

namespace vellora::style {

namespace {

// Looks up a name by using the enumerator's underlying value as an index into a table listed in
// declaration order, so index i names the i-th enumerator. Any value at or past N, such as a byte
// cast into the enumeration from outside its range, yields "?" instead of a read past the array.
template <size_t N, class E>
std::string_view name_of(const std::array<std::string_view, N>& names, E m) {
  // The enumerations are unsigned bytes, so the index is never negative; for example,
  // PositionMode::Absolute is 2 and picks "Absolute".
  auto i = static_cast<size_t>(m);
  return i < N ? names[i] : std::string_view("?");
}

}  // namespace

std::string_view variant_name(DisplayMode m) {
  // The table must follow DisplayMode's order. An enumerator added after Contents without growing
  // the table prints as "?", and one inserted elsewhere shifts every later name by one place.
  static constexpr std::array<std::string_view, 17> kNames = {
      "Block",    "Inline",       "InlineBlock", "Table",        "InlineTable", "TableRowGroup",
      "TableHeaderGroup", "TableFooterGroup", "TableRow", "TableCell", "TableCaption", "Flex",
      "InlineFlex", "Grid",       "InlineGrid",  "None",         "Contents"};
  return name_of(kNames, m);
}
std::string_view variant_name(PositionMode m) {
  static constexpr std::array<std::string_view, 4> kNames = {"Static", "Relative", "Absolute", "Fixed"};
  return name_of(kNames, m);
}
std::string_view variant_name(FontStyleMode m) {
  static constexpr std::array<std::string_view, 2> kNames = {"Normal", "Italic"};
  return name_of(kNames, m);
}
std::string_view variant_name(TextTransformMode m) {
  static constexpr std::array<std::string_view, 4> kNames = {"None", "Uppercase", "Lowercase", "Capitalize"};
  return name_of(kNames, m);
}
std::string_view variant_name(TextOverflowMode m) {
  static constexpr std::array<std::string_view, 2> kNames = {"Clip", "Ellipsis"};
  return name_of(kNames, m);
}
std::string_view variant_name(TextAlignMode m) {
  // TextAlignMode and VerticalAlignMode both have three names. Which table is used depends on the
  // argument's type, not on the value: 1 gives "Center" here and "Middle" below.
  static constexpr std::array<std::string_view, 3> kNames = {"Left", "Center", "Right"};
  return name_of(kNames, m);
}
std::string_view variant_name(VerticalAlignMode m) {
  static constexpr std::array<std::string_view, 3> kNames = {"Top", "Middle", "Bottom"};
  return name_of(kNames, m);
}
std::string_view variant_name(WhiteSpaceMode m) {
  // Index 4 is BreakSpaces and index 5 is PreLine. The order here must match WhiteSpaceMode, not
  // any alphabetical order.
  static constexpr std::array<std::string_view, 6> kNames = {"Normal",  "Pre",         "NoWrap",
                                                            "PreWrap", "BreakSpaces", "PreLine"};
  return name_of(kNames, m);
}
std::string_view variant_name(ListStyleTypeMode m) {
  static constexpr std::array<std::string_view, 2> kNames = {"Auto", "None"};
  return name_of(kNames, m);
}
std::string_view variant_name(CaptionSideMode m) {
  // "Top" and "Bottom" also appear in the vertical-align table. The overload chosen by the
  // argument type keeps them apart.
  static constexpr std::array<std::string_view, 2> kNames = {"Top", "Bottom"};
  return name_of(kNames, m);
}
std::string_view variant_name(FlexDirectionMode m) {
  static constexpr std::array<std::string_view, 2> kNames = {"Row", "Column"};
  return name_of(kNames, m);
}
std::string_view variant_name(FlexWrapMode m) {
  static constexpr std::array<std::string_view, 2> kNames = {"NoWrap", "Wrap"};
  return name_of(kNames, m);
}
std::string_view variant_name(AlignItemsMode m) {
  static constexpr std::array<std::string_view, 4> kNames = {"FlexStart", "FlexEnd", "Center", "Stretch"};
  return name_of(kNames, m);
}
std::string_view variant_name(AlignSelfMode m) {
  // AlignSelfMode starts with Auto, so each shared name sits one index later than in
  // AlignItemsMode. For example, Stretch is 4 here and 3 there.
  static constexpr std::array<std::string_view, 5> kNames = {"Auto", "FlexStart", "FlexEnd", "Center", "Stretch"};
  return name_of(kNames, m);
}
std::string_view variant_name(AlignContentMode m) {
  // The six names follow AlignContentMode's order, from FlexStart at 0 to SpaceEvenly at 5.
  static constexpr std::array<std::string_view, 6> kNames = {"FlexStart",    "FlexEnd",     "Center",
                                                            "SpaceBetween", "SpaceAround", "SpaceEvenly"};
  return name_of(kNames, m);
}
std::string_view variant_name(OverflowMode m) {
  static constexpr std::array<std::string_view, 2> kNames = {"Visible", "Hidden"};
  return name_of(kNames, m);
}

}  // namespace vellora::style
