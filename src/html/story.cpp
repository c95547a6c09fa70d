// The story builder: parse, style html and body, convert the body's children, group the items into boxes.
#include "html/story.h"

#include <utility>

#include "flowable/inline_block.h"
#include "html/detail/convert.h"
#include "html/element_record.h"
#include "html/select.h"
#include "style/cascade/resolver.h"

namespace vellora::html {

namespace detail {

style::ElementInfo Converter::record(NodeId element) {
  auto parent = dom.parent(element);
  if (!resolver.has_sibling_selectors() || !parent) return element_info(dom, element, false);
  std::uint64_t index = dom.element_index(element);
  std::uint64_t count = dom.element_sibling_count(element);
  style::PrecedingSiblings siblings;
  if (index > 1) {
    auto& list = sibling_lists[*parent];
    if (!list) list = sibling_records(dom, *parent);
    siblings = style::PrecedingSiblings(list, index - 1);
  }
  return element_info_basic(dom, element, index, count, dom.is_root(element), std::move(siblings));
}

LayoutItem block_item(flowable::BoxedFlowable box, std::optional<flowable::LengthSpec> basis) {
  LayoutItem item;
  item.flowable = std::move(box);
  item.flex_basis = std::move(basis);
  return item;
}

std::vector<LayoutItem> collect_children(Converter& c, NodeId node, const style::ComputedStyle& parent_style) {
  std::vector<LayoutItem> out;
  for (NodeId child : c.dom.children(node)) {
    std::vector<LayoutItem> items = node_to_flowables(c, child, parent_style);
    for (LayoutItem& item : items) out.push_back(std::move(item));
  }
  return out;
}

}  // namespace detail

std::vector<flowable::BoxedFlowable> layout_children_to_flowables(std::vector<LayoutItem> items,
                                                                  std::optional<types::Pt> min_line_height) {
  std::vector<flowable::BoxedFlowable> out;
  std::vector<std::pair<flowable::BoxedFlowable, flowable::VerticalAlign>> run;
  auto close_run = [&] {
    if (run.empty()) return;
    auto line = flowable::InlineBlockLayoutFlowable::new_pt(std::move(run), types::Pt::zero(), min_line_height);
    out.push_back(std::make_unique<flowable::InlineBlockLayoutFlowable>(std::move(line)));
    run.clear();
  };
  for (LayoutItem& item : items) {
    if (item.kind == LayoutKind::InlineBlock) {
      run.emplace_back(std::move(item.flowable), item.align);
    } else {
      close_run();
      out.push_back(std::move(item.flowable));
    }
  }
  close_run();
  return out;
}

base::Result<Story, ParseError> html_to_story_with_resolver_and_fonts_and_report(
    std::string_view html, const style::StyleResolver& resolver, std::shared_ptr<const font::FontRegistry> fonts,
    std::shared_ptr<const assets::AssetBundle> bundle, glyph_report::GlyphReport* glyph_report,
    bool svg_form_xobjects, bool svg_raster_fallback, const std::optional<perf::PerfLogger>& perf,
    std::optional<std::uint64_t> doc_index) {
  detail::SpanTimer parse_timer(perf.has_value());
  auto parsed = Dom::parse(html);
  // An empty story would pass for a rendered document, so the caller hears why there is none.
  if (!parsed) return base::make_error(std::move(parsed).error());
  return html_to_story_from_dom(*parsed, resolver, std::move(fonts), std::move(bundle), glyph_report,
                                svg_form_xobjects, svg_raster_fallback, perf, doc_index, parse_timer.elapsed_ms());
}

Story html_to_story_from_dom(const Dom& dom, const style::StyleResolver& resolver,
                             std::shared_ptr<const font::FontRegistry> fonts,
                             std::shared_ptr<const assets::AssetBundle> bundle, glyph_report::GlyphReport* glyph_report,
                             bool svg_form_xobjects, bool svg_raster_fallback, const std::optional<perf::PerfLogger>& perf,
                             std::optional<std::uint64_t> doc_index, std::optional<double> parse_ms) {
  const perf::PerfLogger* logger = perf ? &*perf : nullptr;
  detail::Converter c(dom, resolver);
  c.fonts = std::move(fonts);
  c.bundle = std::move(bundle);
  c.glyph_report = glyph_report;
  c.svg_form_xobjects = svg_form_xobjects;
  c.svg_raster_fallback = svg_raster_fallback;
  c.perf = logger;
  c.doc_id = doc_index;

  if (logger) {
    if (parse_ms) logger->log_span_ms("story.parse_html", doc_index, *parse_ms);
    // Every node below the document node; the doctype, which the snapshot keeps only as a flag, counts too.
    std::uint64_t nodes = dom.node_count() - 1 + (dom.has_doctype() ? 1 : 0);
    logger->log_counts("story.nodes", doc_index, {{"nodes", nodes}, {"elements", dom.elements().size()}});
  }

  // Heap-held, like every style on the walk, so deep documents keep stack frames small.
  style::SharedStyle current = std::make_shared<const style::ComputedStyle>(resolver.default_style());
  c.styles.adopt(current);
  const bool with_siblings = resolver.has_sibling_selectors();

  if (auto html_el = select_first(dom, Dom::document(), "html")) {
    detail::SpanTimer t(c.timing());
    style::ElementInfo record = element_info(dom, *html_el, with_siblings);
    auto inline_style = dom.attribute(*html_el, "style");
    current = c.styles.compute(record, *current, inline_style, c.ancestors);
    c.ancestors.push_back(std::move(record));
    c.span("story.style.root", t);
  }

  std::vector<LayoutItem> items;
  if (auto body = select_first(dom, Dom::document(), "body")) {
    style::ElementInfo record = element_info(dom, *body, with_siblings);
    auto inline_style = dom.attribute(*body, "style");
    detail::SpanTimer t(c.timing());
    current = c.styles.compute(record, *current, inline_style, c.ancestors);
    c.ancestors.push_back(std::move(record));
    c.span("story.style.body", t);
    detail::SpanTimer collect(c.timing());
    items = detail::collect_children(c, *body, *current);
    c.span("story.collect", collect);
  } else {
    detail::SpanTimer collect(c.timing());
    items = detail::collect_children(c, Dom::document(), *current);
    c.span("story.collect", collect);
  }
  c.count("story.items", "layout_items", items.size());

  detail::SpanTimer t(c.timing());
  Story story = layout_children_to_flowables(std::move(items), std::nullopt);
  c.span("story.flowables", t);
  c.count("story.flowables", "flowables", story.size());
  return story;
}

}  // namespace vellora::html
