// CSS lengths as layout keeps them until a box knows its bases: LengthSpec and the calc() sum CalcLength.
#pragma once

#include <cstdint>

#include "types/pt.h"

namespace vellora::flowable {

// A calc() sum: pt + percent x percent base + em x em base + rem x rem base (percent is a fraction).
struct CalcLength {
  types::Pt pt;
  float percent = 0.0f;
  float em = 0.0f;
  float rem = 0.0f;

  // The sum against the given bases; each scaled term and every addition lands on the milli-point grid.
  types::Pt resolve(types::Pt percent_base, types::Pt em_base, types::Pt rem_base) const;

  bool operator==(const CalcLength&) const = default;
};

// One CSS length still to be resolved; the kind order is fixed (Auto 0 ... Initial 7).
struct LengthSpec {
  enum class Kind : uint8_t { Auto, Points, Percent, Em, Rem, Calc, Inherit, Initial };

  // Ordered so the kind fills the padding after the factor (40 bytes, not 48): block boxes hold many of these.
  types::Pt pt;         // Points
  float factor = 0.0f;  // Percent (a fraction), Em, Rem
  Kind kind = Kind::Auto;
  CalcLength calc;      // Calc

  static LengthSpec Auto() { return {}; }
  static LengthSpec Points(types::Pt p) { return with(Kind::Points, p, 0.0f); }
  static LengthSpec Percent(float k) { return with(Kind::Percent, {}, k); }
  static LengthSpec Em(float k) { return with(Kind::Em, {}, k); }
  static LengthSpec Rem(float k) { return with(Kind::Rem, {}, k); }
  static LengthSpec Calc(const CalcLength& c) {
    LengthSpec l;
    l.kind = Kind::Calc;
    l.calc = c;
    return l;
  }
  static LengthSpec Inherit() { return with(Kind::Inherit, {}, 0.0f); }
  static LengthSpec Initial() { return with(Kind::Initial, {}, 0.0f); }

  // Horizontal lengths: percent_base is the containing width. Auto, Inherit and Initial give 0.
  types::Pt resolve_width(types::Pt percent_base, types::Pt em_base, types::Pt rem_base) const;
  // Vertical lengths: percent_base is the containing height; the computation is the same.
  types::Pt resolve_height(types::Pt percent_base, types::Pt em_base, types::Pt rem_base) const;

  bool operator==(const LengthSpec&) const = default;

 private:
  static LengthSpec with(Kind k, types::Pt p, float f) {
    LengthSpec l;
    l.kind = k;
    l.pt = p;
    l.factor = f;
    return l;
  }
};

// k x base as a Pt product in single precision: a non-finite factor or product is 0 pt, a finite one saturates.
types::Pt scaled_term(float k, types::Pt base);

}  // namespace vellora::flowable
