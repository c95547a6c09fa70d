"""Boxes as wide as their content: an empty flex item with a set width takes its whole box in the row, inline
blocks without a width are as wide as their content and stand a space apart where the source puts white space,
and percentage padding is taken of the width the box produces."""
import re
import shutil
import subprocess

import pytest

import _vellora
from pdf_streams import inflated_streams
from pdf_words import words
from pixels import page_pixels, png_data_uri
from timing import assert_linear

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None or shutil.which("pdftoppm") is None,
                                reason="needs pdftotext and pdftoppm")

LEFT, RIGHT = 36.0, 559.28  # the text area of an A4 page with the default margins


def plain_text(pdf, tmp_path):
    path = tmp_path / "out.pdf"
    path.write_bytes(pdf)
    return subprocess.run(["pdftotext", "-layout", str(path), "-"], check=True, capture_output=True,
                          text=True).stdout


def word(ws, text):
    return next(w for w in ws if w[0] == text)


def red_columns(pdf, tmp_path):
    """The first and one past the last pixel column (1 px = 1 pt) holding pure red, the boxes' colour here."""
    _, _, rows = page_pixels(pdf, tmp_path)
    cols = [x for row in rows for x, (r, g, b) in enumerate(row) if r > 200 and g < 60 and b < 60]
    return min(cols), max(cols) + 1


def overlapping(ws):
    return [(a[0], b[0]) for i, a in enumerate(ws) for b in ws[i + 1:]
            if a[1] < b[3] - 0.1 and b[1] < a[3] - 0.1 and a[2] < b[4] - 0.1 and b[2] < a[4] - 0.1]


TICK_CSS = "body { font-family: Helvetica; font-size: 10pt } .row { display: flex } .tick { width: 9pt; height: 9pt; margin-right: 6pt }"


@pytest.mark.parametrize("tick_style, label, box, label_x", [
    ("border: 1pt solid red", "I agree", (36, 47), 53),
    ("padding: 1pt; background: red", "I agree", (36, 47), 53),
    ("border: 1pt solid red; box-sizing: border-box", "I agree", (36, 45), 51),
    # A label too long for the row: the row shrinks the label, never the tick below its box.
    ("border: 1pt solid red", "I agree " + "and accept the terms " * 30, (36, 47), 53),
], ids=["border", "padding_background", "border_box", "overflowing_label"])
def test_an_empty_tick_box_stands_before_its_label(tmp_path, engine, tick_style, label, box, label_x):
    html = f"<div class='row'><div class='tick' style='{tick_style}'></div><div>{label}</div></div>"
    pdf = engine.render_pdf(html, TICK_CSS)
    assert red_columns(pdf, tmp_path) == box
    assert word(words(pdf, tmp_path), "I")[1] == pytest.approx(label_x, abs=0.3)


def test_a_tick_holding_a_mark_keeps_its_width_as_its_basis(tmp_path, engine):
    html = "<div class='row'><div class='tick'>\u2713</div><div>I agree</div></div>"
    ws = words(engine.render_pdf(html, TICK_CSS), tmp_path)
    # The width became the item's basis and the box fills it: the label starts 9 pt in.
    assert word(ws, "I")[1] == pytest.approx(45, abs=0.3)


BADGE_CSS = "body { font-family: Helvetica; font-size: 10pt } .badge { display: inline-block; background: #ff0000; padding: 1pt 4pt }"


def test_a_badge_is_as_wide_as_its_word(tmp_path, engine):
    pdf = engine.render_pdf("<p>Intro</p><p class='badge'>New</p><p>After</p>", BADGE_CSS)
    left, right = red_columns(pdf, tmp_path)
    assert left == 36
    assert right - left == pytest.approx(28, abs=1)  # "New" at 10 pt is 20 pt, with 4 pt each side
    ws = words(pdf, tmp_path)
    assert word(ws, "Intro")[2] < word(ws, "New")[2] < word(ws, "After")[2]
    assert overlapping(ws) == []


