"""Inline blocks between blocks stand where their parent's text-align puts them, and a flex item takes its
percentage margins and padding of the flex container's width (a grid item of its cell)."""
import shutil

import pytest

from pdf_words import words
from pixels import page_pixels
from timing import assert_linear

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None or shutil.which("pdftoppm") is None,
                                reason="needs pdftotext and pdftoppm")

LEFT = 36.0  # the text area's left edge on an A4 page with the default margins

CSS = "body { font-family: Helvetica; font-size: 10pt } .frame { width: 400pt } .b { display: inline-block }"


def word(ws, text):
    return next(w for w in ws if w[0] == text)


def test_a_certificates_name_is_centred_on_its_frame(tmp_path, engine):
    html = ("<div class='frame' style='text-align: center'><p>This certifies that</p>"
            "<div class='b' style='font-size: 24pt; border-bottom: 1pt solid'>Jane Q. Doe</div>"
            "<p>has completed the course</p></div>")
    ws = words(engine.render_pdf(html, CSS), tmp_path)
    centre = LEFT + 200
    name = (word(ws, "Jane")[1] + word(ws, "Doe")[3]) / 2
    assert name == pytest.approx(centre, abs=0.5)
    line = (word(ws, "This")[1] + word(ws, "that")[3]) / 2
    assert line == pytest.approx(centre, abs=0.5)


@pytest.mark.parametrize("align, start, end", [
    ("right", None, LEFT + 400 - 4),
    ("left", LEFT + 4, None),
    ("center", None, None),
])
def test_a_badge_stands_where_its_header_aligns_text(tmp_path, engine, align, start, end):
    html = (f"<div class='frame' style='text-align: {align}'><h3>Invoice 42</h3>"
            "<span class='b' style='padding: 1pt 4pt; background: #eee'>Paid</span></div>")
    paid = word(words(engine.render_pdf(html, CSS), tmp_path), "Paid")
    if start is not None:
        assert paid[1] == pytest.approx(start, abs=0.3)
    if end is not None:
        assert paid[3] == pytest.approx(end, abs=0.3)
    if align == "center":
        assert (paid[1] + paid[3]) / 2 == pytest.approx(LEFT + 200, abs=0.3)


def test_boxes_wrapped_in_a_right_aligned_box_end_each_line_at_its_edge(tmp_path, engine):
    html = ("<div style='width: 300pt; text-align: right'><h4>Head</h4>" +
            "".join(f"<div class='b' style='width: 120pt; text-align: left'>{t}</div>" for t in "ABC") + "</div>")
    ws = words(engine.render_pdf(html, CSS), tmp_path)
    a, b, c = (word(ws, t) for t in "ABC")
    assert a[1] == pytest.approx(LEFT + 60, abs=0.3)
    assert b[1] == pytest.approx(LEFT + 180, abs=0.3)
    assert c[1] == pytest.approx(LEFT + 180, abs=0.3)
    assert a[2] == pytest.approx(b[2], abs=0.1) and c[2] > a[2]


def red_columns(pdf, tmp_path):
    """The first and one past the last pixel column (1 px = 1 pt) holding pure red, the picture's colour here."""
    _, _, rows = page_pixels(pdf, tmp_path)
    cols = [x for row in rows for x, (r, g, b) in enumerate(row) if r > 200 and g < 60 and b < 60]
    return min(cols), max(cols) + 1


RED_SVG = ("<svg xmlns='http://www.w3.org/2000/svg' style='width: 40pt; height: 30pt' viewBox='0 0 40 30'>"
           "<rect width='40' height='30' fill='#ff0000'/></svg>")


@pytest.mark.parametrize("parent, span", [
    ("<div style='text-align: center'>{}</div>", (216, 256)),
    ("<div style='text-align: right'>{}</div>", (396, 436)),
    ("<div>{}</div>", (36, 76)),
    ("<ul style='list-style: none; padding: 0; margin: 0'><li style='text-align: center'>{}</li></ul>", (216, 256)),
    ("<table style='width: 400pt; border-collapse: collapse'><tr><td style='text-align: center; padding: 0'>{}"
     "</td></tr></table>", (216, 256)),
], ids=["centre", "right", "left", "list_item", "table_cell"])
def test_a_picture_among_blocks_follows_text_align(tmp_path, engine, parent, span):
    html = "<div class='frame'>" + parent.format("<h4>Logo</h4>" + RED_SVG + "<h4>End</h4>") + "</div>"
    assert red_columns(engine.render_pdf(html, CSS), tmp_path) == span


