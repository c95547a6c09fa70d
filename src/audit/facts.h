// The accessibility facts of one HTML text: what the accessibility rules and the paged-media audits judge, from a
// single parse.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace vellora::audit {

inline constexpr uint64_t kFigureAltLengthBudget = 150;
inline constexpr double kFigureCaptionRedundancyThreshold = 0.8;

struct A11yTableFacts {
  uint64_t th_count = 0;
  uint64_t th_scope_count = 0;
  bool has_caption = false;
  bool operator==(const A11yTableFacts&) const = default;
};

struct A11yVerifierFacts {
  std::optional<std::string> html_lang;
  std::string title;
  std::vector<std::string> duplicate_ids;
  std::vector<std::pair<std::string, std::string>> missing_id_references;  // (attribute name, target id)
  std::vector<std::string> stylesheet_hrefs;
  std::vector<A11yTableFacts> tables;
  std::string body_text;
  uint64_t part_lang_attr_count = 0;
  uint64_t invalid_part_lang_attr_count = 0;
  uint64_t main_count = 0;
  uint64_t signature_semantic_count = 0;
  uint64_t empty_heading_count = 0;
  uint64_t empty_label_count = 0;
  uint64_t empty_aria_label_count = 0;
  uint64_t unlabeled_region_count = 0;
  uint64_t image_count = 0;
  uint64_t image_missing_alt_count = 0;
  uint64_t image_title_only_count = 0;
  uint64_t image_semantic_conflict_count = 0;
  uint64_t figure_informative_count = 0;
  uint64_t figure_alt_length_budget = kFigureAltLengthBudget;
  uint64_t figure_alt_over_budget_count = 0;
  uint64_t figure_max_alt_len = 0;
  double figure_caption_redundancy_threshold = kFigureCaptionRedundancyThreshold;
  uint64_t figure_caption_redundancy_count = 0;
  double figure_max_caption_similarity = 0.0;
  uint64_t figure_missing_effective_text_count = 0;
  uint64_t dl_block_count = 0;
  uint64_t dl_fragmentation_count = 0;
  uint64_t dl_group_consistency_count = 0;
  uint64_t redundant_role_native_count = 0;
  uint64_t redundant_state_native_count = 0;
  uint64_t form_control_count = 0;
  uint64_t unlabeled_form_control_count = 0;
  uint64_t invalid_form_control_count = 0;
  uint64_t unidentified_error_form_control_count = 0;
  uint64_t tabindex_attr_count = 0;
  uint64_t positive_tabindex_count = 0;
  uint64_t invalid_tabindex_count = 0;
  uint64_t link_count = 0;
  uint64_t unnamed_link_count = 0;
  uint64_t generic_link_text_count = 0;
  uint64_t custom_click_handler_count = 0;
  uint64_t pointer_only_click_handler_count = 0;
  uint64_t script_element_count = 0;
  uint64_t embedded_active_content_count = 0;
  uint64_t autoplay_media_count = 0;
  uint64_t blink_marquee_count = 0;
  uint64_t inline_event_handler_attr_count = 0;
  uint64_t meta_refresh_count = 0;
  bool has_linked_stylesheet = false;

  bool operator==(const A11yVerifierFacts&) const = default;
};

// One parse of the text. Fails only for a text the parser cannot hold: InvalidConfig ("invalid configuration:
// html document too complex: ..."), as a render of it does.
base::Result<A11yVerifierFacts> verify_accessibility_html_facts(std::string_view html);

// The characters (Unicode scalar values) of a UTF-8 text; an ill-formed sequence counts as one.
uint64_t a11y_char_count(std::string_view utf8);
// Lower-cased ASCII letter and digit runs of a text, sorted and without repeats ("Café" gives "caf").
std::set<std::string> a11y_text_tokens(std::string_view text);
// The whitespace tokens joined by single spaces.
std::string a11y_normalize_text(std::string_view text);
// Trimmed, non-empty, only ASCII letters, digits and "-", neither starting nor ending with "-".
bool a11y_lang_value_is_valid(std::string_view value);

}  // namespace vellora::audit
