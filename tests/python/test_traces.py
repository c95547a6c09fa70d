"""Render-time traces through PdfEngine: the dictionaries of real renders, bad input, determinism and the lock."""
import base64
import json
import os
import subprocess
import sys
import threading
import time

import pytest

import _vellora

TRACES = [
    "export_render_time_reading_order_trace",
    "export_render_time_structure_trace",
    "export_render_time_typography_drift_trace",
    "export_render_time_region_text_alignment_trace",
    "export_render_time_pagination_trace",
]

FOOTER = dict(footer_each="Page {page} of {pages}", footer_x=72, footer_y_from_bottom=36, footer_font_name="Helvetica",
              footer_font_size=10)
FOOTER_HTML = '<p id="Intro" class="lead">Hello</p><p style="break-before:page">World</p>'
FOOTER_CSS = "body{font-family:Helvetica}"
WIDTH = 595.280029296875
HEIGHT = 841.8900146484375
# An engine whose renders fail: no page of plain text matches its only feature binding.
FAILING = dict(template_binding={"by_feature": {"x": "T"}})
UNBOUND = "invalid configuration: no template binding for page 1"
ONE_PIXEL_PNG = base64.b64encode(bytes.fromhex(
    "89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d49444154789c6360f8cf000000030101009a"
    "2f0c3e0000000049454e44ae426082")).decode()


def without_stamp(trace):
    trace = dict(trace)
    del trace["generated_at_unix_ms"]
    return trace


def report(pages):
    """A report of exactly `pages` pages: a heading, paragraphs and a small table per page."""
    sections = []
    for n in range(pages):
        brk = ' style="break-before:page"' if n else ""
        rows = "".join(f"<tr><td>item {n}.{r}</td><td>{r * 7}</td><td>ok</td></tr>" for r in range(3))
        sections.append(f'<section{brk}><h2 id="s{n}">Section {n}</h2><p class="lead">Paragraph of section {n} with '
                        f"some words to wrap.</p><p>Second paragraph.</p><table><tr><th>Item</th><th>Qty</th>"
                        f"<th>State</th></tr>{rows}</table></section>")
    return "".join(sections)


# ---- reading order -----------------------------------------------------------------------------------------------

def test_reading_order_of_a_footed_two_page_document():
    trace = _vellora.PdfEngine(**FOOTER).export_render_time_reading_order_trace(FOOTER_HTML, FOOTER_CSS)
    assert list(trace) == ["schema", "schema_version", "seed_only", "extractor", "source", "ok", "pages", "summary",
                           "warnings", "generated_at_unix_ms"]
    assert trace["schema"] == "vellora.pdf.reading_order_trace.v1"
    assert (trace["schema_version"], trace["seed_only"], trace["ok"]) == (1, True, True)
    assert (trace["extractor"], trace["source"]) == ("render_time_commands", "engine_render_time")
    for page in trace["pages"]:
        assert (page["width"], page["height"]) == (WIDTH, HEIGHT)
    footer = trace["pages"][1]["blocks"][-1]
    assert footer == {"index": footer["index"], "command_index": footer["command_index"], "kind": "draw_string",
                      "text": "Page 2 of 2", "x": 72.0, "y": 795.8900146484375, "w": 51.150001525878906, "h": 10.0,
                      "bbox": {"x": 72.0, "y": 795.8900146484375, "w": 51.150001525878906, "h": 10.0}, "top_role": None,
                      "tag_path": [], "owner": None}
    hello = trace["pages"][0]["blocks"][0]
    assert hello["text"] == "Hello"
    assert (hello["top_role"], hello["tag_path"]) == ("P", ["P"])
    owner = hello["owner"]
    assert list(owner) == ["selector", "dom_path", "role", "component", "tag", "id", "classes", "label"]
    assert owner["selector"] == "p#intro.lead:nth-of-type(1)"
    assert (owner["tag"], owner["id"], owner["classes"], owner["role"], owner["component"]) == \
        ("p", "intro", "lead", None, None)
    assert owner["label"] == owner["selector"]
    assert owner["dom_path"].endswith(" > p#intro.lead:nth-of-type(1)")
    assert trace["summary"] == {"page_count": 2, "total_blocks": 4, "non_empty_pages": 2,
                                "artifact_text_blocks_excluded": 0, "untagged_text_blocks": 2,
                                "draw_form_count_total": 0, "define_form_count_total": 0}
    assert trace["warnings"] == []


