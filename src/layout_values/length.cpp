// Resolution of LengthSpec and CalcLength against the bases known at layout time.
#include "layout_values/length.h"

namespace vellora::flowable {

types::Pt scaled_term(float k, types::Pt base) { return base * k; }

types::Pt CalcLength::resolve(types::Pt percent_base, types::Pt em_base, types::Pt rem_base) const {
  // Each term is computed on its own, so a non-finite factor zeroes only its own term.
  return ((pt + scaled_term(percent, percent_base)) + scaled_term(em, em_base)) + scaled_term(rem, rem_base);
}

types::Pt LengthSpec::resolve_width(types::Pt percent_base, types::Pt em_base, types::Pt rem_base) const {
  switch (kind) {
    case Kind::Points:
      return pt;
    case Kind::Percent:
      return scaled_term(factor, percent_base);
    case Kind::Em:
      return scaled_term(factor, em_base);
    case Kind::Rem:
      return scaled_term(factor, rem_base);
    case Kind::Calc:
      return calc.resolve(percent_base, em_base, rem_base);
    case Kind::Auto:
    case Kind::Inherit:
    case Kind::Initial:
      break;
  }
  return types::Pt();
}

types::Pt LengthSpec::resolve_height(types::Pt percent_base, types::Pt em_base, types::Pt rem_base) const {
  return resolve_width(percent_base, em_base, rem_base);
}

}  // namespace vellora::flowable
