"""The first render road: render_pdf and render_pdf_to_file with their hash files and errors."""
import hashlib
import json
import re
import shutil
import subprocess
import threading

import pytest

import _vellora

HTML = "<h1>Invoice INV-0042</h1><p>Total: 1,234.00</p>"
CSS = "h1 { font-size: 18pt; }"


def media_boxes(pdf):
    return [tuple(float(v) for v in m.split()) for m in re.findall(rb"/MediaBox\s*\[([^\]]*)\]", pdf)]


def test_render_pdf_returns_a_pdf_and_writes_its_hash(engine, tmp_path):
    h = tmp_path / "a.sha256"
    pdf = engine.render_pdf(HTML, CSS, deterministic_hash=str(h))
    assert isinstance(pdf, bytes)
    assert pdf.startswith(b"%PDF-1.7")
    text = h.read_bytes()
    assert len(text) == 64
    assert text.decode() == hashlib.sha256(pdf).hexdigest()
    assert re.fullmatch(rb"[0-9a-f]{64}", text)


def test_hash_none_writes_nothing(engine, tmp_path):
    engine.render_pdf(HTML, CSS, deterministic_hash=None)
    assert list(tmp_path.iterdir()) == []


def test_hash_in_a_missing_directory_loses_the_bytes(engine, tmp_path):
    with pytest.raises(ValueError) as e:
        engine.render_pdf(HTML, CSS, deterministic_hash=str(tmp_path / "no" / "h"))
    assert str(e.value) == "failed to write deterministic hash file: No such file or directory (os error 2)"


def test_render_pdf_to_file_returns_the_size_and_hashes_the_file(engine, tmp_path):
    out = tmp_path / "a.pdf"
    h = tmp_path / "a.sha256"
    n = engine.render_pdf_to_file(HTML, CSS, str(out), deterministic_hash=str(h))
    data = out.read_bytes()
    assert n == len(data)
    assert data.startswith(b"%PDF-1.7")
    assert h.read_text() == hashlib.sha256(data).hexdigest()
    with pytest.raises(ValueError) as e:
        engine.render_pdf_to_file(HTML, CSS, str(out), deterministic_hash=str(tmp_path / "no" / "h"))
    assert str(e.value) == "failed to write deterministic hash file: No such file or directory (os error 2)"
    assert out.read_bytes().startswith(b"%PDF-")  # the PDF stays complete


def test_render_pdf_to_file_in_a_missing_directory(engine):
    with pytest.raises(ValueError) as e:
        engine.render_pdf_to_file(HTML, CSS, "/nonexistent_dir/x.pdf")
    assert str(e.value) == "io error: No such file or directory (os error 2)"


def test_an_engine_error_leaves_an_existing_hash_file(engine, tmp_path):
    h = tmp_path / "h"
    h.write_text("old")
    with pytest.raises(ValueError):
        engine.render_pdf_to_file(HTML, CSS, str(tmp_path / "no" / "x.pdf"), deterministic_hash=str(h))
    assert h.read_text() == "old"


@pytest.mark.parametrize("kwargs,box", [
    ({"page_width": "8.5in", "page_height": "11in"}, (0, 0, 612, 792)),
    ({"page_width": "210mm", "page_height": "297mm"}, (0, 0, 595.276, 841.89)),
    ({}, (0, 0, 595.28, 841.89)),
    ({"page_width": 600}, (0, 0, 595.28, 841.89)),
    ({"page_margins": {10 ** 12: 10}}, (0, 0, 595.28, 841.89)),
])
def test_page_size_options_reach_the_pdf(kwargs, box):
    pdf = _vellora.PdfEngine(**kwargs).render_pdf(HTML, CSS)
    boxes = media_boxes(pdf)
    assert boxes and all(b == pytest.approx(box, abs=1e-3) for b in boxes)


A4 = (0, 0, 595.28, 841.89)


@pytest.mark.parametrize("kwargs,css,box", [
    ({"page_width": 1, "page_height": 1, "margin": 0}, "", (0, 0, 1, 1)),
    ({"page_width": 14400, "page_height": "200in", "margin": 0}, "", (0, 0, 14400, 14400)),
    ({}, "@page { size: 20000pt 20000pt }", (0, 0, 14400, 14400)),
    ({}, "@page { size: 0.5pt 0.5pt; margin: 0 }", (0, 0, 1, 1)),
    ({}, "@page { size: 300pt 300pt; margin: -10pt }", (0, 0, 300, 300)),
    # @page geometry without room for content: the engine's own page stays.
    ({}, "@page { size: 300pt 300pt; margin: 150pt }", A4),
    ({}, "@page { size: 0.5pt 0.5pt }", A4),
    ({"page_width": 200, "page_height": 200}, "@page { margin: 0 100pt }", (0, 0, 200, 200)),
])
def test_page_geometry_stays_within_what_a_viewer_shows(kwargs, css, box):
    pdf = _vellora.PdfEngine(**kwargs).render_pdf(HTML, CSS + css)
    boxes = media_boxes(pdf)
    assert boxes and all(b == pytest.approx(box, abs=1e-3) for b in boxes)


def test_page_setup_from_css_is_logged_as_used(tmp_path):
    log = tmp_path / "debug.log"
    engine = _vellora.PdfEngine(debug=True, debug_out=str(log))
    engine.render_pdf(HTML, "@page { margin: -300pt 10pt }")
    engine.render_pdf(HTML, "@page { size: 300pt 300pt; margin: 150pt }")
    del engine
    lines = [json.loads(line) for line in log.read_text().splitlines()]
    setups = [line for line in lines if line.get("type") == "jit.page_setup"]
    assert [s["margins"] for s in setups] == [{"top": 0, "right": 10, "bottom": 0, "left": 10},
                                              {"top": 36, "right": 36, "bottom": 36, "left": 36}]
    assert setups[1]["page_size"] == {"w": 595.28, "h": 841.89}
    losses = [line for line in lines if line.get("type") == "jit.known_loss"]
    assert losses == [{"type": "jit.known_loss", "doc_id": 0, "code": "PAGE_MARGINS_NO_ROOM",
                       "page_size": {"w": 300, "h": 300},
                       "margins": {"top": 150, "right": 150, "bottom": 150, "left": 150}}]


@pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")
def test_footer_page_numbers(tmp_path):
    out = tmp_path / "f.pdf"
    _vellora.PdfEngine(footer_each="Page {page} of {pages}").render_pdf_to_file(HTML, CSS, str(out))
    text = subprocess.run(["pdftotext", str(out), "-"], capture_output=True, text=True).stdout
    assert "Page 1 of 1" in text


def test_two_threads_render_on_one_engine(engine):
    results = {}

    def work(i):
        results[i] = engine.render_pdf(HTML + f"<p>{i}</p>", CSS)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert sorted(results) == [0, 1, 2, 3]
    assert all(r.startswith(b"%PDF-") for r in results.values())
