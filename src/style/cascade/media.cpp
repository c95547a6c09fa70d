// Three-valued media query evaluation: a query whose condition cannot be answered is unsupported and never
// matches, and a `not` qualifier applies only to a query that passed its type test.
#include "style/cascade/media.h"

#include <cmath>
#include <cstddef>

#include "css/limits.h"
#include "css/values.h"

namespace vellora::style {

namespace {

using types::Pt;

// The first comparison of `start op name` is read as `name mirrored-op start`.
css::MediaOp mirrored(css::MediaOp op) {
  // An interval like `100px < width < 200px` stores Lt with 100px as its first comparison;
  // mirroring gives Gt, so that half is tested as width > 100px.
  switch (op) {
    case css::MediaOp::Lt: return css::MediaOp::Gt;
    case css::MediaOp::Le: return css::MediaOp::Ge;
    case css::MediaOp::Gt: return css::MediaOp::Lt;
    case css::MediaOp::Ge: return css::MediaOp::Le;
    case css::MediaOp::Eq: return css::MediaOp::Eq;
  }
  return op;
}

MediaMatch from_bool(bool b) { return b ? MediaMatch::Yes : MediaMatch::No; }

MediaMatch feature_matches(const css::MediaFeature& f, Pt width, Pt height) {
  switch (f.kind) {
    case css::MediaFeature::Kind::Plain:
      // A plain feature such as `(width: 600px)` is tested as exact equality with the viewport
      // side.
      return media_feature_compare(f.name, f.standard, css::MediaOp::Eq, f.value, width, height);
    // A bare feature such as `(width)` is not evaluated.
    case css::MediaFeature::Kind::Boolean: return MediaMatch::Unsupported;
    case css::MediaFeature::Kind::Range:
      return media_feature_compare(f.name, f.standard, f.op, f.value, width, height);
    case css::MediaFeature::Kind::Interval: {
      // Both halves must be answerable: an Unsupported half makes the interval Unsupported even
      // when the other half is No.
      const MediaMatch first = media_feature_compare(f.name, f.standard, mirrored(f.op), f.value, width, height);
      if (first == MediaMatch::Unsupported) return first;
      const MediaMatch second = media_feature_compare(f.name, f.standard, f.op2, f.end, width, height);
      if (second == MediaMatch::Unsupported) return second;
      return from_bool(first == MediaMatch::Yes && second == MediaMatch::Yes);
    }
  }
  return MediaMatch::Unsupported;
}

// The parser already keeps conditions deeper than the cap as raw tokens; the depth check also bounds the
// recursion for trees built by other code.
MediaMatch condition_matches(const css::MediaCondition& c, Pt width, Pt height, std::size_t depth) {
  // A tree past the depth cap is Unsupported rather than No, so it cannot match under `not`
  // either.
  if (depth > css::kMaxMediaDepth) return MediaMatch::Unsupported;
  switch (c.kind) {
    case css::MediaCondition::Kind::Feature: return feature_matches(c.feature, width, height);
    case css::MediaCondition::Kind::Not: {
      if (c.children.empty()) return MediaMatch::Unsupported;
      const MediaMatch inner = condition_matches(c.children.front(), width, height, depth + 1);
      // An unanswerable inner condition stays unanswerable; only Yes and No are flipped.
      if (inner == MediaMatch::Unsupported) return inner;
      return from_bool(inner == MediaMatch::No);
    }
    case css::MediaCondition::Kind::And:
      for (const auto& child : c.children) {
        const MediaMatch m = condition_matches(child, width, height, depth + 1);
        // The first child that is not Yes decides, so And(No, Unsupported) is No while
        // And(Unsupported, No) is Unsupported; an And without children is Yes.
        if (m != MediaMatch::Yes) return m;
      }
      return MediaMatch::Yes;
    case css::MediaCondition::Kind::Or:
      for (const auto& child : c.children) {
        const MediaMatch m = condition_matches(child, width, height, depth + 1);
        // The first child that is not No decides, and an Or without children is No.
        if (m != MediaMatch::No) return m;
      }
      return MediaMatch::No;
    case css::MediaCondition::Kind::Raw: return MediaMatch::Unsupported;
  }
  return MediaMatch::Unsupported;
}

bool type_passes(const std::string& type, bool prefer_print) {
  // Any type besides all, print and screen fails; screen passes only while the sheet has no print
  // query.
  if (type == "all" || type == "print") return true;
  return !prefer_print && type == "screen";
}

void count(const debug::DebugLogger* log, std::string_view name) {
  // A null logger is allowed and skips counting.
  if (log) log->increment(name, 1);
}

}  // namespace

MediaMatch media_feature_compare(std::string_view name, bool standard, css::MediaOp op, const css::MediaValue& value,
                                 Pt viewport_width, Pt viewport_height) {
  // Only features marked standard are evaluated, and only four names: width and device-width read
  // the viewport width, height and device-height its height.
  if (!standard) return MediaMatch::Unsupported;
  Pt dimension;
  if (name == "width" || name == "device-width") {
    dimension = viewport_width;
  } else if (name == "height" || name == "device-height") {
    dimension = viewport_height;
  } else {
    return MediaMatch::Unsupported;
  }
  if (value.kind != css::MediaValue::Kind::Length) return MediaMatch::Unsupported;
  const std::optional<float> px = css::to_css_px(value.length);
  if (!px) return MediaMatch::Unsupported;
  // One CSS pixel is 0.75 pt, so 800px gives 600 pt; a non-finite result is compared as 0.
  const float points = *px * 0.75f;
  const Pt limit = std::isfinite(points) ? Pt::from_f32(points) : Pt::zero();
  switch (op) {
    case css::MediaOp::Eq: return from_bool(dimension == limit);
    case css::MediaOp::Gt: return from_bool(dimension > limit);
    case css::MediaOp::Ge: return from_bool(dimension >= limit);
    case css::MediaOp::Lt: return from_bool(dimension < limit);
    case css::MediaOp::Le: return from_bool(dimension <= limit);
  }
  return MediaMatch::Unsupported;
}

MediaMatch media_condition_matches(const css::MediaCondition& condition, Pt viewport_width, Pt viewport_height) {
  return condition_matches(condition, viewport_width, viewport_height, 0);
}

bool media_list_matches(const std::vector<css::MediaQuery>& queries, Pt viewport_width, Pt viewport_height,
                        bool prefer_print, const debug::DebugLogger* log) {
  // A 0 by 0 viewport gives nothing to test against, so every list applies; extract_css_page_setup
  // passes that size when it is given no viewport.
  if ((viewport_width == Pt::zero() && viewport_height == Pt::zero()) || queries.empty()) return true;
  for (const css::MediaQuery& query : queries) {
    if (!type_passes(query.type, prefer_print)) {
      count(log, "css.media.unmatched");
      continue;
    }
    MediaMatch m = query.condition ? media_condition_matches(*query.condition, viewport_width, viewport_height)
                                   : MediaMatch::Yes;
    // Unsupported is caught before the `not` qualifier, so `not` never turns an unanswerable query
    // into a match.
    if (m == MediaMatch::Unsupported) {
      count(log, "css.media.unsupported");
      continue;
    }
    if (query.qualifier == css::MediaQuery::Qualifier::Not) m = from_bool(m == MediaMatch::No);
    // The first matching query returns at once; queries after it are neither evaluated nor
    // counted.
    if (m == MediaMatch::Yes) {
      count(log, "css.media.matched");
      return true;
    }
    count(log, "css.media.unmatched");
  }
  return false;
}

bool stylesheet_has_print_media(const std::vector<css::Rule>& rules) {
  // An explicit stack of rule lists keeps deep @media nesting off the call stack.
  std::vector<const std::vector<css::Rule>*> pending{&rules};
  while (!pending.empty()) {
    const std::vector<css::Rule>* list = pending.back();
    pending.pop_back();
    for (const css::Rule& rule : *list) {
      if (rule.kind != css::Rule::Kind::Media || !rule.media) continue;
      for (const css::MediaQuery& query : rule.media->queries) {
        if (query.type == "print") return true;
      }
      // The nested list is queued whatever its own queries say, so a print query at any depth is
      // found.
      pending.push_back(&rule.media->rules);
    }
  }
  return false;
}

}  // namespace vellora::style
