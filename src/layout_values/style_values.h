// The style value types that flowables keep too: mode enumerations, transform operations, shadows, clip insets.
// A leaf header: it includes only the shared types and the flowable length.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "layout_values/length.h"
#include "types/values.h"

namespace vellora::style {

// The mode enumerations: one byte each, values in declaration order.
enum class DisplayMode : uint8_t {
  Block,
  Inline,
  InlineBlock,
  Table,
  InlineTable,
  TableRowGroup,
  TableHeaderGroup,
  TableFooterGroup,
  TableRow,
  TableCell,
  TableCaption,
  Flex,
  InlineFlex,
  Grid,
  InlineGrid,
  None,
  Contents
};
enum class PositionMode : uint8_t { Static, Relative, Absolute, Fixed };
enum class FontStyleMode : uint8_t { Normal, Italic };
enum class TextTransformMode : uint8_t { None, Uppercase, Lowercase, Capitalize };
enum class TextOverflowMode : uint8_t { Clip, Ellipsis };
enum class TextAlignMode : uint8_t { Left, Center, Right };
enum class VerticalAlignMode : uint8_t { Top, Middle, Bottom };
enum class WhiteSpaceMode : uint8_t { Normal, Pre, NoWrap, PreWrap, BreakSpaces, PreLine };
enum class ListStyleTypeMode : uint8_t { Auto, None };
enum class CaptionSideMode : uint8_t { Top, Bottom };
enum class FlexDirectionMode : uint8_t { Row, Column };
enum class FlexWrapMode : uint8_t { NoWrap, Wrap };
enum class AlignItemsMode : uint8_t { FlexStart, FlexEnd, Center, Stretch };
enum class AlignSelfMode : uint8_t { Auto, FlexStart, FlexEnd, Center, Stretch };
enum class AlignContentMode : uint8_t { FlexStart, FlexEnd, Center, SpaceBetween, SpaceAround, SpaceEvenly };
enum class OverflowMode : uint8_t { Visible, Hidden };

// The variant name of a mode, exactly as declared ("InlineBlock", "SpaceBetween").
std::string_view variant_name(DisplayMode m);
std::string_view variant_name(PositionMode m);
std::string_view variant_name(FontStyleMode m);
std::string_view variant_name(TextTransformMode m);
std::string_view variant_name(TextOverflowMode m);
std::string_view variant_name(TextAlignMode m);
std::string_view variant_name(VerticalAlignMode m);
std::string_view variant_name(WhiteSpaceMode m);
std::string_view variant_name(ListStyleTypeMode m);
std::string_view variant_name(CaptionSideMode m);
std::string_view variant_name(FlexDirectionMode m);
std::string_view variant_name(FlexWrapMode m);
std::string_view variant_name(AlignItemsMode m);
std::string_view variant_name(AlignSelfMode m);
std::string_view variant_name(AlignContentMode m);
std::string_view variant_name(OverflowMode m);

// One 2D transform operation; angles in radians, matrix offsets in points.
struct TransformOp {
  struct Translate {
    flowable::LengthSpec x;
    flowable::LengthSpec y;
    bool operator==(const Translate&) const = default;
  };
  struct Scale {
    float x = 1.0f;
    float y = 1.0f;
    bool operator==(const Scale&) const = default;
  };
  struct Rotate {
    float angle = 0.0f;
    bool operator==(const Rotate&) const = default;
  };
  struct Skew {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const Skew&) const = default;
  };
  struct Matrix {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f;
    types::Pt e;
    types::Pt f;
    bool operator==(const Matrix&) const = default;
  };

  std::variant<Translate, Scale, Rotate, Skew, Matrix> op;
  bool operator==(const TransformOp&) const = default;
};

// The origin of a transform; keywords are percentages, a missing part is the centre.
struct TransformOrigin {
  flowable::LengthSpec x = flowable::LengthSpec::Percent(0.5f);
  flowable::LengthSpec y = flowable::LengthSpec::Percent(0.5f);
  bool operator==(const TransformOrigin&) const = default;
};

// The first shadow of a box-shadow value; the colour keeps its alpha beside it.
struct BoxShadowSpec {
  std::optional<std::string> color_var;
  flowable::LengthSpec offset_x;
  flowable::LengthSpec offset_y;
  flowable::LengthSpec blur = flowable::LengthSpec::Points({});
  flowable::LengthSpec spread = flowable::LengthSpec::Points({});
  types::Color color;
  float alpha = 0.25f;
  bool inset = false;
  bool operator==(const BoxShadowSpec&) const = default;
};

// The clip-path inset of a box: the clip rectangle's distances from the box edges.
struct ClipPathSpec {
  flowable::LengthSpec top;
  flowable::LengthSpec right;
  flowable::LengthSpec bottom;
  flowable::LengthSpec left;
  bool operator==(const ClipPathSpec&) const = default;
};

}  // namespace vellora::style
