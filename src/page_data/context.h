// Page data gathered from a laid-out document: per page and for the whole document, one value per context key,
// and the placeholders of header, footer and watermark texts that read them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "canvas/command.h"
#include "page_data/spec.h"

namespace vellora::page_data {

// One gathered value: every value text, a count, or a fixed-point sum meaning value / 10^scale.
struct PageDataValue {
  using Kind = PageDataOp::Kind;

  Kind kind = Kind::Every;
  std::vector<std::string> every;
  uint64_t count = 0;
  int64_t sum = 0;
  uint32_t scale = 0;

  static PageDataValue of_every(std::vector<std::string> values) {
    PageDataValue v;
    v.kind = Kind::Every;
    v.every = std::move(values);
    return v;
  }
  static PageDataValue of_count(uint64_t n) {
    PageDataValue v;
    v.kind = Kind::Count;
    v.count = n;
    return v;
  }
  static PageDataValue of_sum(int64_t value, uint32_t scale) {
    PageDataValue v;
    v.kind = Kind::Sum;
    v.sum = value;
    v.scale = scale;
    return v;
  }

  bool operator==(const PageDataValue&) const = default;
};

using PageDataMap = std::unordered_map<std::string, PageDataValue>;

// The values of one gathering. Every page map and the totals hold exactly one entry per key of the
// paginated context, of the variant its operation gives.
struct PageDataContext {
  std::vector<PageDataMap> pages;
  PageDataMap totals;
  uint64_t page_count = 0;

  bool operator==(const PageDataContext&) const = default;
};

// Gathers the paginated context's keys from the pages' top-level Meta commands (form bodies are not visited).
PageDataContext compute_page_data_context(const canvas::Document& document, const PaginatedContextSpec& spec);

// The value of one sum entry read at a scale: digits, the first "." and the first sign count, everything else is
// skipped; none when the text holds no digit.
std::optional<int64_t> read_scaled_value(std::string_view text, uint32_t scale);

// "123.45" for (12345, 2), "-0.05" for (-5, 2), "7" for (7, 0).
std::string format_scaled_int(int64_t value, uint32_t scale);

// Replaces "{page}" and "{pages}", then the {operation:key} tokens that resolve against the context for the page
// (1-based); every other token stays as written.
std::string substitute_placeholders(std::string_view text, uint64_t page, uint64_t page_count,
                                    const PageDataContext* context);

}  // namespace vellora::page_data