def test_reading_order_leaves_forms_and_artifacts_out():
    three_pages = "<p>a</p><p style='break-before:page'>b</p><p style='break-before:page'>c</p>"
    engine = _vellora.PdfEngine(header_html_each="<p>H</p>", header_html_x=36, header_html_y_from_top=10,
                                header_html_width=400, header_html_height=20)
    trace = engine.export_render_time_reading_order_trace(three_pages, "")
    assert [p["draw_form_count"] for p in trace["pages"]] == [0, 1, 1]
    assert trace["summary"]["define_form_count_total"] == 2
    assert all(b["text"] != "H" for p in trace["pages"] for b in p["blocks"])
    assert trace["warnings"] == [{"code": "RENDER_TIME_TRACE_DRAW_FORM_PRESENT", "message": "Render-time "
                                  "reading-order trace excludes text inside drawn form XObjects (seed limitation)."}]

    trace = _vellora.PdfEngine(watermark_text="DRAFT").export_render_time_reading_order_trace(three_pages, "")
    assert [p["artifact_text_blocks_excluded"] for p in trace["pages"]] == [1, 1, 1]
    assert all(b["text"] != "DRAFT" for p in trace["pages"] for b in p["blocks"])


FIXTURE_FONT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "fonts",
                            "DejaVuSansMono.ttf")


def test_pdf_glyph_report_and_reading_order_from_one_render():
    # The registered font lacks the ideograph, so the glyph report names it.
    engine = _vellora.PdfEngine(font_files=[FIXTURE_FONT])
    css = "p { font-family: 'DejaVu Sans Mono'; }"
    result = engine.render_pdf_with_glyph_report_and_render_time_reading_order_trace("<p>\u4e2d</p>", css)
    assert isinstance(result, tuple) and len(result) == 3
    pdf, glyphs, trace = result
    assert isinstance(pdf, bytes) and pdf.startswith(b"%PDF-")
    assert [g["codepoint"] for g in glyphs] == [0x4E2D]
    assert without_stamp(trace) == without_stamp(engine.export_render_time_reading_order_trace("<p>\u4e2d</p>", css))
    assert [b["text"] for b in trace["pages"][0]["blocks"]] == ["\u4e2d"]
    assert trace["generated_at_unix_ms"] > 0


def test_pdf_glyph_report_and_reading_order_refuse_like_the_others():
    engine = _vellora.PdfEngine()
    method = engine.render_pdf_with_glyph_report_and_render_time_reading_order_trace
    with pytest.raises(TypeError) as info:
        method(b"<p>a</p>", "")
    assert str(info.value) == "argument 'html': 'bytes' object cannot be converted to 'PyString'"
    with pytest.raises(ValueError) as info:
        _vellora.PdfEngine(**FAILING).render_pdf_with_glyph_report_and_render_time_reading_order_trace(
            "<p>a</p>", "")
    assert str(info.value).startswith(UNBOUND)


# ---- structure ---------------------------------------------------------------------------------------------------

def test_structure_of_a_paragraph_an_image_and_a_watermark():
    html = f'<p>Hello</p><img alt="Logo" src="data:image/png;base64,{ONE_PIXEL_PNG}">'
    trace = _vellora.PdfEngine(watermark_text="DRAFT").export_render_time_structure_trace(html, "")
    assert list(trace) == ["schema", "schema_version", "seed_only", "extractor", "source", "ok", "summary",
                           "token_counts", "pages", "warnings", "generated_at_unix_ms"]
    assert list(trace["token_counts"].items()) == [("P", 1), ("Figure", 1)]
    events = trace["pages"][0]["sample_events"]
    assert [e["kind"] for e in events] == ["begin_tag", "begin_tag", "begin_artifact"]
    assert {k: events[0][k] for k in ("role", "mcid", "alt_present", "scope")} == \
        {"role": "P", "mcid": 0, "alt_present": False, "scope": None}
    assert {k: events[1][k] for k in ("role", "mcid", "alt_present")} == {"role": "Figure", "mcid": 1,
                                                                          "alt_present": True}
    assert events[2]["subtype"] == "Watermark"
    assert all(isinstance(e["command_index"], int) for e in events)
    assert events[0]["command_index"] < events[1]["command_index"] < events[2]["command_index"]
    assert trace["summary"] == {
        "page_count": 1, "struct_tree_root_present": True, "mark_info_present": True, "marked_true_present": True,
        "lang_token_present": None, "title_token_present": None, "begin_tag_count": 2, "end_tag_count": 2,
        "begin_artifact_count": 1, "end_marked_content_count": 1, "tagged_text_draw_count": 1,
        "untagged_text_draw_count": 0, "artifact_text_draw_count": 1, "tagged_pages": 1,
        "tag_balance_underflow_count": 0, "tag_balance_ok": True}
    assert trace["warnings"] == []


