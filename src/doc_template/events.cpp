// Formatting of the pagination markers and the jit.page_break line.
#include "doc_template/events.h"

#include <array>

#include "base/base64.h"
#include "debug/json.h"

namespace vellora::doc_template {

namespace {

// Pairs the field name written into a layout or transition marker with the metadata key whose
// value it carries.
struct OwnerField {
  std::string_view field;
  std::string_view key;
};

// The order of these seven entries, not the order of the metadata, fixes the order of the owner
// fields in every marker.
constexpr std::array<OwnerField, 7> kOwnerFields{{
    {"owner_selector_b64", "vlr.owner.selector"},
    {"owner_dom_path_b64", "vlr.owner.dom_path"},
    {"owner_role_b64", "vlr.owner.role"},
    {"owner_component_b64", "vlr.owner.component"},
    {"owner_tag_b64", "vlr.owner.tag"},
    {"owner_id_b64", "vlr.owner.id"},
    {"owner_classes_b64", "vlr.owner.classes"},
}};

// Each field is appended as "|name=value", so a marker reads
// "event=layout|source_order=3|segment_index=0|...". Values go in as given.
void field(std::string& out, std::string_view name, uint64_t v) {
  out += '|';
  out += name;
  out += '=';
  out += std::to_string(v);
}

void field(std::string& out, std::string_view name, std::string_view v) {
  out += '|';
  out += name;
  out += '=';
  out += v;
}

// Lengths are written as the text of their to_milli() value, so a marker holds no fractional
// points.
void milli_field(std::string& out, std::string_view name, types::Pt v) {
  out += '|';
  out += name;
  out += '=';
  out += std::to_string(v.to_milli());
}

// Any value other than Placed or Split reads as "overflow".
const char* result_word(uint8_t result) {
  switch (result) {
    case frame::PlacementRecord::Placed:
      return "placed";
    case frame::PlacementRecord::Split:
      return "split";
    default:
      return "overflow";
  }
}

}  // namespace

// The outer loop walks the key table, so the output follows its order. The inner loop stops at the
// first matching pair, so a repeated key contributes only its first value. With
// ("vlr.owner.tag","p") before ("vlr.owner.selector","x"), the selector field still comes first.
std::string owner_trace_fields(const MetadataPairs& metadata) {
  std::string out;
  // With no metadata, the table is not scanned at all.
  if (metadata.empty()) return out;
  for (const OwnerField& f : kOwnerFields) {
    for (const auto& [key, value] : metadata) {
      if (key != f.key) continue;
      field(out, f.field, base::base64url_encode(value));
      break;
    }
  }
  return out;
}

void emit_pagination_layout_event(canvas::Canvas& canvas, uint64_t source_order, uint64_t segment_index,
                                  std::string_view flowable_name, const MetadataPairs& metadata,
                                  uint64_t frame_index, bool is_last_frame, bool placed_on_page_before,
                                  const frame::PlacementRecord& record,
                                  std::optional<std::string_view> overflow_severity) {
  std::string v = "event=layout";
  // About twenty fields follow, so room is reserved up front to avoid growing the string
  // repeatedly.
  v.reserve(400);
  field(v, "source_order", source_order);
  field(v, "segment_index", segment_index);
  field(v, "flowable", flowable_name);
  field(v, "frame_index", frame_index);
  // Both flags are written as "1" or "0", not as words.
  field(v, "is_last_frame", is_last_frame ? "1" : "0");
  field(v, "placed_on_page_before", placed_on_page_before ? "1" : "0");
  field(v, "result", result_word(record.result));
  field(v, "reason", record.reason);
  field(v, "overflow_severity", overflow_severity.value_or("none"));
  milli_field(v, "cursor_y_before", record.cursor_before);
  milli_field(v, "avail_w", record.avail_width);
  milli_field(v, "avail_h", record.avail_height);
  milli_field(v, "frame_x", record.frame.x);
  milli_field(v, "frame_y", record.frame.y);
  milli_field(v, "frame_w", record.frame.width);
  milli_field(v, "frame_h", record.frame.height);
  milli_field(v, "wrapped_w", record.wrapped_width);
  milli_field(v, "wrapped_h", record.wrapped_height);
  // Without a placed box, the four placed_* fields are written from a default-constructed Rect.
  const frame::Rect placed = record.placed_box.value_or(frame::Rect{});
  milli_field(v, "placed_x", placed.x);
  milli_field(v, "placed_y", placed.y);
  milli_field(v, "placed_w", placed.width);
  milli_field(v, "placed_h", placed.height);
  // The owner fields come last and may add nothing.
  v += owner_trace_fields(metadata);
  // One marker per placed piece stays until the document is written: no spare room.
  v.shrink_to_fit();
  canvas.meta(kPaginationEventKey, std::move(v));
}

void emit_pagination_transition_event(canvas::Canvas& canvas, const debug::DebugLogger* debug,
                                      std::optional<uint64_t> doc_id, uint64_t from_page, uint64_t to_page,
                                      uint64_t from_frame_index, uint64_t to_frame_index, std::string_view reason,
                                      std::string_view flowable_name, const MetadataPairs& metadata,
                                      uint64_t source_order, uint64_t segment_index) {
  // Uses the same "|name=value" layout as the layout marker, but without the reserve and shrink.
  std::string v = "event=transition";
  field(v, "from_page", from_page);
  field(v, "to_page", to_page);
  field(v, "from_frame_index", from_frame_index);
  field(v, "to_frame_index", to_frame_index);
  field(v, "reason", reason);
  field(v, "flowable", flowable_name);
  field(v, "source_order", source_order);
  field(v, "segment_index", segment_index);
  v += owner_trace_fields(metadata);
  canvas.meta(kPaginationEventKey, std::move(v));
  // Without a logger only the marker is written; the log line and the counter are skipped.
  if (!debug) return;
  // The JSON line is built by hand. doc_id becomes null when absent, and the flowable name is
  // escaped. The frame_index key carries the frame left, and to_frame_index does not appear in
  // this line.
  std::string line = "{\"type\":\"jit.page_break\",\"doc_id\":";
  line += doc_id ? std::to_string(*doc_id) : std::string("null");
  line += ",\"code\":\"PAGE_BREAK_TRIGGER\",\"reason\":\"";
  line += reason;
  line += "\",\"from_page\":";
  line += std::to_string(from_page);
  line += ",\"to_page\":";
  line += std::to_string(to_page);
  line += ",\"frame_index\":";
  line += std::to_string(from_frame_index);
  line += ",\"flowable\":\"";
  debug::append_json_escaped(line, flowable_name);
  line += "\"}";
  debug->log_json(line);
  // The counter rises by one per transition logged.
  debug->increment("jit.page_break.trigger", 1);
}

}  // namespace vellora::doc_template
