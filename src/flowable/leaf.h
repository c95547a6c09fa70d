// The leaf boxes: the spacer (an empty box of a given height) and the raster image, whose box may follow the
// width it is offered while keeping the picture's proportions.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "flowable/flowable.h"

namespace vellora::flowable {

// An empty box of fixed height; the HTML layer uses it for line breaks and rules.
struct Spacer final : CloneAsCopy<Spacer> {
  types::Pt height;  // may be negative; wraps to at least 0
  PaginationSpec pagination_spec;

  Spacer() = default;
  explicit Spacer(types::Pt h) : height(h) {}

  WrapSize wrap(types::Pt avail_w, types::Pt avail_h) const override;
  std::optional<SplitPair> split(types::Pt, types::Pt) const override { return std::nullopt; }
  void draw(canvas::Canvas&, types::Pt, types::Pt, types::Pt, types::Pt) const override {}
  std::optional<types::Pt> intrinsic_width() const override { return types::Pt::zero(); }
  PaginationSpec pagination() const override { return pagination_spec; }
  std::string_view debug_name() const override { return "vellora::flowable::Spacer"; }
};

// How a picture's box follows the width it is offered; the default is a box of fixed size. The HTML layer
// fills it when it knows the picture's own proportions.
struct PictureFit {
  float width_fraction = 0.0f;     // above 0: the width is this fraction of the width offered
  bool shrink_to_width = false;    // the width is the picture's own and gives way to a narrower offer
  bool height_from_width = false;  // the height follows the width by the proportions below
  int32_t ratio_width = 0;         // the picture's proportions, width : height
  int32_t ratio_height = 0;

  bool fixed() const { return width_fraction <= 0.0f && !shrink_to_width; }
  // The narrowest box of a picture whose box, unconstrained, is `width` wide: that width when the box is fixed,
  // else 0, since it follows the width offered.
  types::Pt min_width(types::Pt width) const { return fixed() ? width : types::Pt::zero(); }
  // The box at avail_w of a picture whose box, unconstrained, is width x height.
  WrapSize size_at(types::Pt avail_w, types::Pt width, types::Pt height) const;
  // The box to draw at avail_w: a box whose width is a fraction of the offer was wrapped at some width, and
  // its parent may pass either that width or the width it answered, so the last wrap is remembered.
  WrapSize draw_size(types::Pt avail_w, types::Pt width, types::Pt height) const;
  // Wrap: size_at, remembered for draw_size when the width is a fraction.
  WrapSize wrap(types::Pt avail_w, types::Pt width, types::Pt height) const;

 private:
  struct LastWrap {
    std::mutex mutex;
    std::optional<std::pair<types::Pt, WrapSize>> entry;  // (width offered, box answered)
  };
  // Shared by copies, as the other layout caches are; made only for a fraction width.
  std::shared_ptr<LastWrap> last_;

 public:
  // A fit whose width is the given fraction (above 0) of the width offered.
  static PictureFit of_fraction(float fraction);
};

// A raster image, drawn as one image command carrying its source.
struct ImageFlowable final : CloneAsCopy<ImageFlowable> {
  std::string source;  // a data: URI or a file path, as the image command carries it
  std::optional<std::string> alt;
  PaginationSpec pagination_spec;
  types::Pt width;
  types::Pt height;
  std::shared_ptr<const std::string> tag_role;  // "Figure" from the HTML layer
  PictureFit fit;

  // Alternate text; absent or only white space stores none, anything else is kept as given.
  ImageFlowable with_alt(std::optional<std::string> text) &&;
  // The structure role, as a new shared copy of the text.
  ImageFlowable with_tag_role(std::string_view role) &&;

  WrapSize wrap(types::Pt avail_w, types::Pt) const override { return fit.wrap(avail_w, width, height); }
  std::optional<SplitPair> split(types::Pt, types::Pt) const override { return std::nullopt; }
  void draw(canvas::Canvas& canvas, types::Pt x, types::Pt y, types::Pt avail_w, types::Pt avail_h) const override;
  // The given or the picture's own width; a fraction of the offer has none of its own.
  std::optional<types::Pt> intrinsic_width() const override {
    return fit.width_fraction > 0.0f ? std::nullopt : std::optional<types::Pt>(width);
  }
  std::optional<types::Pt> min_content_width() const override { return fit.min_width(width); }
  PaginationSpec pagination() const override { return pagination_spec; }
  std::string_view debug_name() const override { return "vellora::flowable::ImageFlowable"; }
};

// The alternate-text rule of images and SVG pictures: none when absent or Unicode white space only.
std::optional<std::string> normalized_alt(std::optional<std::string> text);

}  // namespace vellora::flowable
