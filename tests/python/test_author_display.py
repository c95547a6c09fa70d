"""Boxes as the author styled them, read back with pdftotext -bbox and pdftoppm: children of flex rows are items
with their own boxes, any tag whose display gives it a box draws it, flex lists and headings are rows, and
absolutely positioned spans leave the text."""
import shutil
from pathlib import Path

import pytest

import _vellora
from pdf_words import words, words_on_pages
from pixels import page_pixels
from timing import assert_linear

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None or shutil.which("pdftoppm") is None,
                                reason="needs pdftotext and pdftoppm")

DEJAVU = Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
LEFT, RIGHT = 36.0, 559.28  # the text area of an A4 page with 36 pt margins
BODY = "body { font-family: 'DejaVu Sans'; font-size: 12pt } "
SPACE = 0.318 * 12  # one DejaVu Sans space at 12 pt
GREEN = (0x1e, 0x4d, 0x2b)


@pytest.fixture(scope="module")
def engine():
    return _vellora.PdfEngine(font_files=[str(DEJAVU)], margin=LEFT)


def render_words(engine, html, css, tmp_path):
    return words(engine.render_pdf(html, BODY + css), tmp_path)


def word(ws, text):
    return next(w for w in ws if w[0] == text)


def ink_box(pdf, tmp_path, colour, tolerance=8):
    """(x0, y0, x1, y1) of the pixels of one colour on page 1 at 72 dpi, or None."""
    _, _, rows = page_pixels(pdf, tmp_path)
    hits = [(x, y) for y, row in enumerate(rows) for x, px in enumerate(row)
            if all(abs(a - b) <= tolerance for a, b in zip(px, colour))]
    if not hits:
        return None
    xs, ys = [x for x, _ in hits], [y for _, y in hits]
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def test_a_leader_row_puts_the_price_at_the_margin(engine, tmp_path):
    html = ("<div class=row><span>Burrata pugliese</span><span class=dots></span><span>14.50</span></div>")
    ws = render_words(engine, html, ".row { display: flex } .dots { flex: 1; border-bottom: 1pt dotted }", tmp_path)
    assert [w[0] for w in ws] == ["Burrata", "pugliese", "14.50"]
    assert word(ws, "14.50")[3] == pytest.approx(RIGHT, abs=0.5)
    assert word(ws, "Burrata")[1] == pytest.approx(LEFT, abs=0.5)


@pytest.mark.parametrize("tag", ["span", "i", "a"])
def test_badges_draw_their_boxes_a_gap_apart(engine, tag, tmp_path):
    html = "<div class=badges>" + "".join(f"<{tag} class=b>{t}</{tag}>" for t in ["IP67", "CE", "RoHS"]) + "</div>"
    css = ".badges { display: flex; gap: 6pt } .b { border: 1pt solid #000; padding: 0 6pt; background: #1e4d2b }"
    pdf = engine.render_pdf(html, BODY + css)
    ws = words(pdf, tmp_path)
    assert ws[0][1] == pytest.approx(LEFT + 7, abs=0.5)
    for before, after in zip(ws, ws[1:]):
        assert after[1] - before[3] == pytest.approx(20, abs=0.5)
    assert ink_box(pdf, tmp_path, GREEN) is not None


def test_a_fill_in_line_reaches_the_margin(engine, tmp_path):
    html = "<div class=row><span>Name:</span><span class=field></span></div>"
    css = (".row { display: flex } .field { display: inline-block; flex: 1; height: 5mm;"
           " border-bottom: 1pt solid #1e4d2b }")
    pdf = engine.render_pdf(html, BODY + css)
    x0, _, x1, _ = ink_box(pdf, tmp_path, GREEN)
    assert x0 == pytest.approx(word(words(pdf, tmp_path), "Name:")[3], abs=1.5)
    assert x1 == pytest.approx(RIGHT, abs=1.5)


def test_an_inline_block_icon_keeps_its_size(engine, tmp_path):
    html = "<div class=row><span class=icon></span><span>Label</span></div>"
    css = ".row { display: flex } .icon { display: inline-block; width: 24pt; height: 24pt; background: #1e4d2b }"
    pdf = engine.render_pdf(html, BODY + css)
    x0, y0, x1, y1 = ink_box(pdf, tmp_path, GREEN)
    assert (x1 - x0, y1 - y0) == (24, 24)
    assert word(words(pdf, tmp_path), "Label")[1] == pytest.approx(LEFT + 24, abs=0.5)


BUTTON = ".button { display: inline-block; background: #1e4d2b; color: #fff; padding: 4pt 10pt }"


