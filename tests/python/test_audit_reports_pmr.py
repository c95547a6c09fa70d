"""The paged-media-rank report of PdfEngine.verify_paged_media_rank_html and verify_paged_media_rank_artifacts."""
import hashlib

import pytest

import _vellora

D0 = '<html lang="en"><head><title>T</title></head><body><main><p>x</p></main></body></html>'
TABLE = D0.replace("<p>x</p>", "<table><tr><th>Item</th></tr><tr><td>1</td></tr></table>")
TOP_KEYS = ["schema", "target", "profile", "rank", "gate", "categories", "audits", "blocking_audit_summary",
            "observability", "manual_debt", "coverage", "tooling", "artifacts"]


def test_clean_run(engine):
    r = engine.verify_paged_media_rank_html(D0, "p{}")
    assert list(r) == TOP_KEYS
    assert r["schema"] == "vellora.pmr.v1"
    assert list(r["target"]) == ["html_path", "css_path"]
    assert "engine_version" not in r["tooling"]
    assert list(r["tooling"])[:2] == ["vellora_version", "report_schema_version"]
    assert r["tooling"]["generated_at"].endswith("Z")
    o = r["observability"]
    assert o["verdict_counts"] == {"manual_needed": 2, "not_applicable": 3, "pass": 7, "warn": 1}
    assert o["stage_counts"] == {"post-emit": 9, "post-render": 3, "pre-render": 1}
    assert o["class_counts"] == {"opportunity": 1, "required": 8, "scored": 4}
    assert o["source_counts"] == {"vellora": 13}
    assert o["category_counts"] == {"artifact-packaging-reproducibility": 3, "document-semantics": 3,
                                    "field-table-form-integrity": 4, "paged-layout-integrity": 3}
    assert (o["original_audit_count"], o["reported_audit_count"], o["dedup_event_count"],
            o["dedup_merged_audit_count"], o["correlated_audit_count"]) == (13, 13, 0, 0, 3)
    idx = {e["audit_id"]: e for e in o["correlation_index"]}
    assert set(idx) == {"pmr.doc.metadata_engine_persistence", "pmr.layout.page_count_target",
                        "pmr.artifacts.linked_css_reference"}
    css = idx["pmr.artifacts.linked_css_reference"]
    assert (css["verdict"], css["gate_relevant"], css["opportunity"], css["has_fix_hint"]) == \
        ("warn", True, True, True)
    assert "score" not in css
    for k in ["pmr.doc.metadata_engine_persistence", "pmr.layout.page_count_target"]:
        assert idx[k]["verdict"] == "manual_needed" and idx[k]["gate_relevant"] is False
    assert r["coverage"] == {"evaluated_audit_count": 13, "applicable_audit_count": 10, "scored_audit_count": 7,
                             "manual_needed_count": 2, "not_evaluated_audit_count": 0}
    assert r["manual_debt"] == {"item_count": 0, "high_risk_count": 0}
    assert r["artifacts"]["packaging_mode"] == "separate-files"
    b = {e["audit_id"]: e for e in r["blocking_audit_summary"]}
    assert set(b) == {"pmr.artifacts.linked_css_reference", "pmr.doc.metadata_engine_persistence",
                      "pmr.layout.page_count_target"}
    assert b["pmr.artifacts.linked_css_reference"]["selector"] == "link[rel~=stylesheet]"
    assert b["pmr.layout.page_count_target"]["remediation_hint"] == (
        "Inspect pagination trace ownership and page-break attribution to find the first overflowing authored "
        "region.")
    assert len(r["audits"]) == 13 and len(r["categories"]) == 5
    assert r["gate"]["reason_codes"] == []


def test_review_queue_items_make_manual_debt(engine):
    r = engine.verify_paged_media_rank_html(D0, "p{}", review_queue_items=2)
    assert r["manual_debt"] == {"item_count": 2, "high_risk_count": 0, "items": [
        {"id": "manual.transcription_quality.review_queue",
         "reason": "2 review-queue item(s) require human verification.", "severity": "medium"}]}


def test_title_mismatch_gets_the_patching_hint():
    engine = _vellora.PdfEngine(document_title="Report")
    r = engine.verify_paged_media_rank_html(D0.replace("<title>T</title>", "<title>report</title>"), "p{}")
    entry = next(e for e in r["blocking_audit_summary"] if e["audit_id"] == "pmr.doc.title_present_nonempty")
    assert entry["remediation_hint"] == \
        "Set document metadata on the Document/PdfEngine path instead of patching only emitted HTML."
    assert entry["observed_value"] == "report" and entry["expected_value"] == "Report"


