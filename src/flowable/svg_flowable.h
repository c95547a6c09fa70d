// The SVG picture: a document compiled once for its box and replayed inline under a clip, or as a reusable form
// whose id is a digest of the source and the size.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "flowable/flowable.h"
#include "flowable/leaf.h"
#include "svg/svg.h"

namespace vellora::flowable {

// Copies share the compiled items and the role. A picture whose box follows the width offered is compiled again
// for a box of another size, and the last such compile is kept.
struct SvgFlowable final : CloneAsCopy<SvgFlowable> {
  std::string source;
  std::optional<std::string> alt;
  PaginationSpec pagination_spec;
  std::shared_ptr<const std::vector<svg::CompiledItem>> compiled;
  types::Pt width;   // never negative
  types::Pt height;  // never negative
  std::shared_ptr<const std::string> tag_role;
  bool draw_as_form = false;
  PictureFit fit;  // set through with_fit

  // The size raised to at least 0 and the source compiled once for it.
  static SvgFlowable new_pt(types::Pt width, types::Pt height, std::string source);

  // Alternate text; absent or only white space stores none, anything else is kept as given.
  SvgFlowable with_alt(std::optional<std::string> text) &&;
  // The structure role, as a new shared copy of the text.
  SvgFlowable with_tag_role(std::string_view role) &&;
  // A box that follows the width offered, with room kept for the compile at another size.
  SvgFlowable with_fit(PictureFit f) &&;

  // "svg:" and the lower-case hexadecimal SipHash-1-3 of the source, a 0xFF byte and the size in milli-points.
  std::string form_id() const { return form_id(width, height); }

  WrapSize wrap(types::Pt avail_w, types::Pt) const override { return fit.wrap(avail_w, width, height); }
  std::optional<SplitPair> split(types::Pt, types::Pt) const override { return std::nullopt; }
  void draw(canvas::Canvas& canvas, types::Pt x, types::Pt y, types::Pt avail_w, types::Pt avail_h) const override;
  // The given or the picture's own width; a fraction of the offer has none of its own.
  std::optional<types::Pt> intrinsic_width() const override {
    return fit.width_fraction > 0.0f ? std::nullopt : std::optional<types::Pt>(width);
  }
  std::optional<types::Pt> min_content_width() const override { return fit.min_width(width); }
  PaginationSpec pagination() const override { return pagination_spec; }
  std::string_view debug_name() const override { return "vellora::flowable::SvgFlowable"; }

 private:
  struct Refit {
    std::mutex mutex;
    WrapSize size;
    std::shared_ptr<const std::vector<svg::CompiledItem>> items;
  };
  std::shared_ptr<Refit> refit_;

  std::string form_id(types::Pt w, types::Pt h) const;
  // The items for a box of w x h: the ones compiled at construction, or a compile for that size.
  std::shared_ptr<const std::vector<svg::CompiledItem>> items_for(types::Pt w, types::Pt h) const;
};

}  // namespace vellora::flowable
