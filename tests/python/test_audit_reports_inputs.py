"""Arguments, caller inputs, modes, temporary files and documents from elsewhere for the four verification
methods."""
import os
import pathlib
import pydoc

import pytest

import _vellora

D0 = '<html lang="en"><head><title>T</title></head><body><main><p>x</p></main></body></html>'


@pytest.fixture
def clean_tmp(monkeypatch, tmp_path):
    """A private temporary directory that must hold no file of the calls afterwards."""
    private = tmp_path / "tmpdir"
    private.mkdir()
    monkeypatch.setenv("TMPDIR", str(private))
    yield
    assert os.listdir(private) == []


def both(engine, **kw):
    return [engine.verify_accessibility_html(D0, **kw), engine.verify_paged_media_rank_html(D0, **kw)]


def test_signals_and_guards_in_both_reports(engine, clean_tmp):
    a, p = both(engine, mode="off", diagnostic_signals={"page_count_mismatch": True})
    assert a["gate"]["failed_rule_ids"] == ["vlr.a11y.layout.page_count_guard"]
    assert (a["gate"]["ok"], a["gate"]["error_count"], a["gate"]["reason_codes"]) == \
        (False, 1, ["page_count_mismatch"])
    assert p["gate"]["failed_audit_ids"] == ["pmr.layout.page_count_guard"]
    for r in both(engine, pagination_trace_summary={"overflow_event_count": 3}):
        assert r["gate"]["reason_codes"] == []
    for r in both(engine, pagination_trace_summary={"overflow_event_count": 3}, diagnostic_signals={}):
        assert r["gate"]["reason_codes"] == ["pagination_overflow_detected"]
    for r in both(engine, pagination_trace_summary={"low_coverage_page_count": 1},
                  diagnostic_signals={"layout_collapse_detected": False}):
        assert r["gate"]["reason_codes"] == ["layout_collapse_detected"]
    a, p = both(engine, pagination_trace_summary={"low_coverage_page_count": 3})
    for r in (a, p):
        assert r["gate"]["reason_codes"] == []
        assert r["observability"]["signal_counts"]["pagination_low_coverage_page_count"] == 3
        assert r["pagination_trace_summary"] == {"low_coverage_page_count": 3}
    assert a["gate"]["ok"] is True


def test_signal_echo(engine):
    a, p = both(engine, diagnostic_signals={"unknown": 5, "low_coverage_page_count": -2,
                                            "page_count_mismatch": False, "wrap_drift_block_count": True,
                                            "token_fragmentation_detected": None})
    for r in (a, p):
        assert r["diagnostic_signals"] == {"page_count_mismatch": False, "low_coverage_page_count": -2,
                                           "wrap_drift_block_count": 1}
        assert list(r["diagnostic_signals"]) == ["page_count_mismatch", "low_coverage_page_count",
                                                 "wrap_drift_block_count"]
        sc = r["observability"]["signal_counts"]
        assert sc["diagnostic_low_coverage_page_count"] == -2
        assert list(r)[:5] == ["schema", "target", "diagnostic_signals", "profile", list(r)[4]]
    a, _ = both(engine, diagnostic_signals={})
    assert a["diagnostic_signals"] == {}


def test_summary_echo_keeps_field_order(engine):
    summary = {"text_overlap_count": 1, "page_count": 2, "split_count": None, "layout_collapse_detected": True}
    a, p = both(engine, pagination_trace_summary=summary)
    for r in (a, p):
        assert list(r["pagination_trace_summary"].items()) == [("page_count", 2), ("text_overlap_count", 1)]
        assert list(r)[2] == "pagination_trace_summary"


@pytest.mark.parametrize("mode,expected", [(" WARN ", "warn"), ("Off", "off"), ("", "error"), ("   ", "error")])
def test_modes(engine, mode, expected):
    assert engine.verify_accessibility_html(D0, mode=mode)["gate"]["mode"] == expected


def test_invalid_mode(engine, clean_tmp, tmp_path):
    with pytest.raises(ValueError) as e:
        engine.verify_accessibility_html(D0, mode=" bad ")
    assert str(e.value) == 'invalid mode " bad " (expected off|warn|error)'
    with pytest.raises(ValueError) as e:
        engine.verify_accessibility_html(D0, mode="a\nb")
    assert str(e.value) == 'invalid mode "a\\nb" (expected off|warn|error)'
    (tmp_path / "a.html").write_text(D0)
    (tmp_path / "a.css").write_text("")
    with pytest.raises(ValueError, match='^invalid mode "strict"'):
        engine.verify_accessibility_artifacts(str(tmp_path / "a.html"), str(tmp_path / "a.css"), mode="strict")
    assert engine.verify_paged_media_rank_html(D0, mode="strict")["gate"]["mode"] == "strict"


