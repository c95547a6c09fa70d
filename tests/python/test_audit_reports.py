"""The accessibility report of PdfEngine.verify_accessibility_html and verify_accessibility_artifacts."""
import hashlib
import os
import re
import struct
import zlib

import pytest

import _vellora

D0 = '<html lang="en"><head><title>T</title></head><body><main><p>x</p></main></body></html>'
EMPTY_SHA = "sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"

TOP_KEYS = ["schema", "target", "profile", "conformance_status", "gate", "summary", "findings",
            "blocking_issue_summary", "observability", "coverage", "wcag20aa_claim_readiness", "tooling",
            "artifacts"]
ENTRY_KEYS = ["rule_id", "verdict", "severity", "message", "stage", "source", "gate_failed"]
FINDING_KEYS = ["rule_id", "applicability", "verification_mode", "verdict", "severity", "confidence", "stage",
                "source", "message", "evidence"]


def d0_with(body):
    return D0.replace("<p>x</p>", body)


@pytest.fixture
def private_tmp(monkeypatch, tmp_path):
    """A private temporary directory for the calls' files; returns a function listing what is left in it."""
    private = tmp_path / "tmpdir"
    private.mkdir()
    monkeypatch.setenv("TMPDIR", str(private))
    return lambda: os.listdir(private)


def png(path, block):
    """A 100 x 100 white RGB PNG with a 20 x 20 block of the grey `block` (0-255)."""
    rows = b""
    for y in range(100):
        row = bytearray(b"\xff" * 300)
        if 40 <= y < 60:
            for x in range(40, 60):
                row[3 * x:3 * x + 3] = bytes([block] * 3)
        rows += b"\x00" + bytes(row)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 100, 100, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
    return str(path)


def finding(report, rule_id):
    found = [f for f in report["findings"] if f["rule_id"] == rule_id]
    assert len(found) == 1, rule_id
    return found[0]


def test_clean_document_report(engine, private_tmp):
    r = engine.verify_accessibility_html(D0)
    assert private_tmp() == []
    assert list(r) == TOP_KEYS
    assert r["schema"] == "vellora.a11y.verify.v1"
    t = r["target"]
    assert list(t) == ["html_path", "css_path", "target_hash"]
    m = re.fullmatch(r"(.*)/vellora_a11y_verify_(\d+)_(\d+)\.html", t["html_path"])
    assert m and int(m.group(2)) == os.getpid()
    assert m.group(1) == os.environ["TMPDIR"]
    assert t["css_path"] == t["html_path"][:-5] + ".css"
    digest = "sha256:" + hashlib.sha256(D0.encode()).hexdigest()
    assert t["target_hash"] == r["artifacts"]["html_hash"] == digest
    assert r["artifacts"] == {"html_hash": digest, "css_hash": EMPTY_SHA, "css_linked": False,
                              "packaging_mode": "separate-files"}
    assert len(r["findings"]) == 51
    assert sum(f["stage"] == "post-emit" for f in r["findings"][:21]) == 20
    assert all(f["stage"] == "adapter" for f in r["findings"][21:])
    assert r["findings"][21]["rule_id"] == "vlr.a11y.claim.complete_processes_scope_seed"
    assert r["findings"][49]["rule_id"] == "vlr.a11y.focus.visible_seed"
    assert r["summary"] == {"pass_count": 12, "fail_count": 0, "warn_count": 1, "manual_needed_count": 4,
                            "not_applicable_count": 34}
    assert r["conformance_status"] == {"status": "manual_review_required", "claim_scope": "manual_required",
                                       "manual_review_required": True}
    assert r["gate"] == {"ok": True, "mode": "error", "error_count": 0, "warn_count": 1, "failed_rule_ids": [],
                         "reason_codes": []}
    o = r["observability"]
    assert o["stage_counts"] == {"adapter": 31, "post-emit": 20}
    assert o["source_counts"] == {"adapter": 31, "vellora": 20}
    assert list(o["signal_counts"]) == ["figure_alt_over_budget_count", "figure_caption_redundancy_count",
                                        "dl_fragmentation_count", "redundant_aria_count"]
    assert o["correlation_index"] == []
    c = r["coverage"]
    assert [c[k] for k in ["evaluated_rule_count", "applicable_rule_count", "machine_rule_count",
                           "manual_rule_count", "manual_needed_count", "not_evaluated_rule_count"]] == \
        [51, 17, 13, 0, 4, 0]
    assert [(p["evaluated"], p["total"]) for p in c["rule_pack_coverage"]] == [(51, 51), (41, 43), (47, 49)]
    assert c["wcag20aa"] == _vellora.audit_contract_wcag20aa_coverage(r["findings"])
    assert c["section508"] == _vellora.audit_contract_section508_html_coverage(r["findings"])
    tool = r["tooling"]
    meta = _vellora.audit_contract_metadata()
    assert list(tool)[:3] == ["vellora_version", "engine_version", "report_schema_version"]
    assert [tool["vellora_version"], tool["engine_version"], tool["report_schema_version"]] == \
        ["0.6.15", "0.6.15", "1.0.0-draft"]
    assert tool["audit_contract_id"] == meta["contract_id"]
    assert tool["audit_contract_fingerprint"] == meta["contract_fingerprint"]
    assert [tool[k] for k in ["audit_registry_hash", "wcag20aa_registry_hash", "section508_html_registry_hash"]] \
        == [x["hash"] for x in meta["registries"]]
    assert tool["generated_at"].endswith("Z") and "+00:00" not in tool["generated_at"]


