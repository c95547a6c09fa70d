// The engine's option records: margins, layout and finishing modes, text and HTML headers and footers, and the
// watermark.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "types/pt.h"
#include "types/values.h"

namespace vellora {

// Page margins, in the order top, right, bottom, left.
struct Margins {
  types::Pt top, right, bottom, left;

  // The same length on every side.
  static Margins all(types::Pt v) { return Margins{v, v, v, v}; }
  bool operator==(const Margins&) const = default;
};

// Per-page margins by page number (from 1).
using PageMargins = std::map<uint64_t, Margins>;

// One layout pass, or passes repeated until the document stops changing.
enum class LayoutStrategy : uint8_t { Eager = 0, Lazy = 1 };

// How a laid-out document is finished; the debug lines name them "off", "plan" and "replay".
enum class JitMode : uint8_t { Off = 0, PlanOnly = 1, PlanAndReplay = 2 };

// "eager" or "lazy".
const char* to_word(LayoutStrategy s);
// "off", "plan" or "replay".
const char* to_word(JitMode m);

// A text header: a template per page position, drawn in one font at a fixed place.
struct PageHeaderSpec {
  std::optional<std::string> first;  // first page
  std::optional<std::string> each;   // pages in between, and the last page when `last` is absent
  std::optional<std::string> last;   // last page
  std::string font_name;
  types::Pt x;
  types::Pt y_from_top;
  types::Pt font_size;
  types::Color color;

  bool operator==(const PageHeaderSpec&) const = default;
};

// A text footer; its vertical position is measured from the bottom of the page.
struct PageFooterSpec {
  std::optional<std::string> first;
  std::optional<std::string> each;
  std::optional<std::string> last;
  std::string font_name;
  types::Pt x;
  types::Pt y_from_bottom;
  types::Pt font_size;
  types::Color color;

  bool operator==(const PageFooterSpec&) const = default;
};

// An HTML header: snippet templates laid out in one box.
struct PageHeaderHtmlSpec {
  std::optional<std::string> first;
  std::optional<std::string> each;
  std::optional<std::string> last;
  types::Pt x;
  types::Pt y_from_top;
  types::Pt width;
  types::Pt height;

  bool operator==(const PageHeaderHtmlSpec&) const = default;
};

// What a watermark's value is.
enum class WatermarkKind : uint8_t { Text = 0, Html = 1, Image = 2 };
// Over or under the page content.
enum class WatermarkLayer : uint8_t { Background = 0, Overlay = 1 };
// How the watermark is marked in the PDF: plain content, an artifact, or an artifact in an optional-content group.
enum class WatermarkSemantics : uint8_t { Visual = 0, Artifact = 1, Ocg = 2 };

// The watermark drawn on every page.
struct WatermarkSpec {
  WatermarkKind kind = WatermarkKind::Text;
  std::string value;  // the text, the HTML snippet, or the image source
  std::string font_name = "Helvetica";
  types::Pt font_size = types::Pt::from_milli(48000);
  float opacity = 0.15f;
  float rotation = 0.0f;  // degrees, about the page centre
  types::Color color{0.6f, 0.6f, 0.6f};
  WatermarkLayer layer = WatermarkLayer::Overlay;
  WatermarkSemantics semantics = WatermarkSemantics::Artifact;

  static WatermarkSpec text(std::string value);
  static WatermarkSpec html(std::string value);
  static WatermarkSpec image(std::string value);

  bool operator==(const WatermarkSpec&) const = default;
};

}  // namespace vellora