def test_argument_errors(engine, clean_tmp):
    cases = [
        (lambda: engine.verify_accessibility_html(D0, css=None), TypeError, "argument 'css'"),
        (lambda: engine.verify_accessibility_html(D0, profile=None), TypeError, "argument 'profile'"),
        (lambda: engine.verify_accessibility_html(D0, mode=3), TypeError, "argument 'mode'"),
        (lambda: engine.verify_accessibility_artifacts(None, "x"), TypeError, "argument 'html_path'"),
        (lambda: engine.verify_paged_media_rank_html(D0, overflow_count="3"), TypeError, "argument 'overflow_count'"),
        (lambda: engine.verify_paged_media_rank_html(D0, review_queue_items=1.5), TypeError,
         "argument 'review_queue_items'"),
        (lambda: engine.verify_paged_media_rank_html(D0, overflow_count=2 ** 63), OverflowError, ""),
        (lambda: engine.verify_accessibility_html(D0, pagination_trace_summary={"page_count": 2.0}), TypeError, ""),
        (lambda: engine.verify_accessibility_html(D0, pagination_trace_summary={"page_count": 2 ** 64}),
         OverflowError, ""),
        (lambda: engine.verify_paged_media_rank_html(D0, diagnostic_signals=5), ValueError,
         "diagnostic_signals must be a dict when supplied"),
        (lambda: engine.verify_accessibility_html(D0, diagnostic_signals=[]), ValueError,
         "diagnostic_signals must be a dict when supplied"),
        (lambda: engine.verify_accessibility_html(D0, pagination_trace_summary="x", diagnostic_signals=[]),
         ValueError, "pagination_trace_summary must be a dict when supplied"),
        (lambda: engine.verify_accessibility_html(D0, diagnostic_signals={"page_count_mismatch": 1}), TypeError, ""),
        (lambda: engine.verify_accessibility_html(D0, diagnostic_signals={"page_count_mismatch": 1,
                                                                          "low_coverage_page_count": "x"}),
         TypeError, "PyBool"),
        (lambda: engine.verify_accessibility_html(D0, diagnostic_signals={"low_coverage_page_count": "x"}),
         TypeError, ""),
    ]
    for call, exc, text in cases:
        with pytest.raises(exc) as e:
            call()
        assert text in str(e.value)
    with pytest.raises(TypeError) as e:
        engine.verify_accessibility_html(D0, diagnostic_signals={"page_count_mismatch": 1})
    assert "page_count_mismatch" not in str(e.value) and "argument" not in str(e.value)


def test_count_none_equals_omitted(engine):
    a = engine.verify_paged_media_rank_html(D0, overflow_count=None)
    b = engine.verify_paged_media_rank_html(D0)
    for r in (a, b):
        r["tooling"].pop("generated_at")
        r.pop("target")
        r.pop("artifacts")
    assert a == b
    engine.verify_paged_media_rank_html(D0, overflow_count=True, known_loss_count=-1)


def test_missing_tmpdir_and_empty_tmpdir(engine, monkeypatch, tmp_path):
    monkeypatch.setenv("TMPDIR", str(tmp_path / "missing"))
    with pytest.raises(ValueError) as e:
        engine.verify_accessibility_html(D0)
    assert str(e.value) == "failed to write temp html for verification: No such file or directory (os error 2)"
    with pytest.raises(ValueError) as e:
        engine.verify_paged_media_rank_html(D0, diagnostic_signals=5)
    assert str(e.value) == "failed to write temp html for PMR verification: No such file or directory (os error 2)"
    # the accessibility method reports an input error before a write failure
    with pytest.raises(ValueError, match="diagnostic_signals"):
        engine.verify_accessibility_html(D0, diagnostic_signals=5)
    monkeypatch.setenv("TMPDIR", "")
    monkeypatch.chdir(tmp_path)
    r = engine.verify_accessibility_html(D0)
    assert os.path.isabs(r["target"]["html_path"])
    assert r["target"]["html_path"].startswith("/tmp/")
    assert not any(n.startswith("vellora_") for n in os.listdir(tmp_path))