# ---- typography drift --------------------------------------------------------------------------------------------

def test_typography_drift_flags_the_footer_only():
    trace = _vellora.PdfEngine(**FOOTER).export_render_time_typography_drift_trace(FOOTER_HTML, FOOTER_CSS)
    assert list(trace) == ["schema", "schema_version", "extractor", "source", "pages", "summary", "warnings",
                           "generated_at_unix_ms"]
    for number, page in enumerate(trace["pages"], 1):
        assert page["flagged_block_count"] == 1
        block = page["flagged_blocks"][0]
        assert block["text"] == f"Page {number} of 2"
        assert {k: block[k] for k in ("token_count", "single_char_token_count", "char_count", "alpha_char_count",
                                      "uppercase_ratio", "whitespace_ratio", "avg_char_width", "char_width_ratio",
                                      "font_size", "resolved_font_name", "risk_codes")} == {
            "token_count": 4, "single_char_token_count": 2, "char_count": 11, "alpha_char_count": 6,
            "uppercase_ratio": 0.1666666716337204, "whitespace_ratio": 0.27272728085517883,
            "avg_char_width": 8.52500057220459, "char_width_ratio": 0.8525000810623169, "font_size": 10.0,
            "resolved_font_name": "Helvetica", "risk_codes": ["token_fragmentation"]}
    assert trace["summary"] == {"page_count": 2, "block_count": 4, "flagged_block_count": 2,
                                "fallback_sensitive_block_count": 0, "token_fragmentation_block_count": 2,
                                "wrap_drift_block_count": 0, "short_label_lockup_block_count": 0,
                                "suspicious_char_width_block_count": 0}
    assert trace["warnings"] == [{"code": "TOKEN_FRAGMENTATION_DETECTED", "count": 2}]


# ---- region alignment --------------------------------------------------------------------------------------------

def test_region_alignment_of_a_table():
    html = ("<table><tr>" + "".join(f"<td>{c}</td>" for c in "abcdef") +
            "</tr><tr><td>1 2 3 4</td><td>x</td></tr></table>")
    trace = _vellora.PdfEngine().export_render_time_region_text_alignment_trace(html, "")
    rows = trace["pages"][0]["table_rows"]
    assert len(rows) == 2
    assert (rows[0]["cell_count"], rows[0]["dense_row_risk"]) == (6, True)
    assert [c["text"] for c in rows[0]["cells"]] == list("abcdef")
    assert {c["top_role"] for c in rows[0]["cells"]} == {"TD"}
    assert rows[1]["fragmented_cell_count"] == 1
    assert trace["summary"] == {"page_count": 1, "table_like_page_count": 1, "row_count": 2,
                                "dense_row_risk_count": 1, "fragmented_cell_count": 1,
                                "dense_region_candidate_page_count": 0}
    assert trace["warnings"] == [{"code": "SEMANTIC_TABLE_ALIGNMENT_DRIFT", "count": 1}]


def test_region_alignment_dense_text_pages():
    engine = _vellora.PdfEngine()
    trace = engine.export_render_time_region_text_alignment_trace("<p>x</p>" * 30, "")
    assert trace["pages"][0]["dense_region_candidates"] == [{"page": 1, "text_block_count": 30,
                                                             "kind": "dense_text_page"}]
    assert engine.export_render_time_region_text_alignment_trace("<p>x</p>" * 23, "")["pages"][0][
        "dense_region_candidates"] == []


# ---- pagination --------------------------------------------------------------------------------------------------

