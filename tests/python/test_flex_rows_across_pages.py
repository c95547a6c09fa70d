"""Flex and grid rows across pages, on 300 pt pages with a 260 pt row: an item taller than the page is cut at its
own width, a line no item of which can be cut goes alone on its page, a line holds what fits and a grid line no
more than its columns, an empty item fills the slot its basis gives, and a grid item takes one column whatever its
flex values."""
import shutil
from collections import Counter

import pytest

import _vellora
from pdf_words import words_on_pages
from pixels import png_rgba
from timing import assert_linear

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

SMALL = "@page { size: 300pt 300pt; margin: 20pt } body { margin: 0; font-size: 10pt; font-family: Helvetica }"
LEFT, RIGHT, TOP, BOTTOM = 20, 280, 20, 280


def pages_of(html, tmp_path, css=SMALL):
    return words_on_pages(_vellora.PdfEngine().render_pdf(html, css), tmp_path)


def numbered(word, n):
    return " ".join(f"{word}{i}" for i in range(n))


def assert_each_word_once_inside(pages, word, n, margin=LEFT, right=None):
    found = [w for p in pages for w in p if w[0].startswith(word)]
    assert [w[0] for w in found] == [f"{word}{i}" for i in range(n)]
    right = 300 - margin if right is None else right
    for text, x0, y0, x1, y1 in found:
        assert margin - 0.5 <= x0 and x1 <= right + 0.5 and margin - 0.5 <= y0 and y1 <= 300 - margin + 0.5, text


FOUR_COLUMNS = "<div style='display:grid; grid-template-columns:1fr 1fr 1fr 1fr'><div>{}</div></div>"


@pytest.mark.parametrize("html, right", [
    ("<div style='display:flex'><div style='width:33%'>{}</div></div>", 36 + 0.33 * 228),
    (FOUR_COLUMNS, 36 + 57),
    ("<table><thead><tr><th>Head</th></tr></thead><tbody><tr><td>" + FOUR_COLUMNS + "</td></tr></tbody></table>",
     None),
], ids=["flex_third", "grid_one_of_four", "grid_in_cell_under_header"])
def test_an_item_taller_than_the_page_is_cut_at_its_own_width(tmp_path, html, right):
    css = "@page { size: 300pt 300pt; margin: 36pt }"
    pages = pages_of(html.format(numbered("w", 150)), tmp_path, css)
    assert len(pages) > 1
    assert_each_word_once_inside(pages, "w", 150, 36, right)


@pytest.mark.parametrize("html", [
    "<div style='display:grid'><p style='margin-bottom:300pt'>B</p><p>C</p></div><p>D</p>",
    "<div style='display:flex; flex-wrap:wrap'><p style='width:100%; margin-bottom:300pt'>B</p>"
    "<p style='width:100%'>C</p></div><p>D</p>",
    "<p>A</p><div style='display:grid'><p style='margin-bottom:300pt'>B</p><p>C</p></div><p>D</p>",
], ids=["grid", "wrapping_row", "after_a_paragraph"])
def test_a_line_no_item_of_which_can_be_cut_goes_alone(tmp_path, html):
    pages = pages_of(html, tmp_path)
    page_of = {w[0]: i for i, p in enumerate(pages) for w in p}
    assert page_of["C"] == page_of["B"] + 1
    assert [w[0] for p in pages for w in p] == [w for w in "ABCD" if w in html]
    for p in pages:
        for text, _, y0, _, y1 in p:
            assert TOP - 0.5 <= y0 and y1 <= BOTTOM + 0.5, text


def line_count(tmp_path, items):
    """How many 10 pt lines a wrapping 260 pt row of these items makes, read from the word after it."""
    html = f"<div style='display:flex; flex-wrap:wrap'>{items}</div><p style='margin:0'>after</p>"
    (after,) = [w for p in pages_of(html, tmp_path) for w in p if w[0] == "after"]
    return round((after[2] - TOP) / 10)


@pytest.mark.parametrize("width, n, lines", [
    ("0.2609pt", 1000, 2),
    ("2.601pt", 100, 2),
    ("2.6pt", 100, 1),
    ("0.26pt", 1000, 1),
    ("1%", 100, 1),
    ("1%", 101, 2),
    ("calc(100% / 7)", 7, 1),
    ("calc(100% / 7 + 0.01pt)", 7, 2),
])
def test_a_line_holds_what_fits(tmp_path, width, n, lines):
    assert line_count(tmp_path, f"<div style='width:{width}; height:10pt'></div>" * n) == lines


