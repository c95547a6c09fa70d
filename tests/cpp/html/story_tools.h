// Shared helpers of the story tests: a resolver from CSS, HTML to story, and a compact dump of a story's boxes
// (kinds, roles, texts) so expectations read as one line.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "flowable/container.h"
#include "flowable/flex.h"
#include "flowable/inline_block.h"
#include "flowable/leaf.h"
#include "flowable/list_item.h"
#include "flowable/meta.h"
#include "flowable/paragraph.h"
#include "flowable/positioned.h"
#include "html/story.h"
#include "style/cascade/resolver.h"

namespace vellora::html::testing {

inline style::StyleResolver resolver(std::string_view css = "") {
  return style::StyleResolver::new_with_debug_and_viewport(css, std::nullopt, std::nullopt);
}

inline Story story(std::string_view html, std::string_view css = "",
                   std::shared_ptr<const font::FontRegistry> fonts = nullptr,
                   glyph_report::GlyphReport* report = nullptr,
                   const std::optional<perf::PerfLogger>& perf = std::nullopt) {
  style::StyleResolver r = resolver(css);
  return html_to_story_with_resolver_and_fonts_and_report(html, r, std::move(fonts), nullptr, report, false, false,
                                                         perf, 7)
      .value();
}

inline std::string milli_text(types::Pt p) {
  int64_t m = p.to_milli();
  std::string s = std::to_string(m / 1000);
  int64_t frac = (m < 0 ? -m : m) % 1000;
  if (frac != 0) {
    std::string f = std::to_string(1000 + frac).substr(1);
    while (!f.empty() && f.back() == '0') f.pop_back();
    s += "." + f;
  }
  return s;
}

// para(ROLE)"text", box(ROLE){...}, meta{...}, rel{...}, abs(z=N){...}, fixed(z=N){...}, line[...],
// flex{...}, item{body}, spacer(H); kinds not listed give their debug name.
inline std::string dump(const flowable::Flowable& f);

template <class Boxes>
std::string dump_list(const Boxes& boxes, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (i) out += sep;
    out += dump(*boxes[i]);
  }
  return out;
}

inline std::string role_text(const std::shared_ptr<const std::string>& role) {
  return role ? "(" + *role + ")" : "";
}

inline std::string dump(const flowable::Flowable& f) {
  if (auto* p = dynamic_cast<const flowable::Paragraph*>(&f)) return "para" + role_text(p->tag_role) + "\"" + p->text() + "\"";
  if (auto* c = dynamic_cast<const flowable::ContainerFlowable*>(&f)) {
    return "box" + role_text(c->tag_role) + "{" + dump_list(c->children, ", ") + "}";
  }
  if (auto* m = dynamic_cast<const flowable::MetaFlowable*>(&f)) return "meta{" + dump(m->inner()) + "}";
  if (auto* r = dynamic_cast<const flowable::RelativePositionedFlowable*>(&f)) return "rel{" + dump(*r->inner) + "}";
  if (auto* a = dynamic_cast<const flowable::AbsolutePositionedFlowable*>(&f)) {
    return std::string(a->fixed ? "fixed" : "abs") + "(z=" + std::to_string(a->z) + "){" + dump(*a->inner) + "}";
  }
  if (auto* l = dynamic_cast<const flowable::InlineBlockLayoutFlowable*>(&f)) {
    std::string out = "line[";
    for (size_t i = 0; i < l->items.size(); ++i) {
      if (i) out += ", ";
      out += dump(*l->items[i].first);
    }
    return out + "]";
  }
  if (auto* x = dynamic_cast<const flowable::FlexFlowable*>(&f)) {
    std::string out = "flex{";
    for (size_t i = 0; i < x->items.size(); ++i) out += (i ? ", " : "") + dump(*x->items[i].flowable);
    return out + "}";
  }
  if (auto* li = dynamic_cast<const flowable::ListItemFlowable*>(&f)) return "item{" + dump(*li->body) + "}";
  if (auto* s = dynamic_cast<const flowable::Spacer*>(&f)) return "spacer(" + milli_text(s->height) + ")";
  return std::string(f.debug_name());
}

inline std::string dump(const Story& s) { return dump_list(s, " | "); }

// The box inside a metadata wrapper, or the box itself.
inline const flowable::Flowable& unwrap_meta(const flowable::Flowable& f) {
  if (auto* m = dynamic_cast<const flowable::MetaFlowable*>(&f)) return m->inner();
  return f;
}

// The box as the given kind, or null.
template <class T>
const T* as(const flowable::Flowable& f) {
  return dynamic_cast<const T*>(&f);
}

// The first picture of a story: its first box, or the first item of the line that box is.
inline const flowable::Flowable& picture_of(const Story& s) {
  const flowable::Flowable* f = &unwrap_meta(*s.at(0));
  if (auto* line = as<flowable::InlineBlockLayoutFlowable>(*f)) f = &unwrap_meta(*line->items.at(0).first);
  return *f;
}

// The dump with {img} and {svg} in an expectation standing for a picture's own line among the items.
inline std::string expand_pictures(std::string expected) {
  const std::pair<std::string, std::string> names[] = {{"{img}", "line[vellora::flowable::ImageFlowable]"},
                                                       {"{svg}", "line[vellora::flowable::SvgFlowable]"}};
  for (const auto& [name, dumped] : names) {
    for (size_t at; (at = expected.find(name)) != std::string::npos;) expected.replace(at, name.size(), dumped);
  }
  return expected;
}

// Milliseconds to build the story of the HTML and wrap its boxes at 450 x 700 pt.
inline double story_layout_ms(const std::string& html) {
  auto start = std::chrono::steady_clock::now();
  Story s = story(html);
  for (const auto& f : s) f->wrap(types::Pt::from_milli(450000), types::Pt::from_milli(700000));
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace vellora::html::testing
