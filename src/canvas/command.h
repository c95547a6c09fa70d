// The drawing model every renderer, reader and trace speaks: 43 commands in a fixed order, pages and documents.
// Coordinates are page points, origin top-left, y down; the four transformation commands act in the outputs'
// bottom-up space and compose as PDF's `cm` does.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "types/pt.h"
#include "types/values.h"

namespace vellora::canvas {

using types::Color;
using types::Pt;

struct Command;

struct SaveState { bool operator==(const SaveState&) const = default; };
struct RestoreState { bool operator==(const RestoreState&) const = default; };
struct Translate { Pt tx, ty; bool operator==(const Translate&) const = default; };
struct Scale { float sx = 1, sy = 1; bool operator==(const Scale&) const = default; };
struct Rotate { float angle = 0; bool operator==(const Rotate&) const = default; };
// x' = a·x + c·y + e, y' = b·x + d·y + f
struct ConcatMatrix { float a = 1, b = 0, c = 0, d = 1; Pt e, f; bool operator==(const ConcatMatrix&) const = default; };
// A marker that draws nothing; carries layout facts to later readers at the place they happened.
struct Meta { std::string key, value; bool operator==(const Meta&) const = default; };
struct SetFillColor { Color color; bool operator==(const SetFillColor&) const = default; };
struct SetStrokeColor { Color color; bool operator==(const SetStrokeColor&) const = default; };
struct SetLineWidth { Pt width; bool operator==(const SetLineWidth&) const = default; };
struct SetLineCap { uint8_t cap = 0; bool operator==(const SetLineCap&) const = default; };
struct SetLineJoin { uint8_t join = 0; bool operator==(const SetLineJoin&) const = default; };
struct SetMiterLimit { Pt limit; bool operator==(const SetMiterLimit&) const = default; };
struct SetDash { std::vector<Pt> pattern; Pt phase; bool operator==(const SetDash&) const = default; };
struct SetOpacity { float fill = 1, stroke = 1; bool operator==(const SetOpacity&) const = default; };
struct SetBlendMode { types::MixBlendMode mode = types::MixBlendMode::Normal; bool operator==(const SetBlendMode&) const = default; };
struct ApplyBackdropFilter {
  Pt x, y, width, height, radius;
  types::PaintFilterSpec filter;
  bool operator==(const ApplyBackdropFilter&) const = default;
};
struct SetFontName { std::string name; bool operator==(const SetFontName&) const = default; };
struct SetFontSize { Pt size; bool operator==(const SetFontSize&) const = default; };
struct ClipRect { Pt x, y, width, height; bool operator==(const ClipRect&) const = default; };
struct ClipPath { bool evenodd = false; bool operator==(const ClipPath&) const = default; };
struct ShadingFill { types::Shading shading; bool operator==(const ShadingFill&) const = default; };
struct MoveTo { Pt x, y; bool operator==(const MoveTo&) const = default; };
struct LineTo { Pt x, y; bool operator==(const LineTo&) const = default; };
struct CurveTo { Pt x1, y1, x2, y2, x, y; bool operator==(const CurveTo&) const = default; };
struct ClosePath { bool operator==(const ClosePath&) const = default; };
struct Fill { bool operator==(const Fill&) const = default; };
struct FillEvenOdd { bool operator==(const FillEvenOdd&) const = default; };
struct Stroke { bool operator==(const Stroke&) const = default; };
struct FillStroke { bool operator==(const FillStroke&) const = default; };
struct FillStrokeEvenOdd { bool operator==(const FillStrokeEvenOdd&) const = default; };
// y is the top of the em box; the baseline lies one font size lower.
struct DrawString { Pt x, y; std::string text; bool operator==(const DrawString&) const = default; };
// x and y are already bottom-up; made only for page images of existing PDFs.
struct DrawStringTransformed {
  Pt x, y;
  std::string text;
  float m00 = 1, m01 = 0, m10 = 0, m11 = 1;
  bool operator==(const DrawStringTransformed&) const = default;
};
struct DrawGlyphRun {
  Pt x, y;
  std::vector<uint16_t> glyph_ids;
  std::vector<std::pair<Pt, Pt>> advances;
  float m00 = 1, m01 = 0, m10 = 0, m11 = 1;
  bool operator==(const DrawGlyphRun&) const = default;
};
struct DrawRect { Pt x, y, width, height; bool operator==(const DrawRect&) const = default; };
struct DrawImage { Pt x, y, width, height; std::string resource_id; bool operator==(const DrawImage&) const = default; };
struct DefineForm {
  std::string resource_id;
  Pt width, height;
  std::vector<Command> commands;
  bool operator==(const DefineForm&) const;
};
struct DrawForm { Pt x, y, width, height; std::string resource_id; bool operator==(const DrawForm&) const = default; };
// An optional text held behind one pointer. Tag attributes are rare, and every command in a page's list is as
// large as the largest command, so they must not be stored inline. Reads like std::optional<std::string>.
class BoxedText {
 public:
  BoxedText() = default;
  BoxedText(std::nullopt_t) {}
  BoxedText(std::string text) : text_(std::make_unique<std::string>(std::move(text))) {}
  BoxedText(const char* text) : BoxedText(std::string(text)) {}
  BoxedText(std::optional<std::string> text) {
    if (text) text_ = std::make_unique<std::string>(std::move(*text));
  }
  BoxedText(const BoxedText& o) : text_(o.text_ ? std::make_unique<std::string>(*o.text_) : nullptr) {}
  BoxedText(BoxedText&&) noexcept = default;
  BoxedText& operator=(const BoxedText& o) {
    if (this != &o) text_ = o.text_ ? std::make_unique<std::string>(*o.text_) : nullptr;
    return *this;
  }
  BoxedText& operator=(BoxedText&&) noexcept = default;

