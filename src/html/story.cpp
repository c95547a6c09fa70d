// The story builder: parse, style html and body, convert the body's children (text and inline elements in a row
// as one paragraph), group the items into boxes.
#include "html/story.h"

#include <algorithm>
#include <utility>

#include "base/stack.h"
#include "flowable/inline_block.h"
#include "flowable/line_break.h"
#include "flowable/paragraph.h"
#include "html/detail/convert.h"
#include "html/element_record.h"
#include "html/limits.h"
#include "html/select.h"
#include "html/text.h"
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

namespace {

using style::DisplayMode;

// What `<wbr>` adds to the text: U+200B ZERO WIDTH SPACE, a place a line may end inside a word.
constexpr std::string_view kWordBreakMark = "\xE2\x80\x8B";

// Whether the element is an HTML `wbr`; in SVG and MathML a `wbr` is an ordinary element holding content.
bool is_word_break(const Dom& dom, NodeId element) {
  return dom.name(element) == "wbr" && dom.element_namespace(element) == ElementNamespace::Html;
}

bool has_element_child(const Dom& dom, NodeId node) {
  for (NodeId child : dom.children(node)) {
    if (dom.is_element(child)) return true;
  }
  return false;
}

// Whether an element of this display leaves no box and lets its content join the parent's text.
bool joins_text(DisplayMode d) { return d == DisplayMode::Inline || d == DisplayMode::Contents; }

// Text and inline elements met in a row among a node's children, gathered into one paragraph: the raw text of
// each line, the style of each break that ends one, and the innermost element holding all non-blank text.
class InlineRun {
 public:
  explicit InlineRun(const style::ComputedStyle& parent) : parent_(parent) { lines_.emplace_back(); }

  // What a failed attempt to add an element must undo, the fixed elements it set aside included.
  struct Mark {
    size_t lines, chars, breaks, common, low, out_of_flow, fixed;
    bool seen;
  };
  Mark mark(const Converter& c) const {
    return {lines_.size(), lines_.back().size(), breaks_.size(), common_, low_, out_of_flow_.size(), c.fixed.size(),
            seen_};
  }
  void reset_to(Converter& c, const Mark& m) {
    out_of_flow_.resize(m.out_of_flow);
    c.fixed.resize(m.fixed);
    lines_.resize(m.lines);
    lines_.back().resize(m.chars);
    breaks_.resize(m.breaks);
    path_.clear();
    common_ = m.common;
    low_ = m.low;
    seen_ = m.seen;
  }

  void add_text(std::string_view text) {
    lines_.back().append(text);
    if (text.empty() || flowable::trim_breaking_white_space(text).empty()) return;
    // In document order the deepest element two pieces of text share is the shallowest point passed between
    // them, so the holder is found without comparing paths.
    if (!seen_) {
      holder_ = path_;
      common_ = path_.size();
      seen_ = true;
    } else {
      common_ = std::min({common_, low_, path_.size()});
    }
    low_ = path_.size();
  }

