// The paint plan: a laid-out document with its background and overlay as paintable units per page, each with a
// layer, the id of its command list and a bounding box.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/command.h"
#include "debug/debug_logger.h"
#include "page_data/context.h"
#include "types/pt.h"

namespace vellora::font {
class FontRegistry;
}

namespace vellora::jit {

// Painting order within a page.
enum class PaintLayer : uint8_t { Background = 0, Content = 1, Overlay = 2 };

// "bg", "content" or "overlay".
const char* to_word(PaintLayer layer);

// A box in the coordinates of the page's commands.
struct PaintBox {
  types::Pt x, y, w, h;
  bool operator==(const PaintBox&) const = default;
};

struct Paintable {
  std::optional<PaintBox> bbox;
  size_t id = 0;                              // index into DocPlan::commands
  std::optional<std::array<float, 6>> tx;     // never set by the planner
  PaintLayer layer = PaintLayer::Content;

  bool operator==(const Paintable&) const = default;
};

struct PagePlan {
  std::vector<Paintable> placements;  // sorted by layer
  uint64_t n = 0;                     // page number from 1
  uint64_t page_count = 0;
  std::optional<page_data::PageDataMap> data;

  bool operator==(const PagePlan&) const = default;
};

struct DocPlan {
  std::vector<PagePlan> pages;
  std::vector<std::vector<canvas::Command>> commands;
  std::optional<page_data::PageDataContext> page_data;
  std::map<std::string, std::vector<std::string>> font_use;  // no operation fills it
  uint64_t doc_id = 0;
  types::Size page_size;
  uint64_t page_count = 0;

  bool operator==(const DocPlan&) const = default;
};

// Plans every page of `document` with the same page of the background and overlay where they have one, and
// writes jit.plan and jit.docplan when a debug log is given. The sources are only read.
DocPlan plan_document_with_overlay(uint64_t doc_id, const canvas::Document& document,
                                   const canvas::Document* background, const canvas::Document* overlay,
                                   std::optional<page_data::PageDataContext> page_data,
                                   std::optional<debug::DebugLogger> debug, const font::FontRegistry* fonts);

// The extent of what the commands draw, or of the first flowable box marker and the markers after it; none when
// nothing has extent.
std::optional<PaintBox> commands_bbox(const std::vector<canvas::Command>& commands, const font::FontRegistry* fonts);

// "x,y,w,h" in milli-points (a fifth piece and later ones ignored, blanks around pieces allowed).
std::optional<PaintBox> parse_bbox_meta(std::string_view value);

// The two debug lines of a plan, as written.
std::string plan_json(const DocPlan& plan, const canvas::Document* background, const canvas::Document* overlay);
std::string docplan_json(const DocPlan& plan);

}  // namespace vellora::jit
