"""PdfEngine.plan_template_compose, and the whole road from a render onto template PDFs."""
import shutil
import subprocess
import threading
import time

import pytest

import _vellora

TOOLS = all(shutil.which(t) for t in ("qpdf", "pdftotext", "pdftocairo", "pdfinfo"))
needs_tools = pytest.mark.skipif(not TOOLS, reason="qpdf and poppler-utils are needed")


def raises(exc, fn, *args, **kwargs):
    with pytest.raises(exc) as info:
        fn(*args, **kwargs)
    return str(info.value)


def text_pdf(words):
    """A hand-written PDF, one page per word."""
    n = len(words)
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % (4 + 2 * i) for i in range(n)) +
               b"] /Count %d /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> >>" % n,
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    for i, w in enumerate(words):
        content = b"BT /F1 14 Tf 300 60 Td (%s) Tj ET" % w.encode()
        objects.append(b"<< /Type /Page /Parent 2 0 R /Contents %d 0 R >>" % (5 + 2 * i))
        objects.append(b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
    out = b"%PDF-1.4\n"
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % off for off in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


def template(tmp_path, name, words, cairo=False):
    path = tmp_path / name
    if not cairo:
        path.write_bytes(text_pdf(words))
        return str(path)
    src = tmp_path / ("src_" + name)
    src.write_bytes(text_pdf(words))
    subprocess.run(["pdftocairo", "-pdf", str(src), str(path)], check=True)
    return str(path)


def pages_html(n, feature_on=None):
    parts = []
    for i in range(n):
        attrs = ' style="page-break-before: always"' if i else ""
        if feature_on is not None and i == feature_on:
            attrs += ' data-vlr="vlr.feature.alt=1"'
        parts.append(f"<p{attrs}>overlay {i + 1}</p>")
    return "".join(parts)


def plan_tuples(plan):
    return [(p["template_id"], p["template_page"], p["overlay_page"], p["dx"], p["dy"]) for p in plan["plan"]]


def page_text(path, page):
    return subprocess.run(["pdftotext", "-q", "-f", str(page), "-l", str(page), path, "-"],
                          check=True, capture_output=True, text=True).stdout


def test_one_page_template_for_every_page(tmp_path):
    tpl = template(tmp_path, "tpl.pdf", ["T"])
    engine = _vellora.PdfEngine(template_binding={"default_template_id": "tpl"})
    result = engine.plan_template_compose(pages_html(3), "", [("tpl", tpl)])
    assert list(result) == ["ok", "dx", "dy", "page_data", "bindings", "plan", "template_catalog", "metrics"]
    assert result["ok"] is True and result["page_data"] is None
    assert [list(p) for p in result["plan"]] == [["page_index", "page", "template_id", "template_page",
                                                  "overlay_page", "dx", "dy"]] * 3
    assert [p["template_page"] for p in result["plan"]] == [0, 0, 0]
    assert [p["page"] for p in result["plan"]] == [1, 2, 3]
    assert [p["overlay_page"] for p in result["plan"]] == [0, 1, 2]
    assert result["metrics"] == {"pages": 3, "templates": 1, "dx": 0.0, "dy": 0.0}
    assert [b["page_index"] for b in result["bindings"]] == [0, 1, 2]
    assert result["template_catalog"] == _vellora.inspect_template_catalog([("tpl", tpl)])


def test_short_template_is_cycled_and_offsets_are_32_bit(tmp_path):
    tpl = template(tmp_path, "two.pdf", ["A", "B"])
    engine = _vellora.PdfEngine(template_binding={"default_template_id": "tpl"})
    result = engine.plan_template_compose(pages_html(5), "", [(" tpl ", " " + tpl)], dx=0.1, dy=-2)
    assert [p["template_page"] for p in result["plan"]] == [0, 1, 0, 1, 0]
    assert {p["dx"] for p in result["plan"]} == {0.10000000149011612}
    assert {p["dy"] for p in result["plan"]} == {-2.0}
    assert result["dx"] == result["metrics"]["dx"] == 0.10000000149011612


def test_page_data_with_a_paginated_context(tmp_path):
    tpl = template(tmp_path, "tpl.pdf", ["T"])
    engine = _vellora.PdfEngine(template_binding={"default_template_id": "tpl"},
                                paginated_context={"n": "count"})
    result = engine.plan_template_compose(pages_html(2), "", [("tpl", tpl)])
    assert isinstance(result["page_data"], dict)


def test_planning_errors(tmp_path):
    tpl = template(tmp_path, "tpl.pdf", ["T"])
    plain = _vellora.PdfEngine()
    assert raises(ValueError, plain.plan_template_compose, pages_html(1), "", [("tpl", tpl)]) == \
        "template compose planning requires template_binding on PdfEngine and non-empty bindings"
    bound = _vellora.PdfEngine(template_binding={"default_template_id": "tpl", "by_feature": {"alt": "other"}})
    assert raises(ValueError, bound.plan_template_compose, pages_html(3, feature_on=1), "", [("tpl", tpl)]) == \
        "binding references unknown template_id at page 2: other"
    spaced = _vellora.PdfEngine(template_binding={"default_template_id": " tpl "})
    assert raises(ValueError, spaced.plan_template_compose, pages_html(1), "", [("tpl", tpl)]) == \
        "binding references unknown template_id at page 1:  tpl "
    assert raises(ValueError, bound.plan_template_compose, "", "", []) == "template catalog cannot be empty"
    assert raises(TypeError, bound.plan_template_compose, "", "", "tpl") == \
        "argument 'templates': Can't extract `str` to `Vec`"
    assert raises(TypeError, bound.plan_template_compose, "", "", [("tpl", tpl)], dx="x").startswith(
        "argument 'dx': ")


@needs_tools
def test_an_encrypted_template_fails_before_the_render(tmp_path):
    tpl = template(tmp_path, "tpl.pdf", ["T"])
    enc = str(tmp_path / "enc.pdf")
    subprocess.run(["qpdf", "--encrypt", "", "owner", "256", "--", tpl, enc], check=True)
    # This engine's render would fail on its missing binding; the catalog check comes first.
    engine = _vellora.PdfEngine()
    assert raises(ValueError, engine.plan_template_compose, "<p>x</p>", "", [("tpl", tpl), ("enc", enc)]) == \
        f'template catalog item is not composition-compatible for template_id=enc: {enc} ' \
        f'(issues=["PDF_ENCRYPTED_UNSUPPORTED"])'


@needs_tools
def test_render_plan_and_compose_end_to_end(tmp_path):
    catalog = [("letter", template(tmp_path, "letter.pdf", ["LetterHead"], cairo=True)),
               ("annex", template(tmp_path, "annex.pdf", ["AnnexOne", "AnnexTwo"], cairo=True))]
    engine = _vellora.PdfEngine(template_binding={"default_template_id": "letter",
                                                  "by_feature": {"alt": "annex"}})
    html = pages_html(3, feature_on=1)
    overlay = str(tmp_path / "overlay.pdf")
    engine.render_pdf_to_file(html, "", overlay)
    plan = engine.plan_template_compose(html, "", catalog)
    assert [p["template_id"] for p in plan["plan"]] == ["letter", "annex", "letter"]
    out = str(tmp_path / "out.pdf")
    result = _vellora.finalize_compose_pdf(catalog, plan_tuples(plan), overlay, out)
    assert result == {"ok": True, "pages_written": 3, "annotation_mode": "link_only"}
    check = subprocess.run(["qpdf", "--check", out], capture_output=True, text=True)
    assert check.returncode == 0, check.stdout + check.stderr
    expected = [("LetterHead", "overlay 1"), ("AnnexTwo", "overlay 2"), ("LetterHead", "overlay 3")]
    for page, (tpl_text, overlay_text) in enumerate(expected, start=1):
        text = page_text(out, page)
        assert tpl_text in text and overlay_text in text


def test_lock_is_released_around_the_render_only(tmp_path):
    tpl = template(tmp_path, "tpl.pdf", ["T"])
    engine = _vellora.PdfEngine(template_binding={"default_template_id": "tpl"})
    html = "".join(f"<p>paragraph {i} " + "word " * 40 + "</p>" for i in range(2000))
    ticks = []
    stop = threading.Event()

    def heartbeat():
        while not stop.is_set():
            ticks.append(time.monotonic())
            time.sleep(0.005)

    beat = threading.Thread(target=heartbeat)
    beat.start()
    start = time.monotonic()
    result = engine.plan_template_compose(html, "", [("tpl", tpl)])
    end = time.monotonic()
    stop.set()
    beat.join()
    assert result["metrics"]["pages"] > 10
    inside = [t for t in ticks if start <= t <= end]
    # Held for the whole render, the lock would stall the heartbeat for its length.
    assert len(inside) >= max(3, int((end - start) / 0.005) // 4)