def test_claim_readiness_and_blocking_summary_of_the_clean_document(engine):
    r = engine.verify_accessibility_html(D0)
    last = r["findings"][-1]
    assert last == {"rule_id": "vlr.a11y.claim.wcag20aa_level_readiness", "applicability": "applicable",
                    "verification_mode": "hybrid", "verdict": "warn", "severity": "medium", "confidence": "high",
                    "stage": "adapter", "source": "adapter",
                    "message": "WCAG 2.0 AA conformance-level claim scaffold status: blocked_coverage_gaps.",
                    "evidence": [{"values": {"status": "blocked_coverage_gaps", "machine_blocker_count": "0",
                                             "coverage_gap_count": "3"}}]}
    w = r["wcag20aa_claim_readiness"]
    assert (w["implemented_mapped_entry_count"], w["implemented_mapped_entry_evaluated_count"],
            w["implemented_mapped_entry_pending_count"], w["unmapped_entry_count"]) == (43, 41, 2, 0)
    assert w["claim_ready"] is False and w["status"] == "blocked_coverage_gaps"
    assert w["notes"] == ["Implemented mapped WCAG entries remain unevaluated in this report.",
                          "Manual claim evidence is required for WCAG conformance assertions."]
    b = r["blocking_issue_summary"]
    assert [e["rule_id"] for e in b] == [
        "vlr.a11y.claim.wcag20aa_level_readiness", "vlr.a11y.claim.accessibility_supported_technologies_seed",
        "vlr.a11y.claim.section508.official_communications_applicability_seed",
        "vlr.a11y.claim.section508.public_facing_content_applicability_seed",
        "vlr.a11y.claim.section508.nara_exception_applicability_seed"]
    assert all(list(e) == ENTRY_KEYS and e["gate_failed"] is False for e in b)


MISSING = '<html><head><title>T</title></head><body><main><img src="a.png"></main></body></html>'