  // Adds the element (prepared, displayed inline, not a picture) with its content; false when it holds
  // something other than inline text, and then the caller resets the run.
  bool add_element(Converter& c, NodeId element, PreparedElement& prepared) {
    const style::ComputedStyle& style = *prepared.style;
    if (prepared.record.tag == "br" && in_replaced_namespace(c.dom, element)) {
      lines_.emplace_back();
      breaks_.push_back(prepared.style);
      return true;
    }
    if (is_word_break(c.dom, element)) {
      // Not text of its own: it marks nothing unless it stands inside a word, and then normalising keeps it.
      lines_.back().append(kWordBreakMark);
      return true;
    }
    if (!c.holds_non_inline.empty() && c.holds_non_inline[element]) return false;
    if (base::stack_headroom_below(kMinConvertStackHeadroomBytes)) return false;
    // In a split block an inline element's generated text is no more drawn than in the block's paragraph.
    std::string before, after;
    if (!c.split_white_space) {
      before = pseudo_text_for(c, prepared.record, style, c.ancestors, style::PseudoElement::Before);
      after = pseudo_text_for(c, prepared.record, style, c.ancestors, style::PseudoElement::After);
    }
    AncestorScope scope(c, std::move(prepared.record), element);
    path_.push_back(prepared.style);
    add_text(before);
    bool inline_only = true;
    for (NodeId child : c.dom.children(element)) {
      if (c.dom.kind(child) == NodeKind::Text) {
        add_text(c.dom.text(child));
        continue;
      }
      if (!c.dom.is_element(child) || never_drawn(c.dom.name(child))) continue;
      PreparedElement inner = prepare_element(c, child, style);
      const DisplayMode d = inner.style->display;
      if (d == DisplayMode::None) continue;
      if (inner.leaves_text) {
        add_out_of_flow(prepared_element_items(c, child, style, std::move(inner)));
        continue;
      }
      if (!joins_text(d) || is_picture(c.dom, child) || !add_element(c, child, inner)) {
        inline_only = false;
        break;
      }
    }
    if (!inline_only) {
      if (c.holds_non_inline.empty()) c.holds_non_inline.resize(c.dom.node_count());
      c.holds_non_inline[element] = true;
      return false;
    }
    add_text(after);
    path_.pop_back();
    low_ = std::min(low_, path_.size());
    return true;
  }

  static bool is_picture(const Dom& dom, NodeId element) {
    const std::string_view tag = dom.name(element);
    return (tag == "img" || tag == "svg") && in_replaced_namespace(dom, element);
  }

  // Whether the run holds text or a break, so generated text may join it.
  bool holds_text() const { return seen_ || !breaks_.empty(); }
  // Generated text at the run's start or end: not the author's, so it never changes which element's style the
  // run takes, but text all the same where breaks ask whether a line holds any.
  void open_with(std::string_view text) { lines_.front().insert(0, text); }
  void close_with(std::string_view text) { lines_.back().append(text); }

  // An element that left the text: placed before the run's paragraph, so its static position is the text's top.
  void add_out_of_flow(std::vector<LayoutItem> items) {
    for (LayoutItem& item : items) out_of_flow_.push_back(std::move(item));
  }

  // The run's paragraph, with a one-line spacer for each break that follows no text on its line, other than
  // the first after the last text unless that text ends in a kept line feed; then the run starts over.
  void flush(Converter& c, std::vector<LayoutItem>& out) {
    for (LayoutItem& item : out_of_flow_) out.push_back(std::move(item));
    out_of_flow_.clear();
    if (breaks_.empty() && lines_.front().empty()) return;
    const style::ComputedStyle& style = seen_ && common_ > 0 ? *holder_[common_ - 1] : parent_;
    const style::WhiteSpaceMode white_space = c.split_white_space.value_or(style.white_space);
    SpanTimer normalize(c.timing());
    size_t first = lines_.size();
    size_t last = 0;
    for (size_t i = 0; i < lines_.size(); ++i) {
      lines_[i] = normalize_text(lines_[i], white_space);
      if (lines_[i].empty()) continue;
      if (first == lines_.size()) first = i;
      last = i;
    }
    c.span("story.text.normalize", normalize);
    if (first == lines_.size()) {
      for (const style::SharedStyle& br : breaks_) add_spacer(*br, out);
    } else {
      for (size_t i = 0; i < first; ++i) add_spacer(*breaks_[i], out);
      // A kept line feed at the text's end closes its last line, so a break after it opens a line of its own.
      const size_t spacers_from =
          keeps_white_space(white_space) && lines_[last].ends_with('\n') ? last : last + 1;
      std::string text = std::move(lines_[first]);
      for (size_t i = first + 1; i <= last; ++i) {
        text.push_back('\n');
        text.append(lines_[i]);
      }
      ParagraphOptions options;
      options.role = "P";
      options.timed = true;
      options.white_space = white_space;
      out.push_back(element_paragraph(c, std::move(text), style, options));
      for (size_t i = spacers_from; i < breaks_.size(); ++i) add_spacer(*breaks_[i], out);
    }
    lines_.resize(1);
    lines_.front().clear();
    breaks_.clear();
    seen_ = false;
    common_ = low_ = 0;
  }

