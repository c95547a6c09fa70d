// The audit registry's rule and audit tables, as the contract lists them.
#pragma once

#include <string_view>

namespace vellora::audit_contract::testdata {

// One row per rule in the contract's rule table; every field is a view onto a string literal, so
// the rows own nothing and can be built at compile time.
struct RuleRow {
  // Values used in kRules: stage is post-emit, adapter, pre-render or post-render;
  // verification_mode is machine or hybrid; severity is critical, high, medium or low;
  // default_gate_level is error or warn.
  std::string_view id, stage, verification_mode, severity, default_gate_level;
};

// 55 rows, all with ids under vlr.a11y. Every adapter row is hybrid. Every critical or high row
// gates at error and every low row at warn. Medium does not fix the gate:
// vlr.a11y.structure.single_main is medium yet error, while the other medium rows are warn. A
// trailing _seed does not fix it either, since vlr.a11y.figure.missing_effective_text_seed is high
// and error. Being inline constexpr, the array has a single definition across every test that
// includes this header.
inline constexpr RuleRow kRules[] = {
    {"vlr.a11y.html.lang_present_valid", "post-emit", "machine", "high", "error"},
    {"vlr.a11y.language.parts_declared_valid_seed", "post-emit", "hybrid", "medium", "warn"},
    {"vlr.a11y.html.title_present_nonempty", "post-emit", "machine", "high", "error"},
    {"vlr.a11y.structure.single_main", "post-emit", "machine", "medium", "error"},
    {"vlr.a11y.headings_labels.present_nonempty", "post-emit", "hybrid", "high", "error"},
    {"vlr.a11y.ids.duplicate_id", "post-emit", "machine", "critical", "error"},
    {"vlr.a11y.aria.reference_target_exists", "post-emit", "machine", "critical", "error"},
    {"vlr.a11y.aria.redundant_role_native_seed", "post-emit", "machine", "medium", "warn"},
    {"vlr.a11y.aria.redundant_state_native_seed", "post-emit", "machine", "medium", "warn"},
    {"vlr.a11y.tables.semantic_headers", "post-emit", "machine", "high", "error"},
    {"vlr.a11y.images.alt_or_decorative", "post-emit", "machine", "high", "error"},
    {"vlr.a11y.figure.alt_length_budget_seed", "post-emit", "machine", "medium", "warn"},
    {"vlr.a11y.figure.caption_redundancy_seed", "post-emit", "machine", "medium", "warn"},
    {"vlr.a11y.figure.missing_effective_text_seed", "post-emit", "machine", "high", "error"},
    {"vlr.a11y.dl.fragmentation_seed", "post-emit", "machine", "medium", "warn"},
    {"vlr.a11y.dl.group_consistency_seed", "post-emit", "machine", "medium", "warn"},
    {"vlr.a11y.forms.labels_or_instructions_present", "post-emit", "hybrid", "high", "error"},
    {"vlr.a11y.forms.error_identification_present", "post-emit", "hybrid", "high", "error"},
    {"vlr.a11y.links.purpose_in_context", "post-emit", "hybrid", "high", "error"},
    {"vlr.a11y.instructions.sensory_characteristics_seed", "post-emit", "hybrid", "medium", "warn"},
    {"vlr.a11y.sequence.meaningful_sequence_seed", "adapter", "hybrid", "medium", "warn"},
    {"vlr.a11y.focus.visible_seed", "adapter", "hybrid", "medium", "warn"},
    {"vlr.a11y.focus.order_seed", "post-emit", "hybrid", "medium", "warn"},
    {"vlr.a11y.identification.consistent_identification_seed", "adapter", "hybrid", "medium", "warn"},
    {"vlr.a11y.navigation.multiple_ways_seed", "adapter", "hybrid", "medium", "warn"},
    {"vlr.a11y.navigation.consistent_navigation_seed", "adapter", "hybrid", "medium", "warn"},
    {"vlr.a11y.keyboard.operable_seed", "adapter", "hybrid", "medium", "warn"},
    {"vlr.a11y.keyboard.no_trap_seed", "adapter", "hybrid", "medium", "warn"},
    {"vlr.a11y.forms.error_suggestion_seed", "adapter", "hybrid", "medium", "warn"},
    {"vlr.a11y.forms.error_prevention_legal_financial_data_seed", "adapter", "hybrid", "medium", "warn"},
    {"vlr.a11y.forms.on_input_behavior_seed", "adapter", "hybrid", "medium", "warn"},
    {"vlr.a11y.focus.on_focus_behavior_seed", "adapter", "hybrid", "medium", "warn"},
    {"vlr.a11y.timing.adjustable_seed", "adapter", "hybrid", "medium", "warn"},
    {"vlr.a11y.timing.pause_stop_hide_seed", "adapter", "hybrid", "medium", "warn"},
    {"vlr.a11y.seizures.three_flashes_seed", "adapter", "hybrid", "medium", "warn"},
    {"vlr.a11y.audio.control_seed", "adapter", "hybrid", "medium", "warn"},
    {"vlr.a11y.color.use_of_color_seed", "adapter", "hybrid", "medium", "warn"},
    {"vlr.a11y.text.resize_seed", "adapter", "hybrid", "medium", "warn"},
    {"vlr.a11y.images.of_text_seed", "adapter", "hybrid", "medium", "warn"},
    {"vlr.a11y.media.prerecorded_audio_video_alternative_seed", "adapter", "hybrid", "medium", "warn"},
    {"vlr.a11y.media.prerecorded_captions_seed", "adapter", "hybrid", "medium", "warn"},
    {"vlr.a11y.media.prerecorded_audio_description_or_media_alternative_seed", "adapter", "hybrid", "medium", "warn"},
    {"vlr.a11y.media.live_captions_seed", "adapter", "hybrid", "medium", "warn"},
    {"vlr.a11y.media.prerecorded_audio_description_seed", "adapter", "hybrid", "medium", "warn"},
    {"vlr.a11y.signatures.text_semantics_present", "pre-render", "machine", "medium", "warn"},
    {"vlr.a11y.cav.document_only_content", "post-emit", "machine", "critical", "error"},
    {"vlr.a11y.claim.wcag20aa_level_readiness", "adapter", "hybrid", "medium", "warn"},
    {"vlr.a11y.claim.non_interference_seed", "adapter", "hybrid", "medium", "warn"},
    {"vlr.a11y.claim.complete_processes_scope_seed", "adapter", "hybrid", "medium", "warn"},
    {"vlr.a11y.claim.accessibility_supported_technologies_seed", "adapter", "hybrid", "medium", "warn"},
    {"vlr.a11y.claim.section508.public_facing_content_applicability_seed", "adapter", "hybrid", "medium", "warn"},
    {"vlr.a11y.claim.section508.official_communications_applicability_seed", "adapter", "hybrid", "medium", "warn"},
    {"vlr.a11y.claim.section508.nara_exception_applicability_seed", "adapter", "hybrid", "low", "warn"},
    {"vlr.a11y.claim.section508.non_web_document_exceptions_html_seed", "adapter", "hybrid", "low", "warn"},
    {"vlr.a11y.contrast.minimum_render_seed", "post-render", "hybrid", "medium", "warn"},
};

// One row per audit; beyond the RuleRow fields it adds a category key, a weight, an audit class
// and the scored flag.
struct AuditRow {
  // Each category value in kAudits matches an id in kCategories, not a display name.
  std::string_view id, category;
  // Audit weights here run from 2 to 6. Summed per category they give document-semantics 10,
  // paged-layout-integrity 15, field-table-form-integrity 14 and
  // artifact-packaging-reproducibility 8, which is 47 in all and separate from the category
  // weights.
  int weight;
  // audit_class takes required, scored or opportunity; the other four fields use the same values
  // as RuleRow.
  std::string_view audit_class, stage, verification_mode, severity, default_gate_level;
  // This is not the same as audit_class being "scored": required rows are scored too, and only the
  // opportunity row, pmr.artifacts.linked_css_reference, has it false.
  bool scored;
};

// 13 audits, all machine-verified, with ids under pmr. Several share stage, mode, severity and
// gate with a rule; for example, pmr.doc.lang_present_valid and vlr.a11y.html.lang_present_valid
// are both post-emit, machine, high and error. pmr.layout.page_count_target is the one high row
// that gates at warn, and the paged-layout-integrity rows are the only post-render ones.
inline constexpr AuditRow kAudits[] = {
    {"pmr.doc.lang_present_valid", "document-semantics", 3, "required", "post-emit", "machine", "high", "error", true},
    {"pmr.doc.title_present_nonempty", "document-semantics", 3, "required", "post-emit", "machine", "high", "error", true},
    {"pmr.doc.metadata_engine_persistence", "document-semantics", 4, "scored", "post-emit", "machine", "high", "error", true},
    {"pmr.layout.overflow_none", "paged-layout-integrity", 6, "required", "post-render", "machine", "critical", "error", true},
    {"pmr.layout.known_loss_none_critical", "paged-layout-integrity", 5, "required", "post-render", "machine", "high", "error", true},
    {"pmr.layout.page_count_target", "paged-layout-integrity", 4, "scored", "post-render", "machine", "high", "warn", true},
    {"pmr.forms.id_ref_integrity", "field-table-form-integrity", 4, "required", "post-emit", "machine", "critical", "error", true},
    {"pmr.tables.semantic_table_headers", "field-table-form-integrity", 4, "scored", "post-emit", "machine", "high", "error", true},
    {"pmr.signatures.text_semantics_present", "field-table-form-integrity", 3, "scored", "pre-render", "machine", "medium", "warn", true},
    {"pmr.cav.document_only_content", "field-table-form-integrity", 3, "required", "post-emit", "machine", "critical", "error", true},
    {"pmr.artifacts.html_emitted", "artifact-packaging-reproducibility", 3, "required", "post-emit", "machine", "high", "error", true},
    {"pmr.artifacts.css_emitted", "artifact-packaging-reproducibility", 3, "required", "post-emit", "machine", "high", "error", true},
    {"pmr.artifacts.linked_css_reference", "artifact-packaging-reproducibility", 2, "opportunity", "post-emit", "machine", "low", "warn", false},
};

// One scoring category: id is the key the audits use, name is the display text and weight is its
// share.
struct CategoryRow {
  std::string_view id, name;
  // The five weights sum to 100 (20 + 20 + 25 + 20 + 15).
  int weight;
};

// No audit in kAudits names reading-order-structure, though it still holds weight 20.
inline constexpr CategoryRow kCategories[] = {
    {"document-semantics", "Document Semantics", 20},
    {"reading-order-structure", "Reading Order & Structure", 20},
    {"paged-layout-integrity", "Paged Layout Integrity", 25},
    {"field-table-form-integrity", "Field/Table/Form Integrity", 20},
    {"artifact-packaging-reproducibility", "Artifact Packaging & Reproducibility", 15},
};

}  // namespace vellora::audit_contract::testdata
