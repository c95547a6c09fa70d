// Conservative reading of GSUB and GPOS lookups (OpenType 1.9: "Common Table Formats", "GSUB", "GPOS", "GDEF"):
// whether one glyph can take part in what the lookups match.
#include "sfnt/layout.h"

#include <optional>

#include "sfnt/detail/read.h"
#include "sfnt/limits.h"

namespace vellora::sfnt {

namespace {

using detail::in_bounds;
using detail::u16;
using detail::u16_at;
using detail::u32;

constexpr uint16_t kIgnoreBaseGlyphs = 0x0002;
constexpr uint16_t kIgnoreLigatures = 0x0004;
constexpr uint16_t kClassUnassigned = 0;
constexpr uint16_t kClassBase = 1;
constexpr uint16_t kClassLigature = 2;

// The glyph's class in the class definition at `at`; none when it cannot be read or its ranges are not in strict
// order (the shaper's search could then miss them).
std::optional<uint16_t> class_of(std::string_view t, uint64_t at, uint16_t glyph) {
  auto format = u16(t, at);
  if (!format) return std::nullopt;
  if (*format == 1) {
    auto start = u16(t, at + 2);
    auto count = u16(t, at + 4);
    if (!start || !count) return std::nullopt;
    if (glyph < *start || glyph - *start >= *count) return kClassUnassigned;
    return u16(t, at + 6 + uint64_t(glyph - *start) * 2);
  }
  if (*format != 2) return std::nullopt;
  auto count = u16(t, at + 2);
  if (!count || !in_bounds(t, at + 4, uint64_t(*count) * 6)) return std::nullopt;
  uint16_t result = kClassUnassigned;
  int64_t previous_end = -1;
  for (uint64_t i = 0; i < *count; ++i) {
    const uint64_t p = at + 4 + i * 6;
    const uint16_t first = u16_at(t, p), last = u16_at(t, p + 2);
    if (first > last || int64_t{first} <= previous_end) return std::nullopt;
    previous_end = last;
    if (first <= glyph && glyph <= last) result = u16_at(t, p + 4);
  }
  return result;
}

// GDEF's class of the glyph; without a class table the shaper takes a space for a base glyph.
std::optional<uint16_t> glyph_class(const Face& face, uint16_t glyph) {
  auto gdef = face.table(tag("GDEF"));
  if (!gdef) return kClassBase;
  auto off = u16(*gdef, 4);
  if (!off) return std::nullopt;
  if (*off == 0) return kClassBase;
  return class_of(*gdef, *off, glyph);
}

// One scan over a GSUB or GPOS table. Every function answers "may touch"; whatever cannot be read, or read
// within the step budget, answers yes.
class Scan {
 public:
  Scan(std::string_view table, bool gsub, uint16_t glyph, uint16_t glyph_class)
      : t_(table), gsub_(gsub), glyph_(glyph), class_(glyph_class) {}

  bool touches(const std::vector<uint16_t>& lookups) {
    auto list_off = u16(t_, 8);
    if (!list_off) return true;
    list_ = *list_off;
    auto count = u16(t_, list_);
    if (!count) return true;
    seen_.assign(*count, false);
    for (uint16_t index : lookups) {
      if (queue(index)) return true;
    }
    while (!pending_.empty()) {
      const uint16_t index = pending_.back();
      pending_.pop_back();
      if (lookup_touches(index)) return true;
    }
    return false;
  }

 private:
  // Adds a lookup to scan; an index outside the list answers yes.
  bool queue(uint16_t index) {
    if (index >= seen_.size()) return true;
    if (!seen_[index]) {
      seen_[index] = true;
      pending_.push_back(index);
    }
    return false;
  }

  bool charge(uint64_t n) {
    if (n > kMaxLayoutScanSteps - steps_) return false;
    steps_ += n;
    return true;
  }

  bool skipped_by(uint16_t flag) const {
    if (class_ == kClassUnassigned) return false;
    if (class_ == kClassBase) return (flag & kIgnoreBaseGlyphs) != 0;
    if (class_ == kClassLigature) return (flag & kIgnoreLigatures) != 0;
    return true;  // a mark (or an unknown class) may be skipped in many ways
  }

  bool lookup_touches(uint16_t index) {
    auto off = u16(t_, list_ + 2 + uint64_t(index) * 2);
    if (!off) return true;
    const uint64_t at = list_ + *off;
    auto type = u16(t_, at);
    auto flag = u16(t_, at + 2);
    auto count = u16(t_, at + 4);
    if (!type || !flag || !count || skipped_by(*flag)) return true;
    if (!charge(*count) || !in_bounds(t_, at + 6, uint64_t(*count) * 2)) return true;
    for (uint16_t i = 0; i < *count; ++i) {
      if (subtable_touches(*type, at + u16_at(t_, at + 6 + uint64_t(i) * 2), false)) return true;
    }
    return false;
  }

