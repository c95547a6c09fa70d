"""Rows as the author built them, read back with pdftotext -bbox: absolutely positioned children of a flex or grid
container take no place in its row, and flex and grid containers are as wide as their content wherever a box
sizes itself by what it holds."""
import shutil

import pytest

import _vellora
from pdf_words import words
from timing import assert_linear

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

LEFT, RIGHT = 36.0, 559.28  # the text area of an A4 page with 36 pt margins
CSS = "body { font-family: Helvetica; font-size: 12pt } "


@pytest.fixture(scope="module")
def engine():
    return _vellora.PdfEngine(margin=LEFT)


def word(ws, text):
    return next(w for w in ws if w[0] == text)


def render_words(engine, html, css, tmp_path):
    return words(engine.render_pdf(html, CSS + css), tmp_path)


ABS = "<span style='position:absolute; top:30pt'>ABS</span>"


@pytest.mark.parametrize("row", [
    "<div style='display:flex; gap:20pt'><span>one</span>" + ABS + "<span>two</span></div>",
    "<div style='display:flex; gap:20pt'>" + ABS + "<span>one</span><span>two</span></div>",
    "<div style='display:flex; gap:20pt'><span>one</span><span>two</span>" + ABS + "</div>",
    "<div style='display:flex; gap:20pt; justify-content:center'><span>one</span>" + ABS + "<span>two</span></div>",
    "<div style='display:flex; gap:20pt; flex-wrap:wrap'><span>one</span>" + ABS + "<span>two</span></div>",
    "<div style='display:flex; gap:20pt'><span>one</span><div style='position:absolute; top:30pt'>ABS</div>"
    "<span>two</span></div>",
], ids=["between", "first", "last", "centred", "wrapping", "block"])
def test_a_positioned_child_takes_no_place_in_the_row(engine, row, tmp_path):
    ws = render_words(engine, "<div style='position:relative; padding-top:10pt'>" + row + "</div>", "", tmp_path)
    one, two, abs_ = word(ws, "one"), word(ws, "two"), word(ws, "ABS")
    assert two[1] - one[3] == pytest.approx(20, abs=0.5)
    # Placed from the row's content box's top-left corner, whatever the row's justify-content, 30 pt below the
    # top of the relative box.
    assert abs_[1] == pytest.approx(LEFT, abs=0.5)
    assert abs_[2] - one[2] == pytest.approx(30 - 10, abs=0.5)


def test_a_grid_counts_positioned_children_among_its_columns_from_its_rows(engine, tmp_path):
    # Three element children in one row make three columns; the positioned one takes no cell.
    html = ("<div style='display:grid; grid-template-rows: auto; gap:12pt'><span>a</span>"
            "<span style='position:absolute'>ABS</span><span>b</span></div>")
    ws = render_words(engine, html, "", tmp_path)
    column = (RIGHT - LEFT - 2 * 12) / 3
    assert word(ws, "a")[1] == pytest.approx(LEFT, abs=0.5)
    assert word(ws, "b")[1] == pytest.approx(LEFT + column + 12, abs=0.5)
    assert word(ws, "ABS")[1] == pytest.approx(LEFT, abs=0.5)


def test_a_row_of_items_half_of_them_positioned_renders_in_linear_time(tmp_path):
    engine = _vellora.PdfEngine()
    make = lambda n: ("<div style='position:relative'><div style='display:flex; flex-wrap:wrap; gap:2pt'>"
                      + "<span>w</span><span style='position:absolute; top:0'>z</span>" * n + "</div></div>")
    assert_linear(make, 1_000, engine)
    text = "".join(w[0] for w in words(engine.render_pdf(make(5_000), ""), tmp_path))
    assert text.count("w") == 5_000
