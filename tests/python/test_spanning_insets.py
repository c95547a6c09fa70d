"""An absolute box set by both insets of an axis spans them, and a positioned table cell is the containing block of
the absolute boxes it holds: red read back from the engine's PNG pages, words from pdftotext."""
import shutil
from pathlib import Path

import pytest

import _vellora
from pdf_words import words_on_pages
from pixels import png_rgba
from timing import assert_linear

DEJAVU = Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")

# At 72 dpi a pixel is a point. The card stands at the page's top-left corner: its 20 pt borders take rows 0-19
# and 120-139, its 100 pt padding box rows 20-119.
CARD = "position: relative; height: 100pt; border: 20pt solid blue; margin: 0"
STRIPE = "position: absolute; left: 0; width: 15pt; background: red; margin: 0"


def coloured_rows(html, pick=lambda r, g, b: r > 200 and g < 60 and b < 60):
    """The rows of the first PNG page holding the colour (red by default), with its columns (first, last) on each."""
    (page,) = _vellora.PdfEngine(margin=0).render_image_pages(html, "", dpi=72)
    width, _, rows = png_rgba(page)
    out = {}
    for y, row in enumerate(rows):
        xs = [x for x in range(width) if pick(row[4 * x], row[4 * x + 1], row[4 * x + 2])]
        if xs:
            out[y] = (xs[0], xs[-1])
    return out


@pytest.mark.parametrize("tag", ["div", "p", "span"])
@pytest.mark.parametrize("insets, first, last", [
    ("top: 0; bottom: 0", 20, 119),
    ("top: 10pt; bottom: 10pt", 30, 109),
    ("top: 10%; bottom: 20%", 30, 99),
    ("top: -10pt; bottom: -10pt", 10, 129),  # over the card's borders
], ids=["zero", "10pt", "percent", "negative"])
def test_a_stripe_spans_its_card(tag, insets, first, last):
    rows = coloured_rows(f"<div style='{CARD}'><{tag} style='{STRIPE}; {insets}'></{tag}>Text</div>")
    assert sorted(rows) == list(range(first, last + 1))
    assert set(rows.values()) == {(20, 34)}  # 15 pt wide at the padding box's left edge
    if insets.startswith("top: 0"):
        # 10, 50 and 95 pt down the padding box; 30, 70 and 115 pt down the card with its top border.
        assert all(20 + down in rows for down in (10, 50, 95))


@pytest.mark.parametrize("insets", [
    "top: 80%; bottom: 80%", "top: 150pt; bottom: 0", "top: 0; bottom: 300pt", "top: 200%; bottom: -50%",
])
def test_insets_that_leave_no_room_draw_no_box(insets):
    assert coloured_rows(f"<div style='{CARD}'><div style='{STRIPE}; {insets}'></div>Text</div>") == {}


def test_a_spanning_box_keeps_its_content_at_its_top_and_lets_it_overflow():
    words = "<br>".join(["word"] * 20)  # far taller than the card
    html = f"<div style='{CARD}'><div style='{STRIPE}; top: 0; bottom: 0; color: #0c0'>{words}</div></div>"
    assert sorted(coloured_rows(html)) == list(range(20, 120))  # the background fills the span only
    text = coloured_rows(html, lambda r, g, b: g > 150 and r < 100 and b < 100)
    assert 20 <= min(text) < 30 and max(text) > 200


needs_pdftotext = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

CELL_CSS = ("body { font-family: 'DejaVu Sans'; font-size: 12pt } table { border-spacing: 0 } "
            "td { padding: 0 6pt; border: 2pt solid black; vertical-align: top }")
FOUR_LINES = "<td>one<br>two<br>three<br>four</td>"


@pytest.fixture(scope="module")
def engine():
    return _vellora.PdfEngine(font_files=[str(DEJAVU)], margin=36)


@needs_pdftotext
@pytest.mark.parametrize("side", ["left", "right"])
@pytest.mark.parametrize("cell", [
    "{box}",
    "Due {box}",
    "<div>Due</div>{box}",
    "<p style='margin: 0'>Due {box}</p>",
    "<div>Due<div style='position: absolute; bottom: 0; {side}: 0'>FOOT</div></div>",
], ids=["alone", "after_text", "beside_a_block", "in_a_paragraph", "in_a_block"])
def test_a_box_at_the_foot_of_a_positioned_cell(engine, tmp_path, side, cell):
    box = f"<span style='position: absolute; bottom: 0; {side}: 0'>FOOT</span>"
    html = (f"<table><tr><td style='position: relative; width: 100pt'>{cell.format(box=box, side=side)}</td>"
            f"{FOUR_LINES}</tr></table>")
    (page,) = words_on_pages(engine.render_pdf(html, CELL_CSS), tmp_path)
    (foot,) = [w for w in page if w[0] == "FOOT"]
    (four,) = [w for w in page if w[0] == "four"]
    assert foot[4] == pytest.approx(four[4], abs=2)
    # The padding box: the table's left border inside the page margin, or the next cell's border and padding.
    edge = foot[1] - (36 + 2) if side == "left" else foot[3] - (four[1] - 6 - 2 - 2)
    assert edge == pytest.approx(0, abs=0.1)


@needs_pdftotext
def test_a_positioned_cell_spans_the_rows_height(engine, tmp_path):
    # The height of a `tr` sets its row's; the box's foot stands at the row's, inside the bottom border.
    html = ("<table><tr style='height: 100pt'><td style='position: relative'>Due "
            "<span style='position: absolute; bottom: 0; left: 0'>FOOT</span></td><td>price</td></tr></table>")
    (page,) = words_on_pages(engine.render_pdf(html, CELL_CSS), tmp_path)
    (foot,) = [w for w in page if w[0] == "FOOT"]
    (due,) = [w for w in page if w[0] == "Due"]
    assert foot[4] - due[2] == pytest.approx(100 - 2 - 2, abs=2.5)  # the glyph box sits a little inside its line


def test_many_spanning_boxes_in_positioned_cells_render_in_linear_time():
    engine = _vellora.PdfEngine()

    def make(n):
        cell = ("<td style='position: relative'>x<div style='position: absolute; top: 0; bottom: 0; left: 0; "
                "width: 2pt; background: red'></div></td>")
        return "<table>" + f"<tr>{cell}<td>row</td></tr>" * n + "</table>"

    assert_linear(make, 1_000, engine)
