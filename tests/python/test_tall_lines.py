"""Lines taller than the page and kept top margins that leave no room, at the top level or inside a box, a cell or a
flex or grid item: every word is drawn, one tall line a page, inside the page."""
import shutil

import pytest

import _vellora
from pdf_words import words_on_pages
from timing import assert_linear

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

SMALL = "@page { size: 300pt 300pt; margin: 20pt } body { margin: 0; font-size: 10pt } .tall { line-height: 400pt }"
TALL = "two<br>lines<br>three"


def pages_of(html, css=SMALL, tmp_path=None):
    return words_on_pages(_vellora.PdfEngine().render_pdf(html, css), tmp_path)


def texts(page):
    return [w[0] for w in page]


@pytest.mark.parametrize("html", [
    f"<p>one</p><p class=tall>{TALL}</p><p>four</p>",
    f"<div style='margin-top: 10pt'><p>one</p><p class=tall style='margin-top: 12pt'>{TALL}</p><p>four</p></div>",
    f"<table><tr><td><p>one</p><p class=tall>{TALL}</p><p>four</p></td></tr></table>",
    f"<table><tr><td>one</td></tr><tr><td class=tall>{TALL}</td></tr><tr><td>four</td></tr></table>",
    f"<table><tr><td class=tall>{TALL}</td><td>one</td></tr></table><p>four</p>",
    f"<ul><li><p>one</p><p class=tall>{TALL}</p><p>four</p></li></ul>",
    f"<ul><li>one</li><li class=tall>{TALL}</li><li>four</li></ul>",
    f"<div style='display: flex'><div><p>one</p><p class=tall>{TALL}</p><p>four</p></div><div>side</div></div>",
], ids=["paragraphs", "nested_margins", "cell_blocks", "cell_text_rows", "cell_text_beside", "li_blocks", "li_lines",
        "flex_item"])
def test_a_paragraph_of_lines_taller_than_the_page_keeps_every_line(tmp_path, html):
    pages = pages_of(html, tmp_path=tmp_path)
    words = [w for p in pages for w in texts(p)]
    assert [w for w in words if w in ("one", "two", "lines", "three", "four")] == ["one", "two", "lines", "three",
                                                                                   "four"]
    # One tall line a page.
    where = {w: i for i, p in enumerate(pages) for w in texts(p)}
    assert len({where["two"], where["lines"], where["three"]}) == 3
    for page in pages:
        for word, _, top, _, bottom in page:
            assert 20 <= top and bottom <= 280, word


@pytest.mark.parametrize("html,word", [
    ("<p style='margin-top: 300pt'>first</p><p>next</p>", "first"),
    ("<p>opening</p><p style='break-before: page; margin-top: 1000pt'>later</p>", "later"),
    ("<div style='margin-top: 200pt'><p style='margin-top: 200pt'>deep</p></div>", "deep"),
])
def test_a_kept_top_margin_that_leaves_no_room_goes(tmp_path, html, word):
    pages = pages_of(html, tmp_path=tmp_path)
    found = [w for p in pages for w in p if w[0] == word]
    assert len(found) == 1
    assert 20 <= found[0][2] and found[0][4] <= 280


def test_a_line_one_point_taller_than_the_page_area_stays_inside_it(tmp_path):
    pages = pages_of("<p style='line-height: 261pt'>alpha<br>beta<br>gamma</p>", tmp_path=tmp_path)
    assert [texts(p) for p in pages] == [["alpha"], ["beta"], ["gamma"]]
    for page in pages:
        assert 20 <= page[0][2] and page[0][4] <= 280


def test_a_paragraph_of_many_tall_lines_keeps_every_line(tmp_path):
    html = "<p class=tall>" + "<br>".join(f"w{i}" for i in range(60)) + "</p>"
    pages = pages_of(html, tmp_path=tmp_path)
    assert [texts(p) for p in pages] == [[f"w{i}"] for i in range(60)]


def test_the_pagination_trace_reports_the_truncated_box():
    css = "@page { size: 300pt 300pt; margin: 20pt } body { margin: 0 }"
    trace = _vellora.PdfEngine().export_render_time_pagination_trace(
        "<p style='margin-top: 300pt; height: 100pt'>first</p>", css)
    layout = [e for e in trace["events"] if e["event_type"] == "layout"]
    assert layout[0]["reason"] == "fits_in_remaining_height"
    assert layout[0]["wrapped_size"]["height"] == pytest.approx(100, abs=0.01)
    assert layout[0]["placed_rect"]["y"] == pytest.approx(20, abs=0.01)


