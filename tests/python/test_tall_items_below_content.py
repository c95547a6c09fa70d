"""A list item taller than a page that stands below content in a box starts where it stands instead of moving whole
and leaving the page above it nearly empty; an item that fits an empty page still moves whole, and a first child is
left to the forced cut, so deep nests of bordered boxes take about the pages they took. Nothing is lost."""
import shutil

import pytest

import _vellora
from pdf_words import words_on_pages
from timing import assert_linear

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

SMALL = "@page { size: 300pt 300pt; margin: 20pt } body { margin: 0; font-size: 10pt }"
WORDS = [f"P{i}X" for i in range(30)]
ITEM = "<ul><li>" + "".join(f"<p>{w}</p>" for w in WORDS) + "</li></ul>"


def pages_of(html, tmp_path, css=SMALL):
    return [[w[0] for w in page] for page in words_on_pages(_vellora.PdfEngine().render_pdf(html, css), tmp_path)]


def drawn(pages):
    return [w for page in pages for w in page if w != "\u2022"]


@pytest.mark.parametrize("html", [
    f"<div><p>A</p>{ITEM}</div>",
    f"<div style='border: 1pt solid black; padding: 4pt'><p>A</p>{ITEM}</div>",
    f"<ul><li><p>A</p>{ITEM}</li></ul>",
    f"<div><div><p>A</p></div><div>{ITEM}</div></div>",
], ids=["block", "bordered", "nested_list", "box_after_a_box"])
def test_a_tall_item_below_content_starts_on_the_same_page(tmp_path, html):
    pages = pages_of(html, tmp_path)
    assert drawn(pages) == ["A"] + WORDS
    assert drawn(pages[:1])[:2] == ["A", "P0X"]
    assert len(pages) == 2


def test_an_item_that_fits_an_empty_page_still_moves_whole(tmp_path):
    item = "<ul><li>" + "".join(f"<p>{w}</p>" for w in WORDS[:8]) + "</li></ul>"
    pages = pages_of(f"<div><div style='height: 200pt'>A</div>{item}</div>", tmp_path)
    assert pages == [["A"], ["\u2022"] + WORDS[:8]]


def bordered_nest(depth, paragraphs, text_above):
    box = "<div style='border: 1pt solid black'>" + ("<p>A</p>" if text_above else "")
    item = "<ul><li>" + "".join(f"<p>P{i}X {'word ' * 19}</p>" for i in range(paragraphs)) + "</li></ul>"
    return box * depth + item + "</div>" * depth


# Pages each nest took when such an item moved whole: the cut where it stands must not multiply them.
MOVED_WHOLE_PAGES = {(16, False): 15, (32, False): 15, (64, False): 21, (128, False): 101,
                     (16, True): 16, (32, True): 17, (64, True): 24, (128, True): 110}


@pytest.mark.parametrize("text_above", [False, True], ids=["item_alone", "text_at_every_level"])
@pytest.mark.parametrize("depth", [16, 32, 64, 128])
def test_an_item_at_the_bottom_of_deep_bordered_boxes_takes_about_the_pages_it_took(tmp_path, depth, text_above):
    pages = pages_of(bordered_nest(depth, 100, text_above), tmp_path)
    assert [w for w in drawn(pages) if w != "word"] == ["A"] * depth * text_above + [f"P{i}X" for i in range(100)]
    assert len(pages) <= MOVED_WHOLE_PAGES[(depth, text_above)] + 2


def long_items_in_boxes(paragraphs, depth, text_at_every_level):
    items = "".join("<ul><li>" + "".join(f"<p>I{k}P{i}X</p>" for i in range(paragraphs)) + "</li></ul>"
                    for k in range(2))
    box = "<div style='border: 1pt solid black; padding: 1pt'>"
    if text_at_every_level:
        return (box + "<p>A</p>") * depth + items + "</div>" * depth
    # Text above the outer box only: its first child refuses an ordinary cut at every level below.
    return "<div><p>A</p>" + box * depth + items + "</div>" * (depth + 1)


@pytest.mark.parametrize("text_at_every_level", [False, True], ids=["text_at_top", "text_at_every_level"])
def test_long_items_in_deep_boxes_keep_every_word_once_in_linear_time(tmp_path, text_at_every_level):
    n = 10000
    pages = pages_of(long_items_in_boxes(n, 64, text_at_every_level), tmp_path)
    expected = ["A"] * (64 if text_at_every_level else 1) + [f"I{k}P{i}X" for k in range(2) for i in range(n)]
    assert drawn(pages) == expected
    assert len(pages) <= 2 * n
    engine = _vellora.PdfEngine()
    assert_linear(lambda k: long_items_in_boxes(k, 64, text_at_every_level), 200, engine, SMALL)
    assert_linear(lambda d: long_items_in_boxes(200, d, text_at_every_level), 6, engine, SMALL, bound=30)
