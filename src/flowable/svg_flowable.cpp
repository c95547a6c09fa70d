// SVG pictures inline or as forms.
#include "flowable/svg_flowable.h"

#include <algorithm>
#include <charconv>

#include "base/siphash.h"
#include "canvas/canvas.h"
#include "flowable/leaf.h"

namespace vellora::flowable {

// Sizes are clamped before the compile, so the compiled items match the stored width and height.
SvgFlowable SvgFlowable::new_pt(types::Pt width, types::Pt height, std::string source) {
  SvgFlowable f;
  f.width = std::max(width, types::Pt::zero());
  f.height = std::max(height, types::Pt::zero());
  // The compile reads `source` before it is moved into the picture.
  f.compiled = std::make_shared<const std::vector<svg::CompiledItem>>(svg::compile_svg(source, f.width, f.height));
  f.source = std::move(source);
  return f;
}

SvgFlowable SvgFlowable::with_alt(std::optional<std::string> text) && {
  alt = normalized_alt(std::move(text));
  return std::move(*this);
}

SvgFlowable SvgFlowable::with_tag_role(std::string_view role) && {
  tag_role = std::make_shared<const std::string>(role);
  return std::move(*this);
}

SvgFlowable SvgFlowable::with_fit(PictureFit f) && {
  fit = std::move(f);
  // Refit state exists only for a fit that is not fixed; copies share it through the shared
  // pointer.
  if (!fit.fixed()) refit_ = std::make_shared<Refit>();
  return std::move(*this);
}

std::string SvgFlowable::form_id(types::Pt w, types::Pt ht) const {
  base::SipHasher13 h;
  h.write(source);
  h.write(std::string_view("\xFF", 1));
  // Sizes enter the digest in milli-points, so sizes that differ by a milli-point get different
  // form ids.
  h.write_u64(static_cast<uint64_t>(w.to_milli()));
  h.write_u64(static_cast<uint64_t>(ht.to_milli()));
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, h.finish(), 16);
  return "svg:" + std::string(buf, r.ptr);
}

std::shared_ptr<const std::vector<svg::CompiledItem>> SvgFlowable::items_for(types::Pt w, types::Pt h) const {
  // The construction size, or a picture without refit state, reuses the shared compile.
  if ((w == width && h == height) || !refit_) return compiled;
  // Copies share one Refit, so the lock guards its single slot.
  std::lock_guard<std::mutex> lock(refit_->mutex);
  // One slot only: any size other than the last one compiled is compiled again, and it replaces
  // that one.
  if (!refit_->items || refit_->size != WrapSize{w, h}) {
    refit_->size = {w, h};
    refit_->items = std::make_shared<const std::vector<svg::CompiledItem>>(svg::compile_svg(source, w, h));
  }
  return refit_->items;
}

void SvgFlowable::draw(canvas::Canvas& canvas, types::Pt x, types::Pt y, types::Pt avail_w, types::Pt) const {
  static const std::vector<svg::CompiledItem> kNoItems;
  const auto [w, h] = fit.draw_size(avail_w, width, height);
  const std::shared_ptr<const std::vector<svg::CompiledItem>> held = items_for(w, h);
  // Without items, nothing is rendered, but the tag is still opened and closed.
  const std::vector<svg::CompiledItem>& items = held ? *held : kNoItems;
  if (tag_role) canvas.begin_tag(*tag_role, alt, std::nullopt, std::nullopt, std::nullopt, false);
  if (!draw_as_form) {
    canvas.save_state();
    canvas.clip_rect(x, y, w, h);
    svg::render_compiled_items(items, canvas, x, y);
    canvas.restore_state();
  } else {
    // The form is rendered at its own origin on a separate canvas. Its first page's commands
    // become the form body, defined and then drawn under the digest id on every draw.
    canvas::Canvas form(w, h);
    form.save_state();
    form.clip_rect(types::Pt::zero(), types::Pt::zero(), w, h);
    svg::render_compiled_items(items, form, types::Pt::zero(), types::Pt::zero());
    form.restore_state();
    canvas::Document doc = std::move(form).finish();
    std::vector<canvas::Command> commands;
    if (!doc.pages.empty()) commands = std::move(doc.pages.front().commands);
    std::string id = form_id(w, h);
    canvas.commands.emplace_back(canvas::DefineForm{id, w, h, std::move(commands)});
    canvas.commands.emplace_back(canvas::DrawForm{x, y, w, h, std::move(id)});
  }
  // This closes the tag opened above only when a role was set.
  if (tag_role) canvas.commands.emplace_back(canvas::EndTag{});
}

}  // namespace vellora::flowable