def test_artifact_read_errors(engine, tmp_path):
    (tmp_path / "a.html").write_text(D0)
    (tmp_path / "bad.css").write_bytes(b"a{}\xff")
    with pytest.raises(ValueError) as e:
        engine.verify_accessibility_artifacts(str(tmp_path / "none.html"), str(tmp_path / "bad.css"))
    assert str(e.value) == ("failed to read html artifact for accessibility verification: No such file or "
                            "directory (os error 2)")
    with pytest.raises(ValueError) as e:
        engine.verify_accessibility_artifacts(str(tmp_path / "a.html"), str(tmp_path / "bad.css"))
    assert str(e.value) == \
        "failed to read css artifact for accessibility verification: stream did not contain valid UTF-8"


def test_signatures():
    sigs = {
        "verify_accessibility_html": '($self, html, css="", profile="strict", mode="error", '
                                     'render_preview_png_path=None, a11y_report=None, claim_evidence=None, '
                                     'pagination_trace_summary=None, diagnostic_signals=None)',
        "verify_paged_media_rank_artifacts": '($self, html_path, css_path, profile="strict", mode="error", '
                                             'overflow_count=None, known_loss_count=None, source_page_count=None, '
                                             'render_page_count=None, review_queue_items=None, '
                                             'pagination_trace_summary=None, diagnostic_signals=None)',
    }
    for name, sig in sigs.items():
        assert getattr(_vellora.PdfEngine, name).__text_signature__ == sig


def documents():
    docs = [pydoc.HTMLDoc().page(name, pydoc.HTMLDoc().document(__import__(name)))
            for name in ("json", "collections", "os")]
    root = pathlib.Path("/usr/share/doc")
    if root.is_dir():
        for p in sorted(root.rglob("*.html")):
            if len(docs) >= 203:
                break
            try:
                if p.is_file() and p.stat().st_size <= 1 << 20:
                    docs.append(p.read_text(errors="replace"))
            except OSError:
                pass
    return docs


def test_documents_from_elsewhere_keep_the_invariants(engine, tmp_path):
    import time
    css = tmp_path / "s.css"
    css.write_text("")
    html_path = tmp_path / "d.html"
    for html in documents():
        html_path.write_text(html)
        for profile in ("strict", "cav"):
            for call in (lambda: engine.verify_accessibility_html(html, profile=profile),
                         lambda: engine.verify_accessibility_artifacts(str(html_path), str(css), profile=profile),
                         lambda: engine.verify_paged_media_rank_html(html, profile=profile),
                         lambda: engine.verify_paged_media_rank_artifacts(str(html_path), str(css), profile=profile)):
                start = time.monotonic()
                r = call()
                assert time.monotonic() - start < 1.0
                if r["schema"] == "vellora.a11y.verify.v1":
                    o = r["observability"]
                    assert o["reported_finding_count"] == o["original_finding_count"] - o["dedup_merged_finding_count"]
                    assert sum(r["summary"].values()) == len(r["findings"])
                    for cov in (r["coverage"]["wcag20aa"], r["coverage"]["section508"]):
                        assert cov["implemented_mapped_entry_evaluated_count"] + \
                            cov["implemented_mapped_entry_pending_count"] == cov["implemented_mapped_entry_count"]
                    assert len(r["blocking_issue_summary"]) <= 20
                else:
                    assert len(r["audits"]) == 13 and len(r["categories"]) == 5
                    assert len(r["blocking_audit_summary"]) <= 20


def test_numpy_bool_scalar_is_a_flag(engine):
    np = pytest.importorskip("numpy")
    a, _ = both(engine, diagnostic_signals={"page_count_mismatch": np.bool_(True)})
    assert a["diagnostic_signals"] == {"page_count_mismatch": True}
    link = D0.replace("<p>x</p>", '<a href="x">go</a>')
    r = engine.verify_accessibility_html(link, claim_evidence={
        "wcag20": {"keyboard_assessed": np.bool_(True), "keyboard_basis_recorded": np.True_}})
    s = next(f for f in r["findings"] if f["rule_id"] == "vlr.a11y.keyboard.operable_seed")
    assert s["verdict"] == "pass"
    with pytest.raises(TypeError):
        engine.verify_accessibility_html(D0, diagnostic_signals={"page_count_mismatch": np.int64(1)})
