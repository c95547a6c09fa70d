// Gathering page data, reading and formatting fixed-point sums, and placeholder substitution.
#include "page_data/context.h"

#include <limits>
#include <utility>

#include "base/unicode.h"

namespace vellora::page_data {

namespace {

constexpr int64_t kI64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kI64Min = std::numeric_limits<int64_t>::min();

// Overflow is only possible when a and b share a sign, so b's sign gives the direction of
// saturation.
int64_t sat_add(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? kI64Max : kI64Min;
  return r;
}

// Saturates to the minimum when the operands' signs differ and to the maximum otherwise, e.g. the
// int64 maximum times -2 gives the minimum.
int64_t sat_mul(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_mul_overflow(a, b, &r)) return ((a < 0) != (b < 0)) ? kI64Min : kI64Max;
  return r;
}

// 10^scale, or the largest value when it does not fit.
int64_t pow10_or_max(uint32_t scale) {
  // 10^18 is the largest power of ten in int64_t, so scale 19 or more returns the maximum instead
  // of letting the loop overflow.
  if (scale >= 19) return kI64Max;
  int64_t d = 1;
  for (uint32_t i = 0; i < scale; ++i) d *= 10;
  return d;
}

// The zero of the op's variant, used to seed totals so every key has a total even when no page
// supplies a value; a sum keeps the op's scale.
PageDataValue empty_value(const PageDataOp& op) {
  switch (op.kind) {
    case PageDataOp::Kind::Count:
      return PageDataValue::of_count(0);
    case PageDataOp::Kind::Sum:
      return PageDataValue::of_sum(0, op.scale);
    case PageDataOp::Kind::Every:
      break;
  }
  return PageDataValue::of_every({});
}

}  // namespace

// One pass over the text. "12.5" at scale 2: integer 12, fraction 5 with one digit, shifted to 50,
// result 1250. "5-" reads -5, since a sign counts wherever it first appears.
std::optional<int64_t> read_scaled_value(std::string_view text, uint32_t scale) {
  bool seen_dot = false, seen_sign = false, negative = false;
  bool any_int = false, any_frac = false;
  int64_t int_part = 0;
  int64_t frac = 0;
  uint32_t frac_digits = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      const int64_t d = c - '0';
      if (seen_dot) {
        any_frac = true;
        // Digits past the scale set any_frac but are dropped, so "1.239" at scale 2 keeps 23 and
        // reads 123, truncating rather than rounding.
        if (frac_digits < scale) {
          frac = sat_add(sat_mul(frac, 10), d);
          ++frac_digits;
        }
      } else {
        any_int = true;
        int_part = sat_add(sat_mul(int_part, 10), d);
      }
    } else if (c == '.') {
      seen_dot = true;
    } else if ((c == '+' || c == '-') && !seen_sign) {
      seen_sign = true;
      negative = c == '-';
    }
  }
  // "", "abc", "." and "-" all give none.
  if (!any_int && !any_frac) return std::nullopt;
  // Fewer fraction digits than the scale: shift the fraction up; once saturated it stays there.
  for (uint32_t i = frac_digits; i < scale && frac != 0 && frac != kI64Max; ++i) frac = sat_mul(frac, 10);
  // At scale 0 fraction digits are never kept, so "3.9" reads 3.
  const int64_t scaled = scale == 0 ? int_part : sat_add(sat_mul(int_part, pow10_or_max(scale)), frac);
  return negative ? -scaled : scaled;  // scaled is never the minimum, so the negation cannot overflow
}

PageDataContext compute_page_data_context(const canvas::Document& document, const PaginatedContextSpec& spec) {
  PageDataContext ctx;
  // Totals are seeded before any page so a document without pages still has one total per key.
  for (const auto& [key, op] : spec.ops) ctx.totals.emplace(key, empty_value(op));
  ctx.pages.reserve(document.pages.size());
  std::unordered_map<std::string, std::vector<std::string>> raw;
  for (const canvas::Page& page : document.pages) {
    // The map is reused across pages and cleared so values never leak from one page into the next;
    // only Meta commands whose key is in the spec are kept, in command order.
    raw.clear();
    for (const canvas::Command& cmd : page.commands) {
      const auto* meta = std::get_if<canvas::Meta>(&cmd.as_variant());
      if (!meta || !spec.ops.count(meta->key)) continue;
      raw[meta->key].push_back(meta->value);
    }
    PageDataMap map;
    // Every key gets an entry in each page map even with no Meta on that page: an empty list,
    // count 0 or sum 0.
    for (const auto& [key, op] : spec.ops) {
      auto it = raw.find(key);
      std::vector<std::string> values = it == raw.end() ? std::vector<std::string>{} : std::move(it->second);
      PageDataValue& total = ctx.totals[key];
      switch (op.kind) {
        case PageDataOp::Kind::Every:
          total.every.insert(total.every.end(), values.begin(), values.end());
          map.emplace(key, PageDataValue::of_every(std::move(values)));
          break;
        case PageDataOp::Kind::Count: {
          const uint64_t n = values.size();
          // The count total saturates at the uint64_t maximum instead of wrapping.
          total.count = total.count > std::numeric_limits<uint64_t>::max() - n ? std::numeric_limits<uint64_t>::max()
                                                                                : total.count + n;
          map.emplace(key, PageDataValue::of_count(n));
          break;
        }
        case PageDataOp::Kind::Sum: {
          int64_t sum = 0;
          for (const std::string& v : values) {
            // Values that read as none are skipped; both the page sum and the total saturate.
            if (auto read = read_scaled_value(v, op.scale)) sum = sat_add(sum, *read);
          }
          total.sum = sat_add(total.sum, sum);
          map.emplace(key, PageDataValue::of_sum(sum, op.scale));
          break;
        }
      }
    }
    ctx.pages.push_back(std::move(map));
  }
  ctx.page_count = document.pages.size();
  return ctx;
}

