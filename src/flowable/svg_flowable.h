// The SVG picture: a document compiled once for its box and replayed inline under a clip, or as a reusable form
// whose id is a digest of the source and the size.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "flowable/flowable.h"
#include "svg/svg.h"

namespace vellora::flowable {

// Copies share the compiled items and the role; nothing is ever recompiled.
struct SvgFlowable final : CloneAsCopy<SvgFlowable> {
  std::string source;
  std::optional<std::string> alt;
  PaginationSpec pagination_spec;
  std::shared_ptr<const std::vector<svg::CompiledItem>> compiled;
  types::Pt width;   // never negative
  types::Pt height;  // never negative
  std::shared_ptr<const std::string> tag_role;
  bool draw_as_form = false;

  // The size raised to at least 0 and the source compiled once for it.
  static SvgFlowable new_pt(types::Pt width, types::Pt height, std::string source);

  // Alternate text; absent or only white space stores none, anything else is kept as given.
  SvgFlowable with_alt(std::optional<std::string> text) &&;
  // The structure role, as a new shared copy of the text.
  SvgFlowable with_tag_role(std::string_view role) &&;

  // "svg:" and the lower-case hexadecimal SipHash-1-3 of the source, a 0xFF byte and the size in milli-points.
  std::string form_id() const;

  WrapSize wrap(types::Pt, types::Pt) const override { return {width, height}; }
  std::optional<SplitPair> split(types::Pt, types::Pt) const override { return std::nullopt; }
  void draw(canvas::Canvas& canvas, types::Pt x, types::Pt y, types::Pt avail_w, types::Pt avail_h) const override;
  std::optional<types::Pt> intrinsic_width() const override { return width; }
  PaginationSpec pagination() const override { return pagination_spec; }
  std::string_view debug_name() const override { return "vellora::flowable::SvgFlowable"; }
};

}  // namespace vellora::flowable
