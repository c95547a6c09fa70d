// Spacer and image boxes, and how a picture's box follows the width it is offered.
#include "flowable/leaf.h"

#include <algorithm>

#include "base/unicode.h"
#include "canvas/canvas.h"
#include "layout_values/length.h"

namespace vellora::flowable {

using types::Pt;

// Only fits made here get a LastWrap, so only their wrap remembers and their draw_size can reuse
// it; default fits recompute each time.
PictureFit PictureFit::of_fraction(float fraction) {
  PictureFit f;
  f.width_fraction = fraction;
  f.last_ = std::make_shared<LastWrap>();
  return f;
}

// Example of choosing the case: no fraction, shrink_to_width set, width 400, offer 300 gives w =
// 300; an offer of 0 or 500 keeps 400 by the last branch.
WrapSize PictureFit::size_at(Pt avail_w, Pt width, Pt height) const {
  Pt w = width;
  if (width_fraction > 0.0f) {
    w = scaled_term(width_fraction, avail_w);
  } else if (shrink_to_width && avail_w > Pt::zero() && width > avail_w) {
    w = avail_w;
  } else {
    return {width, height};
  }
  // A fraction width moves the height only with height_from_width; a shrunk width moves it
  // whenever both ratio terms are positive, else the height given stays.
  const bool follows = (height_from_width || width_fraction <= 0.0f) && ratio_width > 0 && ratio_height > 0;
  return {w, follows ? w.mul_ratio(ratio_height, ratio_width) : height};
}

WrapSize PictureFit::wrap(Pt avail_w, Pt width, Pt height) const {
  const WrapSize out = size_at(avail_w, width, height);
  if (last_) {
    std::lock_guard<std::mutex> lock(last_->mutex);
    // One entry only: each wrap overwrites the last, whatever the width.
    last_->entry = std::make_pair(avail_w, out);
  }
  return out;
}

WrapSize PictureFit::draw_size(Pt avail_w, Pt width, Pt height) const {
  if (last_) {
    std::lock_guard<std::mutex> lock(last_->mutex);
    const auto& e = last_->entry;
    // e->second.first is the width answered, so a parent passing that instead of its offer still
    // gets the wrapped box.
    if (e && (e->first == avail_w || e->second.first == avail_w)) return e->second;
  }
  return size_at(avail_w, width, height);
}

std::optional<std::string> normalized_alt(std::optional<std::string> text) {
  // The trim only tests; a kept text keeps its surrounding white space.
  if (!text || base::trim_unicode_white_space(*text).empty()) return std::nullopt;
  return text;
}

WrapSize Spacer::wrap(types::Pt avail_w, types::Pt) const { return {avail_w, std::max(height, types::Pt::zero())}; }

ImageFlowable ImageFlowable::with_alt(std::optional<std::string> text) && {
  alt = normalized_alt(std::move(text));
  return std::move(*this);
}

ImageFlowable ImageFlowable::with_tag_role(std::string_view role) && {
  tag_role = std::make_shared<const std::string>(role);
  return std::move(*this);
}

void ImageFlowable::draw(canvas::Canvas& canvas, Pt x, Pt y, Pt avail_w, Pt) const {
  const auto [w, h] = fit.draw_size(avail_w, width, height);
  // EndTag is pushed under the same test, so each begun tag is closed after its one image.
  if (tag_role) canvas.begin_tag(*tag_role, alt, std::nullopt, std::nullopt, std::nullopt, false);
  canvas.commands.push_back(canvas::DrawImage{x, y, w, h, source});
  if (tag_role) canvas.commands.push_back(canvas::EndTag{});
}

}  // namespace vellora::flowable
