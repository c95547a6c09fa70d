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


OPTION = ("<div style='display:flex; gap:6pt'><span style='display:inline-block; width:9pt; height:9pt;"
          " border:1pt solid'></span><span>{}</span></div>")


def test_flex_rows_as_items_of_a_row_take_their_content_width(engine, tmp_path):
    html = "<div style='display:flex; gap:20pt'>" + OPTION.format("Safe") + OPTION.format("Unsafe") + "</div>"
    ws = render_words(engine, html, "", tmp_path)
    # The second option's box (11 pt with its border) starts 20 pt after "Safe" ends, its label 6 pt after that.
    assert word(ws, "Unsafe")[1] - word(ws, "Safe")[3] == pytest.approx(20 + 11 + 6, abs=0.5)


def test_label_groups_spread_to_the_ends_of_a_row(engine, tmp_path):
    group = "<div style='display:flex; gap:4pt'><b>{}</b><span>{}</span></div>"
    html = ("<div style='display:flex; justify-content:space-between'>" + group.format("Name:", "John")
            + group.format("Date:", "today") + "</div>")
    ws = render_words(engine, html, "", tmp_path)
    assert word(ws, "Name:")[1] == pytest.approx(LEFT, abs=0.5)
    assert word(ws, "today")[3] == pytest.approx(RIGHT, abs=0.5)
    assert word(ws, "today")[1] - word(ws, "Date:")[3] == pytest.approx(4, abs=0.5)


# Boxes that size themselves by their content: a box positioned at the right margin (3 pt padding, 1 pt border),
# holding a row, a column or a two-column grid.
@pytest.mark.parametrize("inner, first, last, gap", [
    ("<div style='display:flex; gap:10pt'><span>PAID</span><span>2026</span></div>", "PAID", "2026", 10),
    ("<div style='display:flex; flex-wrap:wrap; gap:10pt'><span>PAID</span><span>2026</span></div>",
     "PAID", "2026", 10),
    ("<div style='display:grid; grid-template-columns:1fr 1fr; gap:4pt'><span>bbbbbb</span><span>a</span></div>",
     "bbbbbb", "a", None),
], ids=["row", "wrapping_row", "grid"])
def test_a_box_sized_by_its_content_holds_a_flex_or_grid_container_as_wide_as_its_items(engine, inner, first, last,
                                                                                       gap, tmp_path):
    html = ("<div style='position:relative; height:40pt'><div style='position:absolute; right:0; top:0;"
            " border:1pt solid; padding:3pt'>" + inner + "</div></div>")
    ws = render_words(engine, html, "", tmp_path)
    a, b = word(ws, first), word(ws, last)
    if gap is not None:
        assert b[3] == pytest.approx(RIGHT - 4, abs=0.5)
        assert b[1] - a[3] == pytest.approx(gap, abs=0.5)
    else:
        # Two columns as wide as the widest item, 4 pt apart: the second starts one column and a gap after the first.
        width = a[3] - a[1]
        assert b[1] - a[1] == pytest.approx(width + 4, abs=0.5)
        assert a[1] == pytest.approx(RIGHT - 4 - (2 * width + 4), abs=0.5)


def test_a_column_in_a_positioned_box_is_as_wide_as_its_widest_item(engine, tmp_path):
    html = ("<div style='position:relative; height:40pt'><div style='position:absolute; right:0; top:0'>"
            "<div style='display:flex; flex-direction:column'><span>Top line</span><span>x</span></div></div></div>")
    ws = render_words(engine, html, "", tmp_path)
    assert word(ws, "line")[3] == pytest.approx(RIGHT, abs=0.5)
    assert word(ws, "x")[1] == word(ws, "Top")[1]


def test_a_flex_row_in_a_cell_sizes_its_column_as_its_text_would(engine, tmp_path):
    # A gap of one Helvetica space at 10 pt: the row is as wide as the text "Alpha Beta".
    cell = "<table><tr><td style='font-size:10pt'>{}</td><td>Next</td></tr></table>"
    row = "<div style='display:flex; gap:2.78pt'><span>Alpha</span><span>Beta</span></div>"
    by_row = word(render_words(engine, cell.format(row), "", tmp_path), "Next")[1]
    by_text = word(render_words(engine, cell.format("Alpha Beta"), "", tmp_path), "Next")[1]
    assert by_row == pytest.approx(by_text, abs=0.5)


SEGMENT = ("<table style='width:100%'><tr><td style='width:16mm'>14.03.</td><td><div class='seg'>"
           "<span class='t'>10:45</span><span class='w'>Flight LH 1234 from Frankfurt to Lisbon, gate B12, boarding"
           " 10:05, seat 23C, operated by Lufthansa CityLine, one checked bag included</span></div></td></tr></table>")
SEGMENT_CSS = ".seg { display: flex; gap: 3mm } .t { width: 14mm; flex-shrink: 0 } "


@pytest.mark.parametrize("grows", ["flex: 1", "flex: 1 0 0", "width: 80pt; flex-grow: 1"])
def test_a_growing_text_item_asks_its_cell_for_its_text(engine, grows, tmp_path):
    # Sized by its basis alone, the text item asks nothing and the date column takes the width.
    def second_cell(w):
        ws = render_words(engine, SEGMENT, SEGMENT_CSS + ".w { " + w + " }", tmp_path)
        return word(ws, "10:45")[1], len({round(w[2]) for w in ws})
    auto_start, auto_lines = second_cell("flex: 1 1 auto")
    start, lines = second_cell(grows)
    assert start == pytest.approx(auto_start, abs=1)
    assert lines == auto_lines


def test_a_row_of_growing_items_in_a_cell_is_as_wide_as_its_texts(engine, tmp_path):
    # Gaps of one Helvetica space at 10 pt: the row is as wide as the text "Alpha one Beta two Gamma three".
    cell = "<table><tr><td style='font-size:10pt'>{}</td><td>Next</td></tr></table>"
    row = ("<div style='display:flex; gap:2.78pt'><span style='flex:1'>Alpha one</span>"
           "<span style='flex:1'>Beta two</span><span style='flex:1'>Gamma three</span></div>")
    by_row = word(render_words(engine, cell.format(row), "", tmp_path), "Next")[1]
    by_text = word(render_words(engine, cell.format("Alpha one Beta two Gamma three"), "", tmp_path), "Next")[1]
    assert by_row == pytest.approx(by_text, abs=0.5)


@pytest.mark.parametrize("wrap", [False, True], ids=["one_line", "wrapping"])
def test_flex_rows_nested_as_items_render_in_linear_time(wrap, tmp_path):
    engine = _vellora.PdfEngine()
    row = "<div style='display:flex; gap:1pt" + ("; flex-wrap:wrap" if wrap else "") + "'><span>a</span>"
    make = lambda n: row * n + "deep" + "</div>" * n
    assert_linear(make, 200, engine)
    if wrap:  # rows on one line as wide as their nested items run past the page, as in a browser
        text = "".join(w[0] for w in words(engine.render_pdf(make(2_000), ""), tmp_path))
        assert text.count("deep") == 1 and text.count("a") == 2_000