def test_two_badges_stand_side_by_side_a_space_apart(tmp_path, engine):
    ws = words(engine.render_pdf("<div><h4>Offers</h4><p class='badge'>New</p> <p class='badge'>Sale</p></div>",
                                 BADGE_CSS), tmp_path)
    new, sale = word(ws, "New"), word(ws, "Sale")
    assert new[2] == pytest.approx(sale[2], abs=0.1)
    # Right padding, one 10 pt space (2.78 pt) and left padding between the words.
    assert sale[1] - new[3] == pytest.approx(4 + 2.78 + 4, abs=0.3)
    # Written without white space between them, they touch.
    ws = words(engine.render_pdf("<div><h4>Offers</h4><p class='badge'>New</p><p class='badge'>Sale</p></div>",
                                 BADGE_CSS), tmp_path)
    assert word(ws, "Sale")[1] - word(ws, "New")[3] == pytest.approx(8, abs=0.3)


def test_an_inline_block_menu_prints_on_one_line(tmp_path, engine):
    html = "<ul class='menu'>\n  <li>Home</li>\n  <li>About us</li>\n  <li>Contact</li>\n</ul><p>Below</p>"
    pdf = engine.render_pdf(html, "li { display: inline-block; padding: 0 2pt }")
    lines = [line.split() for line in plain_text(pdf, tmp_path).splitlines() if line.strip()]
    assert lines[0] == ["Home", "About", "us", "Contact"]
    assert lines[1] == ["Below"]


def test_a_fixed_height_box_whose_run_now_fits_one_line_aligns_it_in_its_height(tmp_path, engine):
    # A picture and a badge share one line, which takes the box's 60 pt; the badge sits at its bottom.
    html = (f"<div style='height:60pt'><img style='width:20pt;height:20pt' src='{png_data_uri(4, 4)}'> "
            "<p class='badge' style='vertical-align:bottom'>New</p></div><p>Below</p>")
    pdf = engine.render_pdf(html, BADGE_CSS)
    ws = words(pdf, tmp_path)
    assert word(ws, "New")[1] == pytest.approx(LEFT + 20 + 2.78 + 4, abs=0.3)
    assert word(ws, "New")[4] == pytest.approx(36 + 60 - 1, abs=1.5)  # the box's bottom less the padding
    assert word(ws, "Below")[2] > 36 + 60
    assert overlapping(ws) == []


def test_an_inline_block_holding_a_long_paragraph_wraps_at_the_text_area(tmp_path, engine):
    text = " ".join(f"word{i}" for i in range(40))
    ws = words(engine.render_pdf(f"<div style='display:inline-block'><p>{text}</p></div>", ""), tmp_path)
    assert [w[0] for w in ws] == text.split()
    assert len({round(w[2]) for w in ws}) >= 2
    assert all(LEFT - 0.5 <= w[1] and w[3] <= RIGHT + 0.5 for w in ws)
    assert max(w[3] for w in ws) > RIGHT - 60  # lines fill the text area, not a narrow box


def drawn_pictures(pdf):
    """(width, x) of every picture drawn, in points, from the `cm` before it."""
    return [(float(w), float(x)) for w, x in
            re.findall(rb"([\d.]+) 0 0 [\d.]+ ([\d.-]+) [\d.-]+ cm\s*/\w+ Do", inflated_streams(pdf))]


@pytest.mark.parametrize("html", [
    "<div style='display:inline-block'><img style='width:50%' src='{src}'></div>",
    "<div style='display:flex'><div><img style='width:50%' src='{src}'></div></div>",
], ids=["inline_block", "flex_item"])
def test_a_picture_sized_by_a_percentage_keeps_its_share(engine, html):
    pics = drawn_pictures(engine.render_pdf(html.format(src=png_data_uri(40, 20)), ""))
    assert len(pics) == 1
    assert pics[0][0] == pytest.approx((RIGHT - LEFT) / 2, abs=0.5)


