// The metadata wrapper's forwarding, markers and merge.
#include "flowable/meta.h"

#include "canvas/canvas.h"
#include "flowable/nesting.h"

namespace vellora::flowable {

namespace {

// The height a wrapper with pairs takes at least, in milli-points.
constexpr int64_t kMarkerHeightMilli = 10;

}  // namespace

// The pairs move into one shared, immutable list; copies of this wrapper point at that same list
// instead of duplicating it.
MetaFlowable::MetaFlowable(BoxedFlowable inner, MetadataPairs pairs)
    : inner_(std::move(inner)), pairs_(std::make_shared<const MetadataPairs>(std::move(pairs))) {}

// A copy clones the inner box deeply but shares the pairs pointer, so original and copy read one
// list.
MetaFlowable::MetaFlowable(const MetaFlowable& o) : inner_(o.inner_->clone_box()), pairs_(o.pairs_) {}

BoxedFlowable MetaFlowable::clone_box() const { return std::make_unique<MetaFlowable>(*this); }

WrapSize MetaFlowable::wrap(types::Pt avail_w, types::Pt avail_h) const {
  // While the guard reports the nesting too deep, the inner box is not asked and the size starts
  // empty. Then, if there are pairs, a height of 0 or less becomes 10 milli-points. For example,
  // inner (100 pt, 0) with one pair gives (100 pt, 0.01 pt), while no pairs leave it at 0.
  NestingGuard guard(this);
  WrapSize s = guard.deep() ? WrapSize{} : inner_->wrap(avail_w, avail_h);
  if (!pairs_->empty() && s.second <= types::Pt::zero()) s.second = types::Pt::from_milli(kMarkerHeightMilli);
  return s;
}

std::optional<SplitPair> MetaFlowable::split(types::Pt avail_w, types::Pt avail_h) const {
  NestingGuard guard(this);
  if (guard.deep()) return std::nullopt;
  // A refusal from the inner box (nullopt) passes straight through wrap_halves.
  return wrap_halves(inner_->split(avail_w, avail_h));
}

std::optional<SplitPair> MetaFlowable::forced_split(types::Pt avail_w, types::Pt avail_h) const {
  NestingGuard guard(this);
  if (guard.deep()) return std::nullopt;
  return wrap_halves(inner_->forced_split(avail_w, avail_h));
}

BoxedFlowable MetaFlowable::top_truncated(const TopCut& cut) const {
  NestingGuard guard(this);
  if (guard.deep()) return nullptr;
  BoxedFlowable truncated = inner_->top_truncated(cut);
  // A null truncation stays null; otherwise the constructor copies *pairs_ into a new shared list
  // for the result.
  return truncated ? std::make_unique<MetaFlowable>(std::move(truncated), *pairs_) : nullptr;
}

types::Pt MetaFlowable::trailing_margin(types::Pt avail_w, types::Pt avail_h) const {
  NestingGuard guard(this);
  return guard.deep() ? types::Pt() : inner_->trailing_margin(avail_w, avail_h);
}

// Each half gets its own new list copied from pairs_, so the halves share neither with each other
// nor with this wrapper.
std::optional<SplitPair> MetaFlowable::wrap_halves(std::optional<SplitPair> halves) const {
  if (!halves) return std::nullopt;
  return SplitPair(std::make_unique<MetaFlowable>(std::move(halves->first), *pairs_),
                   std::make_unique<MetaFlowable>(std::move(halves->second), *pairs_));
}

void MetaFlowable::draw(canvas::Canvas& canvas, types::Pt x, types::Pt y, types::Pt avail_w,
                        types::Pt avail_h) const {
  NestingGuard guard(this);
  if (guard.deep()) return;
  // The scope-begin marker, then each pair in order, then the inner drawing, then the scope-end
  // marker. A deep guard returns earlier, with no markers at all.
  canvas.meta("__vlr_diag_scope_begin", "flowable");
  for (const auto& [k, v] : *pairs_) canvas.meta(k, v);
  inner_->draw(canvas, x, y, avail_w, avail_h);
  canvas.meta("__vlr_diag_scope_end", "flowable");
}

std::optional<types::Pt> MetaFlowable::intrinsic_width() const {
  NestingGuard guard(this);
  // Too deep reports a width of 0 rather than no width.
  if (guard.deep()) return types::Pt();
  return inner_->intrinsic_width();
}
std::optional<types::Pt> MetaFlowable::min_content_width() const {
  NestingGuard guard(this);
  if (guard.deep()) return types::Pt();
  return inner_->min_content_width();
}
// These four forward without a nesting guard.
bool MetaFlowable::out_of_flow() const { return inner_->out_of_flow(); }
int32_t MetaFlowable::z_index() const { return inner_->z_index(); }
PaginationSpec MetaFlowable::pagination() const { return inner_->pagination(); }
bool MetaFlowable::is_fixed_positioned() const { return inner_->is_fixed_positioned(); }

// Each pair replaces the value of the first entry with its key, or appends. For example, inner
// [(a,1),(b,2)] with pairs [(b,9),(c,3)] gives [(a,1),(b,9),(c,3)]. A key repeated in the pairs is
// appended once, and the later value then overwrites it.
MetadataPairs MetaFlowable::diagnostic_metadata() const {
  MetadataPairs out = inner_->diagnostic_metadata();
  for (const auto& [k, v] : *pairs_) {
    bool replaced = false;
    for (auto& entry : out) {
      if (entry.first == k) {
        entry.second = v;
        replaced = true;
        break;
      }
    }
    if (!replaced) out.emplace_back(k, v);
  }
  return out;
}

}  // namespace vellora::flowable
