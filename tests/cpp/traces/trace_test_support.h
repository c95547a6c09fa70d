// Hand-built command lists for the trace tests.
#pragma once

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "canvas/command.h"
#include "types/pt.h"

namespace vellora::traces::testing {

using canvas::Command;
using types::Pt;

// Rounds half away from zero to whole milli-points before the cast truncates: 0.0625 gives 62.5 +
// 0.5 = 63, and -0.0625 gives -62.5 - 0.5 = -63.
inline Pt pt(double v) { return Pt::from_milli(static_cast<__int128>(v * 1000.0 + (v < 0 ? -0.5 : 0.5))); }

inline Command text(double x, double y, std::string t) { return canvas::DrawString{pt(x), pt(y), std::move(t)}; }
inline Command meta(std::string k, std::string v) { return canvas::Meta{std::move(k), std::move(v)}; }
// Only the role is set; every other BeginTag field keeps its default value.
inline Command tag(std::string role) {
  canvas::BeginTag t;
  t.role = std::move(role);
  return t;
}
inline Command end_tag() { return canvas::EndTag{}; }
// With no argument, the BeginArtifact carries std::nullopt as its subtype.
inline Command artifact(std::optional<std::string> subtype = std::nullopt) {
  return canvas::BeginArtifact{std::move(subtype)};
}
inline Command end_marked() { return canvas::EndMarkedContent{}; }
inline Command font_size(double s) { return canvas::SetFontSize{pt(s)}; }
inline Command font_name(std::string n) { return canvas::SetFontName{std::move(n)}; }
// scope_begin and scope_end are plain Meta commands that differ only in their key; both carry the
// value flowable.
inline Command scope_begin() { return meta("__vlr_diag_scope_begin", "flowable"); }
inline Command scope_end() { return meta("__vlr_diag_scope_end", "flowable"); }

}  // namespace vellora::traces::testing

#include <stdexcept>

#include "traces/value.h"

namespace vellora::traces::testing {

// The value under a key of a dict value; throws when absent so a test fails loudly.
inline const TraceValue& at(const TraceValue& v, const std::string& key) {
  // A value that is not a dict and a dict without the key end in the same out_of_range, whose
  // message includes the debug text of the whole value.
  const TraceDict* d = v.as_dict();
  const TraceValue* found = d != nullptr ? d->find(key) : nullptr;
  if (found == nullptr) throw std::out_of_range("no key " + key + " in " + trace_value_debug_text(v));
  return *found;
}
inline const TraceValue& at(const TraceValue& v, size_t i) { return v.as_list()->at(i); }
inline size_t len(const TraceValue& v) {
  // A list gives its element count; any other value is read as a dict and gives its number of
  // items.
  return v.as_list() != nullptr ? v.as_list()->size() : v.as_dict()->items.size();
}
inline std::vector<std::string> keys(const TraceValue& v) {
  std::vector<std::string> out;
  // Keys come back in the order the dict stores its items.
  for (const auto& [k, x] : v.as_dict()->items) out.emplace_back(k.view());
  return out;
}
// Short constructors for expected values, so assertions read as u(3) or s("x").
inline TraceValue u(uint64_t v) { return TraceValue::u64(v); }
inline TraceValue s(std::string v) { return TraceValue::text(std::move(v)); }
inline TraceValue f(float v) { return TraceValue::f32(v); }
inline TraceValue b(bool v) { return TraceValue::boolean(v); }

// Each inner vector becomes one Page, in order. The default size goes through pt, so the page is
// 595280 by 841890 milli-points.
inline canvas::Document document(std::vector<std::vector<canvas::Command>> pages, double w = 595.28,
                                 double h = 841.89) {
  canvas::Document d;
  d.page_size = types::Size{pt(w), pt(h)};
  for (auto& p : pages) d.pages.push_back(canvas::Page{std::move(p)});
  return d;
}

}  // namespace vellora::traces::testing
