"""An absolutely positioned box standing just before a forced page break is drawn on the page where its place is,
against that page's piece of the box holding it; without a break it goes with the content after it."""
import shutil

import pytest

import _vellora
from pdf_words import words_on_pages

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

CSS = ("@page { size: 300pt 300pt; margin: 20pt } body { margin: 0; font-size: 10pt } "
       ".letter { position: relative } .stamp { position: absolute; top: 0; right: 0 }")
STAMP = "<div class=stamp>Stamp</div>"
SEAL = '<div class=stamp style="top: 30pt">Seal</div>'


@pytest.mark.parametrize("html,stamp_page", [
    (f'<p>First page</p>{STAMP}<p style="break-before: page">Second page</p>', 0),
    (f'<p style="break-after: page">First page</p>{STAMP}<p>Second page</p>', 0),
    (f'<p style="break-after: page">First page</p><p>Second page</p>{STAMP}<p style="break-before: page">Third</p>', 1),
    (f'<p style="break-after: page">First page</p>{STAMP}{SEAL}<p>Second page</p>', 0),
], ids=["break_before_the_next", "break_after_the_previous", "second_of_two_breaks", "two_boxes"])
def test_a_box_before_a_forced_break_stays_on_its_page(tmp_path, html, stamp_page):
    pages = words_on_pages(_vellora.PdfEngine().render_pdf(f"<div class=letter>{html}</div>", CSS), tmp_path)
    marks = [(k, w) for k, page in enumerate(pages) for w in page if w[0] in ("Stamp", "Seal")]
    assert {k for k, _ in marks} == {stamp_page}
    assert len(marks) == html.count("class=stamp")
    # Placed against the letter's piece on that page: its top is the page area's top.
    for _, w in marks:
        assert w[2] == pytest.approx(20 if w[0] == "Stamp" else 50, abs=3)
        assert w[3] == pytest.approx(280, abs=0.05)