def test_a_picture_sized_by_a_percentage_in_an_absolute_box_is_drawn(engine):
    html = f"<div style='position:absolute; left:0; top:0'><div><img style='width:50%' src='{png_data_uri(40, 20)}'></div></div>"
    pics = drawn_pictures(engine.render_pdf(html, ""))
    assert len(pics) == 1 and pics[0][0] > 100


@pytest.mark.parametrize("where", ["inline_block", "flex", "absolute"])
def test_percentage_padding_keeps_a_label_on_one_line(tmp_path, engine, where):
    html = {
        "inline_block": "<div><h4>Payee</h4><p class='badge'>Account holder</p></div>",
        "flex": "<div style='display:flex; justify-content:space-between'>"
                "<div style='padding:0 5%'>Account holder</div><div>x</div></div>",
        "absolute": "<div style='position:absolute; left:0; top:0; padding:0 5%'>Account holder</div>",
    }[where]
    css = "body { font-family: Helvetica; font-size: 12pt } .badge { display: inline-block; padding: 0 5% }"
    ws = words(engine.render_pdf(html, css), tmp_path)
    assert word(ws, "Account")[2] == pytest.approx(word(ws, "holder")[2], abs=0.1)


def test_nested_inline_blocks_stand_side_by_side_inside_their_parent(tmp_path, engine):
    def group(name, a, b):
        return f"<div class='outer'><h4>{name}</h4><p class='badge'>{a}</p> <p class='badge'>{b}</p></div>"
    html = f"<div>{group('First', 'One', 'Two')} {group('Second', 'Three', 'Four')}<p>After</p></div>"
    css = BADGE_CSS + " h4 { margin: 0 } .outer { display: inline-block; border: 1pt solid black; padding: 2pt }"
    ws = words(engine.render_pdf(html, css), tmp_path)
    # Both groups on one line, each badge pair on one line inside its group.
    assert word(ws, "First")[2] == pytest.approx(word(ws, "Second")[2], abs=0.1)
    assert word(ws, "One")[2] == pytest.approx(word(ws, "Four")[2], abs=0.1)
    assert word(ws, "Two")[3] < word(ws, "Second")[1] < word(ws, "Three")[1]
    assert word(ws, "After")[2] > word(ws, "One")[4]
    assert overlapping(ws) == []


def test_an_inline_block_label_draws_nothing_over_the_next_block(tmp_path, engine):
    ws = words(engine.render_pdf("<label style='display:inline-block'>Account holder</label><div>After</div>",
                                 "body { font-family: Helvetica; font-size: 12pt }"), tmp_path)
    assert word(ws, "Account")[2] == pytest.approx(word(ws, "holder")[2], abs=0.1)
    assert word(ws, "After")[2] > word(ws, "holder")[4] - 0.5
    assert overlapping(ws) == []


def test_a_flex_row_of_many_content_sized_items_is_linear(tmp_path, engine):
    def make(n):
        return "<div style='display:flex; flex-wrap:wrap'>" + "".join(
            f"<div style='padding:0 2pt'>w{i}</div>" for i in range(n)) + "</div>"
    assert_linear(make, 1000, engine)
    ws = words(engine.render_pdf(make(10000), ""), tmp_path)
    # Every word once (pdftotext may read a line's halves as columns, so not in order).
    assert sorted(w[0] for w in ws if w[0] != "Run") == sorted(f"w{i}" for i in range(10000))


def test_a_run_of_many_inline_blocks_is_linear(tmp_path, engine):
    def make(n):
        return "<div><h4>Run</h4>" + " ".join(f"<p class='badge'>w{i}</p>" for i in range(n)) + "</div>"
    assert_linear(make, 1000, engine, BADGE_CSS)
    ws = words(engine.render_pdf(make(10000), BADGE_CSS), tmp_path)
    # Every word once (pdftotext may read a line's halves as columns, so not in order).
    assert sorted(w[0] for w in ws if w[0] != "Run") == sorted(f"w{i}" for i in range(10000))