# Cards share a flex row by growing, a grid by its equal columns.
CARD_CSS = ("body { font-family: Helvetica; font-size: 10pt } .flex { display: flex } .flex > div { flex: 1 }"
            ".grid { display: grid; grid-template-columns: 1fr 1fr }")


@pytest.mark.parametrize("row, first, second", [
    # 10% of the 300 pt row: the text starts 30 pt inside each 150 pt card.
    ("flex", LEFT + 30, LEFT + 150 + 30),
    # A grid item takes its percentages of its cell: 15 pt.
    ("grid", LEFT + 15, LEFT + 150 + 15),
])
def test_card_padding_is_of_the_row(tmp_path, engine, row, first, second):
    html = (f"<div class='{row}' style='width: 300pt'><div style='padding: 0 10%'>One</div>"
            "<div style='padding: 0 10%'>Two</div></div>")
    ws = words(engine.render_pdf(html, CARD_CSS), tmp_path)
    assert word(ws, "One")[1] == pytest.approx(first, abs=0.3)
    assert word(ws, "Two")[1] == pytest.approx(second, abs=0.3)


def top_of(engine, tmp_path, html, css, text):
    return word(words(engine.render_pdf(html, css), tmp_path), text)[2]


@pytest.mark.parametrize("row, inset, above", [
    # 4% and 3% of the 400 pt row.
    ("flex", 16.0, 12.0),
    # Of the 195 pt cell.
    ("grid", 7.8, 5.85),
])
def test_cards_with_padding_3_4_percent(tmp_path, engine, row, inset, above):
    html = ("<div class='{}' style='width: 400pt; gap: 10pt'><div style='padding: {}'>Alpha</div>"
            "<div style='padding: {}'>Beta</div></div>")
    ws = words(engine.render_pdf(html.format(row, "3% 4%", "3% 4%"), CARD_CSS), tmp_path)
    assert word(ws, "Alpha")[1] == pytest.approx(LEFT + inset, abs=0.05)
    assert word(ws, "Beta")[1] == pytest.approx(LEFT + 205 + inset, abs=0.05)
    flat = top_of(engine, tmp_path, html.format(row, "0", "0"), CARD_CSS, "Alpha")
    assert word(ws, "Alpha")[2] - flat == pytest.approx(above, abs=0.05)


def test_cards_in_a_120mm_row_take_4_percent_of_it(tmp_path, engine):
    css = ("body { font-family: Helvetica; font-size: 10pt } .cards { display: flex; width: 120mm }"
           ".card { flex: 1; padding: 3% 4% }")
    html = "<div class='cards'><div class='card'>First</div><div class='card'>Second</div></div>"
    ws = words(engine.render_pdf(html, css), tmp_path)
    assert word(ws, "First")[1] == pytest.approx(LEFT + 13.606, abs=0.05)


def many_inline_blocks(n):
    return ("<div style='text-align: center'><h4>Start</h4>" +
            "".join(f"<div class='b'>w{i}</div> " for i in range(n)) + "</div>")


def many_flex_items(n):
    return ("<div style='display: flex; flex-wrap: wrap'>" +
            "".join(f"<div style='padding: 1% 2%'>w{i}</div>" for i in range(n)) + "</div>")


@pytest.mark.parametrize("make", [many_inline_blocks, many_flex_items], ids=["inline_blocks", "flex_items"])
def test_ten_thousand_boxes_render_in_linear_time_with_every_word(tmp_path, engine, make):
    ws = [w[0] for w in words(engine.render_pdf(make(10000), CSS), tmp_path)]
    assert sorted(w for w in ws if w.startswith("w")) == sorted(f"w{i}" for i in range(10000))
    assert_linear(make, 1000, engine, CSS)