def test_a_grid_line_holds_no_more_items_than_its_columns(tmp_path):
    cells = ["<div style='height:10pt'></div>"] * 1200
    for k in (0, 599, 600, 900):
        cells[k] = f"<div style='height:10pt'>c{k}</div>"
    html = f"<div style='display:grid; grid-template-columns:{' 1fr' * 600}'>{''.join(cells)}</div><p>after</p>"
    placed = {w[0]: w for p in pages_of(html, tmp_path) for w in p}
    assert placed["c0"][2] == placed["c599"][2] < placed["c600"][2] == placed["c900"][2]
    assert abs(placed["c600"][1] - LEFT) < 0.5 and placed["c599"][1] > RIGHT - 1
    assert round(placed["after"][2] - placed["c0"][2]) == 20


def painted_run(row, rgb):
    """How many pixels of this RGBA row have the colour."""
    return sum(1 for x in range(0, len(row), 4) if tuple(row[x:x + 3]) == rgb)


@pytest.mark.parametrize("container, content, widths", [
    ("display:flex", "", (130, 65)),
    ("display:flex", "x", (130, 65)),
    ("display:flex; flex-wrap:wrap", "", (130, 65)),
    ("display:grid; grid-template-columns:1fr 1fr 1fr 1fr", "", (65, 65)),
    ("display:flex; flex-direction:column", "", (130, 65)),
], ids=["row", "row_with_content", "wrapping_row", "grid", "column"])
def test_an_item_fills_the_slot_its_basis_gives(container, content, widths):
    html = (f"<div style='{container}'><div style='width:50%; height:20pt; background:#f00'>{content}</div>"
            f"<div style='width:25%; height:20pt; background:#00f'>{content}</div></div>")
    column = "flex-direction:column" in container
    _, _, rows = png_rgba(_vellora.PdfEngine().render_image_pages(html, SMALL + " body { color: #0f0 }", dpi=72)[0])
    # Below the text's line, inside each 20 pt box.
    assert painted_run(rows[TOP + 17], (255, 0, 0)) == widths[0]
    assert painted_run(rows[TOP + 37 if column else TOP + 17], (0, 0, 255)) == widths[1]


def test_a_grid_item_takes_one_column_whatever_its_flex_values(tmp_path):
    html = ("<div style='display:grid; grid-template-columns:1fr 1fr'><div style='flex:1'>B</div><p>C</p>"
            "<p style='flex:0 0 10pt'>D</p><p>E</p></div>")
    placed = {w[0]: w for p in pages_of(html, tmp_path) for w in p}
    assert placed["B"][2] == placed["C"][2] < placed["D"][2] == placed["E"][2]
    assert abs(placed["B"][1] - LEFT) < 0.5 and abs(placed["D"][1] - LEFT) < 0.5
    assert abs(placed["C"][1] - (LEFT + 130)) < 0.5 and abs(placed["E"][1] - (LEFT + 130)) < 0.5


# Bad input: nothing lost, nothing endless, cost linear in size and depth.

@pytest.mark.parametrize("depth", [16, 64, 128])
def test_nested_one_item_rows_keep_every_word(tmp_path, depth):
    html = "<div style='display:flex'><div style='width:90%'>" * depth + numbered("w", 10000) + "</div></div>" * depth
    assert_each_word_once_inside(pages_of(html, tmp_path), "w", 10000)


@pytest.mark.parametrize("depth", [16, 64])
def test_nested_one_item_rows_render_in_linear_time(depth):
    make = lambda n: ("<div style='display:flex'><div style='width:90%'>" * depth + numbered("w", n)
                      + "</div></div>" * depth)
    assert_linear(make, 1_000, _vellora.PdfEngine(), SMALL)


def test_nested_rows_cost_linear_in_depth():
    make = lambda d: "<div style='display:flex'><div>" * d + numbered("w", 2000) + "</div></div>" * d
    assert_linear(make, 12, _vellora.PdfEngine(), SMALL)