def test_pagination_of_a_break_after_page():
    # The empty element's own break leaves a blank page between the two paragraphs.
    html = '<p id="a" style="break-after:page">a</p><div style="break-after:page"></div><p>b</p>'
    trace = _vellora.PdfEngine().export_render_time_pagination_trace(html, "")
    assert list(trace) == ["schema", "schema_version", "extractor", "source", "ok", "page_size", "pages", "events",
                           "page_break_attribution", "text_overlap_samples", "summary",
                           "layout_collapse_diagnostics", "dominant_break_triggers", "suspect_flowables",
                           "warnings", "generated_at_unix_ms"]
    assert trace["page_size"] == {"width": WIDTH, "height": HEIGHT}
    assert trace["summary"] == {
        "page_count": 3, "event_count": 5, "transition_count": 2, "page_transition_count": 2,
        "frame_transition_count": 0, "placement_count": 3, "split_count": 0, "overflow_event_count": 0,
        "recoverable_overflow_count": 0, "fatal_overflow_count": 0, "low_coverage_page_count": 1,
        "flowable_overlap_count": 0, "text_overlap_count": 0, "layout_collapse_detected": True}
    attribution = trace["page_break_attribution"][0]
    assert {k: v for k, v in attribution.items() if k not in ("flowable_name", "owner")} == {
        "page": 1, "from_page": 1, "to_page": 2, "reason": "break_after_page", "owner_label": "p#a:nth-of-type(1)",
        "source_order": 0, "segment_index": 0, "from_frame_index": 0, "to_frame_index": 0}
    assert [(a["page"], a["to_page"]) for a in trace["page_break_attribution"]] == [(1, 2), (2, 3)]
    page1, page2, _ = trace["pages"]
    assert page1["dominant_owner_source"] == "content_bbox"
    assert (page2["template_name"], page2["visible_command_count"], page2["occupied_area_ratio"],
            page2["low_coverage"]) == ("Page1", 0, 0.0, True)
    assert (page2["dominant_owner_source"], page2["dominant_owner_score"]) == ("page_transition_hint", 1.0)
    assert [c["source"] for c in page2["owner_candidates"]] == ["page_transition_hint"]
    assert page2["suspect_cause_codes"] == ["content_collapsed_into_small_region"]
    assert trace["warnings"] == [{"code": "LOW_COVERAGE_PAGE", "page": 2, "visible_command_count": 0,
                                  "flowable_bbox_count": 1, "occupied_area_ratio": 0.0}]
    collapse = trace["layout_collapse_diagnostics"]
    assert (collapse["detected"], collapse["page_count"]) == (True, 2)
    assert [e["page"] for e in collapse["pages"]] == [1, 2]
    assert collapse["pages"][0]["suspect_cause_codes"] == []
    for entry, page in zip(collapse["pages"], trace["pages"]):
        for key in ("transition_reasons", "suspect_flowables", "owner_candidates", "suspect_cause_codes"):
            assert entry[key] is page[key]
    assert trace["dominant_break_triggers"] == [{"reason": "break_after_page", "count": 2}]


@pytest.mark.parametrize("html", [
    '<p id="a" style="break-after:page">a</p>',
    '<p>a</p><div style="page-break-after: always"></div><div class="x"></div>',
])
def test_pagination_of_a_trailing_break_shows_no_break(html):
    trace = _vellora.PdfEngine().export_render_time_pagination_trace(html, "")
    summary = trace["summary"]
    assert (summary["page_count"], summary["transition_count"], summary["low_coverage_page_count"]) == (1, 0, 0)
    assert trace["page_break_attribution"] == [] and trace["dominant_break_triggers"] == []
    assert [e["event_type"] for e in trace["events"]] == ["layout"] * summary["event_count"]


def test_pagination_of_a_paragraph_split_over_four_pages():
    words = " ".join(f"word{i}" for i in range(1500))
    trace = _vellora.PdfEngine().export_render_time_pagination_trace(f"<p>{words}</p>", "")
    k = trace["summary"]["page_count"]
    assert k >= 3
    kinds = [(e["event_type"], e.get("result") or e.get("reason")) for e in trace["events"]]
    step = [("layout", "split"), ("transition", "flowable_split"), ("transition", "frame_exhausted")]
    assert kinds == step * (k - 1) + [("layout", "placed")]
    assert trace["summary"]["split_count"] == k - 1
    assert trace["summary"]["page_transition_count"] == 2 * (k - 1)
    [suspect] = trace["suspect_flowables"]
    assert suspect["count"] == 3 * (k - 1)


