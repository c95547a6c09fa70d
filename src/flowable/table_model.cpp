// The table model's builders, the shared data with its once-built cache, the table id counter and the two
// table debug switches.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "base/ascii.h"
#include "base/number_text.h"
#include "base/unicode.h"
#include "flowable/limits.h"
#include "flowable/table_internal.h"
#include "flowable/table_model.h"

namespace vellora::flowable {

using types::Pt;

// TableFlowable::create takes the current value and advances it, so separately created tables get
// distinct ids, while copies and fragments of one table keep its id.
std::atomic<uint32_t> TABLE_COUNTER{1};

namespace {

// An unset variable, non-UTF-8 bytes or any other spelling reads as off; surrounding Unicode white
// space is trimmed first, so " yes " turns the switch on while "on" or "2" do not.
bool read_switch(const char* name) {
  const char* raw = std::getenv(name);
  if (!raw) return false;
  const std::string_view value(raw);
  if (!base::is_valid_utf8(value)) return false;
  const std::string_view t = base::trim_unicode_white_space(value);
  return t == "1" || base::ascii_iequals(t, "true") || base::ascii_iequals(t, "yes");
}

}  // namespace

bool table_debug_enabled() {
  // The function-local static reads the environment at the first call only, so later changes to
  // the variable go unseen; C++ makes this first initialisation thread-safe.
  static const bool on = read_switch("VELLORA_TABLE_DEBUG");
  return on;
}

bool table_debug_verbose_enabled() {
  static const bool on = read_switch("VELLORA_TABLE_DEBUG_VERBOSE");
  return on;
}

// Only rows and metadata are copied; the once_flag and atomic cannot be copied, and a cache built
// from the other record must not be carried over, so the cache and memo start fresh.
TableFlowableData::TableFlowableData(const TableFlowableData& other)
    : header_rows(other.header_rows), body_rows(other.body_rows), body_row_meta(other.body_row_meta) {}

const TableLayoutCache& TableFlowableData::layout_cache(Pt avail_width, size_t column_count,
                                                        TableLayoutMode mode) const {
  // The first caller's width, column count and mode build the cache; a later caller with other
  // arguments gets that same cache, and matches() tells whether it fits.
  std::call_once(cache_once_, [&] {
    cache_ = std::make_unique<TableLayoutCache>(TableLayoutCache::create(*this, avail_width, column_count, mode));
    // The pointer is published with release only after the cache is complete, so
    // built_layout_cache, which loads with acquire, never sees a half-built cache.
    cache_ready_.store(cache_.get(), std::memory_order_release);
  });
  return *cache_;
}

const TableLayoutCache* TableFlowableData::built_layout_cache() const {
  return cache_ready_.load(std::memory_order_acquire);
}

TableFlowable TableFlowable::create(std::vector<TableRow> body_rows) {
  TableFlowable t;
  t.data = std::make_shared<TableFlowableData>();
  // The metadata is sized before the rows are moved out of the argument, giving one empty list per
  // body row.
  t.data->body_row_meta.assign(body_rows.size(), {});
  t.data->body_rows = std::move(body_rows);
  // A new table's fragment range covers every body row.
  t.row_end = t.data->body_rows.size();
  t.id = TABLE_COUNTER.fetch_add(1, std::memory_order_seq_cst);
  return t;
}

namespace {

// The data made exclusive to this table (copied when shared), with an empty cache either way.
void make_exclusive(std::shared_ptr<TableFlowableData>& data) {
  if (data.use_count() == 1) {
    // Sole owner: the rows move into a record whose cache (a once-only slot) is empty again.
    auto fresh = std::make_shared<TableFlowableData>();
    fresh->header_rows = std::move(data->header_rows);
    fresh->body_rows = std::move(data->body_rows);
    fresh->body_row_meta = std::move(data->body_row_meta);
    data = std::move(fresh);
  } else {
    // Shared: other holders keep the old record and its cache, and the copy constructor brings
    // over only rows and metadata.
    data = std::make_shared<TableFlowableData>(*data);
  }
}

}  // namespace

TableFlowable TableFlowable::with_header(std::vector<TableRow> header_rows) && {
  make_exclusive(data);
  data->header_rows = std::move(header_rows);
  return std::move(*this);
}

TableFlowable TableFlowable::with_body_row_meta(std::vector<RowMeta> meta) && {
  // Resizing uses the current body row count: with 5 rows, 3 lists gain 2 empty ones and 7 lists
  // are cut to 5.
  meta.resize(data->body_rows.size());
  make_exclusive(data);
  data->body_row_meta = std::move(meta);
  return std::move(*this);
}

TableFlowable TableFlowable::with_tag_role(std::string_view role) && {
  // The role lives outside the shared row data, so setting it needs no exclusive copy and keeps
  // the cache.
  tag_role = std::make_shared<const std::string>(role);
  return std::move(*this);
}

// The clone shares `data` with this table, so both use one cache and memo.
BoxedFlowable TableFlowable::clone_box() const { return std::make_unique<TableFlowable>(*this); }

namespace table_detail {

std::string data_ptr_hex(const void* p) {
  char buf[32];
  // Hexadecimal without a prefix; 32 bytes hold the 16 digits of any 64-bit address.
  std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
  return buf;
}

std::string f32_3(float v) { return base::format_fixed(static_cast<double>(v), 3); }
std::string f32_3(Pt v) { return f32_3(v.to_f32()); }

void write_stderr(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

size_t column_count(const TableFlowableData& data) {
  // The rows never change once built, so they are counted once, not on every wrap, split and draw.
  std::atomic<size_t>& known = data.layout_memo().columns;
  // Zero marks "not yet counted" because a real count is at least 1; relaxed order is enough since
  // racing threads compute the same value.
  if (const size_t n = known.load(std::memory_order_relaxed)) return n;
  size_t best = 1;
  auto visit = [&](const std::vector<TableRow>& rows) {
    for (const TableRow& row : rows) {
      size_t sum = 0;
      for (const TableCell& cell : row) {
        // A colspan of 0 counts as one column, so spans 2, 0, 3 sum to 6; the sum stops at the cap
        // so huge spans cannot overflow it.
        sum += std::max<uint32_t>(cell.colspan, 1);
        if (sum >= kMaxTableColumns) break;
      }
      best = std::max(best, sum);
    }
  };
  visit(data.header_rows);
  visit(data.body_rows);
  best = std::min<size_t>(best, kMaxTableColumns);
  known.store(best, std::memory_order_relaxed);
  return best;
}

TableGeometry table_geometry(const TableFlowable& t, Pt avail_w) {
  TableGeometry g;
  g.columns = column_count(*t.data);
  if (t.border_collapse == BorderCollapseMode::Separate) {
    // Spacing exists only in the separate model and is clamped at zero; the collapsed model keeps
    // zero spacing.
    g.spacing_x = std::max(t.border_spacing_x.resolve_height(avail_w, t.em_base, t.rem_base), Pt());
    g.spacing_y = std::max(t.border_spacing_y.resolve_height(avail_w, t.em_base, t.rem_base), Pt());
  }
  // n columns have n - 1 gaps: 4 columns with 2 pt spacing give 6 pt, leaving avail_w minus 6 pt
  // for content, never below zero.
  const Pt total = g.columns < 2 ? Pt() : g.spacing_x * static_cast<int64_t>(g.columns - 1);
  g.content_width = std::max(avail_w - total, Pt());
  return g;
}

}  // namespace table_detail

}  // namespace vellora::flowable