@pytest.mark.parametrize("html, fills_cell", [
    ("<p>Before</p><a class=button>View order</a><p>After</p>", False),
    ("<table><tr><td><a class=button style='display: block'>View order</a></td></tr></table>", True),
    ("<div style='display: flex'><a class=button>View order</a></div>", False),
    ("<p>Before</p><label class=button>View order</label><p>After</p>", False),
], ids=["link_between_paragraphs", "block_link_in_cell", "link_as_flex_item", "label"])
def test_a_styled_link_or_label_draws_its_button(engine, html, fills_cell, tmp_path):
    pdf = engine.render_pdf(html, BODY + BUTTON)
    ws = words(pdf, tmp_path)
    view, order = word(ws, "View"), word(ws, "order")
    x0, y0, x1, y1 = ink_box(pdf, tmp_path, GREEN)
    assert x0 == pytest.approx(view[1] - 10, abs=1.5)
    if fills_cell:  # a block is as wide as the cell holding it
        assert x1 > order[3] + 10
    else:
        assert x1 == pytest.approx(order[3] + 10, abs=1.5)
    # 4 pt above and below the line of text (a 12 pt line box of DejaVu Sans is about 14 pt tall).
    assert y0 < view[2] and y1 > view[4]
    assert (y1 - y0) == pytest.approx(14 + 8, abs=1.5)


@pytest.mark.parametrize("css, markers", [
    (".nav { display: flex; gap: 20pt; list-style: none; padding: 0 }", False),
    (".nav { display: flex; gap: 20pt; padding: 0 }", True),
], ids=["menu", "with_markers"])
def test_a_flex_list_prints_its_items_on_one_line(engine, css, markers, tmp_path):
    html = "<ul class=nav><li>Home</li><li>About us</li><li>Contact</li></ul>"
    ws = render_words(engine, html, css, tmp_path)
    texts = [w[0] for w in ws]
    assert [t for t in texts if t != "•"] == ["Home", "About", "us", "Contact"]
    assert texts.count("•") == (3 if markers else 0)
    assert len({round(w[2]) for w in ws}) == 1
    if not markers:
        assert word(ws, "About")[1] - word(ws, "Home")[3] == pytest.approx(20, abs=0.5)
        assert word(ws, "Contact")[1] - word(ws, "us")[3] == pytest.approx(20, abs=0.5)


def test_a_list_without_a_flex_display_keeps_one_item_per_line(engine, tmp_path):
    ws = render_words(engine, "<ul><li>Home</li><li>Contact</li></ul>", "", tmp_path)
    assert word(ws, "Contact")[2] > word(ws, "Home")[4]


@pytest.mark.parametrize("html, first, last", [
    ("<h1 style='display:flex; justify-content: space-between'><span>Invoice</span><span>#42</span></h1>",
     "Invoice", "#42"),
    ("<p style='display:flex; justify-content: space-between'><span>Left</span><span>Right</span></p>",
     "Left", "Right"),
    ("<div style='display:flex; justify-content: space-between'>Total <b>42</b> EUR</div>", "Total", "EUR"),
], ids=["heading", "paragraph", "text_around_bold"])
def test_a_flex_row_spreads_its_items(engine, html, first, last, tmp_path):
    ws = render_words(engine, html, "", tmp_path)
    assert word(ws, first)[1] == pytest.approx(LEFT, abs=0.5)
    assert word(ws, last)[3] == pytest.approx(RIGHT, abs=0.5)
    assert len({round(w[2]) for w in ws}) == 1
    if last == "EUR":
        assert word(ws, "Total")[3] < word(ws, "42")[1] < word(ws, "42")[3] < word(ws, "EUR")[1]


def test_a_nested_row_keeps_its_own_gap(engine, tmp_path):
    html = ("<div class=outer><div class=inner><span>A</span><span class=b>B</span></div><span>C</span></div>")
    css = (".outer { display: flex; gap: 20pt; justify-content: space-between } .inner { display: flex; flex: 1 }"
           " .b { margin-left: 5pt }")
    ws = render_words(engine, html, css, tmp_path)
    assert word(ws, "B")[1] - word(ws, "A")[3] == pytest.approx(5, abs=0.5)
    assert word(ws, "C")[3] == pytest.approx(RIGHT, abs=0.5)


STAMP = ".box { position: relative; width: 300pt } .stamp { position: absolute; right: 0; top: 0 }"


@pytest.mark.parametrize("html", [
    "<div class=box>here <span class=stamp>PAID</span> more</div>",
    "<p class=box>here <span class=stamp>PAID</span> more</p>",
    "<div class=box><p>here <b>and <span class=stamp>PAID</span> now</b> more</p></div>",
    "<div class=box>here <span class=stamp>PAID</span> more<p>next</p></div>",
], ids=["div", "paragraph", "nested_in_bold", "run_before_block"])
def test_a_positioned_stamp_leaves_the_text(engine, html, tmp_path):
    ws = render_words(engine, html, STAMP, tmp_path)
    paid, here = word(ws, "PAID"), word(ws, "here")
    assert paid[3] == pytest.approx(LEFT + 300, abs=0.5)
    assert paid[2] == pytest.approx(here[2], abs=0.5)
    after_here = ws[[w[0] for w in ws].index("here") + 1]
    assert after_here[0] != "PAID"
    assert after_here[1] - here[3] == pytest.approx(SPACE, abs=0.5)
    assert "more" in [w[0] for w in ws]