def test_pagination_names_the_templates_of_per_page_margins():
    engine = _vellora.PdfEngine(page_margins={1: {"top": "72pt"}, 3: {"top": "100pt"}})
    trace = engine.export_render_time_pagination_trace(
        "<p>a</p>" + "<p style='break-before:page'>b</p>" * 3, "")
    assert [p["template_name"] for p in trace["pages"]] == ["Page1", "Page2", "Page3", "Page3"]


# ---- bad input ---------------------------------------------------------------------------------------------------

@pytest.mark.parametrize("name", TRACES)
def test_bad_arguments_and_failed_renders(name):
    engine = _vellora.PdfEngine()
    method = getattr(engine, name)
    with pytest.raises(TypeError) as info:
        method(b"<p>a</p>", 1)
    assert str(info.value) == "argument 'html': 'bytes' object cannot be converted to 'PyString'"
    with pytest.raises(TypeError) as info:
        method("<p>a</p>")
    assert str(info.value) == f"PdfEngine.{name}() missing 1 required positional argument: 'css'"
    assert isinstance(method(html="<p>a</p>", css=""), dict)
    failing = _vellora.PdfEngine(**FAILING)
    with pytest.raises(ValueError) as info:
        getattr(failing, name)("<p>a</p>", "")
    assert str(info.value).startswith(UNBOUND)


def test_malformed_geometry_completes():
    html = '<div style="transform: scale(1e39)"><p>a</p></div><div style="transform: rotate(1e39deg)"><p>b</p></div>'
    engine = _vellora.PdfEngine()
    for name in TRACES:
        json.dumps(getattr(engine, name)(html, ""))


def test_failed_trace_leaves_all_lines_in_the_debug_log(tmp_path):
    log = tmp_path / "debug.log"
    engine = _vellora.PdfEngine(**FAILING, debug=True, debug_out=str(log))
    with pytest.raises(ValueError):
        engine.export_render_time_pagination_trace("<p>a</p>", "")
    lines = log.read_text().splitlines()
    assert lines
    for line in lines:
        json.loads(line)


# ---- determinism, the clock and the lock -------------------------------------------------------------------------

DETERMINISM_HTML = report(3) + '<p id="x" class="a b" data-vlr-component="C">\u4e2d\u6587 text</p>'


COMBINED = "render_pdf_with_glyph_report_and_render_time_reading_order_trace"


def dumps_all(engine):
    out = [json.dumps(without_stamp(getattr(engine, name)(DETERMINISM_HTML, ""))) for name in TRACES]
    pdf, glyphs, trace = getattr(engine, COMBINED)(DETERMINISM_HTML, "")
    return out + [json.dumps([len(pdf) > 0, glyphs, without_stamp(trace)])]


def test_traces_are_deterministic_across_runs_engines_threads_and_processes():
    first = dumps_all(_vellora.PdfEngine())
    assert dumps_all(_vellora.PdfEngine()) == first
    shared = _vellora.PdfEngine()
    assert dumps_all(shared) == first
    results = [None, None]

    def work(i):
        results[i] = dumps_all(shared)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == [first, first]
    script = ("import json, sys, _vellora\n"
              "sys.path.insert(0, sys.argv[1])\n"
              "import test_traces as t\n"
              "print(json.dumps(t.dumps_all(_vellora.PdfEngine())))\n")
    module_dir = os.path.dirname(os.path.abspath(_vellora.__file__))
    env = dict(os.environ, PYTHONHASHSEED="12345",
               PYTHONPATH=os.pathsep.join(filter(None, [module_dir, os.environ.get("PYTHONPATH")])))
    out = subprocess.run([sys.executable, "-c", script, os.path.dirname(__file__)], capture_output=True, text=True,
                         env=env, check=True).stdout
    assert json.loads(out) == first


def test_build_time_lies_between_clock_readings():
    engine = _vellora.PdfEngine()
    for name in TRACES + [COMBINED]:
        before = time.time_ns() // 1_000_000
        result = getattr(engine, name)("<p>a</p>", "")
        stamp = (result[2] if isinstance(result, tuple) else result)["generated_at_unix_ms"]
        after = time.time_ns() // 1_000_000
        assert before <= stamp <= after