def test_missing_lang_and_alt(engine):
    r = engine.verify_accessibility_html(MISSING)
    assert r["findings"][0] == {
        "rule_id": "vlr.a11y.html.lang_present_valid", "applicability": "applicable",
        "verification_mode": "machine", "verdict": "fail", "severity": "high", "confidence": "certain",
        "stage": "post-emit", "source": "vellora", "message": "HTML lang attribute is missing.",
        "evidence": [{"selector": "html", "values": {"lang": "", "observed_lang": "", "expected_document_lang": "",
                                                     "failure_kind": "missing"}}]}
    f5 = r["findings"][5]
    assert (f5["verification_mode"], f5["verdict"], f5["severity"], f5["confidence"], f5["message"]) == \
        ("machine", "fail", "high", "high", "Image text alternative errors detected.")
    assert f5["evidence"] == [{"values": {"image_count": "1", "image_missing_alt_count": "1",
                                          "image_title_only_count": "0", "image_semantic_conflict_count": "0"}}]
    g = r["gate"]
    assert (g["ok"], g["error_count"], g["warn_count"]) == (False, 2, 1)
    assert g["failed_rule_ids"] == ["vlr.a11y.html.lang_present_valid", "vlr.a11y.images.alt_or_decorative"]
    assert r["conformance_status"]["status"] == "fail_machine_subset"
    last = r["findings"][-1]
    assert last["severity"] == "high"
    assert last["evidence"][0]["values"]["status"] == "blocked_machine_failures"
    assert last["evidence"][0]["values"]["machine_blocker_count"] == "2"
    b = r["blocking_issue_summary"]
    assert b[0] == {"rule_id": "vlr.a11y.html.lang_present_valid", "verdict": "fail", "severity": "high",
                    "message": "HTML lang attribute is missing.", "stage": "post-emit", "source": "vellora",
                    "gate_failed": True, "selector": "html", "failure_kind": "missing"}
    assert b[1]["rule_id"] == "vlr.a11y.images.alt_or_decorative" and list(b[1]) == ENTRY_KEYS


def test_language_mismatch_gets_the_metadata_hint():
    engine = _vellora.PdfEngine(document_lang="en-US")
    r = engine.verify_accessibility_html(D0.replace('lang="en"', 'lang="en-us"'))
    entry = r["blocking_issue_summary"][0]
    assert entry["rule_id"] == "vlr.a11y.html.lang_present_valid"
    assert entry["observed_value"] == "en-us" and entry["expected_value"] == "en-US"
    assert entry["remediation_hint"] == \
        "Set document metadata on the Document/PdfEngine path instead of mutating only emitted HTML."


def test_render_contrast_seed(engine, tmp_path):
    path = png(tmp_path / "low.png", 0x77)
    r = engine.verify_accessibility_html(D0, render_preview_png_path=path)
    assert r["findings"][50] == {
        "rule_id": "vlr.a11y.contrast.minimum_render_seed", "applicability": "applicable",
        "verification_mode": "hybrid", "verdict": "warn", "severity": "medium", "confidence": "medium",
        "stage": "post-render", "source": "adapter",
        "message": "Render-based contrast seed estimate is 4.48:1 (< 4.5:1); manual confirmation required.",
        "evidence": [{"values": {"render_preview_png_path": path, "width": "100", "height": "100",
                                 "opaque_pixel_count": "10000", "ink_pixel_count": "400",
                                 "background_luminance": "1.000000", "foreground_luminance": "0.184475",
                                 "estimated_contrast_ratio": "4.4781"}}]}
    assert r["gate"]["warn_count"] == 2
    assert r["wcag20aa_claim_readiness"]["coverage_gap_count"] == 2
    ok = engine.verify_accessibility_html(D0, render_preview_png_path=png(tmp_path / "ok.png", 0x76))
    assert ok["findings"][50]["verdict"] == "pass"
    assert ok["findings"][50]["message"] == "Render-based contrast seed estimate is 4.54:1 (>= 4.5:1)."
    missing = str(tmp_path / "none.png")
    f = engine.verify_accessibility_html(D0, render_preview_png_path=missing)["findings"][50]
    assert (f["verdict"], f["applicability"], f["confidence"]) == ("manual_needed", "unknown", "low")
    assert f["message"] == ("Render-based contrast seed could not run: failed to open render preview PNG: "
                            "No such file or directory (os error 2)")
    assert f["evidence"] == [{"values": {"render_preview_png_path": missing}}]
    text = tmp_path / "t.png"
    text.write_text("hello")
    f = engine.verify_accessibility_html(D0, render_preview_png_path=str(text))["findings"][50]
    assert f["message"].startswith(
        "Render-based contrast seed could not run: failed to detect render preview image format: ")
    r = engine.verify_accessibility_html(D0, render_preview_png_path=None)
    assert len(r["findings"]) == 51
    assert all(f["rule_id"] != "vlr.a11y.contrast.minimum_render_seed" for f in r["findings"])


