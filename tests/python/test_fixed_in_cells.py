"""A fixed element that is all a table cell holds is drawn once on every page and not a second time in its cell,
read back with pdftotext."""
import shutil
from collections import Counter
from pathlib import Path

import pytest

import _vellora
from pdf_words import words_on_pages
from timing import assert_linear

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

DEJAVU = Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
BODY = "body { font-family: 'DejaVu Sans'; font-size: 12pt } "
FIXED = "position: fixed; top: 0; left: 0"
LATER = "".join(f"<p style='break-before: page'>{w}</p>" for w in ("two", "three"))


@pytest.fixture(scope="module")
def engine():
    return _vellora.PdfEngine(font_files=[str(DEJAVU)], margin=36)


@pytest.mark.parametrize("cell", [
    f"<div style='{FIXED}'>STAMP</div>",
    f"<span style='{FIXED}'>STAMP</span>",
    f"<div><div style='{FIXED}'>STAMP</div></div>",
    f"<div> <p style='{FIXED}'>STAMP <b>MARK</b></p> </div>",
], ids=["div", "span", "inside_a_div", "paragraph_with_bold_inside_a_div"])
def test_a_fixed_element_alone_in_a_cell_is_drawn_once_on_every_page(engine, cell, tmp_path):
    html = f"<table><tr><td>{cell}</td><td>price</td></tr></table>" + LATER
    pages = words_on_pages(engine.render_pdf(html, BODY), tmp_path)
    marks = ["MARK"] if "MARK" in cell else []
    expected = [["STAMP", *marks, "price"], ["STAMP", *marks, "two"], ["STAMP", *marks, "three"]]
    assert [Counter(w[0] for w in page) for page in pages] == [Counter(e) for e in expected]


def test_an_absolute_element_alone_in_a_cell_is_drawn_once_in_its_cell(engine, tmp_path):
    html = ("<table><tr><td style='position: relative; width: 100pt'>"
            "<div style='position: absolute; top: 0; right: 0'>ABS</div></td><td>price</td></tr></table>")
    pages = words_on_pages(engine.render_pdf(html, BODY + "td { padding: 0 6pt }"), tmp_path)
    assert [Counter(w[0] for w in page) for page in pages] == [Counter(["ABS", "price"])]
    # At the top right of its cell's padding box (the cell is its containing block), not of the page.
    box, price = pages[0]
    assert box[0] == "ABS" and box[3] == pytest.approx(price[1] - 6, abs=0.5)
    assert box[2] == pytest.approx(price[2], abs=0.5)


def test_fixed_elements_in_cells_of_a_long_table_render_in_linear_time(tmp_path):
    engine = _vellora.PdfEngine()

    def make(n):
        rows = []
        for r in range(n):
            k = r * 10 // n if r % (n // 10) == 0 else None
            first = f"<div style='position: fixed; top: 0; left: {k * 40}pt'>F{k}</div>" if k is not None else "x"
            rows.append(f"<tr><td>{first}</td><td>row</td></tr>")
        return "<table>" + "".join(rows) + "</table>"

    assert_linear(make, 1_000, engine)
    pages = words_on_pages(engine.render_pdf(make(10_000), ""), tmp_path)
    assert len(pages) > 10
    for page in pages:
        fixed = sorted(w[0] for w in page if w[0].startswith("F"))
        assert fixed == [f"F{k}" for k in range(10)]
    assert sum(1 for page in pages for w in page if w[0] == "row") == 10_000