def test_other_threads_run_while_a_long_trace_renders():
    html = report(500)
    engine = _vellora.PdfEngine()
    ticks = []
    stop = threading.Event()

    def ticker():
        while not stop.is_set():
            ticks.append(time.perf_counter())
            time.sleep(0.005)

    t = threading.Thread(target=ticker)
    t.start()
    try:
        start = time.perf_counter()
        trace = engine.export_render_time_pagination_trace(html, "")
        end = time.perf_counter()
    finally:
        stop.set()
        t.join()
    assert trace["summary"]["page_count"] == 500
    during = [x for x in ticks if start < x < end]
    # The lock is released for the render, which is most of the call.
    assert len(during) >= 10


def test_memory_errors_while_building_raise_and_return_nothing():
    testcapi = pytest.importorskip("_testcapi")
    if not hasattr(testcapi, "set_nomemory"):
        pytest.skip("interpreter without allocation failure hooks")
    engine = _vellora.PdfEngine()
    html = '<p id="a" style="break-after:page">a</p><table><tr><td>x</td></tr></table>'
    for name in TRACES + [COMBINED]:
        method = getattr(engine, name)
        # Fail the n-th interpreter allocation and later ones, for growing n, until the call gets through.
        for n in range(0, 5000, 3):
            try:
                testcapi.set_nomemory(n, 0)
                try:
                    result = method(html, "")
                finally:
                    testcapi.remove_mem_hooks()
            except MemoryError:
                continue
            assert isinstance(result, (dict, tuple))
            break
        else:
            pytest.fail(f"{name} never got through")


def test_traces_grow_linearly_with_pages():
    engine = _vellora.PdfEngine(footer_each="Page {page} of {pages}")
    small, large = report(100), report(500)
    engine.render_pdf(report(2), "")  # warm-up

    def best(method, html):
        times = []
        for _ in range(3):
            start = time.perf_counter()
            method(html, "")
            times.append(time.perf_counter() - start)
        return min(times)

    for name in TRACES:
        method = getattr(engine, name)
        # A busy machine stretches single runs: a method passes when one of three measurements is linear enough.
        ratios = []
        for _ in range(3):
            ratios.append(best(method, large) / best(method, small))
            if ratios[-1] <= 6.5:
                break
        assert min(ratios) <= 6.5, f"{name}: 500 pages took {ratios} times 100 pages"


EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")


def test_every_trace_of_the_example_report(tmp_path, monkeypatch):
    qpdf = pytest.importorskip("shutil").which("qpdf")
    if qpdf is None:
        pytest.skip("needs qpdf")
    monkeypatch.chdir(EXAMPLES)
    html = open(os.path.join(EXAMPLES, "report.html"), encoding="utf-8").read()
    css = open(os.path.join(EXAMPLES, "report.css"), encoding="utf-8").read()
    engine = _vellora.PdfEngine(footer_each="Page {page} of {pages}")
    for name in TRACES:
        trace = getattr(engine, name)(html, css)
        assert isinstance(trace, dict)
        json.dumps(trace)
    json.dumps(getattr(engine, COMBINED)(html, css)[1:])
    pdf = tmp_path / "report.pdf"
    engine.render_pdf_to_file(html, css, str(pdf))
    pages = int(subprocess.run([qpdf, "--show-npages", str(pdf)], capture_output=True, text=True,
                               check=True).stdout)
    trace = engine.export_render_time_pagination_trace(html, css)
    assert trace["summary"]["page_count"] == pages
    assert pages > 1


def test_pagination_summary_is_read_back_by_the_verification_reports():
    engine = _vellora.PdfEngine()
    summary = engine.export_render_time_pagination_trace('<p id="a" style="break-after:page">a</p>', "")["summary"]
    html = '<html lang="en"><head><title>t</title></head><body><p>a</p></body></html>'
    report = engine.verify_paged_media_rank_html(html, "", mode="off", pagination_trace_summary=summary)
    echoed = report["pagination_trace_summary"]
    assert list(echoed) == [k for k in summary if k != "layout_collapse_detected"]
    assert echoed == {k: v for k, v in summary.items() if k != "layout_collapse_detected"}