 private:
  // A break after a break, a block or nothing: an empty line, with the flex values a break's items carry.
  static void add_spacer(const style::ComputedStyle& br, std::vector<LayoutItem>& out) {
    for (LayoutItem& item : line_break_items(br)) {
      item.flex_grow = br.flex_grow;
      item.flex_shrink = br.flex_shrink;
      item.order = br.order;
      out.push_back(std::move(item));
    }
  }

  const style::ComputedStyle& parent_;
  std::vector<std::string> lines_;
  std::vector<style::SharedStyle> breaks_;
  std::vector<style::SharedStyle> path_;    // the styles of the run's open elements, outermost first
  std::vector<style::SharedStyle> holder_;  // the same at the first non-blank text
  std::vector<LayoutItem> out_of_flow_;     // the converted elements that left the run's text
  size_t common_ = 0;                                 // how many of those hold all non-blank text so far
  size_t low_ = 0;                                    // the fewest open elements since the last non-blank text
  bool seen_ = false;                                 // non-blank text met
};

}  // namespace

types::Pt white_space_width(const Converter& c, const style::ComputedStyle& style) {
  const flowable::Paragraph p = flowable::Paragraph(" ").with_style(style.to_text_style()).with_font_registry(c.fonts);
  return p.measure_text_width(" ");
}

std::vector<LayoutItem> collect_children(Converter& c, NodeId node, const style::ComputedStyle& parent_style,
                                         RunEdges* edges) {
  return collect_children(c, c.dom.children(node), parent_style, edges);
}

std::vector<LayoutItem> collect_children(Converter& c, std::span<const NodeId> children,
                                         const style::ComputedStyle& parent_style, RunEdges* edges) {
  std::vector<LayoutItem> out;
  InlineRun run(parent_style);
  // The first run flushed is the first item; the generated text opening the items joins it only there.
  bool first_run = true;
  auto open_first_run = [&] {
    if (edges != nullptr && first_run && !edges->before.empty() && run.holds_text()) {
      run.open_with(edges->before);
      edges->before_joined = true;
    }
    first_run = false;
  };
  // Whether white space alone stands between the last item and the next one; its width, measured once asked.
  bool blank = false;
  std::optional<types::Pt> space;
  for (NodeId child : children) {
    if (c.dom.kind(child) == NodeKind::Text) {
      c.count("story.text_nodes", "count", 1);
      const std::string_view text = c.dom.text(child);
      if (!text.empty() && flowable::trim_breaking_white_space(text).empty()) blank = true;
      run.add_text(text);
      continue;
    }
    if (!c.dom.is_element(child) || never_drawn(c.dom.name(child)) ||
        base::stack_headroom_below(kMinConvertStackHeadroomBytes)) {
      continue;
    }
    PreparedElement prepared = prepare_element(c, child, parent_style);
    const DisplayMode d = prepared.style->display;
    if (d == DisplayMode::None) continue;
    if (prepared.leaves_text) {
      run.add_out_of_flow(prepared_element_items(c, child, parent_style, std::move(prepared)));
      continue;
    }
    if (joins_text(d) && !InlineRun::is_picture(c.dom, child)) {
      InlineRun::Mark mark = run.mark(c);
      if (run.add_element(c, child, prepared)) continue;
      run.reset_to(c, mark);
      // The attempt may have moved the record into the ancestor list.
      prepared = prepare_element(c, child, parent_style);
    }
    const size_t before = out.size();
    open_first_run();
    run.flush(c, out);
    if (out.size() != before) blank = false;
    for (LayoutItem& item : prepared_element_items(c, child, parent_style, std::move(prepared))) {
      if (blank && item.kind == LayoutKind::InlineBlock && !out.empty() && out.back().kind == LayoutKind::InlineBlock) {
        if (!space) space = white_space_width(c, parent_style);
        item.space_before = *space;
      }
      blank = false;
      out.push_back(std::move(item));
    }
  }
  open_first_run();
  if (edges != nullptr && !edges->after.empty() && run.holds_text()) {
    run.close_with(edges->after);
    edges->after_joined = true;
  }
  run.flush(c, out);
  return out;
}

