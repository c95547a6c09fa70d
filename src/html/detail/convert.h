// The conversion of one document into layout items: the state one call shares down the walk, and the steps the
// element kinds call back into. Internal to the HTML layer.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "flowable/container.h"
#include "html/dom.h"
#include "html/limits.h"
#include "html/owner_metadata.h"
#include "html/story.h"
#include "style/cascade/element_info.h"
#include "style/cascade/resolver.h"
#include "style/cascade/style_sharing.h"
#include "style/computed_style.h"

namespace vellora::html::detail {

// A running clock for one perf span; it reads the clock only when a logger is present.
class SpanTimer {
 public:
  explicit SpanTimer(bool on) {
    if (on) start_ = std::chrono::steady_clock::now();
  }
  double elapsed_ms() const {
    if (!start_) return 0.0;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - *start_).count();
  }

 private:
  std::optional<std::chrono::steady_clock::time_point> start_;
};

// A picture source as read for one conversion (images.cpp).
struct Picture;

// Everything one conversion call shares: the document, the read-only resolver and services, and the ancestor
// list (records root first, nearest last) that every element extends while its content is converted. One
// Converter belongs to one call on one thread.
struct Converter {
  const Dom& dom;
  const style::StyleResolver& resolver;
  std::shared_ptr<const font::FontRegistry> fonts;
  std::shared_ptr<const assets::AssetBundle> bundle;
  glyph_report::GlyphReport* glyph_report = nullptr;
  bool svg_form_xobjects = false;
  bool svg_raster_fallback = false;
  const perf::PerfLogger* perf = nullptr;
  std::optional<std::uint64_t> doc_id;

  // The styles of this document, shared between elements that compute the same one.
  style::StyleSharing styles;
  std::vector<style::ElementInfo> ancestors;
  // The shared sibling records of a parent whose children are being converted, built on first use and dropped
  // when the parent is finished, so sibling selectors cost linear time.
  std::unordered_map<NodeId, std::shared_ptr<const std::vector<style::ElementInfo>>> sibling_lists;
  // The picture sources read so far, by source text: a source is read once per conversion.
  std::unordered_map<std::string, std::shared_ptr<const Picture>> pictures;
  // Inline elements found to hold something other than inline text (indexed by node, sized on first use), so
  // nested ones are not searched again when their parents dissolve.
  std::vector<bool> holds_non_inline;
  // Whether an inline-level element holds a picture or a break among its inline content (indexed by node, sized
  // on first use, empty until searched), so the search a paragraph makes is not repeated for the elements in it.
  std::vector<std::optional<bool>> breaks_text;
  // Set while a table cell's content is converted: its paragraphs wrap as cell text does.
  bool in_table_cell = false;
  // Set, to the block's white space, while the runs of a block that is split only by the pictures and breaks in its
  // inline content are collected: its runs wrap as the block's paragraph would, and its inline elements draw no
  // generated text, as in that paragraph. Each element that makes a box of its own clears it for its content.
  std::optional<style::WhiteSpaceMode> split_white_space;
  // Set while the content of an element's box is converted: what is met then stands below the story's top level.
  bool in_box = false;
  // Set while a cell's text is gathered because its children gave no item: the absolutely positioned and fixed
  // elements in it have made their boxes already, so their text is left out.
  bool without_positioned_text = false;
  // The fixed elements met inside boxes, in source order, for the story's top level: they are placed against
  // the page and drawn on every page. An entry stays empty when its element gave no box.
  std::vector<LayoutItem> fixed;
  // Where the absolutely positioned elements met while a paragraph's text is read go, converted as boxes; none
  // when no such paragraph is being read.
  std::vector<LayoutItem>* out_of_flow = nullptr;
  // The block-level copy made of each authored style, with the authored one it came from kept alive, so an
  // element's copy is made once however many elements share its style.
  std::unordered_map<const style::ComputedStyle*, std::pair<style::SharedStyle, style::SharedStyle>> block_level;

  // Room for the deepest element's ancestors: a search below an element that extends the list within it leaves
  // the records in place, the element's own among them (see inline_children_only).
  Converter(const Dom& d, const style::StyleResolver& r) : dom(d), resolver(r), styles(r) {
    ancestors.reserve(kMaxElementDepth + 1);
  }

  // The element's record, with its preceding siblings when the style sheets use sibling combinators.
  style::ElementInfo record(NodeId element);
  // Drops what was kept for the children of a finished element.
  void forget_children_of(NodeId element) { sibling_lists.erase(element); }

  bool timing() const { return perf != nullptr; }
  void span(std::string_view name, const SpanTimer& t) const {
    if (perf) perf->log_span_ms(name, doc_id, t.elapsed_ms());
  }
  void count(std::string_view name, std::string key, std::uint64_t value) const {
    if (perf) perf->log_counts(name, doc_id, {{std::move(key), value}});
  }
};

