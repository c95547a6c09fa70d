// Block containers: an element's box around its child items, or nothing when the element draws nothing.
#include <cmath>
#include <utility>

#include "html/detail/convert.h"
#include "html/limits.h"

namespace vellora::html::detail {

namespace {

bool is_zero_points(const flowable::LengthSpec& l) {
  return l.kind == flowable::LengthSpec::Kind::Points && l.pt == types::Pt::zero();
}

// True when the element has no box decoration of its own: no size, colour, paint, clip, shadow, filter, blend
// mode, radius or border. A zero written in another unit (0%, 0em) counts as set.
bool draws_nothing(const style::ComputedStyle& s) {
  if (s.width.kind != flowable::LengthSpec::Kind::Auto || s.height.kind != flowable::LengthSpec::Kind::Auto) {
    return false;
  }
  if (s.background || s.background_paint || s.clip_path_inset || s.box_shadow) return false;
  if (s.paint_filter || s.backdrop_filter) return false;
  if (s.mix_blend_mode != types::MixBlendMode::Normal) return false;
  for (const auto& r : s.border_radius) {
    if (!is_zero_points(r)) return false;
  }
  for (size_t i = 0; i < 4; ++i) {
    if (!is_zero_points(s.border_width[i])) return false;
  }
  return true;
}

// A filter that changes nothing (no blur, saturate 1) is left out.
std::optional<types::PaintFilterSpec> effective_filter(const std::optional<types::PaintFilterSpec>& f) {
  if (!f) return std::nullopt;
  if (f->blur_radius > types::Pt::zero() || std::fabs(f->saturate - 1.0f) > 0.000001f) return f;
  return std::nullopt;
}

flowable::BoxEdges edges(const style::BoxEdges& e) { return {e.top, e.right, e.bottom, e.left}; }

bool establishes_containing_block(const style::ComputedStyle& s) {
  return s.position != style::PositionMode::Static || !s.transform.empty();
}

// The content height of a box whose height is a positive length in points: under border-box the height less the
// vertical borders and padding. None for other heights, or when a border or padding needs the containing width.
std::optional<types::Pt> fixed_content_height(const style::ComputedStyle& s) {
  using K = flowable::LengthSpec::Kind;
  if (s.height.kind != K::Points || s.height.pt <= types::Pt::zero()) return std::nullopt;
  if (s.box_sizing != types::BoxSizingMode::BorderBox) return s.height.pt;
  types::Pt h = s.height.pt;
  for (const flowable::LengthSpec* l :
       {&s.border_width.top, &s.border_width.bottom, &s.padding.top, &s.padding.bottom}) {
    if (l->kind == K::Percent || (l->kind == K::Calc && l->calc.percent != 0.0f)) return std::nullopt;
    h = h - l->resolve_height(types::Pt::zero(), s.font_size, s.root_font_size);
  }
  if (h <= types::Pt::zero()) return std::nullopt;
  return h;
}

}  // namespace

std::unique_ptr<flowable::ContainerFlowable> styled_container(std::vector<flowable::BoxedFlowable> children,
                                                              const style::ComputedStyle& style) {
  auto box = std::make_unique<flowable::ContainerFlowable>(
      flowable::ContainerFlowable::new_pt(std::move(children), style.font_size, style.root_font_size));
  box->paint_filter = effective_filter(style.paint_filter);
  box->backdrop_filter = effective_filter(style.backdrop_filter);
  box->transform = style.transform;
  box->box_shadow = style.box_shadow;
  box->background_paint = style.background_paint;
  box->background_color = style.background;
  box->sides = flowable::SharedValue<flowable::BoxSides>::interned(
      {edges(style.margin), edges(style.border_width), edges(style.padding), style.border_radius,
       style.resolved_border_colors(style.color), style.transform_origin});
  box->width = style.width;
  box->max_width = style.max_width;
  box->height = style.height;
  box->clip_path_inset = style.clip_path_inset;
  box->pagination_spec = style.pagination;
  take_edge_breaks(*box);
  box->box_sizing = style.box_sizing;
  box->overflow = style.overflow;
  box->establishes_containing_block = establishes_containing_block(style);
  box->mix_blend_mode = style.mix_blend_mode;
  return box;
}

LayoutItem styled_item(flowable::BoxedFlowable box, const style::ComputedStyle& style) {
  LayoutItem item = block_item(std::move(box), definite_basis(style.flex_basis));
  item.flex_grow = style.flex_grow;
  item.flex_shrink = style.flex_shrink;
  return item;
}

std::unique_ptr<flowable::ContainerFlowable> container_flowable_with_role(std::vector<LayoutItem> items,
                                                                         const style::ComputedStyle& style,
                                                                         std::optional<std::string_view> role) {
  if (items.empty() && draws_nothing(style)) {
    const auto& pg = style.pagination;
    if (pg.break_before != flowable::BreakAfter::Page && pg.break_after != flowable::BreakAfter::Page) {
      return nullptr;
    }
    // An empty element with a forced page break keeps the break, and nothing else of its box.
    auto box = std::make_unique<flowable::ContainerFlowable>(
        flowable::ContainerFlowable::new_pt({}, style.font_size, style.root_font_size));
    box->transform = style.transform;
    flowable::BoxSides sides;
    sides.transform_origin = style.transform_origin;
    box->sides = flowable::SharedValue<flowable::BoxSides>::interned(std::move(sides));
    box->pagination_spec = style.pagination;
    box->establishes_containing_block = establishes_containing_block(style);
    if (role) box->tag_role = shared_role(*role);
    return box;
  }
  auto box = styled_container(layout_children_to_flowables(std::move(items), fixed_content_height(style),
                                                           static_cast<std::uint8_t>(style.text_align)),
                              style);
  if (role) box->tag_role = shared_role(*role);
  return box;
}

flowable::SharedString shared_role(std::string_view role) {
  // Per thread, so batch threads never contend for one count; the roles are a small closed set.
  thread_local std::vector<flowable::SharedString> roles;
  for (const flowable::SharedString& r : roles) {
    if (*r == role) return r;
  }
  auto made = std::make_shared<const std::string>(role);
  if (roles.size() < kMaxSharedRoles) roles.push_back(made);
  return made;
}

void take_edge_breaks(flowable::PaginationSpec& own, const flowable::Flowable* first, const flowable::Flowable* last) {
  if (first && first->pagination().break_before == flowable::BreakAfter::Page) {
    own.break_before = flowable::BreakAfter::Page;
  }
  if (last && last->pagination().break_after == flowable::BreakAfter::Page) {
    own.break_after = flowable::BreakAfter::Page;
  }
}

void take_edge_breaks(flowable::ContainerFlowable& box) {
  const size_t n = box.children.in_flow_count();
  if (n == 0) return;
  take_edge_breaks(box.pagination_spec, box.children.in_flow(0), box.children.in_flow(n - 1));
}

std::vector<LayoutItem> container_flowables_with_role(std::vector<LayoutItem> items,
                                                      const style::ComputedStyle& style,
                                                      std::optional<std::string_view> role) {
  auto box = container_flowable_with_role(std::move(items), style, role);
  std::vector<LayoutItem> out;
  if (!box) return out;
  out.push_back(styled_item(std::move(box), style));
  return out;
}

}  // namespace vellora::html::detail