  bool subtable_touches(uint16_t type, uint64_t at, bool extended) {
    const uint16_t extension = gsub_ ? 7 : 9;
    if (type == extension) {
      auto format = u16(t_, at);
      auto real_type = u16(t_, at + 2);
      auto off = u32(t_, at + 4);
      if (extended || !format || *format != 1 || !real_type || !off || *real_type == extension) return true;
      return subtable_touches(*real_type, at + *off, true);
    }
    if (gsub_) {
      switch (type) {
        case 1: case 2: case 3: return coverage_at(at, 2);
        case 4: return coverage_at(at, 2) || ligatures_touch(at);
        case 5: return context_touches(at);
        case 6: return chain_touches(at);
        case 8: return reverse_chain_touches(at);
        default: return true;
      }
    }
    switch (type) {
      // A pair is matched by its first glyph; a pair whose second glyph is ours ends at it.
      case 1: case 2: case 3: return coverage_at(at, 2);
      case 4: case 5: case 6: return coverage_at(at, 2) || coverage_at(at, 4);
      case 7: return context_touches(at);
      case 8: return chain_touches(at);
      default: return true;
    }
  }

  // The coverage whose offset (from `sub`) is stored at sub + field holds the glyph.
  bool coverage_at(uint64_t sub, uint64_t field) {
    auto off = u16(t_, sub + field);
    return !off || coverage_has(sub + *off);
  }

  bool coverage_has(uint64_t at) {
    auto format = u16(t_, at);
    auto count = u16(t_, at + 2);
    if (!format || !count) return true;
    const uint64_t size = *format == 1 ? 2 : 6;
    if ((*format != 1 && *format != 2) || !charge(*count) || !in_bounds(t_, at + 4, *count * size)) return true;
    for (uint64_t i = 0; i < *count; ++i) {
      const uint64_t p = at + 4 + i * size;
      if (*format == 1 && u16_at(t_, p) == glyph_) return true;
      if (*format == 2 && u16_at(t_, p) <= glyph_ && glyph_ <= u16_at(t_, p + 2)) return true;
    }
    return false;
  }

  // The glyph's class in the class definition whose offset (from `sub`) is stored at sub + field; offset 0 is the
  // empty definition (class 0).
  std::optional<uint16_t> class_at(uint64_t sub, uint64_t field) {
    auto off = u16(t_, sub + field);
    if (!off) return std::nullopt;
    if (*off == 0) return kClassUnassigned;
    auto ranges = u16(t_, sub + *off + 2);
    if (!ranges || !charge(*ranges)) return std::nullopt;
    return class_of(t_, sub + *off, glyph_);
  }

  // `n` 16-bit values at `at` include `value`.
  bool values_include(uint64_t at, uint64_t n, uint16_t value) {
    if (!charge(n) || !in_bounds(t_, at, n * 2)) return true;
    for (uint64_t i = 0; i < n; ++i) {
      if (u16_at(t_, at + i * 2) == value) return true;
    }
    return false;
  }

  // Queues the lookups of `n` sequence lookup records at `at`.
  bool queue_records(uint64_t at, uint64_t n) {
    if (!charge(n) || !in_bounds(t_, at, n * 4)) return true;
    for (uint64_t i = 0; i < n; ++i) {
      if (queue(u16_at(t_, at + i * 4 + 2))) return true;
    }
    return false;
  }

  // Calls `rule(at)` for every rule of the rule sets whose offsets (from `sub`) follow a count at sub + field.
  template <class Rule>
  bool rules_touch(uint64_t sub, uint64_t field, Rule rule) {
    auto sets = u16(t_, sub + field);
    if (!sets || !charge(*sets) || !in_bounds(t_, sub + field + 2, uint64_t(*sets) * 2)) return true;
    for (uint64_t i = 0; i < *sets; ++i) {
      const uint16_t set_off = u16_at(t_, sub + field + 2 + i * 2);
      if (set_off == 0) continue;  // no rules start with this glyph or class
      const uint64_t set = sub + set_off;
      auto rules = u16(t_, set);
      if (!rules || !charge(*rules) || !in_bounds(t_, set + 2, uint64_t(*rules) * 2)) return true;
      for (uint64_t r = 0; r < *rules; ++r) {
        if (rule(set + u16_at(t_, set + 2 + r * 2))) return true;
      }
    }
    return false;
  }

  bool ligatures_touch(uint64_t sub) {
    return rules_touch(sub, 4, [&](uint64_t lig) {
      auto components = u16(t_, lig + 2);
      return !components || (*components > 1 && values_include(lig + 4, *components - 1u, glyph_));
    });
  }