def test_a_row_that_cannot_be_cut_goes_alone_and_the_rows_after_it_follow(tmp_path):
    picture = ("<img style='height: 400pt; width: 50pt' src='data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAf"
               "FcSJAAAADUlEQVR4nGNg+M8AAAADAQEAmi8MPgAAAABJRU5ErkJggg=='>")
    html = f"<table><tr><td>{picture}</td></tr><tr><td>after</td></tr></table><p>end</p>"
    pages = pages_of(html, tmp_path=tmp_path)
    assert [w for p in pages for w in texts(p)] == ["after", "end"]


def reading_order(pages):
    """Every word with its page, in reading order: page, then line (top), then left to right."""
    return [(i, w) for i, page in enumerate(pages) for w in sorted(page, key=lambda w: (round(w[2]), w[1]))]


def assert_inside_the_page(placed):
    for _, (word, _, top, _, bottom) in placed:
        assert 20 <= top and bottom <= 280, word


TALL_MARGIN = "<p style='margin-top: 300pt'>alpha beta gamma</p>"


@pytest.mark.parametrize("html,words", [
    (f"<table><tr><td>{TALL_MARGIN}</td></tr><tr><td>row2</td></tr></table>", ["row2"]),
    (f"<div style='display: flex; gap: 10pt'><div>{TALL_MARGIN}</div><div>side</div></div>", ["side"]),
    (f"<div style='display: grid; grid-template-columns: 1fr 1fr; gap: 10pt'><div>{TALL_MARGIN}</div><div>side</div>"
     "<div>third</div></div>", ["side", "third"]),
    (f"<div style='display: flex; flex-direction: column'><div>{TALL_MARGIN}</div><div>below</div></div>", ["below"]),
    (f"<div style='border: 2pt solid black; padding-top: 4pt'>{TALL_MARGIN}</div>", []),
    (f"<div style='border-top: 2pt solid black'><table><tr><td><div style='display: flex'><div>{TALL_MARGIN}</div>"
     "</div></td></tr></table></div>", []),
], ids=["cell", "flex_item", "grid_item", "flex_column", "bordered", "nested"])
def test_a_top_margin_taller_than_the_page_inside_a_box_goes(tmp_path, html, words):
    placed = reading_order(pages_of(html + "<p>after</p>", tmp_path=tmp_path))
    assert [w[0] for _, w in placed] == ["alpha", "beta", "gamma"] + words + ["after"]
    assert placed[0][0] == 0
    assert_inside_the_page(placed)


@pytest.mark.parametrize("style", ["", "border-collapse: collapse; border: 1pt solid black"], ids=["separate", "collapse"])
def test_a_top_margin_taller_than_the_page_under_header_rows_goes(tmp_path, style):
    html = (f"<table style='{style}'><thead><tr><th>Head</th></tr></thead><tbody><tr><td>{TALL_MARGIN}</td></tr>"
            "<tr><td>row2</td></tr></tbody></table><p>after</p>")
    placed = reading_order(pages_of(html, tmp_path=tmp_path))
    assert [w[0] for _, w in placed] == ["Head", "alpha", "beta", "gamma", "row2", "after"]
    assert_inside_the_page(placed)


def many_with_margin(kind, margin, n):
    boxes = "".join(f"<div><p style='margin-top: {margin}'>W{i}Z</p></div>" for i in range(n))
    if kind == "cells":
        return ("<table>" + "".join(f"<tr><td><p style='margin-top: {margin}'>W{i}Z</p></td></tr>" for i in range(n))
                + "</table><p>END</p>")
    display = {"flex": "display: flex; flex-wrap: wrap; gap: 6pt",
               "grid": "display: grid; grid-template-columns: 1fr 1fr; gap: 6pt"}[kind]
    return f"<div style='{display}'>{boxes}</div><p>END</p>"


@pytest.mark.parametrize("margin", ["5000pt", "1e9pt"])
@pytest.mark.parametrize("kind", ["cells", "flex", "grid"])
def test_many_boxes_with_huge_top_margins_lose_no_word(tmp_path, kind, margin):
    n = 1000
    pages = pages_of(many_with_margin(kind, margin, n), tmp_path=tmp_path)
    placed = reading_order(pages)
    assert [w[0] for _, w in placed] == [f"W{i}Z" for i in range(n)] + ["END"]
    assert_inside_the_page(placed)
    assert len(pages) <= n
    assert_linear(lambda k: many_with_margin(kind, margin, k), 100, _vellora.PdfEngine(), SMALL)


@pytest.mark.parametrize("kind", ["cells", "flex", "grid"])
def test_many_boxes_with_huge_negative_top_margins_end(tmp_path, kind):
    # The margins pull their text above the page, as they would anywhere; what follows still prints, on one page.
    pages = pages_of(many_with_margin(kind, "-5000pt", 1000), tmp_path=tmp_path)
    assert len(pages) == 1
    assert "END" in texts(pages[0])
    assert_linear(lambda k: many_with_margin(kind, "-5000pt", k), 100, _vellora.PdfEngine(), SMALL)