def test_lines_each_taller_than_the_page_take_a_page_each(tmp_path):
    items = "".join(f"<p style='margin-bottom:300pt'>t{i}</p>" for i in range(10000))
    pages = pages_of(f"<div style='display:grid'>{items}</div>", tmp_path)
    assert len(pages) == 10000
    assert [w[0] for p in pages for w in p] == [f"t{i}" for i in range(10000)]


SHORT = "@page { size: 300pt 100pt; margin: 10pt } body { margin: 0; font-size: 10pt; font-family: Helvetica }"


def tall_lines(n, item=""):
    """n lines of a 16-word item taller than a SHORT page beside three one-word items."""
    return "".join(f"<div{item}>{numbered(f't{i}x', 16)}</div><div{item}>a{i}</div><div{item}>b{i}</div>"
                   f"<div{item}>c{i}</div>" for i in range(n))


QUARTER = " style='width:25%'"
ROWS_OF_TALL_LINES = {
    "grid": lambda n: f"<div style='display:grid; grid-template-columns:repeat(4, 1fr)'>{tall_lines(n)}</div>",
    "wrapping_row": lambda n: f"<div style='display:flex; flex-wrap:wrap'>{tall_lines(n, QUARTER)}</div>",
    "after_a_tall_first_line": lambda n: (f"<div style='display:flex; flex-wrap:wrap'><div style='width:100%'>"
                                          f"{numbered('f', 200)}</div>{tall_lines(n, QUARTER)}</div>"),
}


# Every line is cut across pages; past 2,048 lines, rests nested one box deeper per line lost the lines after.
@pytest.mark.parametrize("shape", ROWS_OF_TALL_LINES)
def test_rows_cut_on_every_page_keep_every_word(tmp_path, shape):
    n = 2100
    pages = pages_of(ROWS_OF_TALL_LINES[shape](n), tmp_path, SHORT)
    assert len(pages) >= 2 * n
    want = [f"t{i}x{k}" for i in range(n) for k in range(16)] + [f"{c}{i}" for i in range(n) for c in "abc"]
    if shape == "after_a_tall_first_line":
        want += [f"f{k}" for k in range(200)]
    assert Counter(w[0] for p in pages for w in p) == Counter(want)


@pytest.mark.parametrize("shape", ROWS_OF_TALL_LINES)
def test_rows_cut_on_every_page_render_in_linear_time(shape):
    assert_linear(ROWS_OF_TALL_LINES[shape], 200, _vellora.PdfEngine(), SHORT)


@pytest.mark.parametrize("columns, n", [(1, 1), (1, 10000), (7, 10000), (600, 1200), (2000, 1), (2000, 10000)])
def test_grids_of_many_columns_keep_every_item(tmp_path, columns, n):
    cells = "".join(f"<div>g{i}</div>" for i in range(n))
    html = f"<div style='display:grid; grid-template-columns:{' 1fr' * columns}'>{cells}</div>"
    pages = pages_of(html, tmp_path)
    if columns <= 7:
        assert sorted(w[0] for p in pages for w in p) == sorted(f"g{i}" for i in range(n))
    else:  # words in columns narrower than a letter run together: the rows are what is asked
        assert len(pages) <= -(-n // columns)


@pytest.mark.parametrize("unit", ["pt", "%", "calc", "fr"])
def test_many_items_of_every_width_keep_every_word(tmp_path, unit):
    def width(i):
        share = (i % 1000 + 1) / 1000
        return {"pt": f"width:{0.001 + share * 259.999:.3f}pt", "%": f"width:{share * 100:.3f}%",
                "calc": f"width:calc({share * 50:.3f}% + {share * 130:.3f}pt)", "fr": ""}[unit]

    cells = "".join(f"<div style='{width(i)}'>v{i}</div>" for i in range(10000))
    container = ("display:grid; grid-template-columns:1fr 1fr 1fr" if unit == "fr"
                 else "display:flex; flex-wrap:wrap")
    pages = pages_of(f"<div style='{container}'>{cells}</div>", tmp_path)
    # Words in items narrower than themselves run together or past the page's edge; the others stand once each.
    found = Counter(w[0] for p in pages for w in p)
    wide = [f"v{i}" for i in range(10000) if unit == "fr" or i % 1000 >= 200]
    assert [w for w in wide if found[w] != 1] == []