  // A context rule: glyph count, record count, the input after its first glyph, the records.
  bool context_rule_touches(uint64_t rule, uint16_t value) {
    auto glyphs = u16(t_, rule);
    auto records = u16(t_, rule + 2);
    if (!glyphs || !records) return true;
    const uint64_t input = *glyphs > 0 ? *glyphs - 1u : 0;
    return values_include(rule + 4, input, value) || queue_records(rule + 4 + input * 2, *records);
  }

  bool context_touches(uint64_t sub) {
    auto format = u16(t_, sub);
    if (!format) return true;
    if (*format == 1) {
      return coverage_at(sub, 2) || rules_touch(sub, 4, [&](uint64_t r) { return context_rule_touches(r, glyph_); });
    }
    if (*format == 2) {
      auto c = class_at(sub, 4);
      return !c || coverage_at(sub, 2) ||
             rules_touch(sub, 6, [&](uint64_t r) { return context_rule_touches(r, *c); });
    }
    if (*format != 3) return true;
    auto glyphs = u16(t_, sub + 2);
    auto records = u16(t_, sub + 4);
    if (!glyphs || !records || !charge(*glyphs)) return true;
    for (uint64_t i = 0; i < *glyphs; ++i) {
      if (coverage_at(sub, 6 + i * 2)) return true;
    }
    return queue_records(sub + 6 + uint64_t(*glyphs) * 2, *records);
  }

  // A chained rule: backtrack, input after its first glyph and lookahead sequences, then the records.
  bool chain_rule_touches(uint64_t rule, uint16_t back, uint16_t input, uint16_t ahead) {
    uint64_t p = rule;
    auto n = u16(t_, p);
    if (!n || values_include(p + 2, *n, back)) return true;
    p += 2 + uint64_t(*n) * 2;
    n = u16(t_, p);
    const uint64_t inputs = n && *n > 0 ? *n - 1u : 0;
    if (!n || values_include(p + 2, inputs, input)) return true;
    p += 2 + inputs * 2;
    n = u16(t_, p);
    if (!n || values_include(p + 2, *n, ahead)) return true;
    p += 2 + uint64_t(*n) * 2;
    n = u16(t_, p);
    return !n || queue_records(p + 2, *n);
  }

  bool chain_touches(uint64_t sub) {
    auto format = u16(t_, sub);
    if (!format) return true;
    if (*format == 1) {
      return coverage_at(sub, 2) ||
             rules_touch(sub, 4, [&](uint64_t r) { return chain_rule_touches(r, glyph_, glyph_, glyph_); });
    }
    if (*format == 2) {
      auto back = class_at(sub, 4);
      auto input = class_at(sub, 6);
      auto ahead = class_at(sub, 8);
      return !back || !input || !ahead || coverage_at(sub, 2) ||
             rules_touch(sub, 10, [&](uint64_t r) { return chain_rule_touches(r, *back, *input, *ahead); });
    }
    if (*format != 3) return true;
    uint64_t p = sub + 2;
    if (coverage_arrays_touch(sub, p, 3)) return true;  // backtrack, input, lookahead coverages
    auto records = u16(t_, p);
    return !records || queue_records(p + 2, *records);
  }

  bool reverse_chain_touches(uint64_t sub) {
    if (coverage_at(sub, 2)) return true;
    uint64_t p = sub + 4;
    return coverage_arrays_touch(sub, p, 2);  // backtrack, lookahead coverages
  }

  // Whether any coverage of `parts` consecutive counted arrays of coverage offsets (relative to `sub`) starting at
  // `p` holds the glyph, or the arrays cannot be read; `p` ends past the last array.
  bool coverage_arrays_touch(uint64_t sub, uint64_t& p, int parts) {
    for (int part = 0; part < parts; ++part) {
      auto n = u16(t_, p);
      if (!n || !charge(*n)) return true;
      for (uint64_t i = 0; i < *n; ++i) {
        auto off = u16(t_, p + 2 + i * 2);
        if (!off || coverage_has(sub + *off)) return true;
      }
      p += 2 + uint64_t(*n) * 2;
    }
    return false;
  }

  std::string_view t_;
  bool gsub_;
  uint16_t glyph_;
  uint16_t class_;
  uint64_t list_ = 0;
  uint64_t steps_ = 0;
  std::vector<bool> seen_;
  std::vector<uint16_t> pending_;
};

}  // namespace

bool lookups_may_touch_glyph(const Face& face, uint32_t table_tag, const std::vector<uint16_t>& lookups,
                             uint16_t glyph) {
  if (lookups.empty()) return false;
  const bool gsub = table_tag == tag("GSUB");
  if (!gsub && table_tag != tag("GPOS")) return true;
  auto table = face.table(table_tag);
  if (!table) return true;
  const std::optional<uint16_t> cls = glyph_class(face, glyph);
  if (!cls) return true;
  return Scan(*table, gsub, glyph, *cls).touches(lookups);
}

}  // namespace vellora::sfnt
