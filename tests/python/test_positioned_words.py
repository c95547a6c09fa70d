"""Absolutely positioned boxes shrink to their content but never below their widest word: a word wider than the
room overflows the containing block whole instead of being cut."""
import shutil

import pytest

import _vellora
from pdf_words import words_on_pages

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

CSS = "@page { size: 400pt 300pt; margin: 20pt } body { margin: 0; font-size: 10pt } td { padding: 0 }"

# The table's right edge, where the narrow cell ends: page margin plus the table's 300 pt.
TABLE_RIGHT = 320.0

OVERDUE = ('<table style="width:300pt"><tr><td style="width:270pt">Invoice 1042</td>'
           '<td style="width:30pt; position:relative">Due<span style="position:absolute; right:0">OVERDUE</span>'
           '</td></tr></table>')
STAMPED = ('<table style="width:300pt"><tr><td>Invoice</td><td style="position:relative; width:1pt">b'
           '<i style="position:absolute; left:30pt">STAMPED</i></td></tr></table>')
TWO_WORDS = ('<div style="position:relative; width:20pt; height:60pt">'
             '<div style="position:absolute; top:0; left:0">Alpha Beta</div></div>')


def page_words(html, tmp_path):
    pages = words_on_pages(_vellora.PdfEngine().render_pdf(html, CSS), tmp_path)
    assert len(pages) == 1
    return pages[0]


@pytest.mark.parametrize("html,whole", [
    (OVERDUE, ["OVERDUE"]),
    (STAMPED, ["STAMPED"]),
    (TWO_WORDS, ["Alpha", "Beta"]),
    # In a cell as wide as the word, nothing changes.
    (OVERDUE.replace("270pt", "200pt").replace("30pt", "100pt"), ["OVERDUE"]),
], ids=["overdue_in_a_narrow_cell", "stamped_in_a_shrunk_cell", "two_words_in_a_narrow_box", "room_enough"])
def test_positioned_words_stay_whole(tmp_path, html, whole):
    words = page_words(html, tmp_path)
    texts = [w[0] for w in words]
    for word in whole:
        assert texts.count(word) == 1, texts
    pieces = [t for t in texts if t not in whole and any(t in w for w in whole)]
    assert pieces == []
    if len(whole) > 1:  # one word a line
        tops = [w[2] for w in words if w[0] in whole]
        assert len(set(tops)) == len(tops)


@pytest.mark.parametrize("html", [OVERDUE, OVERDUE.replace("Due<span", "<span")],
                         ids=["beside_text", "all_the_cell_holds"])
def test_an_overflowing_box_keeps_its_right_offset(tmp_path, html):
    (word,) = [w for w in page_words(html, tmp_path) if w[0] == "OVERDUE"]
    assert word[3] == pytest.approx(TABLE_RIGHT, abs=0.05)
    assert word[3] - word[1] > 30  # wider than its cell: it overflows to the left
    assert 19 < word[2] < 40  # at the cell's top, not the page's
