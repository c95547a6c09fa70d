// Spacer and image boxes.
#include "flowable/leaf.h"

#include <algorithm>

#include "base/unicode.h"
#include "canvas/canvas.h"

namespace vellora::flowable {

std::optional<std::string> normalized_alt(std::optional<std::string> text) {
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

void ImageFlowable::draw(canvas::Canvas& canvas, types::Pt x, types::Pt y, types::Pt, types::Pt) const {
  if (tag_role) canvas.begin_tag(*tag_role, alt, std::nullopt, std::nullopt, std::nullopt, false);
  canvas.commands.push_back(canvas::DrawImage{x, y, width, height, source});
  if (tag_role) canvas.commands.push_back(canvas::EndTag{});
}

}  // namespace vellora::flowable
