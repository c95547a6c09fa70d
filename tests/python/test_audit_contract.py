"""The audit contract functions: the embedded registries, the contract metadata and the coverage summaries."""
import collections
import hashlib
import inspect
import json

import pytest

import _vellora

REGISTRY_IDS = ["vellora.audit_registry.v1", "wcag20aa_registry.v1", "section508_html_registry.v1"]

# The contract's tables, as published.
AUDIT_RULES = [
    ('vlr.a11y.html.lang_present_valid', 'post-emit', 'machine', 'high', 'error'),
    ('vlr.a11y.language.parts_declared_valid_seed', 'post-emit', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.html.title_present_nonempty', 'post-emit', 'machine', 'high', 'error'),
    ('vlr.a11y.structure.single_main', 'post-emit', 'machine', 'medium', 'error'),
    ('vlr.a11y.headings_labels.present_nonempty', 'post-emit', 'hybrid', 'high', 'error'),
    ('vlr.a11y.ids.duplicate_id', 'post-emit', 'machine', 'critical', 'error'),
    ('vlr.a11y.aria.reference_target_exists', 'post-emit', 'machine', 'critical', 'error'),
    ('vlr.a11y.aria.redundant_role_native_seed', 'post-emit', 'machine', 'medium', 'warn'),
    ('vlr.a11y.aria.redundant_state_native_seed', 'post-emit', 'machine', 'medium', 'warn'),
    ('vlr.a11y.tables.semantic_headers', 'post-emit', 'machine', 'high', 'error'),
    ('vlr.a11y.images.alt_or_decorative', 'post-emit', 'machine', 'high', 'error'),
    ('vlr.a11y.figure.alt_length_budget_seed', 'post-emit', 'machine', 'medium', 'warn'),
    ('vlr.a11y.figure.caption_redundancy_seed', 'post-emit', 'machine', 'medium', 'warn'),
    ('vlr.a11y.figure.missing_effective_text_seed', 'post-emit', 'machine', 'high', 'error'),
    ('vlr.a11y.dl.fragmentation_seed', 'post-emit', 'machine', 'medium', 'warn'),
    ('vlr.a11y.dl.group_consistency_seed', 'post-emit', 'machine', 'medium', 'warn'),
    ('vlr.a11y.forms.labels_or_instructions_present', 'post-emit', 'hybrid', 'high', 'error'),
    ('vlr.a11y.forms.error_identification_present', 'post-emit', 'hybrid', 'high', 'error'),
    ('vlr.a11y.links.purpose_in_context', 'post-emit', 'hybrid', 'high', 'error'),
    ('vlr.a11y.instructions.sensory_characteristics_seed', 'post-emit', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.sequence.meaningful_sequence_seed', 'adapter', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.focus.visible_seed', 'adapter', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.focus.order_seed', 'post-emit', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.identification.consistent_identification_seed', 'adapter', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.navigation.multiple_ways_seed', 'adapter', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.navigation.consistent_navigation_seed', 'adapter', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.keyboard.operable_seed', 'adapter', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.keyboard.no_trap_seed', 'adapter', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.forms.error_suggestion_seed', 'adapter', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.forms.error_prevention_legal_financial_data_seed', 'adapter', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.forms.on_input_behavior_seed', 'adapter', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.focus.on_focus_behavior_seed', 'adapter', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.timing.adjustable_seed', 'adapter', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.timing.pause_stop_hide_seed', 'adapter', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.seizures.three_flashes_seed', 'adapter', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.audio.control_seed', 'adapter', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.color.use_of_color_seed', 'adapter', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.text.resize_seed', 'adapter', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.images.of_text_seed', 'adapter', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.media.prerecorded_audio_video_alternative_seed', 'adapter', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.media.prerecorded_captions_seed', 'adapter', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.media.prerecorded_audio_description_or_media_alternative_seed', 'adapter', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.media.live_captions_seed', 'adapter', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.media.prerecorded_audio_description_seed', 'adapter', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.signatures.text_semantics_present', 'pre-render', 'machine', 'medium', 'warn'),
    ('vlr.a11y.cav.document_only_content', 'post-emit', 'machine', 'critical', 'error'),
    ('vlr.a11y.claim.wcag20aa_level_readiness', 'adapter', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.claim.non_interference_seed', 'adapter', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.claim.complete_processes_scope_seed', 'adapter', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.claim.accessibility_supported_technologies_seed', 'adapter', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.claim.section508.public_facing_content_applicability_seed', 'adapter', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.claim.section508.official_communications_applicability_seed', 'adapter', 'hybrid', 'medium', 'warn'),
    ('vlr.a11y.claim.section508.nara_exception_applicability_seed', 'adapter', 'hybrid', 'low', 'warn'),
    ('vlr.a11y.claim.section508.non_web_document_exceptions_html_seed', 'adapter', 'hybrid', 'low', 'warn'),
    ('vlr.a11y.contrast.minimum_render_seed', 'post-render', 'hybrid', 'medium', 'warn'),
]

AUDITS = [
    ('pmr.doc.lang_present_valid', 'document-semantics', 3, 'required', 'post-emit', 'machine', 'high', 'error', True),
    ('pmr.doc.title_present_nonempty', 'document-semantics', 3, 'required', 'post-emit', 'machine', 'high', 'error', True),
    ('pmr.doc.metadata_engine_persistence', 'document-semantics', 4, 'scored', 'post-emit', 'machine', 'high', 'error', True),
    ('pmr.layout.overflow_none', 'paged-layout-integrity', 6, 'required', 'post-render', 'machine', 'critical', 'error', True),
    ('pmr.layout.known_loss_none_critical', 'paged-layout-integrity', 5, 'required', 'post-render', 'machine', 'high', 'error', True),
    ('pmr.layout.page_count_target', 'paged-layout-integrity', 4, 'scored', 'post-render', 'machine', 'high', 'warn', True),
    ('pmr.forms.id_ref_integrity', 'field-table-form-integrity', 4, 'required', 'post-emit', 'machine', 'critical', 'error', True),
    ('pmr.tables.semantic_table_headers', 'field-table-form-integrity', 4, 'scored', 'post-emit', 'machine', 'high', 'error', True),
    ('pmr.signatures.text_semantics_present', 'field-table-form-integrity', 3, 'scored', 'pre-render', 'machine', 'medium', 'warn', True),
    ('pmr.cav.document_only_content', 'field-table-form-integrity', 3, 'required', 'post-emit', 'machine', 'critical', 'error', True),
    ('pmr.artifacts.html_emitted', 'artifact-packaging-reproducibility', 3, 'required', 'post-emit', 'machine', 'high', 'error', True),
    ('pmr.artifacts.css_emitted', 'artifact-packaging-reproducibility', 3, 'required', 'post-emit', 'machine', 'high', 'error', True),
    ('pmr.artifacts.linked_css_reference', 'artifact-packaging-reproducibility', 2, 'opportunity', 'post-emit', 'machine', 'low', 'warn', False),
]

PMR_CATEGORIES = [
    ('document-semantics', 'Document Semantics', 20),
    ('reading-order-structure', 'Reading Order & Structure', 20),
    ('paged-layout-integrity', 'Paged Layout Integrity', 25),
    ('field-table-form-integrity', 'Field/Table/Form Integrity', 20),
    ('artifact-packaging-reproducibility', 'Artifact Packaging & Reproducibility', 15),
]

# (id, level, applicability, verification_mode, evidence_requirements, [(mapped id, status, coverage)])
WCAG_ENTRIES = [
    ('wcag20.sc.1.1.1', 'A', 'conditional', 'hybrid',
     ['applicability_decision', 'machine_dom_evidence', 'adapter_evidence', 'manual_review_result', 'sample_capture'],
     [('vlr.a11y.images.alt_or_decorative', 'implemented', 'partial')]),
    ('wcag20.sc.1.2.1', 'A', 'conditional', 'hybrid',
     ['applicability_decision', 'media_inventory', 'manual_review_result', 'sample_capture'],
     [('vlr.a11y.media.prerecorded_audio_video_alternative_seed', 'implemented', 'partial')]),
    ('wcag20.sc.1.2.2', 'A', 'conditional', 'hybrid',
     ['applicability_decision', 'media_inventory', 'manual_review_result', 'sample_capture'],
     [('vlr.a11y.media.prerecorded_captions_seed', 'implemented', 'partial')]),
    ('wcag20.sc.1.2.3', 'A', 'conditional', 'hybrid',
     ['applicability_decision', 'media_inventory', 'manual_review_result', 'sample_capture'],
     [('vlr.a11y.media.prerecorded_audio_description_or_media_alternative_seed', 'implemented', 'partial')]),
    ('wcag20.sc.1.2.4', 'AA', 'conditional', 'hybrid',
     ['applicability_decision', 'media_inventory', 'manual_review_result', 'sample_capture'],
     [('vlr.a11y.media.live_captions_seed', 'implemented', 'partial')]),
    ('wcag20.sc.1.2.5', 'AA', 'conditional', 'hybrid',
     ['applicability_decision', 'media_inventory', 'manual_review_result', 'sample_capture'],
     [('vlr.a11y.media.prerecorded_audio_description_seed', 'implemented', 'partial')]),
    ('wcag20.sc.1.3.1', 'A', 'always', 'hybrid',
     ['applicability_decision', 'machine_dom_evidence', 'manual_review_result', 'sample_capture'],
     [('vlr.a11y.structure.single_main', 'implemented', 'partial'), ('pmr.tables.semantic_table_headers', 'implemented', 'partial'), ('vlr.a11y.tables.semantic_headers', 'planned', 'partial'), ('vlr.a11y.ids.duplicate_id', 'implemented', 'partial'), ('vlr.a11y.aria.reference_target_exists', 'implemented', 'partial'), ('pmr.forms.id_ref_integrity', 'implemented', 'partial')]),
    ('wcag20.sc.1.3.2', 'A', 'always', 'hybrid',
     ['applicability_decision', 'manual_review_result', 'sample_capture'],
     [('vlr.a11y.sequence.meaningful_sequence_seed', 'implemented', 'partial')]),
    ('wcag20.sc.1.3.3', 'A', 'conditional', 'hybrid',
     ['applicability_decision', 'manual_review_result', 'sample_capture'],
     [('vlr.a11y.instructions.sensory_characteristics_seed', 'implemented', 'partial')]),
    ('wcag20.sc.1.4.1', 'A', 'conditional', 'hybrid',
     ['applicability_decision', 'manual_review_result', 'sample_capture'],
     [('vlr.a11y.color.use_of_color_seed', 'implemented', 'partial')]),
    ('wcag20.sc.1.4.2', 'A', 'conditional', 'hybrid',
     ['applicability_decision', 'media_inventory', 'manual_review_result'],
     [('vlr.a11y.audio.control_seed', 'implemented', 'partial')]),
    ('wcag20.sc.1.4.3', 'AA', 'conditional', 'hybrid',
     ['applicability_decision', 'adapter_evidence', 'manual_review_result', 'sample_capture'],
     [('vlr.a11y.contrast.minimum_render_seed', 'implemented', 'partial')]),
    ('wcag20.sc.1.4.4', 'AA', 'conditional', 'hybrid',
     ['applicability_decision', 'manual_review_result', 'sample_capture'],
     [('vlr.a11y.text.resize_seed', 'implemented', 'partial')]),
    ('wcag20.sc.1.4.5', 'AA', 'conditional', 'hybrid',
     ['applicability_decision', 'manual_review_result', 'sample_capture'],
     [('vlr.a11y.images.of_text_seed', 'implemented', 'partial')]),
    ('wcag20.sc.2.1.1', 'A', 'conditional', 'hybrid',
     ['applicability_decision', 'interaction_trace', 'manual_review_result'],
     [('vlr.a11y.keyboard.operable_seed', 'implemented', 'partial')]),
    ('wcag20.sc.2.1.2', 'A', 'conditional', 'hybrid',
     ['applicability_decision', 'interaction_trace', 'manual_review_result'],
     [('vlr.a11y.keyboard.no_trap_seed', 'implemented', 'partial')]),
    ('wcag20.sc.2.2.1', 'A', 'conditional', 'hybrid',
     ['applicability_decision', 'manual_review_result'],
     [('vlr.a11y.timing.adjustable_seed', 'implemented', 'partial')]),
    ('wcag20.sc.2.2.2', 'A', 'conditional', 'hybrid',
     ['applicability_decision', 'manual_review_result'],
     [('vlr.a11y.timing.pause_stop_hide_seed', 'implemented', 'partial')]),
    ('wcag20.sc.2.3.1', 'A', 'conditional', 'hybrid',
     ['applicability_decision', 'sample_capture', 'manual_review_result'],
     [('vlr.a11y.seizures.three_flashes_seed', 'implemented', 'partial')]),
    ('wcag20.sc.2.4.1', 'A', 'conditional', 'hybrid',
     ['applicability_decision', 'machine_dom_evidence', 'manual_review_result'],
     [('vlr.a11y.structure.single_main', 'implemented', 'partial')]),
    ('wcag20.sc.2.4.2', 'A', 'always', 'machine',
     ['applicability_decision', 'machine_dom_evidence'],
     [('vlr.a11y.html.title_present_nonempty', 'implemented', 'partial'), ('pmr.doc.title_present_nonempty', 'implemented', 'partial')]),
    ('wcag20.sc.2.4.3', 'A', 'conditional', 'hybrid',
     ['applicability_decision', 'interaction_trace', 'manual_review_result'],
     [('vlr.a11y.focus.order_seed', 'implemented', 'partial')]),
    ('wcag20.sc.2.4.4', 'A', 'conditional', 'hybrid',
     ['applicability_decision', 'manual_review_result', 'sample_capture'],
     [('vlr.a11y.links.purpose_in_context', 'implemented', 'partial')]),
    ('wcag20.sc.2.4.5', 'AA', 'conditional', 'hybrid',
     ['applicability_decision', 'manual_review_result'],
     [('vlr.a11y.navigation.multiple_ways_seed', 'implemented', 'partial')]),
    ('wcag20.sc.2.4.6', 'AA', 'always', 'hybrid',
     ['applicability_decision', 'machine_dom_evidence', 'manual_review_result', 'sample_capture'],
     [('vlr.a11y.headings_labels.present_nonempty', 'implemented', 'partial')]),
    ('wcag20.sc.2.4.7', 'AA', 'conditional', 'hybrid',
     ['applicability_decision', 'interaction_trace', 'manual_review_result'],
     [('vlr.a11y.focus.visible_seed', 'implemented', 'partial')]),
    ('wcag20.sc.3.1.1', 'A', 'always', 'machine',
     ['applicability_decision', 'machine_dom_evidence'],
     [('vlr.a11y.html.lang_present_valid', 'implemented', 'partial'), ('pmr.doc.lang_present_valid', 'implemented', 'partial')]),
    ('wcag20.sc.3.1.2', 'AA', 'conditional', 'hybrid',
     ['applicability_decision', 'manual_review_result', 'sample_capture'],
     [('vlr.a11y.language.parts_declared_valid_seed', 'implemented', 'partial')]),
    ('wcag20.sc.3.2.1', 'A', 'conditional', 'hybrid',
     ['applicability_decision', 'interaction_trace', 'manual_review_result'],
     [('vlr.a11y.focus.on_focus_behavior_seed', 'implemented', 'partial')]),
    ('wcag20.sc.3.2.2', 'A', 'conditional', 'hybrid',
     ['applicability_decision', 'interaction_trace', 'manual_review_result'],
     [('vlr.a11y.forms.on_input_behavior_seed', 'implemented', 'partial')]),
    ('wcag20.sc.3.2.3', 'AA', 'conditional', 'hybrid',
     ['applicability_decision', 'manual_review_result', 'sample_capture'],
     [('vlr.a11y.navigation.consistent_navigation_seed', 'implemented', 'partial')]),
    ('wcag20.sc.3.2.4', 'AA', 'conditional', 'hybrid',
     ['applicability_decision', 'manual_review_result', 'sample_capture'],
     [('vlr.a11y.identification.consistent_identification_seed', 'implemented', 'partial')]),
    ('wcag20.sc.3.3.1', 'A', 'conditional', 'hybrid',
     ['applicability_decision', 'form_flow_evidence', 'manual_review_result'],
     [('vlr.a11y.forms.error_identification_present', 'implemented', 'partial')]),
    ('wcag20.sc.3.3.2', 'A', 'conditional', 'hybrid',
     ['applicability_decision', 'machine_dom_evidence', 'manual_review_result', 'sample_capture'],
     [('vlr.a11y.forms.labels_or_instructions_present', 'implemented', 'partial')]),
    ('wcag20.sc.3.3.3', 'AA', 'conditional', 'hybrid',
     ['applicability_decision', 'form_flow_evidence', 'manual_review_result'],
     [('vlr.a11y.forms.error_suggestion_seed', 'implemented', 'partial')]),
    ('wcag20.sc.3.3.4', 'AA', 'conditional', 'hybrid',
     ['applicability_decision', 'form_flow_evidence', 'manual_review_result'],
     [('vlr.a11y.forms.error_prevention_legal_financial_data_seed', 'implemented', 'partial')]),
    ('wcag20.sc.4.1.1', 'A', 'always', 'machine',
     ['applicability_decision', 'machine_dom_evidence'],
     [('vlr.a11y.ids.duplicate_id', 'implemented', 'partial'), ('vlr.a11y.aria.reference_target_exists', 'implemented', 'partial'), ('pmr.forms.id_ref_integrity', 'implemented', 'partial')]),
    ('wcag20.sc.4.1.2', 'A', 'conditional', 'hybrid',
     ['applicability_decision', 'machine_dom_evidence', 'manual_review_result', 'sample_capture'],
     [('vlr.a11y.ids.duplicate_id', 'implemented', 'partial'), ('vlr.a11y.aria.reference_target_exists', 'implemented', 'partial'), ('pmr.forms.id_ref_integrity', 'implemented', 'partial'), ('vlr.a11y.signatures.text_semantics_present', 'implemented', 'partial'), ('pmr.signatures.text_semantics_present', 'implemented', 'partial')]),
    ('wcag20.conf.level', 'conformance', 'always', 'hybrid',
     ['claim_scope', 'manual_review_result'],
     [('vlr.a11y.claim.wcag20aa_level_readiness', 'implemented', 'partial')]),
    ('wcag20.conf.full_pages', 'conformance', 'always', 'hybrid',
     ['claim_scope', 'manual_review_result', 'sample_capture'],
     [('pmr.artifacts.html_emitted', 'implemented', 'supporting'), ('pmr.artifacts.css_emitted', 'implemented', 'supporting'), ('pmr.artifacts.linked_css_reference', 'implemented', 'supporting'), ('pmr.layout.page_count_target', 'implemented', 'supporting')]),
    ('wcag20.conf.complete_processes', 'conformance', 'always', 'hybrid',
     ['claim_scope', 'full_process_coverage', 'manual_review_result'],
     [('vlr.a11y.claim.complete_processes_scope_seed', 'implemented', 'partial')]),
    ('wcag20.conf.accessibility_supported_technologies', 'conformance', 'always', 'hybrid',
     ['claim_scope', 'technology_support_assumptions', 'manual_review_result'],
     [('vlr.a11y.claim.accessibility_supported_technologies_seed', 'implemented', 'partial')]),
    ('wcag20.conf.non_interference', 'conformance', 'always', 'hybrid',
     ['claim_scope', 'non_interference_scan', 'manual_review_result', 'sample_capture'],
     [('vlr.a11y.claim.non_interference_seed', 'implemented', 'partial')]),
]

# (id, kind, citation, applicability, verification_mode, default_gate_level, evidence_requirements, mapped id, coverage)
SECTION508_ENTRIES = [
    ('s508.e205.2.public_facing_content_applicability', 'applicability_requirement', '36 CFR Part 1194 Appendix A E205.2', 'always', 'manual', 'error',
     ['section508_scope_decision', 'manual_review_result'], 'vlr.a11y.claim.section508.public_facing_content_applicability_seed', 'partial'),
    ('s508.e205.3.agency_official_communications_applicability', 'applicability_requirement', '36 CFR Part 1194 Appendix A E205.3', 'always', 'manual', 'error',
     ['section508_scope_decision', 'official_communication_category', 'manual_review_result'], 'vlr.a11y.claim.section508.official_communications_applicability_seed', 'partial'),
    ('s508.e205.3.nara_exception_applicability', 'applicability_requirement', '36 CFR Part 1194 Appendix A E205.3 Exception', 'conditional', 'manual', 'warn',
     ['nara_exception_check', 'manual_review_result'], 'vlr.a11y.claim.section508.nara_exception_applicability_seed', 'partial'),
    ('s508.e205.4.wcag20aa_incorporation', 'incorporation_requirement', '36 CFR Part 1194 Appendix A E205.4', 'always', 'hybrid', 'error',
     ['section508_scope_decision', 'wcag_bundle_claim_linkage', 'manual_review_result'], 'vlr.a11y.claim.wcag20aa_level_readiness', 'supporting'),
    ('s508.e205.4.non_web_document_exception_applicability', 'exception_applicability_requirement', '36 CFR Part 1194 Appendix A E205.4 Exception', 'conditional', 'manual', 'warn',
     ['non_web_document_exception_decision', 'manual_review_result'], 'vlr.a11y.claim.section508.non_web_document_exceptions_html_seed', 'partial'),
    ('s508.e205.4.1.word_substitution_for_non_web_documents', 'claim_language_requirement', '36 CFR Part 1194 Appendix A E205.4.1', 'conditional', 'manual', 'warn',
     ['word_substitution_policy', 'manual_review_result'], 'vlr.a11y.claim.section508.non_web_document_exceptions_html_seed', 'partial'),
]

AUDIT_TOP_KEYS = ["schema", "version", "generated_for", "pmr_categories", "profiles", "entries"]
WCAG_TOP_KEYS = ["schema", "version", "wcag_version", "target_level", "generated_for", "source_references", "scope",
                 "verification_modes", "applicability_values", "mapping_status_values", "mapping_coverage_values",
                 "evidence_requirement_catalog", "entries"]
SECTION508_TOP_KEYS = ["schema", "version", "profile_id", "generated_for", "source_references", "scope",
                       "verification_modes", "applicability_values", "mapping_status_values",
                       "mapping_coverage_values", "evidence_requirement_catalog", "entries"]
AUDIT_KEYS = ["id", "kind", "system", "category", "weight", "class", "stage", "verification_mode", "severity",
              "default_gate_level", "scored"]
PROFILES = {
    "strict": [{"id": "pmr.artifacts.linked_css_reference", "level": "warn"}],
    "transactional": [{"id": "pmr.layout.page_count_target", "level": "warn"}],
    "cav": [{"id": "pmr.layout.page_count_target", "level": "error"},
            {"id": "pmr.cav.document_only_content", "level": "error"},
            {"id": "vlr.a11y.cav.document_only_content", "level": "error"}],
}

WCAG_KEYS = ["registry_id", "registry_version", "wcag_version", "target_level", "total_entries",
             "success_criteria_total", "conformance_requirements_total", "mapped_entry_count",
             "mapped_success_criteria_count", "mapped_conformance_requirement_count", "implemented_mapped_entry_count",
             "implemented_mapped_entry_evaluated_count", "implemented_mapped_entry_pending_count",
             "supporting_only_mapped_entry_count", "planned_only_mapped_entry_count", "unmapped_entry_count",
             "implemented_mapped_result_counts"]
SECTION508_KEYS = ["registry_id", "registry_version", "profile_id", "total_entries", "specific_entries_total",
                   "inherited_wcag_entries_total", "mapped_entry_count", "implemented_mapped_entry_count",
                   "implemented_mapped_entry_evaluated_count", "implemented_mapped_entry_pending_count",
                   "supporting_only_mapped_entry_count", "planned_only_mapped_entry_count", "unmapped_entry_count",
                   "specific_mapped_entry_count", "specific_implemented_mapped_entry_count",
                   "specific_implemented_mapped_entry_evaluated_count",
                   "specific_implemented_mapped_entry_pending_count", "specific_unmapped_entry_count",
                   "inherited_wcag_registry_id", "inherited_wcag_implemented_mapped_entry_count",
                   "inherited_wcag_implemented_mapped_entry_evaluated_count", "inherited_wcag_unmapped_entry_count",
                   "implemented_mapped_result_counts"]
COUNT_KEYS = ["pass", "fail", "warn", "manual_needed", "not_applicable", "unknown"]


def registry(name):
    return json.loads(_vellora.audit_contract_registry(name))


@pytest.mark.parametrize("name", REGISTRY_IDS)
def test_registry_text_form(name):
    text = _vellora.audit_contract_registry(name=name)
    assert text.endswith("}\n") and not text.endswith("\n\n")
    assert "\r" not in text
    lines = text.split("\n")
    assert lines[0] == "{" and lines[1].startswith('  "schema": ')
    for line in lines[1:-2]:
        indent = len(line) - len(line.lstrip(" "))
        assert indent % 2 == 0 and indent >= 2, line
    assert json.loads(text)["schema"] == name


def test_audit_registry_tables():
    doc = registry("vellora.audit_registry.v1")
    assert list(doc) == AUDIT_TOP_KEYS
    assert doc["schema"] == "vellora.audit_registry.v1" and doc["version"] == 1
    assert [(c["id"], c["name"], c["weight"]) for c in doc["pmr_categories"]] == PMR_CATEGORIES
    assert list(doc["profiles"]) == ["strict", "transactional", "cav"]
    for name, overrides in PROFILES.items():
        profile = doc["profiles"][name]
        assert list(profile) == ["description", "default_mode", "overrides"]
        assert profile["default_mode"] == "error"
        assert profile["overrides"] == overrides
    entries = doc["entries"]
    assert len(entries) == len(AUDIT_RULES) + len(AUDITS)
    for entry, (rid, stage, mode, severity, gate) in zip(entries, AUDIT_RULES):
        assert entry == {"id": rid, "kind": "rule", "system": "a11y_verifier", "stage": stage,
                         "verification_mode": mode, "severity": severity, "default_gate_level": gate}
        assert list(entry) == ["id", "kind", "system", "stage", "verification_mode", "severity",
                               "default_gate_level"]
    for entry, row in zip(entries[len(AUDIT_RULES):], AUDITS):
        aid, category, weight, klass, stage, mode, severity, gate, scored = row
        assert list(entry) == AUDIT_KEYS
        assert entry == {"id": aid, "kind": "audit", "system": "pmr", "category": category, "weight": weight,
                         "class": klass, "stage": stage, "verification_mode": mode, "severity": severity,
                         "default_gate_level": gate, "scored": scored}
        assert type(entry["weight"]) is int and type(entry["scored"]) is bool
    by_id = {e["id"]: e for e in entries}
    assert by_id["vlr.a11y.focus.visible_seed"]["stage"] == "adapter"
    assert by_id["pmr.artifacts.linked_css_reference"]["class"] == "opportunity"


def test_wcag_registry_tables():
    doc = registry("wcag20aa_registry.v1")
    assert list(doc) == WCAG_TOP_KEYS
    assert (doc["version"], doc["wcag_version"], doc["target_level"]) == (1, "2.0", "AA")
    assert doc["scope"] == {"includes_success_criteria_levels": ["A", "AA"],
                            "includes_conformance_requirements": True, "total_success_criteria": 38,
                            "total_conformance_requirements": 5, "total_entries": 43}
    assert list(doc["source_references"]) == ["normative", "quick_reference"]
    assert doc["verification_modes"] == ["machine", "hybrid", "manual"]
    assert doc["mapping_status_values"] == ["implemented", "planned", "supporting"]
    assert doc["mapping_coverage_values"] == ["partial", "supporting"]
    assert len(doc["evidence_requirement_catalog"]) == 12
    entries = doc["entries"]
    assert len(entries) == len(WCAG_ENTRIES)
    index = 0
    for entry, (eid, level, applicability, mode, evidence, mapped) in zip(entries, WCAG_ENTRIES):
        assert entry["id"] == eid
        assert (entry["level"], entry["applicability"], entry["verification_mode"]) == (level, applicability, mode)
        assert entry["evidence_requirements"] == evidence
        assert set(evidence) <= set(doc["evidence_requirement_catalog"])
        assert entry["default_gate_level"] == "error" and entry["coverage_state"] == "mapped"
        assert [(m["id"], m["status"], m["coverage"]) for m in entry["vellora_rule_mapping"]] == mapped
        for m in entry["vellora_rule_mapping"]:
            assert m["system"] == ("pmr" if m["id"].startswith("pmr.") else "a11y_verifier")
        if eid.startswith("wcag20.sc."):
            assert entry["kind"] == "success_criterion" and entry["sc"] == eid[len("wcag20.sc."):]
            assert "principle" in entry and "guideline" in entry and "index" not in entry
        else:
            index += 1
            assert entry["kind"] == "conformance_requirement" and entry["index"] == index
            assert "principle" not in entry and "guideline" not in entry and "sc" not in entry
    by_id = {e["id"]: e for e in entries}
    assert by_id["wcag20.sc.1.1.1"]["title"] == "Non-text Content"
    assert by_id["wcag20.sc.1.1.1"]["principle"] == "Perceivable"
    assert by_id["wcag20.sc.1.1.1"]["guideline"] == "1.1 Text Alternatives"


def test_section508_registry_tables():
    doc = registry("section508_html_registry.v1")
    assert list(doc) == SECTION508_TOP_KEYS
    assert (doc["version"], doc["profile_id"]) == (1, "section508.revised.e205.html")
    scope = doc["scope"]
    assert list(scope) == ["description", "delivery_targets", "includes_wcag20aa_incorporation",
                           "inherited_wcag_registry_id", "inherited_wcag_entry_count", "total_specific_entries",
                           "total_entries"]
    assert (scope["delivery_targets"], scope["includes_wcag20aa_incorporation"], scope["inherited_wcag_registry_id"],
            scope["inherited_wcag_entry_count"], scope["total_specific_entries"], scope["total_entries"]) == \
        (["html"], True, "wcag20aa_registry.v1", 43, 6, 49)
    assert list(doc["source_references"]) == ["applicability_conformance_guidance", "revised_508_art_appendix"]
    assert len(doc["evidence_requirement_catalog"]) == 7
    entries = doc["entries"]
    assert len(entries) == len(SECTION508_ENTRIES)
    for entry, row in zip(entries, SECTION508_ENTRIES):
        eid, kind, citation, applicability, mode, gate, evidence, mapped, coverage = row
        assert (entry["id"], entry["kind"], entry["citation"], entry["applicability"], entry["verification_mode"],
                entry["default_gate_level"], entry["evidence_requirements"]) == \
            (eid, kind, citation, applicability, mode, gate, evidence)
        assert entry["vellora_rule_mapping"] == [{"id": mapped, "system": "a11y_verifier", "coverage": coverage,
                                                  "status": "implemented"}]
        assert entry["coverage_state"] == "mapped"


def test_metadata():
    meta = _vellora.audit_contract_metadata()
    assert list(meta) == ["contract_id", "contract_version", "contract_fingerprint", "registries"]
    assert (meta["contract_id"], meta["contract_version"]) == ("vellora.audit_contract", "1")
    assert [r["id"] for r in meta["registries"]] == REGISTRY_IDS
    hashes = []
    for ref in meta["registries"]:
        assert list(ref) == ["id", "hash"]
        digest = hashlib.sha256(_vellora.audit_contract_registry(ref["id"]).encode()).hexdigest()
        assert ref["hash"] == "sha256:" + digest
        hashes.append(digest)
    lines = ["vellora.audit_contract", "1", REGISTRY_IDS[0], hashes[0], REGISTRY_IDS[1], hashes[1],
             REGISTRY_IDS[2], hashes[2]]
    assert meta["contract_fingerprint"] == "sha256:" + hashlib.sha256("\n".join(lines).encode()).hexdigest()
    assert _vellora.audit_contract_metadata() == meta


@pytest.mark.parametrize("name", [" wcag20aa_registry.v1", "WCAG20AA_REGISTRY.V1", "", "wcag20aa_registry.v1 "])
def test_unknown_registry_names(name):
    with pytest.raises(ValueError) as e:
        _vellora.audit_contract_registry(name)
    assert str(e.value) == "unknown audit contract registry: " + name


def test_argument_errors_and_signatures():
    with pytest.raises(TypeError) as e:
        _vellora.audit_contract_registry(5)
    assert "name" in str(e.value)
    with pytest.raises(TypeError):
        _vellora.audit_contract_metadata(1)
    with pytest.raises(TypeError):
        _vellora.audit_contract_registry()
    with pytest.raises(TypeError):
        _vellora.audit_contract_wcag20aa_coverage([], findings=[])
    with pytest.raises(TypeError):
        _vellora.audit_contract_section508_html_coverage(items=[])
    assert str(inspect.signature(_vellora.audit_contract_metadata)) == "()"
    assert str(inspect.signature(_vellora.audit_contract_registry)) == "(name)"
    assert str(inspect.signature(_vellora.audit_contract_wcag20aa_coverage)) == "(findings)"
    assert str(inspect.signature(_vellora.audit_contract_section508_html_coverage)) == "(findings)"


def counts(**kw):
    return {k: kw.get(k, 0) for k in COUNT_KEYS}


def test_coverage_of_nothing():
    w = _vellora.audit_contract_wcag20aa_coverage([])
    assert list(w) == WCAG_KEYS
    assert w == {"registry_id": "wcag20aa_registry.v1", "registry_version": 1, "wcag_version": "2.0",
                 "target_level": "AA", "total_entries": 43, "success_criteria_total": 38,
                 "conformance_requirements_total": 5, "mapped_entry_count": 43, "mapped_success_criteria_count": 38,
                 "mapped_conformance_requirement_count": 5, "implemented_mapped_entry_count": 43,
                 "implemented_mapped_entry_evaluated_count": 0, "implemented_mapped_entry_pending_count": 43,
                 "supporting_only_mapped_entry_count": 0, "planned_only_mapped_entry_count": 0,
                 "unmapped_entry_count": 0, "implemented_mapped_result_counts": counts()}
    assert list(w["implemented_mapped_result_counts"]) == COUNT_KEYS
    s = _vellora.audit_contract_section508_html_coverage(findings=[])
    assert list(s) == SECTION508_KEYS
    assert s == {"registry_id": "section508_html_registry.v1", "registry_version": 1,
                 "profile_id": "section508.revised.e205.html", "total_entries": 49, "specific_entries_total": 6,
                 "inherited_wcag_entries_total": 43, "mapped_entry_count": 49, "implemented_mapped_entry_count": 49,
                 "implemented_mapped_entry_evaluated_count": 0, "implemented_mapped_entry_pending_count": 49,
                 "supporting_only_mapped_entry_count": 0, "planned_only_mapped_entry_count": 0,
                 "unmapped_entry_count": 0, "specific_mapped_entry_count": 6,
                 "specific_implemented_mapped_entry_count": 6,
                 "specific_implemented_mapped_entry_evaluated_count": 0,
                 "specific_implemented_mapped_entry_pending_count": 6, "specific_unmapped_entry_count": 0,
                 "inherited_wcag_registry_id": "wcag20aa_registry.v1",
                 "inherited_wcag_implemented_mapped_entry_count": 43,
                 "inherited_wcag_implemented_mapped_entry_evaluated_count": 0,
                 "inherited_wcag_unmapped_entry_count": 0, "implemented_mapped_result_counts": counts()}
    assert list(s["implemented_mapped_result_counts"]) == COUNT_KEYS


def gen(*items):
    yield from items


# (findings, WCAG evaluated, WCAG tallies, Section 508 specific evaluated, combined tallies)
COVERAGE_CASES = [
    ([{"rule_id": " vlr.a11y.ids.duplicate_id ", "verdict": "fail"}], 3, counts(fail=3), 0, counts(fail=3)),
    ([{"rule_id": "vlr.a11y.tables.semantic_headers", "verdict": "fail"}], 0, counts(), 0, counts()),
    ([{"rule_id": "vlr.a11y.structure.single_main", "verdict": "warn"},
      {"rule_id": "pmr.tables.semantic_table_headers", "verdict": "pass"}], 2, counts(warn=2), 0, counts(warn=2)),
    ([{"rule_id": "vlr.a11y.claim.wcag20aa_level_readiness", "verdict": "pass"}], 1, counts(**{"pass": 1}),
     1, counts(**{"pass": 2})),
    ([{"rule_id": "vlr.a11y.html.lang_present_valid", "verdict": "FAIL"},
      {"rule_id": "vlr.a11y.html.title_present_nonempty", "verdict": " fail"},
      {"rule_id": "vlr.a11y.focus.visible_seed", "verdict": ""}], 3, counts(unknown=3), 0, counts(unknown=3)),
    ([{"rule_id": "vlr.a11y.ids.duplicate_id", "verdict": "pass"},
      {"rule_id": "vlr.a11y.ids.duplicate_id", "verdict": "fail"}], 3, counts(fail=3), 0, counts(fail=3)),
    ([{"rule_id": "vlr.a11y.ids.duplicate_id"}], 3, counts(unknown=3), 0, counts(unknown=3)),
    ([{"rule_id": "vlr.a11y.ids.duplicate_id", "verdict": 5}], 3, counts(unknown=3), 0, counts(unknown=3)),
    ([{"rule_id": 5, "verdict": "fail"}, {"verdict": "fail"}, {"rule_id": None, "verdict": "fail"},
      {"rule_id": " \u3000", "verdict": "fail"}], 0, counts(), 0, counts()),
    (gen({"rule_id": "vlr.a11y.ids.duplicate_id", "verdict": "fail"}), 3, counts(fail=3), 0, counts(fail=3)),
    ([collections.OrderedDict(rule_id="vlr.a11y.ids.duplicate_id", verdict="warn")], 3, counts(warn=3), 0,
     counts(warn=3)),
    ((f for f in [{"rule_id": "vlr.a11y.claim.section508.nara_exception_applicability_seed", "verdict": "pass"}]),
     0, counts(), 1, counts(**{"pass": 1})),
]


@pytest.mark.parametrize("case", range(len(COVERAGE_CASES)))
def test_coverage_cases(case):
    findings, wcag_evaluated, wcag_counts, specific_evaluated, combined = COVERAGE_CASES[case]
    findings = list(findings)  # a generator case is consumed once; each function gets its own pass below
    w = _vellora.audit_contract_wcag20aa_coverage(findings)
    assert w["implemented_mapped_entry_evaluated_count"] == wcag_evaluated
    assert w["implemented_mapped_entry_pending_count"] == 43 - wcag_evaluated
    assert w["implemented_mapped_result_counts"] == wcag_counts
    s = _vellora.audit_contract_section508_html_coverage(gen(*findings))
    assert s["implemented_mapped_entry_evaluated_count"] == wcag_evaluated + specific_evaluated
    assert s["specific_implemented_mapped_entry_evaluated_count"] == specific_evaluated
    assert s["inherited_wcag_implemented_mapped_entry_evaluated_count"] == wcag_evaluated
    assert s["implemented_mapped_result_counts"] == combined


@pytest.mark.parametrize("fn", [_vellora.audit_contract_wcag20aa_coverage,
                                _vellora.audit_contract_section508_html_coverage])
def test_coverage_errors(fn):
    with pytest.raises(ValueError) as e:
        fn(5)
    assert str(e.value) == "findings must be an iterable of mappings with rule_id/verdict"
    for bad in ([("vlr.a11y.ids.duplicate_id", "fail")], [{"rule_id": "x"}, 5],
                [collections.UserDict(rule_id="x")]):
        with pytest.raises(ValueError) as e:
            fn(bad)
        assert str(e.value) == "findings entries must be dict-like mappings"

    def failing():
        yield {"rule_id": "vlr.a11y.ids.duplicate_id", "verdict": "fail"}
        raise RuntimeError("boom")

    with pytest.raises(RuntimeError, match="boom"):
        fn(failing())

    class Colliding:
        """Hashes like "rule_id" and fails when compared, so the item's lookup of "rule_id" raises."""

        def __hash__(self):
            return hash("rule_id")

        def __eq__(self, other):
            raise LookupError("compare")

    with pytest.raises(LookupError, match="compare"):
        fn([{Colliding(): 1}])