// Appends an element record to the ancestor list for the life of the guard, and removes it on every way out.
class AncestorScope {
 public:
  AncestorScope(Converter& c, style::ElementInfo record, NodeId element) : c_(c), element_(element) {
    c_.ancestors.push_back(std::move(record));
  }
  ~AncestorScope() {
    c_.ancestors.pop_back();
    c_.forget_children_of(element_);
  }
  AncestorScope(const AncestorScope&) = delete;
  AncestorScope& operator=(const AncestorScope&) = delete;

 private:
  Converter& c_;
  NodeId element_;
};

// Sets one of the converter's flags for the life of the guard (the content of a table cell, of a box).
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = was_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool was_;
};

// Gives one of the converter's members a value for the life of the guard, and gives back the old one on every way
// out.
template <class T>
class ScopedValue {
 public:
  ScopedValue(T& slot, T value) : slot_(slot), was_(std::move(slot)) { slot_ = std::move(value); }
  ~ScopedValue() { slot_ = std::move(was_); }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;

 private:
  T& slot_;
  T was_;
};

// Sends the absolutely positioned elements met during its life to `target` (none: they stay in their text).
class OutOfFlowScope : public ScopedValue<std::vector<LayoutItem>*> {
 public:
  OutOfFlowScope(Converter& c, std::vector<LayoutItem>* target) : ScopedValue(c.out_of_flow, target) {}
};

// Sets the white space of a split block's runs (or clears it) for the life of the guard.
class SplitBlockScope : public ScopedValue<std::optional<style::WhiteSpaceMode>> {
 public:
  SplitBlockScope(Converter& c, std::optional<style::WhiteSpaceMode> mode) : ScopedValue(c.split_white_space, mode) {}
};

inline bool is_flex_or_grid(style::DisplayMode d) {
  using style::DisplayMode;
  return d == DisplayMode::Flex || d == DisplayMode::InlineFlex || d == DisplayMode::Grid ||
         d == DisplayMode::InlineGrid;
}

// Where an element stands: in its parent's flow, or as an item of a flex or grid container.
enum class Standing { InFlow, FlexItem };

// Whether an element is an absolutely positioned or fixed inline-level one: it leaves the text it stands in and
// is placed as a box.
bool leaves_text(const style::ComputedStyle& authored);
// The style an element is converted with. The author's display wins over the tag, and an inline-level display
// becomes its block-level form where the element is a flex or grid item (pictures and breaks keep theirs) or
// leaves the text.
style::SharedStyle converted_style(Converter& c, std::string_view tag, style::SharedStyle authored,
                                   Standing standing);
// When a paragraph's text is being read and the element leaves it, converts the element into the paragraph's
// out-of-flow items and says so. The record is the element's, the parent style that of the element it stands in.
bool take_out_of_flow(Converter& c, NodeId element, style::ElementInfo& record, const style::SharedStyle& authored,
                      const style::ComputedStyle& parent);

// Whether a length is definite enough to be a flex basis or a size (not auto, inherit or initial).
inline bool is_definite(const flowable::LengthSpec& l) {
  return l.kind != flowable::LengthSpec::Kind::Auto && l.kind != flowable::LengthSpec::Kind::Inherit &&
         l.kind != flowable::LengthSpec::Kind::Initial;
}
inline std::optional<flowable::LengthSpec> definite_basis(const flowable::LengthSpec& l) {
  if (is_definite(l)) return l;
  return std::nullopt;
}

// A Block item holding a box, with the starting flex values (grow 0, shrink 1, order 0) and the basis given.
LayoutItem block_item(flowable::BoxedFlowable box, std::optional<flowable::LengthSpec> basis = std::nullopt);

// The items of one node in its parent's flow, or as an item of its flex or grid container.
std::vector<LayoutItem> node_to_flowables(Converter& c, NodeId node, const style::ComputedStyle& parent_style,
                                          Standing standing = Standing::InFlow);

// An element's record and computed style, before the changes its conversion makes to the style.
struct PreparedElement {
  style::ElementInfo record;
  style::SharedStyle style;  // as converted_style gives it
  bool leaves_text = false;
};
PreparedElement prepare_element(Converter& c, NodeId node, const style::ComputedStyle& parent,
                                Standing standing = Standing::InFlow);
// The items of an element whose record and style are already computed.
std::vector<LayoutItem> prepared_element_items(Converter& c, NodeId node, const style::ComputedStyle& parent,
                                               PreparedElement prepared);

// A split block's generated text, joined to its first run and its last when that run is the block's first or
// last item and holds text or a break; what was joined is marked so.
struct RunEdges {
  std::string before;
  std::string after;
  bool before_joined = false;
  bool after_joined = false;
};

// The items of all children of a node, in document order; each run of text and inline elements is one
// paragraph.
std::vector<LayoutItem> collect_children(Converter& c, NodeId node, const style::ComputedStyle& parent_style,
                                         RunEdges* edges = nullptr);
// The same for some of a node's children, in document order.
std::vector<LayoutItem> collect_children(Converter& c, std::span<const NodeId> children,
                                         const style::ComputedStyle& parent_style, RunEdges* edges = nullptr);
