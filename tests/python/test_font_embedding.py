"""Registered fonts in written PDFs: small files whose fonts are embedded subsets that read and draw as the whole
font did."""
import pathlib
import re
import shutil
import subprocess

import pytest

from _vellora import PdfEngine

ROOT = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = ROOT / "examples"
FONT = ROOT / "tests" / "fixtures" / "fonts" / "DejaVuSansMono.ttf"
CSS_FONT = "body { font-family: 'DejaVu Sans Mono'; }"
needs_qpdf = pytest.mark.skipif(shutil.which("qpdf") is None, reason="qpdf not installed")

# Composite fonts by default; simple (WinAnsi) fonts under PDF/A-2B without Unicode support.
PROFILES = {
    "composite": {},
    "pdfa2b": {"pdf_profile": "pdfa2b"},
    "pdfa2b simple": {"pdf_profile": "pdfa2b", "unicode_support": False},
}
FONT_FILE = re.compile(rb"<< /Length1 (\d+) /Filter /FlateDecode /Length (\d+) >>\nstream\n")


def render_invoice(monkeypatch, **options):
    monkeypatch.chdir(EXAMPLES)  # the logo is read relative to the working directory
    html = (EXAMPLES / "invoice.html").read_text(encoding="utf-8")
    css = (EXAMPLES / "invoice.css").read_text(encoding="utf-8") + CSS_FONT
    return PdfEngine(font_files=[str(FONT)], **options).render_pdf(html, css)


def tool(*args):
    return subprocess.run(args, capture_output=True, check=True).stdout.decode("utf-8", "replace")


def with_whole_program(pdf):
    """The file as it would be with the whole font program embedded, uncompressed and untagged, its cross-reference
    table left for qpdf to rebuild."""
    m = FONT_FILE.search(pdf)
    assert m, "no compressed font program"
    whole = FONT.read_bytes()
    head = b"<< /Length1 %d /Length %d >>\nstream\n" % (len(whole), len(whole))
    out = pdf[:m.start()] + head + whole + pdf[m.end() + int(m.group(2)):]
    return re.sub(rb"/[A-Z]{6}\+DejaVuSansMono", b"/DejaVuSansMono", out)


@pytest.mark.parametrize("options", PROFILES.values(), ids=PROFILES.keys())
def test_invoice_embeds_a_small_subset(monkeypatch, tmp_path, options):
    pdf = render_invoice(monkeypatch, **options)
    assert len(pdf) <= 60_000
    program = FONT_FILE.search(pdf)
    assert program and int(program.group(1)) < FONT.stat().st_size // 4
    if shutil.which("pdffonts") is None:
        return
    path = tmp_path / "invoice.pdf"
    path.write_bytes(pdf)
    rows = tool("pdffonts", str(path)).splitlines()[2:]
    assert rows, "no fonts listed"
    for row in rows:
        # name, type, encoding, then emb and sub.
        assert re.match(r"[A-Z]{6}\+DejaVuSansMono\s.*\syes\s+yes\s", row), row


@needs_qpdf
@pytest.mark.parametrize("options", PROFILES.values(), ids=PROFILES.keys())
def test_subset_reads_and_draws_like_the_whole_program(monkeypatch, tmp_path, options):
    pdf = render_invoice(monkeypatch, **options)
    subset, whole = tmp_path / "subset.pdf", tmp_path / "whole.pdf"
    (tmp_path / "raw.pdf").write_bytes(with_whole_program(pdf))
    # Both files pass through qpdf, which rebuilds the edited file's cross-reference table.
    (tmp_path / "own.pdf").write_bytes(pdf)
    subprocess.run(["qpdf", "--stream-data=preserve", str(tmp_path / "own.pdf"), str(subset)], capture_output=True)
    subprocess.run(["qpdf", "--stream-data=preserve", str(tmp_path / "raw.pdf"), str(whole)], capture_output=True)
    assert whole.stat().st_size > FONT.stat().st_size
    reader = PdfEngine()
    pages = reader.render_finalized_pdf_image_pages(str(subset), 72)
    assert len(pages) == 1
    assert pages == reader.render_finalized_pdf_image_pages(str(whole), 72)
    if shutil.which("pdftotext") is not None:
        text = tool("pdftotext", "-raw", str(subset), "-")
        assert "Cotton rag paper, A3, 300 gsm" in text
        assert text == tool("pdftotext", "-raw", str(whole), "-")