def test_oversized_preview_is_refused_before_decoding(engine, tmp_path):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    path = tmp_path / "huge.png"
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 65535, 65535, 8, 2, 0, 0, 0))
                     + chunk(b"IDAT", zlib.compress(b"\x00" * 64)) + chunk(b"IEND", b""))
    f = engine.verify_accessibility_html(D0, render_preview_png_path=str(path))["findings"][50]
    assert f["verdict"] == "manual_needed"
    assert "failed to decode render preview image: image too large (65535x65535)" in f["message"]


def test_headings_and_pre_render_merging(engine):
    r = engine.verify_accessibility_html(d0_with("<h1>A</h1><h3>B</h3>"))
    bad = [f["rule_id"] for f in r["findings"] if f["verdict"] in ("fail", "warn")]
    assert bad == ["vlr.a11y.claim.wcag20aa_level_readiness"]
    html = d0_with("<h2></h2>")
    plain = engine.verify_accessibility_html(html)
    assert finding(plain, "vlr.a11y.headings_labels.present_nonempty")["verdict"] == "fail"
    report = {"diagnostics": [{"code": "HEADING_EMPTY", "severity": "error", "message": "empty h2",
                               "path": "html > body > main > h2"}]}
    r = engine.verify_accessibility_html(html, a11y_report=report)
    f = finding(r, "vlr.a11y.headings_labels.present_nonempty")
    assert f["message"] == ("Empty heading/label naming signals detected. (Correlated 1 pre-render diagnostic(s) "
                            "into canonical post-emit finding.)")
    assert (f["verdict"], f["severity"], f["confidence"]) == ("fail", "high", "high")
    assert len(f["evidence"]) == 3
    canonical, pre, summary = f["evidence"]
    assert list(canonical["values"])[-5:] == ["correlated_origin_stage", "correlated_origin_source",
                                              "correlated_origin_verdict", "correlated_primary",
                                              "correlated_origin_ref"]
    assert canonical["values"]["correlated_origin_ref"] == \
        "vlr.a11y.headings_labels.present_nonempty:post-emit:vellora:4"
    assert canonical["values"]["correlated_primary"] == "true"
    assert pre["selector"] == "html > body > main > h2"
    assert pre["values"]["code"] == "HEADING_EMPTY" and pre["values"]["dom_path"] == "html > body > main > h2"
    assert pre["values"]["correlated_primary"] == "false"
    assert pre["values"]["correlated_origin_ref"].endswith(":pre-render:a11y_contract:21")
    assert summary == {"values": {"correlation_role": "summary", "merged_pre_render_count": "1",
                                  "stage_count:post-emit": "1", "stage_count:pre-render": "1",
                                  "source_count:a11y_contract": "1", "source_count:vellora": "1"}}
    o = r["observability"]
    assert (o["original_finding_count"], o["reported_finding_count"], o["dedup_event_count"],
            o["dedup_merged_finding_count"], o["correlated_finding_count"]) == (52, 51, 1, 1, 1)
    assert o["correlation_index"] == [{
        "rule_id": "vlr.a11y.headings_labels.present_nonempty", "canonical_stage": "post-emit",
        "canonical_source": "vellora", "canonical_verdict": "fail", "merged_finding_count": 1,
        "merged_pre_render_count": 1, "merged_stage_counts": {"post-emit": 1, "pre-render": 1},
        "merged_source_counts": {"a11y_contract": 1, "vellora": 1}}]
    assert r["gate"]["failed_rule_ids"] == ["vlr.a11y.headings_labels.present_nonempty"]
    assert r["wcag20aa_claim_readiness"]["machine_blocker_count"] == 2
    entry = r["blocking_issue_summary"][0]
    assert entry["selector"] == entry["dom_path"] == "html > body > main > h2"


@pytest.mark.parametrize("report", [None, [], {"diagnostics": 5}, {"diagnostics": [5, {"code": 5}]},
                                    {"diagnostics": [{"code": "heading_empty", "severity": "error"}]},
                                    {"other": 1}])
