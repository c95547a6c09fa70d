// Structure trace: one pass over each page's top-level commands with a fresh tag stack and artifact depth.
#include "traces/structure.h"

#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "traces/dict_parts.h"
#include "traces/fields.h"
#include "traces/limits.h"

namespace vellora::traces {

namespace {

// Document-wide counters; underflow counts EndTag commands met with no open tag on their page.
struct Totals {
  uint64_t begin_tag = 0, end_tag = 0, begin_artifact = 0, end_marked = 0;
  uint64_t tagged_text = 0, untagged_text = 0, artifact_text = 0;
  uint64_t tagged_pages = 0, underflow = 0;
};

// Role counts in order of first appearance.
struct TokenCounts {
  // entries keeps roles in first-seen order for output, and index maps each role to its position
  // in entries.
  std::vector<std::pair<std::string, uint64_t>> entries;
  std::unordered_map<std::string, size_t> index;

  void add(const std::string& role) {
    // try_emplace stores the next position only for an unseen role. A repeated role reuses its
    // stored position and only its count rises.
    auto [it, fresh] = index.try_emplace(role, entries.size());
    if (fresh) entries.emplace_back(role, 0);
    sat_add(entries[it->second].second);
  }
};

// Records whether alt text exists but not the text itself; a missing mcid becomes none.
TraceValue begin_tag_event(uint64_t command_index, const canvas::BeginTag& t) {
  return trace_dict(
      "command_index", TraceValue::u64(command_index),
      "kind", TraceValue::text("begin_tag"),
      "role", TraceValue::text(t.role),
      "mcid", t.mcid ? TraceValue::u64(*t.mcid) : TraceValue::none(),
      "alt_present", TraceValue::boolean(t.alt.has_value()),
      "scope", TraceValue::opt_text(t.scope));
}

TraceValue begin_artifact_event(uint64_t command_index, const canvas::BeginArtifact& a) {
  return trace_dict(
      "command_index", TraceValue::u64(command_index),
      "kind", TraceValue::text("begin_artifact"),
      "subtype", TraceValue::opt_text(a.subtype));
}

}  // namespace

TraceValue build_render_time_structure_trace(const canvas::Document& document) {
  Totals totals;
  TokenCounts tokens;
  TraceList pages;
  pages.reserve(document.pages.size());
  for (size_t i = 0; i < document.pages.size(); ++i) {
    // Artifact depth and the open tag count restart on each page, so unbalanced markers never
    // carry into the next page.
    uint64_t depth = 0;
    size_t open_tags = 0;  // roles need not be kept: only the stack's depth matters here
    uint64_t page_begin = 0, page_text = 0, page_tagged = 0;
    TraceList samples;
    uint64_t command_index = 0;
    for (const canvas::Command& c : document.pages[i].commands) {
      std::visit(
          [&](const auto& cmd) {
            using T = std::decay_t<decltype(cmd)>;
            // A text draw is artifact text whenever an artifact is open, even inside tags.
            // Otherwise it is tagged or untagged by whether any tag is open.
            if constexpr (std::is_same_v<T, canvas::DrawString> ||
                          std::is_same_v<T, canvas::DrawStringTransformed>) {
              sat_add(page_text);
              if (depth > 0) {
                sat_add(totals.artifact_text);
              } else if (open_tags == 0) {
                sat_add(totals.untagged_text);
              } else {
                sat_add(totals.tagged_text);
                sat_add(page_tagged);
              }
            } else if constexpr (std::is_same_v<T, canvas::BeginTag>) {
              sat_add(totals.begin_tag);
              sat_add(page_begin);
              tokens.add(cmd.role);
              ++open_tags;
              // Tag and artifact begins share one sample cap per page and are kept in command
              // order.
              if (samples.size() < kStructureSampleEventsPerPage) {
                samples.push_back(begin_tag_event(command_index, cmd));
              }
            } else if constexpr (std::is_same_v<T, canvas::EndTag>) {
              sat_add(totals.end_tag);
              // An EndTag with no open tag on this page is counted as underflow and leaves the
              // count at zero.
              if (open_tags == 0) {
                sat_add(totals.underflow);
              } else {
                --open_tags;
              }
            } else if constexpr (std::is_same_v<T, canvas::BeginArtifact>) {
              sat_add(totals.begin_artifact);
              sat_add(depth);
              if (samples.size() < kStructureSampleEventsPerPage) {
                samples.push_back(begin_artifact_event(command_index, cmd));
              }
            } else if constexpr (std::is_same_v<T, canvas::EndMarkedContent>) {
              sat_add(totals.end_marked);
              // EndMarkedContent closes only artifacts, never tags. An extra one at depth 0 is
              // ignored, so the unsigned depth never wraps.
              if (depth > 0) --depth;
            }
          },
          c.as_variant());
      // Every command is counted, including kinds this trace ignores, so command_index matches the
      // command's position on the page.
      ++command_index;
    }
    // A page counts as tagged when it has at least one BeginTag.
    if (page_begin > 0) sat_add(totals.tagged_pages);
    pages.push_back(trace_dict(
        "page_index", TraceValue::u64(i),
        "page", TraceValue::u64(i + 1),
        "begin_tag_count", TraceValue::u64(page_begin),
        "text_draw_count", TraceValue::u64(page_text),
        "tagged_text_draw_count", TraceValue::u64(page_tagged),
        "sample_events", TraceValue::list(std::move(samples))));
  }
  // The three presence flags all follow from whether any BeginTag was seen; language and title are
  // left as none.
  const bool tagged = totals.begin_tag > 0;
  // tag_balance_ok needs no underflow and no more EndTags than BeginTags. For example, 3 begins, 3
  // ends and 0 underflows are balanced. An EndTag that opens a page after the previous page left a
  // tag open still underflows, because counts restart per page.
  TraceValue summary = trace_dict(
      "page_count", TraceValue::u64(document.pages.size()),
      "struct_tree_root_present", TraceValue::boolean(tagged),
      "mark_info_present", TraceValue::boolean(tagged),
      "marked_true_present", TraceValue::boolean(tagged),
      "lang_token_present", TraceValue::none(),
      "title_token_present", TraceValue::none(),
      "begin_tag_count", TraceValue::u64(totals.begin_tag),
      "end_tag_count", TraceValue::u64(totals.end_tag),
      "begin_artifact_count", TraceValue::u64(totals.begin_artifact),
      "end_marked_content_count", TraceValue::u64(totals.end_marked),
      "tagged_text_draw_count", TraceValue::u64(totals.tagged_text),
      "untagged_text_draw_count", TraceValue::u64(totals.untagged_text),
      "artifact_text_draw_count", TraceValue::u64(totals.artifact_text),
      "tagged_pages", TraceValue::u64(totals.tagged_pages),
      "tag_balance_underflow_count", TraceValue::u64(totals.underflow),
      "tag_balance_ok", TraceValue::boolean(totals.end_tag <= totals.begin_tag && totals.underflow == 0));
  TraceValue token_counts = TraceValue::dict();
  // Roles are set in their first-appearance order.
  for (auto& [role, count] : tokens.entries) token_counts.set(role, TraceValue::u64(count));
  TraceValue trace = trace_head("vellora.pdf.structure_trace.v1", true, "render_time_commands", "engine_render_time");
  // The warnings list of this trace is always empty.
  trace.set("ok", TraceValue::boolean(true))
      .set("summary", std::move(summary))
      .set("token_counts", std::move(token_counts))
      .set("pages", TraceValue::list(std::move(pages)))
      .set("warnings", TraceValue::list());
  return trace;
}

}  // namespace vellora::traces
