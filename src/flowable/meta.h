// The metadata wrapper: owner and author pairs written as markers around another box and merged into its
// diagnostic metadata.
#pragma once

#include <memory>

#include "flowable/flowable.h"

namespace vellora::flowable {

// Wraps one box; everything but split, draw and the metadata goes to the inner box.
class MetaFlowable final : public Flowable {
 public:
  // Owns the inner box; the pairs move into a new shared list, in order.
  MetaFlowable(BoxedFlowable inner, MetadataPairs pairs);
  static MetaFlowable create(BoxedFlowable inner, MetadataPairs pairs) {
    return MetaFlowable(std::move(inner), std::move(pairs));
  }

  MetaFlowable(const MetaFlowable& o);
  MetaFlowable(MetaFlowable&&) noexcept = default;
  MetaFlowable& operator=(MetaFlowable&&) noexcept = default;

  BoxedFlowable clone_box() const override;
  // The inner size, with a height of at most 0 raised to 0.01 pt when there are pairs, so the markers get a
  // place in the flow.
  WrapSize wrap(types::Pt avail_w, types::Pt avail_h) const override;
  // The inner box's halves, each wrapped again with its own copy of the pairs.
  std::optional<SplitPair> split(types::Pt avail_w, types::Pt avail_h) const override;
  // The inner box's forced halves, wrapped the same way.
  std::optional<SplitPair> forced_split(types::Pt avail_w, types::Pt avail_h) const override;
  // The inner box truncated, with its own copy of the pairs.
  BoxedFlowable top_truncated(const TopCut& cut) const override;
  types::Pt trailing_margin(types::Pt avail_w, types::Pt avail_h) const override;
  void draw(canvas::Canvas& canvas, types::Pt x, types::Pt y, types::Pt avail_w, types::Pt avail_h) const override;
  std::optional<types::Pt> intrinsic_width() const override;
  std::optional<types::Pt> min_content_width() const override;
  bool out_of_flow() const override;
  int32_t z_index() const override;
  PaginationSpec pagination() const override;
  bool is_fixed_positioned() const override;
  std::string_view debug_name() const override { return "vellora::flowable::MetaFlowable"; }
  // The inner box's pairs with these merged in: an existing key gets the new value in place, others append.
  MetadataPairs diagnostic_metadata() const override;

  const Flowable& inner() const { return *inner_; }
  const std::shared_ptr<const MetadataPairs>& pairs() const { return pairs_; }

 private:
  BoxedFlowable inner_;
  std::shared_ptr<const MetadataPairs> pairs_;

  std::optional<SplitPair> wrap_halves(std::optional<SplitPair> halves) const;
};

}  // namespace vellora::flowable