// The magnitude is taken in unsigned arithmetic so the int64 minimum negates without overflow, and
// the remainder is zero-padded to scale digits. Trace (-5, 2): m = 5, d = 100, integer part 0,
// remainder "5" padded to "05", giving "-0.05".
std::string format_scaled_int(int64_t value, uint32_t scale) {
  if (scale == 0) return std::to_string(value);
  const uint64_t d = static_cast<uint64_t>(pow10_or_max(scale));
  const uint64_t m = value < 0 ? uint64_t(0) - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string out;
  if (value < 0) out += '-';
  out += std::to_string(m / d);
  out += '.';
  const std::string frac = std::to_string(m % d);
  if (frac.size() < scale) out.append(scale - frac.size(), '0');
  out += frac;
  return out;
}

namespace {

// The string is rebuilt only when something matched; pos stays 0 only without a hit, and then s is
// left unchanged.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  while (true) {
    const size_t hit = s.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(s, pos, hit - pos);
    out += to;
    pos = hit + from.size();
  }
  if (pos == 0) return;
  out.append(s, pos, std::string::npos);
  s = std::move(out);
}

// Joins with "," and adds no escaping: {"a", "b,c"} gives "a,b,c".
std::string join_comma(const std::vector<std::string>& values) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ',';
    out += values[i];
  }
  return out;
}

// The token splits at its first colon and both halves are trimmed. count, every and sum read the
// page's map, total_count, total_every and total read the totals. A null context, page 0, unknown
// op, empty key, page past the gathered pages, missing key or a kind that does not match the op
// (e.g. "count:amount" where amount is a sum) gives none.
std::optional<std::string> resolve_token(std::string_view token, uint64_t page, const PageDataContext* ctx) {
  if (!ctx || page == 0) return std::nullopt;
  const size_t colon = token.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view op = base::trim_unicode_white_space(token.substr(0, colon));
  const std::string key(base::trim_unicode_white_space(token.substr(colon + 1)));
  if (key.empty()) return std::nullopt;

  const bool total = op == "total_count" || op == "total_every" || op == "total";
  if (!total && op != "count" && op != "every" && op != "sum") return std::nullopt;
  const PageDataMap* map = nullptr;
  if (total) {
    if (!ctx->totals.empty()) map = &ctx->totals;
  } else if (page - 1 < ctx->pages.size() && !ctx->pages[page - 1].empty()) {
    map = &ctx->pages[page - 1];
  }
  if (!map) return std::nullopt;
  auto it = map->find(key);
  if (it == map->end()) return std::nullopt;
  const PageDataValue& v = it->second;
  if ((op == "count" || op == "total_count") && v.kind == PageDataOp::Kind::Count) return std::to_string(v.count);
  if ((op == "every" || op == "total_every") && v.kind == PageDataOp::Kind::Every) return join_comma(v.every);
  if ((op == "sum" || op == "total") && v.kind == PageDataOp::Kind::Sum) return format_scaled_int(v.sum, v.scale);
  return std::nullopt;
}

}  // namespace

// {page} and {pages} are replaced first as plain text, then the remaining tokens are scanned left
// to right; text without any '{' returns at once.
std::string substitute_placeholders(std::string_view text, uint64_t page, uint64_t page_count,
                                    const PageDataContext* context) {
  std::string s(text);
  replace_all(s, "{page}", std::to_string(page));
  replace_all(s, "{pages}", std::to_string(page_count));
  if (s.find('{') == std::string::npos) return s;

  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  while (true) {
    const size_t open = s.find('{', pos);
    if (open == std::string::npos) {
      out.append(s, pos, std::string::npos);
      break;
    }
    out.append(s, pos, open - pos);
    // An unclosed '{' copies the rest of the text verbatim.
    const size_t close = s.find('}', open + 1);
    if (close == std::string::npos) {
      out.append(s, open, std::string::npos);
      break;
    }
    // The token runs to the next '}', so "{a{sum:k}" yields "a{sum:k", which fails and is kept as
    // written; replacement text is never rescanned because pos moves past the brace.
    const std::string_view token = std::string_view(s).substr(open + 1, close - open - 1);
    if (auto rep = resolve_token(token, page, context)) {
      out += *rep;
    } else {
      out += '{';
      out += token;
      out += '}';
    }
    pos = close + 1;
  }
  return out;
}

}  // namespace vellora::page_data