void collect_visible_text(Converter& c, NodeId element, const style::ComputedStyle& style, std::string& out) {
  if (!has_element_child(c.dom, element)) {
    collect_text(c.dom, element, out);
    return;
  }
  for (NodeId child : c.dom.children(element)) {
    if (c.dom.kind(child) == NodeKind::Text) {
      out.append(c.dom.text(child));
      continue;
    }
    if (!c.dom.is_element(child)) continue;
    std::string_view name = c.dom.name(child);
    if (never_drawn(name)) continue;
    if (name == "br") {
      out.push_back('\n');
      continue;
    }
    if (is_word_break(c.dom, child)) {
      out.append(kWordBreakMark);
      continue;
    }
    if (base::stack_headroom_below(kMinConvertStackHeadroomBytes)) continue;
    style::ElementInfo record = c.record(child);
    style::SharedStyle child_style = c.styles.compute(record, style, c.dom.attribute(child, "style"), c.ancestors);
    if (child_style->display == DisplayMode::None) continue;
    if (c.without_positioned_text && (child_style->position == style::PositionMode::Absolute ||
                                      child_style->position == style::PositionMode::Fixed)) {
      continue;
    }
    if (take_out_of_flow(c, child, record, child_style, style)) continue;
    AncestorScope scope(c, std::move(record), child);
    collect_visible_text(c, child, *child_style, out);
  }
}

std::string visible_text(Converter& c, NodeId element, const style::ComputedStyle& style,
                         style::WhiteSpaceMode mode) {
  if (!has_element_child(c.dom, element)) return extract_text(c.dom, element, mode);
  std::string raw;
  collect_visible_text(c, element, style, raw);
  return normalize_text(raw, mode);
}

}  // namespace detail

std::vector<flowable::BoxedFlowable> layout_children_to_flowables(std::vector<LayoutItem> items,
                                                                  std::optional<types::Pt> min_line_height,
                                                                  std::uint8_t text_align) {
  // The floor fills a box's height with a run that is all of its content, so vertical-align places the boxes
  // within the box; a run beside other content takes its lines' own heights and leaves room for the rest.
  if (min_line_height && std::any_of(items.begin(), items.end(),
                                     [](const LayoutItem& i) { return i.kind != LayoutKind::InlineBlock; })) {
    min_line_height.reset();
  }
  std::vector<flowable::BoxedFlowable> out;
  std::vector<std::pair<flowable::BoxedFlowable, flowable::VerticalAlign>> run;
  std::vector<types::Pt> spaces;  // kept only once some white space separates two boxes of the run
  auto close_run = [&] {
    if (run.empty()) return;
    auto line = flowable::InlineBlockLayoutFlowable::new_pt(std::move(run), types::Pt::zero(), min_line_height);
    line.text_align = text_align;
    if (!spaces.empty()) {
      spaces.resize(line.items.size());
      line.spaces = std::move(spaces);
    }
    out.push_back(std::make_unique<flowable::InlineBlockLayoutFlowable>(std::move(line)));
    run.clear();
    spaces.clear();
  };
  for (LayoutItem& item : items) {
    if (item.kind == LayoutKind::InlineBlock) {
      if (!run.empty() && item.space_before > types::Pt()) {
        spaces.resize(run.size());
        spaces.push_back(item.space_before);
      }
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
  // The page driver draws the fixed elements of the top level on every page.
  for (LayoutItem& item : c.fixed) {
    if (item.flowable) items.push_back(std::move(item));
  }
  c.count("story.items", "layout_items", items.size());

  detail::SpanTimer t(c.timing());
  Story story =
      layout_children_to_flowables(std::move(items), std::nullopt, static_cast<std::uint8_t>(current->text_align));
  c.span("story.flowables", t);
  c.count("story.flowables", "flowables", story.size());
  return story;
}

}  // namespace vellora::html