  bool has_value() const { return text_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const std::string& operator*() const { return *text_; }
  const std::string* operator->() const { return text_.get(); }
  operator std::optional<std::string>() const {
    return text_ ? std::optional<std::string>(*text_) : std::nullopt;
  }

  friend bool operator==(const BoxedText& a, const BoxedText& b) {
    return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
  }
  friend bool operator==(const BoxedText& a, std::nullopt_t) { return !a.has_value(); }

 private:
  std::unique_ptr<std::string> text_;
};

struct BeginTag {
  std::string role;
  std::optional<uint32_t> mcid;
  BoxedText alt;
  BoxedText scope;
  std::optional<uint32_t> table_id;
  std::optional<uint16_t> col_index;
  bool group_only = false;
  bool operator==(const BeginTag&) const = default;
};
struct EndTag { bool operator==(const EndTag&) const = default; };
struct BeginArtifact { std::optional<std::string> subtype; bool operator==(const BeginArtifact&) const = default; };
struct BeginOptionalContent { std::string name; bool operator==(const BeginOptionalContent&) const = default; };
struct EndMarkedContent { bool operator==(const EndMarkedContent&) const = default; };

using CommandVariant = std::variant<
    SaveState, RestoreState, Translate, Scale, Rotate, ConcatMatrix, Meta, SetFillColor, SetStrokeColor,
    SetLineWidth, SetLineCap, SetLineJoin, SetMiterLimit, SetDash, SetOpacity, SetBlendMode, ApplyBackdropFilter,
    SetFontName, SetFontSize, ClipRect, ClipPath, ShadingFill, MoveTo, LineTo, CurveTo, ClosePath, Fill,
    FillEvenOdd, Stroke, FillStroke, FillStrokeEvenOdd, DrawString, DrawStringTransformed, DrawGlyphRun, DrawRect,
    DrawImage, DefineForm, DrawForm, BeginTag, EndTag, BeginArtifact, BeginOptionalContent, EndMarkedContent>;

static_assert(std::variant_size_v<CommandVariant> == 43);

// One drawing command; a closed variant, so consumers are visitors. Commands own their strings and lists.
struct Command : CommandVariant {
  using CommandVariant::CommandVariant;
  const CommandVariant& as_variant() const { return *this; }
  CommandVariant& as_variant() { return *this; }
};

inline bool DefineForm::operator==(const DefineForm& o) const {
  return resource_id == o.resource_id && width == o.width && height == o.height && commands == o.commands;
}

// The commands of one page, in drawing order.
struct Page {
  std::vector<Command> commands;
  bool operator==(const Page&) const = default;
};

// A page size and the pages of one document.
struct Document {
  types::Size page_size;
  std::vector<Page> pages;
  bool operator==(const Document&) const = default;
};

// The variant's name, e.g. "SetFillColor"; for dumps and diagnostics.
const char* command_name(const Command& c);

}  // namespace vellora::canvas