def test_pre_render_reports_of_any_shape_never_raise(engine, report):
    r = engine.verify_accessibility_html(D0, a11y_report=report)
    assert len(r["findings"]) == 51


def test_exception_inside_a_lookup_ends_the_call(engine, private_tmp):
    class Key(str):
        def __hash__(self):
            return hash("diagnostics")

        def __eq__(self, other):
            raise RuntimeError("boom")

    with pytest.raises(RuntimeError, match="boom"):
        engine.verify_accessibility_html(D0, a11y_report={Key("x"): 1})
    assert private_tmp() == []


def test_table_headers_have_no_accessibility_finding(engine):
    html = d0_with("<table><tr><th>Item</th></tr><tr><td>1</td></tr></table>")
    r = engine.verify_accessibility_html(html, "p{}")
    assert all(f["rule_id"] != "vlr.a11y.tables.semantic_headers" for f in r["findings"])
    assert r["gate"]["ok"] is True


LINK = d0_with('<a href="x">go</a>')


def seed(report, rule_id):
    return finding(report, rule_id)


def test_claim_evidence_reads_only_true_under_exact_keys(engine):
    good = {"wcag20": {"keyboard_assessed": True, "keyboard_basis_recorded": True}}
    s = seed(engine.verify_accessibility_html(LINK, claim_evidence=good), "vlr.a11y.keyboard.operable_seed")
    assert s["verdict"] == "pass"
    assert s["message"] == "Keyboard-operability review evidence is recorded for interactive components."
    assert list(s["evidence"][0]["values"].values()) == ["1", "0", "0", "1", "0", "true", "true"]
    for bad in [{"wcag20": {"keyboard_assessed": 1, "keyboard_basis_recorded": True}}, [good],
                {"WCAG20": good["wcag20"]}, {"wcag20": {"keyboard_assessed": "true", "keyboard_basis_recorded": True}},
                {"wcag20": 5}]:
        s = seed(engine.verify_accessibility_html(LINK, claim_evidence=bad), "vlr.a11y.keyboard.operable_seed")
        assert (s["verdict"], s["confidence"]) == ("manual_needed", "low"), bad


def test_claim_evidence_subclasses_are_read_from_their_storage(engine):
    class Sneaky(dict):
        def __getitem__(self, key):
            raise KeyError(key)

    ev = Sneaky(wcag20=Sneaky(keyboard_assessed=True, keyboard_basis_recorded=True))
    s = seed(engine.verify_accessibility_html(LINK, claim_evidence=ev), "vlr.a11y.keyboard.operable_seed")
    assert s["verdict"] == "pass"


def test_seed_applicability(engine):
    r = engine.verify_accessibility_html(d0_with('<div onclick="f()">x</div>'))
    s2 = seed(r, "vlr.a11y.keyboard.operable_seed")
    assert s2["message"].startswith("Custom click-handlers without keyboard handlers/tabindex")
    assert s2["evidence"][0]["values"]["interactive_keyboard_target_count"] == "0"
    for rule in ["vlr.a11y.keyboard.no_trap_seed", "vlr.a11y.focus.on_focus_behavior_seed",
                 "vlr.a11y.identification.consistent_identification_seed", "vlr.a11y.focus.visible_seed"]:
        assert seed(r, rule)["verdict"] == "not_applicable", rule
    s1 = seed(engine.verify_accessibility_html(D0, profile="Transactional"),
              "vlr.a11y.claim.complete_processes_scope_seed")
    assert (s1["verdict"], s1["confidence"]) == ("manual_needed", "medium")
    s1 = seed(engine.verify_accessibility_html(D0, profile=" transactional"),
              "vlr.a11y.claim.complete_processes_scope_seed")
    assert s1["verdict"] == "not_applicable"
    timing = {"wcag20": {"timing_adjustable_assessed": True, "timing_adjustable_basis_recorded": True}}
    s8 = seed(engine.verify_accessibility_html(D0, claim_evidence=timing), "vlr.a11y.timing.adjustable_seed")
    assert s8["verdict"] == "not_applicable"
    assert s8["evidence"][0]["values"]["timing_adjustable_assessed"] == "true"
    assert s8["evidence"][0]["values"]["timing_adjustable_basis_recorded"] == "true"
    nara = {"section508": {"nara_exception_determination_recorded": True}}
    s26 = seed(engine.verify_accessibility_html(D0, claim_evidence=nara),
               "vlr.a11y.claim.section508.nara_exception_applicability_seed")
    assert s26["verdict"] == "pass"


