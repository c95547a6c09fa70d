// The structured element kinds: lists, definition lists, flex and grid containers, tables and CSS tables,
// images and inline SVG. Internal to the HTML layer; the element kinds call them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "flowable/table_model.h"
#include "html/detail/convert.h"

namespace vellora::html::detail {

// One item per rendered li of a ul or ol: an "LI" box around a marker and an "LBody" body (a flex or grid li: its
// body is that row of its children, without a marker). The other children stand between the items where they
// stand, each run of them in an "LI" of its own without a marker; a ul or ol among them starts where the text of
// the item before it (else after it) starts.
std::vector<LayoutItem> list_flowables(Converter& c, NodeId list, const style::ComputedStyle& style);
// The items of one li of a list, nothing when it renders nothing; `counter` numbers an ol's markers.
std::vector<LayoutItem> list_item_flowables(Converter& c, NodeId li, const style::ComputedStyle& list_style,
                                            std::uint64_t& counter, Standing standing);

// The children of a dl, consecutive dt and dd grouped into "LI" boxes.
std::vector<LayoutItem> definition_list_children_flowables(Converter& c, NodeId dl, const style::ComputedStyle& style);

// One Block item: the element's box, with the structure role given, around one flex flowable of its children (a
// grid as wrapping equal columns). An li child of a ul or ol is the list item it is.
std::vector<LayoutItem> flex_container_flowables(Converter& c, NodeId container, const style::ComputedStyle& style,
                                                 std::optional<std::string_view> role);
// What that box holds: the flex flowable of the container's children, without the container's own box.
std::vector<flowable::BoxedFlowable> flex_container_contents(Converter& c, NodeId container,
                                                             const style::ComputedStyle& style);

// The table of a table element: header and body rows, cells, row metadata. The ancestor list ends with the
// table's record.
flowable::TableFlowable table_flowable(Converter& c, NodeId table, const style::ComputedStyle& style);

// A table element: captions and the "Table" flowable in a box carrying the element's own box.
std::vector<LayoutItem> table_element_items(Converter& c, ElementParts& parts);
// An element that is a table only through CSS display: rows as flex rows in a "Table" box.
std::vector<LayoutItem> css_table_items(Converter& c, ElementParts& parts);

// An img element: an image or SVG picture with role "Figure".
std::vector<LayoutItem> image_items(Converter& c, ElementParts& parts);
// An inline svg element, written back out as SVG text.
std::vector<LayoutItem> inline_svg_items(Converter& c, ElementParts& parts);

// The svg element and its subtree as standalone SVG text (xmlns added to svg elements that lack one).
std::string serialize_svg_node(const Dom& dom, NodeId svg);
// Absolute width and height of a style attribute; the last declaration of each decides. Given an element's style,
// em and rem sizes are read too, against its font sizes.
std::pair<std::optional<types::Pt>, std::optional<types::Pt>> inline_dimensions(
    std::optional<std::string_view> style_attribute, const style::ComputedStyle* em_style = nullptr);
// The drawing size of an inline svg: inline style, then attributes, then the computed size, the viewBox ratio
// filling a missing side; 225 x 112.5 pt when nothing is known; each side at least 1 pt.
std::pair<types::Pt, types::Pt> resolve_svg_dimensions(std::optional<types::Pt> inline_width,
                                                       std::optional<types::Pt> inline_height,
                                                       std::optional<std::string_view> width_attribute,
                                                       std::optional<std::string_view> height_attribute,
                                                       std::optional<std::string_view> view_box,
                                                       const style::ComputedStyle& style);

// The column span of a colspan attribute: digits with an optional "+", 0 and unreadable values giving 1, capped
// at the table's column limit.
std::uint32_t parse_colspan(std::optional<std::string_view> value);
// The scope of a th: "Column" by default, the known keywords in their written forms, anything else as written.
std::string th_scope(std::optional<std::string_view> value);

}  // namespace vellora::html::detail
