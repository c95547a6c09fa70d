"""Grids and wrapping flex rows whose items fill the row exactly hold n items a row, read back with pdftotext -bbox:
items sized as fractions of a row in millimetres add up to a milli-point or two more than the row."""
import itertools
import shutil

import pytest

import _vellora
from pdf_words import words_on_pages
from timing import assert_linear

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

GAPS = ["0pt", "10pt", "2.5mm", "4mm"]
WIDTHS = range(100, 181, 5)


@pytest.fixture(scope="module")
def engine():
    return _vellora.PdfEngine(margin=36)


def grid(n, gap, items):
    return f"<div style='display:grid; grid-template-columns:{' 1fr' * n}; gap:{gap}'>{items}</div>"


def flex_row(width, gap, items):
    return f"<div style='display:flex; flex-wrap:wrap; gap:{gap}'>{items.replace('<div>', width)}</div>"


def even_share(n, gap):
    return f"<div style='width:calc((100% - {n - 1} * {gap}) / {n})'>"


# Each family: its shapes (columns, width in mm, gap) and the row of one shape built around its items.
FAMILIES = {
    "grid": (list(itertools.product(range(2, 6), WIDTHS, GAPS)), grid),
    "grid_two_columns_every_mm": ([(2, mm, "0pt") for mm in range(100, 181)], grid),
    "flex_even_shares": (list(itertools.product(range(2, 6), WIDTHS, GAPS)),
                         lambda n, gap, items: flex_row(even_share(n, gap), gap, items)),
    "flex_halves": ([(2, mm, "0pt") for mm in WIDTHS],
                    lambda n, gap, items: flex_row("<div style='width:50%'>", gap, items)),
    # A tenth of a point more than an even share does not fit: one item fewer a row.
    "flex_over_by_a_tenth": (list(itertools.product(range(2, 6), WIDTHS, ["0pt", "4mm"])),
                             lambda n, gap, items: flex_row(
                                 f"<div style='width:calc((100% - {n - 1} * {gap}) / {n} + 0.1pt)'>", gap, items)),
}


def placed_words(engine, html, tmp_path):
    """Each word's (page, top), rounded to a tenth of a point."""
    pdf = engine.render_pdf(html, "body { font-family: Helvetica; font-size: 8pt }")
    return {w[0]: (p, round(w[2], 1)) for p, page in enumerate(words_on_pages(pdf, tmp_path)) for w in page}


@pytest.mark.parametrize("family", FAMILIES)
def test_items_that_fill_a_row_exactly_stay_on_it(engine, family, tmp_path):
    shapes, build = FAMILIES[family]
    per_row = (lambda n: n - 1) if family == "flex_over_by_a_tenth" else (lambda n: n)
    # Every shape of the family in one document: two rows' worth of items, each named by its shape and place.
    html = "".join(f"<div style='width:{mm}mm; margin-bottom:4pt'>"
                   + build(n, gap, "".join(f"<div>s{k}i{j}</div>" for j in range(2 * n))) + "</div>"
                   for k, (n, mm, gap) in enumerate(shapes))
    placed = placed_words(engine, html, tmp_path)
    wrong = []
    for k, (n, mm, gap) in enumerate(shapes):
        tops = [placed[f"s{k}i{j}"] for j in range(2 * n)]
        m = per_row(n)
        if tops[:m] != [tops[0]] * m or tops[m] == tops[0]:
            wrong.append((n, mm, gap, tops.count(tops[0])))
    assert not wrong, f"{len(wrong)} of {len(shapes)} shapes (columns, mm, gap, items a row): {wrong[:10]}"


@pytest.mark.parametrize("columns, mm", [(1, 50), (2, 110), (7, 173), (12, 300)])
def test_a_grid_of_many_items_renders_in_linear_time(columns, mm):
    engine = _vellora.PdfEngine()
    make = lambda n: (f"<div style='width:{mm}mm'>" + grid(columns, "2.5mm", "<div>x</div>" * n) + "</div>")
    assert_linear(make, 1_000, engine)
