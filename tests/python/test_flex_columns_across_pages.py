"""Flex columns across pages: a column's pages cost what they place, every word is drawn once and in order, and an
item taller than a page that stands below content is cut where it stands instead of leaving the page nearly
empty."""
import shutil

import pytest

import _vellora
from pdf_words import words_on_pages
from timing import assert_linear

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

SMALL = "@page { size: 300pt 300pt; margin: 20pt } body { margin: 0; font-size: 10pt }"
COLUMN = "<div style='display: flex; flex-direction: column'>"


def pages_of(html, css, tmp_path):
    """The words of each page, without list markers."""
    pdf = _vellora.PdfEngine().render_pdf(html, css)
    return [[w[0] for w in page if w[0] != "\u2022"] for page in words_on_pages(pdf, tmp_path)]


def paragraphs(prefix, n, words=1):
    return "".join("<p>" + " ".join(f"{prefix}{i}x{j}" for j in range(words)) + "</p>" for i in range(n))


def expected(prefix, n, words=1):
    return [f"{prefix}{i}x{j}" for i in range(n) for j in range(words)]


@pytest.mark.parametrize("filler,item,words,first_page_has_item", [
    # Taller than a page: cut below A, its first paragraphs on page 1.
    ("<p>A</p>", "<ul><li>{}</li></ul>", 30, True),
    ("<p>A</p>", "<ul><li style='break-inside: avoid'>{}</li></ul>", 30, True),
    # Fits an empty page: moves whole, as before.
    ("<p style='height: 230pt; margin: 0'>A</p>", "<ul><li>{}</li></ul>", 6, False),
], ids=["tall_list_item", "tall_list_item_avoiding_breaks", "list_item_that_fits_a_page"])
def test_an_item_below_content_at_a_pages_foot(tmp_path, filler, item, words, first_page_has_item):
    body = item.format(paragraphs("w", words, 8))
    pages = pages_of(COLUMN + filler + body + "</div><p>END</p>", SMALL, tmp_path)
    flat = [w for p in pages for w in p]
    assert flat == ["A"] + expected("w", words, 8) + ["END"]
    assert pages[0][0] == "A"
    assert ("w0x0" in pages[0]) == first_page_has_item
    if first_page_has_item:
        assert len(pages[0]) > 40  # the page is filled, not left holding A alone


def test_sixteen_thousand_column_paragraphs_keep_every_word_in_order(tmp_path):
    n = 16000
    pages = pages_of(COLUMN + paragraphs("p", n) + "</div>", "", tmp_path)
    assert [w for p in pages for w in p] == expected("p", n)


def test_column_pages_cost_what_they_place():
    engine = _vellora.PdfEngine()
    assert_linear(lambda n: COLUMN + paragraphs("p", n, 9) + "</div>", 1500, engine)


@pytest.mark.parametrize("depth", [16, 64, 128])
def test_deeply_nested_columns_around_ten_thousand_words(tmp_path, depth):
    text = " ".join(f"t{i}" for i in range(10000))
    html = COLUMN * depth + "<p>" + text + "</p>" + "</div>" * depth
    pages = pages_of(html, SMALL, tmp_path)
    assert [w for p in pages for w in p] == text.split()


def test_nested_columns_are_linear_in_length_and_depth():
    engine = _vellora.PdfEngine()
    text = lambda n: "<p>" + " ".join(f"t{i}" for i in range(n)) + "</p>"
    assert_linear(lambda n: COLUMN * 16 + text(n) + "</div>" * 16, 1000, engine, SMALL)
    assert_linear(lambda d: COLUMN * d + text(5000) + "</div>" * d, 12, engine, SMALL, scale=10)


def test_a_list_item_ten_thousand_paragraphs_long_in_a_column(tmp_path):
    n = 10000
    html = COLUMN + "<p>A</p><ul><li>" + paragraphs("q", n) + "</li></ul></div>"
    pages = pages_of(html, SMALL, tmp_path)
    assert [w for p in pages for w in p] == ["A"] + expected("q", n)
    assert "q0x0" in pages[0]
    engine = _vellora.PdfEngine()
    assert_linear(lambda k: COLUMN + "<p>A</p><ul><li>" + paragraphs("q", k) + "</li></ul></div>", 1000, engine,
                  SMALL)