// The width of one collapsed space in the text style of `style`: what white space between two inline boxes takes.
types::Pt white_space_width(const Converter& c, const style::ComputedStyle& style);

// The element's raw text as collect_text gathers it, leaving out elements that are not displayed, at any depth.
// The element's record must be the last ancestor; without element children no style is computed.
void collect_visible_text(Converter& c, NodeId element, const style::ComputedStyle& style, std::string& out);
// The same, white-space normalised.
std::string visible_text(Converter& c, NodeId element, const style::ComputedStyle& style,
                         style::WhiteSpaceMode mode);

// Whether an element of a picture, break or other replaced element's name is one: an HTML element, or an `svg`
// in the SVG namespace. Inside MathML the parser makes such names MathML elements, which are ordinary content.
inline bool in_replaced_namespace(const Dom& dom, NodeId element) {
  return dom.element_namespace(element) ==
         (dom.name(element) == "svg" ? ElementNamespace::Svg : ElementNamespace::Html);
}

// What a block's children make of its text: one paragraph (every element child inline-level by its computed style
// and no replaced or break element among them or in their inline content, at any depth); runs split only by such
// elements; or runs beside block-level children.
enum class InlineContent { Text, SplitByPictures, WithBlocks };
InlineContent inline_content_of(Converter& c, NodeId element, const style::ComputedStyle& style);

// The paragraph an element kind builds from its text: transform (unless already done), text style, glyph
// report, white-space and alignment bytes, pagination and role, in one Block item. Preserved text loses the line
// feed that ends it.
struct ParagraphOptions {
  std::optional<std::string_view> role;
  bool transform = true;  // apply the style's text-transform
  bool timed = false;     // log the transform and glyph report spans
  // The white-space mode the text is laid out in, when not the style's.
  std::optional<style::WhiteSpaceMode> white_space;
};
LayoutItem element_paragraph(Converter& c, std::string text, const style::ComputedStyle& style,
                             const ParagraphOptions& options);

// Generated ::before or ::after text, transformed and reported; empty when there is none.
std::string pseudo_text_for(Converter& c, const style::ElementInfo& record, const style::ComputedStyle& style,
                            std::span<const style::ElementInfo> ancestors, style::PseudoElement which);
// The generated box as a paragraph item, or nothing.
std::vector<LayoutItem> pseudo_items_for(Converter& c, const style::ElementInfo& record,
                                         const style::ComputedStyle& style,
                                         std::span<const style::ElementInfo> ancestors, style::PseudoElement which);
// Copies of the before items, the items, copies of the after items.
std::vector<LayoutItem> inject_pseudo_items(std::vector<LayoutItem> items, const std::vector<LayoutItem>& before,
                                            const std::vector<LayoutItem>& after);

// The structure role as a shared text: the boxes of one role on one thread share one string, so a role costs a
// box no allocation of its own.
flowable::SharedString shared_role(std::string_view role);

// The element's block box around its child items, or nothing when it draws nothing and holds nothing (an empty
// box is kept for a forced page break).
std::unique_ptr<flowable::ContainerFlowable> container_flowable_with_role(std::vector<LayoutItem> items,
                                                                         const style::ComputedStyle& style,
                                                                         std::optional<std::string_view> role);
// The element's box around the given children, every box field taken from the style, whether or not it draws
// anything.
std::unique_ptr<flowable::ContainerFlowable> styled_container(std::vector<flowable::BoxedFlowable> children,
                                                              const style::ComputedStyle& style);
// A forced break before a box's first in-flow child is a break before the box, and one after its last child a
// break after it: the box takes them as its own (the children keep theirs), so the parent's cut and the page
// driver find them at its edge. The children are built first, so breaks rise from the innermost box outwards.
void take_edge_breaks(flowable::PaginationSpec& own, const flowable::Flowable* first, const flowable::Flowable* last);
void take_edge_breaks(flowable::ContainerFlowable& box);
// A Block item holding the box, with the style's grow, shrink and definite basis and order 0.
LayoutItem styled_item(flowable::BoxedFlowable box, const style::ComputedStyle& style);
// The same as zero or one Block item carrying the style's flex values.
std::vector<LayoutItem> container_flowables_with_role(std::vector<LayoutItem> items,
                                                      const style::ComputedStyle& style,
                                                      std::optional<std::string_view> role);

// What the node dispatch hands an element kind.
struct ElementParts {
  NodeId node = 0;
  const style::ComputedStyle& style;  // the element's own style, keep-together and flex-basis changes applied
  const style::ElementInfo& record;  // also the last entry of the ancestor list
  std::vector<LayoutItem> before;
  std::vector<LayoutItem> after;
};

// The element converted by its kind (chosen by tag and display); the dispatch finishes the items.
std::vector<LayoutItem> element_kind_items(Converter& c, ElementParts& parts);
// The line break kind: a spacer one line tall.
std::vector<LayoutItem> line_break_items(const style::ComputedStyle& style);
// The element without a box of its own: its children's items between its pseudo items.
std::vector<LayoutItem> dissolve_into_children(Converter& c, ElementParts& parts);

}  // namespace vellora::html::detail