@pytest.mark.parametrize("css,verdict,counts", [
    ("a:FOCUS{outline:none}", "pass", ("1", "1")),
    ("input{OUTLINE: 0}", "warn", ("0", "1")),
    ("a:focus-visible{outline:2px solid}", "pass", ("1", "0")),
    ("a{outline : none}", "manual_needed", ("0", "0")),
    ("a{outline:  none}", "manual_needed", ("0", "0")),
    ("a{outline:0px;outline-width:0}", "warn", ("0", "2")),
    (":focus:focus", "pass", ("2", "0")),
    ("", "manual_needed", ("0", "0")),
])
def test_focus_visible_seed_scans_the_css(engine, css, verdict, counts):
    s = seed(engine.verify_accessibility_html(LINK, css), "vlr.a11y.focus.visible_seed")
    v = s["evidence"][0]["values"]
    assert s["verdict"] == verdict
    assert (v["focus_selector_signal_count"], v["outline_suppression_signal_count"]) == counts
    if css == "":
        assert s["message"] == ("Interactive content detected but no explicit focus-style CSS signals found; "
                                "manual review required.")


def test_artifacts_variant_reports_paths_as_given_and_hashes_the_files(engine, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "a.html").write_text(D0)
    (tmp_path / "a.css").write_text("a:focus{}")
    r = engine.verify_accessibility_artifacts("a.html", "a.css")
    assert r["target"]["html_path"] == "a.html" and r["target"]["css_path"] == "a.css"
    assert r["artifacts"]["css_hash"] == "sha256:" + hashlib.sha256(b"a:focus{}").hexdigest()
    html_report = engine.verify_accessibility_html(D0, "a:focus{}")
    for rep in (r, html_report):
        rep["tooling"].pop("generated_at")
        rep.pop("target")
    assert r == html_report


def test_determinism(engine, tmp_path):
    def masked(rep):
        rep["tooling"]["generated_at"] = rep["target"]["html_path"] = rep["target"]["css_path"] = None
        return rep
    html = d0_with("<h2></h2><img src=a.png>")
    assert masked(engine.verify_accessibility_html(html)) == masked(engine.verify_accessibility_html(html))


def test_engine_is_borrowed_shared_for_the_whole_call(engine):
    class Key(str):
        def __hash__(self):
            return hash("diagnostics")

        def __eq__(self, other):
            engine.document_title = "changed"
            return False

    with pytest.raises(RuntimeError, match="^Already borrowed$"):
        engine.verify_accessibility_html(D0, a11y_report={Key("x"): 1})
    assert engine.document_title is None


def test_errors_inside_claim_lookups_are_dropped(engine):
    class Key(str):
        def __hash__(self):
            return hash("wcag20")

        def __eq__(self, other):
            raise RuntimeError("boom")

    r = engine.verify_accessibility_html(LINK, claim_evidence={Key("x"): {"keyboard_assessed": True}})
    assert seed(r, "vlr.a11y.keyboard.operable_seed")["verdict"] == "manual_needed"


def test_a_file_gone_before_hashing_fails_the_call(engine, tmp_path):
    html = tmp_path / "a.html"
    css = tmp_path / "a.css"
    html.write_text(D0)
    css.write_text("")

    class Key(str):
        def __hash__(self):
            return hash("diagnostics")

        def __eq__(self, other):
            if html.exists():
                html.unlink()
            return False

    with pytest.raises(ValueError) as e:
        engine.verify_accessibility_artifacts(str(html), str(css), a11y_report={Key("x"): 1})
    assert str(e.value) == "failed to open output file for hashing: No such file or directory (os error 2)"