def test_table_headers_audit(engine):
    r = engine.verify_paged_media_rank_html(TABLE, "p{}")
    assert r["audits"][7] == {
        "audit_id": "pmr.tables.semantic_table_headers", "category": "field-table-form-integrity", "weight": 4.0,
        "class": "scored", "verification_mode": "machine", "severity": "high", "stage": "post-emit",
        "source": "vellora", "verdict": "fail", "scored": True, "score": 0.0,
        "message": "Semantic table header checks failed.",
        "evidence": [{"values": {"table_index": "0", "has_caption": "false", "th_count": "1",
                                 "th_scope_count": "0"}}]}
    assert r["rank"] == {"score": 90.0, "confidence": 94.05, "band": "good", "raw_score": 90.0}
    assert r["gate"]["failed_audit_ids"] == ["pmr.tables.semantic_table_headers"]
    assert r["gate"]["warn_count"] == 1 and r["gate"]["ok"] is False
    first = r["blocking_audit_summary"][0]
    assert len(first) == 9 and first["gate_failed"] is True
    assert first["audit_id"] == "pmr.tables.semantic_table_headers"


def test_guards_are_gate_ids_only(engine):
    r = engine.verify_paged_media_rank_html(D0, "p{}", mode="off",
                                            diagnostic_signals={"sparse_page_header_omission_detected": True})
    g = r["gate"]
    assert (g["ok"], g["error_count"]) == (False, 1)
    assert g["failed_audit_ids"] == ["pmr.visual.sparse_page_header_guard"]
    assert g["reason_codes"] == ["sparse_page_header_omission_detected"]
    assert all(a["audit_id"] != "pmr.visual.sparse_page_header_guard" for a in r["audits"])
    assert all(not e["gate_failed"] for e in r["blocking_audit_summary"])


def test_overflow_and_collapse_reasons(engine):
    summary = {"overflow_event_count": 3}
    assert engine.verify_paged_media_rank_html(D0, pagination_trace_summary=summary)["gate"]["reason_codes"] == []
    r = engine.verify_paged_media_rank_html(D0, pagination_trace_summary=summary, diagnostic_signals={})
    assert r["gate"]["reason_codes"] == ["pagination_overflow_detected"]
    r = engine.verify_paged_media_rank_html(D0, pagination_trace_summary={"low_coverage_page_count": 1},
                                            diagnostic_signals={})
    assert "pmr.layout.collapse_guard" in r["gate"]["failed_audit_ids"]
    assert r["gate"]["reason_codes"] == ["layout_collapse_detected"]
    r = engine.verify_paged_media_rank_html(D0, pagination_trace_summary={"low_coverage_page_count": 0},
                                            diagnostic_signals={})
    assert "pmr.layout.collapse_guard" not in r["gate"]["failed_audit_ids"] and r["gate"]["reason_codes"] == []


def test_strict_mode_is_the_gate_mode(engine):
    assert engine.verify_paged_media_rank_html(D0, mode="strict")["gate"]["mode"] == "strict"


def test_artifacts_variant(engine, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "a.html").write_text(D0)
    (tmp_path / "a.css").write_text("p{}")
    r = engine.verify_paged_media_rank_artifacts("a.html", "a.css", overflow_count=None)
    assert r["target"] == {"html_path": "a.html", "css_path": "a.css"}
    assert r["artifacts"]["html_hash"] == "sha256:" + hashlib.sha256(D0.encode()).hexdigest()
    h = engine.verify_paged_media_rank_html(D0, "p{}")
    for rep in (r, h):
        rep["tooling"].pop("generated_at")
        rep.pop("target")
    assert r == h
    with pytest.raises(ValueError, match=r"^failed to read html artifact for PMR verification: No such file or "
                                         r"directory \(os error 2\)$"):
        engine.verify_paged_media_rank_artifacts("missing.html", "a.css")
    (tmp_path / "bad.css").write_bytes(b"\xff")
    with pytest.raises(ValueError, match="^failed to read css artifact for PMR verification: stream did not contain "
                                         "valid UTF-8$"):
        engine.verify_paged_media_rank_artifacts("a.html", "bad.css")
