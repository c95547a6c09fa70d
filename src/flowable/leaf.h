// The leaf boxes of fixed size: the spacer (an empty box of a given height) and the raster image.
#pragma once

#include <memory>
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

// A raster image of fixed size, drawn as one image command carrying its source.
struct ImageFlowable final : CloneAsCopy<ImageFlowable> {
  std::string source;  // a data: URI or a file path, as the image command carries it
  std::optional<std::string> alt;
  PaginationSpec pagination_spec;
  types::Pt width;
  types::Pt height;
  std::shared_ptr<const std::string> tag_role;  // "Figure" from the HTML layer

  // Alternate text; absent or only white space stores none, anything else is kept as given.
  ImageFlowable with_alt(std::optional<std::string> text) &&;
  // The structure role, as a new shared copy of the text.
  ImageFlowable with_tag_role(std::string_view role) &&;

  WrapSize wrap(types::Pt, types::Pt) const override { return {width, height}; }
  std::optional<SplitPair> split(types::Pt, types::Pt) const override { return std::nullopt; }
  void draw(canvas::Canvas& canvas, types::Pt x, types::Pt y, types::Pt avail_w, types::Pt avail_h) const override;
  std::optional<types::Pt> intrinsic_width() const override { return width; }
  PaginationSpec pagination() const override { return pagination_spec; }
  std::string_view debug_name() const override { return "vellora::flowable::ImageFlowable"; }
};

// The alternate-text rule of images and SVG pictures: none when absent or Unicode white space only.
std::optional<std::string> normalized_alt(std::optional<std::string> text);

}  // namespace vellora::flowable