FIXED = "style='position: fixed; top: 0; left: 0'"


@pytest.mark.parametrize("first, one_line", [
    (f"text <span {FIXED}>STAMP</span> on", True),
    (f"text <div {FIXED}>STAMP</div> on", False),
    (f"<p>text <span {FIXED}>STAMP</span> on</p>", True),
    (f"<div><div {FIXED}>STAMP</div>text on</div>", True),
], ids=["span_in_body", "div_in_body", "span_in_paragraph", "div_in_short_div"])
def test_a_fixed_element_is_drawn_once_on_every_page_wherever_it_stands(engine, first, one_line, tmp_path):
    html = first + "".join(f"<p style='break-before: page'>{w}</p>" for w in ("two", "three", "four"))
    pages = words_on_pages(engine.render_pdf(html, BODY), tmp_path)
    assert [[w[0] for w in page] for page in pages] == [
        ["STAMP", "text", "on"], ["STAMP", "two"], ["STAMP", "three"], ["STAMP", "four"]]
    if one_line:  # the words around a fixed span close up
        text, on = word(pages[0], "text"), word(pages[0], "on")
        assert on[1] - text[3] == pytest.approx(SPACE, abs=0.5)
    summary = _vellora.PdfEngine(pdf_profile="tagged").export_render_time_structure_trace(html, BODY)["summary"]
    assert (summary["page_count"], summary["tagged_pages"], summary["tag_balance_ok"]) == (4, 4, True)


def test_a_positioned_bold_in_a_cell_is_drawn_once_at_its_foot(engine, tmp_path):
    html = "<table><tr><td style='position: relative'>Total<br>due <b class=f>FOOT</b> now</td></tr></table>"
    ws = render_words(engine, html, ".f { position: absolute; right: 0; bottom: 0 }", tmp_path)
    assert [w[0] for w in ws].count("FOOT") == 1
    due, now, foot = word(ws, "due"), word(ws, "now"), word(ws, "FOOT")
    assert now[1] - due[3] == pytest.approx(SPACE, abs=0.5)
    assert foot[4] == pytest.approx(due[4], abs=0.5)
    assert foot[3] > now[3] + 100


def test_tagged_output_keeps_flex_lists_and_headings():
    engine = _vellora.PdfEngine(pdf_profile="tagged")
    html = ("<ul style='display:flex; list-style:none'><li>Home</li><li>Contact</li></ul>"
            "<h1 style='display:flex'><span>Invoice</span><span>#42</span></h1>")
    counts = engine.export_render_time_structure_trace(html, "")["token_counts"]
    assert (counts.get("L"), counts.get("LI"), counts.get("LBody"), counts.get("H1")) == (1, 2, 2, 1)


@pytest.mark.parametrize("make, token, count", [
    (lambda n: "<div style='display:flex; flex-wrap: wrap'>" + "<span>w</span>" * n + "</div>", "w", 1),
    (lambda n: "<div style='display:flex'>" + "<span>" * n + "deep" + "</span>" * n + "</div>", "deep", 0),
    (lambda n: "<p style='position:relative'>" + "a <span style='position:absolute'>z</span> " * n + "</p>", "a", 1),
    (lambda n: "<ul style='display:flex; flex-wrap: wrap'>" + "<li>w</li>" * n + "</ul>", "w", 1),
], ids=["flex_row_of_spans", "deep_span_in_flex_row", "positioned_spans_in_a_paragraph", "flex_list"])
def test_bad_input_renders_in_linear_time_and_keeps_every_word(make, token, count, tmp_path):
    engine = _vellora.PdfEngine()
    assert_linear(make, 1_000, engine)
    # Items without a gap between them are one pdftotext word: count the token's letters in all the text.
    text = "".join(w[0] for w in words(engine.render_pdf(make(10_000), ""), tmp_path))
    assert text.count(token) == (count * 10_000 or 1)


def test_many_fixed_spans_in_a_paragraph_render_in_linear_time_on_every_page(tmp_path):
    engine = _vellora.PdfEngine()
    # The text, and so the number of pages, stays; the spans grow.
    make = lambda n: "<p style='font-size: 30pt'>" + "a " * 2_000 + "<span style='position: fixed'>z</span> " * n + "</p>"
    assert_linear(make, 1_000, engine)
    pages = words_on_pages(engine.render_pdf(make(10_000), ""), tmp_path)
    assert len(pages) >= 3
    assert all("z" in "".join(w[0] for w in page) for page in pages)
    assert "".join(w[0] for page in pages for w in page).count("a") == 2_000
