"""A line of inline blocks taller than the page and table header rows that leave no room for a body row: every word
is drawn on a page, in order, once; a tall line goes alone and header rows without room are drawn once."""
import shutil

import pytest

import _vellora
from pdf_words import words_on_pages
from timing import assert_linear

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

CSS = ("@page { size: 300pt 300pt; margin: 20pt } body { margin: 0; font-size: 10pt } .b { display: inline-block }"
       " .tall { height: 400pt } .pair { width: 120pt; height: 300pt }")
WORDS = " ".join(f"<div class=b>W{i}Z</div>" for i in range(30))
RUN = f"<div class='b tall'>TALL</div> {WORDS}"
ROWS = "".join(f"<tr><td>R{i}Z</td></tr>" for i in range(10))


def pages_of(html, tmp_path, css=CSS):
    return [[w[0] for w in page] for page in words_on_pages(_vellora.PdfEngine().render_pdf(html, css), tmp_path)]


def assert_each_word_once_inside_the_page(html, expected, tmp_path, css=CSS):
    """The pages' words (list markers aside) are `expected`, each within the page area (glyphs may reach a little
    past a line's box)."""
    pages = [[w for w in page if w[0] != "\u2022"]
             for page in words_on_pages(_vellora.PdfEngine().render_pdf(html, css), tmp_path)]
    assert [w[0] for page in pages for w in page] == expected
    for page in pages:
        for word, _, top, _, bottom in page:
            assert 20 <= top and bottom <= 281, word
    return [[w[0] for w in page] for page in pages]


def table(head, rows=ROWS):
    return f"<table><thead>{head}</thead><tbody>{rows}</tbody></table>"


@pytest.mark.parametrize("html, before, after", [
    (RUN, [], []),
    (f"<p>one</p>{RUN}<p>end</p>", ["one"], ["end"]),
    (f"<div><p>one</p>{RUN}</div>", ["one"], []),
    (f"<ul><li><p>one</p>{RUN}</li></ul>", ["one"], []),
    (f"<table><tr><td><p>one</p>{RUN}</td></tr></table>", ["one"], []),
    (f"<div style='display: flex'><div><p>one</p>{RUN}</div></div>", ["one"], []),
], ids=["top", "between_paragraphs", "div", "li", "cell", "flex_item"])
def test_a_line_of_inline_blocks_taller_than_the_page_goes_alone(tmp_path, html, before, after):
    expected = before + ["TALL"] + [f"W{i}Z" for i in range(30)] + after
    pages = assert_each_word_once_inside_the_page(html, expected, tmp_path)
    # The tall line's page holds none of the later lines.
    tall = next(p for p in pages if "TALL" in p)
    assert not set(tall) & {f"W{i}Z" for i in range(9, 30)}


def test_lines_of_boxes_as_tall_as_the_page_take_a_page_each(tmp_path):
    html = " ".join(f"<div class='b pair'>B{i}Z</div>" for i in range(20))
    pages = assert_each_word_once_inside_the_page(html, [f"B{i}Z" for i in range(20)], tmp_path)
    assert pages == [[f"B{i}Z", f"B{i + 1}Z"] for i in range(0, 20, 2)]


HEADERS = {
    "row_400": "<tr style='height: 400pt'><th>HEAD</th></tr>",
    "line_400": "<tr><th style='line-height: 400pt'>HEAD</th></tr>",
    "row_250": "<tr style='height: 250pt'><th>HEAD</th></tr>",
    "box_250": "<tr><th><div style='height: 250pt'>HEAD</div></th></tr>",
    "line_250": "<tr><th style='line-height: 250pt'>HEAD</th></tr>",
}


@pytest.mark.parametrize("html", [table(h) for h in HEADERS.values()], ids=list(HEADERS))
def test_header_rows_that_leave_no_room_for_a_row_are_drawn_once(tmp_path, html):
    expected = ["HEAD"] + [f"R{i}Z" for i in range(10)]
    pages = assert_each_word_once_inside_the_page(html, expected, tmp_path)
    assert pages[-1] == [f"R{i}Z" for i in range(10)]


def test_header_rows_taller_than_the_page_are_cut_between_and_inside_rows(tmp_path):
    head = ("<tr style='height: 200pt'><th>H0Z</th></tr><tr><th>H1Z</th></tr>"
            "<tr><th style='line-height: 100pt'>H2Z<br>H3Z<br>H4Z</th></tr>")
    expected = [f"H{i}Z" for i in range(5)] + [f"R{i}Z" for i in range(10)]
    assert_each_word_once_inside_the_page(table(head), expected, tmp_path)


def test_a_header_that_leaves_room_still_repeats_over_a_row_taller_than_the_page(tmp_path):
    tall_row = "<tr><td>" + "<br>".join(f"L{i}Z" for i in range(40)) + "</td></tr>"
    html = table("<tr style='height: 50pt'><th>HEAD</th></tr>", tall_row + ROWS)
    pages = pages_of(html, tmp_path)
    assert len(pages) >= 3
    assert all(p[0] == "HEAD" for p in pages)
    assert [w for p in pages for w in p[1:]] == [f"L{i}Z" for i in range(40)] + [f"R{i}Z" for i in range(10)]


def many_tall_inline_blocks(n):
    return " ".join(f"<div class='b tall' style='width: 100pt'>W{i}Z</div>" for i in range(n))


def big_header_over_many_rows(n):
    head = "".join(f"<tr style='height: 100pt'><th>H{i}Z</th></tr>" for i in range(100))
    return table(head, "".join(f"<tr><td>R{i}Z</td></tr>" for i in range(n)))


@pytest.mark.parametrize("make, n, expected", [
    (many_tall_inline_blocks, 10_000, lambda n: [f"W{i}Z" for i in range(n)]),
    (big_header_over_many_rows, 10_000, lambda n: [f"H{i}Z" for i in range(100)] + [f"R{i}Z" for i in range(n)]),
], ids=["inline_blocks_taller_than_the_page", "header_of_100_tall_rows"])
def test_many_tall_boxes_keep_every_word_once_in_linear_time(tmp_path, make, n, expected):
    pages = pages_of(make(n), tmp_path)
    assert [w for p in pages for w in p] == expected(n)
    assert all(pages)
    assert_linear(make, n // 10, _vellora.PdfEngine(), CSS)
