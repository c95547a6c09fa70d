"""Flex items shrink to fit their row: by flex-shrink x size, never below their widest word or a picture's own
width, while grid columns keep their widths and rows too wide even at their minimums overflow as before."""
import re
import shutil
import time

import pytest

import _vellora
from pdf_streams import inflated_streams
from pdf_words import words, words_on_pages
from pixels import png

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

LEFT, RIGHT = 36.0, 559.28  # the text area of an A4 page with the default margins


def text(word, n):
    return " ".join(f"{word}{i}" for i in range(n))


def drawn_pictures(pdf):
    """(width, x) of every picture drawn, in points, from the `cm` before it."""
    return [(float(w), float(x)) for w, x in
            re.findall(rb"([\d.]+) 0 0 [\d.]+ ([\d.-]+) [\d.-]+ cm\s*/\w+ Do", inflated_streams(pdf))]


def first_x(ws, prefix):
    return min(x for w, x, _, _, _ in ws if w.startswith(prefix))


@pytest.mark.parametrize("second", ["", " style='flex:1'"], ids=["content_sized", "flex_1"])
def test_two_long_texts_sit_side_by_side_within_the_text_area(tmp_path, second):
    html = (f"<div style='display:flex'><div>{text('alpha', 40)}</div><div{second}>{text('beta', 40)}</div></div>"
            "<p>END</p>")
    pages = words_on_pages(_vellora.PdfEngine().render_pdf(html, ""), tmp_path)
    assert len(pages) == 1
    ws = pages[0]
    assert [w for w, *_ in ws if w.startswith("alpha")] == [f"alpha{i}" for i in range(40)]
    assert [w for w, *_ in ws if w.startswith("beta")] == [f"beta{i}" for i in range(40)]
    assert all(LEFT - 0.5 <= x0 and x1 <= RIGHT + 0.5 for _, x0, _, x1, _ in ws)
    # Side by side: every alpha left of every beta, both starting on the row's first line.
    assert max(x1 for w, _, _, x1, _ in ws if w.startswith("alpha")) < first_x(ws, "beta")
    assert next(y for w, _, y, _, _ in ws if w == "alpha0") == next(y for w, _, y, _, _ in ws if w == "beta0")


@pytest.mark.parametrize("shrinks, starts", [
    # 600 pt of 200 pt boxes in 523.28 pt: 76.72 pt taken by shrink x size, none from the first.
    ((0, 1, 2), (LEFT, LEFT + 200, LEFT + 200 + 200 - 76.72 / 3)),
    ((1, 1, 1), (LEFT, LEFT + 200 - 76.72 / 3, LEFT + 2 * (200 - 76.72 / 3))),
    ((0, 0, 1), (LEFT, LEFT + 200, LEFT + 400)),
])
def test_flex_shrink_shares_the_overflow(tmp_path, shrinks, starts):
    items = "".join(f"<div style='width:200pt;flex-shrink:{s}'>item{k} text</div>" for k, s in enumerate(shrinks))
    ws = words(_vellora.PdfEngine().render_pdf(f"<div style='display:flex'>{items}</div>", ""), tmp_path)
    assert [first_x(ws, f"item{k}") for k in range(3)] == pytest.approx(starts, abs=0.05)


LONG_WORDS = ["Pneumonoultramicroscopic", "Antidisestablishmentarianism", "Floccinaucinihilipilification"]


def overlapping(ws):
    """Pairs of words drawn over each other."""
    return [(a[0], b[0]) for i, a in enumerate(ws) for b in ws[i + 1:]
            if a[1] < b[3] - 0.1 and b[1] < a[3] - 0.1 and a[2] < b[4] - 0.1 and b[2] < a[4] - 0.1]


def test_no_item_shrinks_below_its_widest_word(tmp_path):
    items = "".join(f"<div>{w} and a few more words</div>" for w in LONG_WORDS)
    html = f"<div style='display:flex'>{items}<div>{text('filler', 60)}</div></div>"
    ws = words(_vellora.PdfEngine().render_pdf(html, ""), tmp_path)
    assert {w for w, *_ in ws} >= set(LONG_WORDS) | {f"filler{i}" for i in range(60)}
    assert overlapping(ws) == []


@pytest.mark.parametrize("word, frozen", [("short", False), ("Floccinaucinihilipilification", True)])
def test_a_set_width_shrinks_with_the_text_beside_it_down_to_its_widest_word(tmp_path, word, frozen):
    html = (f"<div style='display:flex'><div style='width:200pt;font-size:14pt'>{word} words</div>"
            f"<div>{text('long', 80)}</div></div>")
    ws = words(_vellora.PdfEngine().render_pdf(html, ""), tmp_path)
    widest = next(x1 for w, _, _, x1, _ in ws if w == word)
    start = first_x(ws, "long")
    assert widest <= start < LEFT + 200 - 1  # narrower than set, never over its word
    # 200 pt and 523.28 pt share 200 pt of overflow by size, unless the word stops the box first.
    if frozen:
        assert start == pytest.approx(widest, abs=0.5)
    else:
        assert start == pytest.approx(LEFT + 200 - 200 * 200 / 723.28, abs=0.05)


@pytest.fixture(scope="module")
def logo(tmp_path_factory):
    path = tmp_path_factory.mktemp("pictures") / "logo.png"
    path.write_bytes(png(160, 40, b"\0\0\xff"))
    return path


@pytest.mark.parametrize("sizing, width", [
    ('width="160" height="40"', 120.0),
    ('style="width:90pt"', 90.0),
    ("", 120.0),  # its own size: 160 px
])
def test_a_logo_beside_an_address_keeps_its_width(tmp_path, logo, sizing, width):
    html = (f"<div style='display:flex'><img src='{logo}' {sizing}><div>{text('street', 60)}</div></div>")
    pdf = _vellora.PdfEngine().render_pdf(html, "")
    assert drawn_pictures(pdf) == [(pytest.approx(width), pytest.approx(LEFT))]
    ws = words(pdf, tmp_path)
    assert first_x(ws, "street") == pytest.approx(LEFT + width, abs=0.05)
    assert max(x1 for *_, x1, _ in ws) <= RIGHT + 0.5


def test_twenty_pictures_wider_than_the_row_take_their_widths(logo):
    html = "<div style='display:flex'>" + f"<img src='{logo}' style='width:40pt;height:10pt'>" * 20 + "</div>"
    drawn = drawn_pictures(_vellora.PdfEngine().render_pdf(html, ""))
    assert drawn == [(pytest.approx(40.0), pytest.approx(LEFT + 40 * k)) for k in range(20)]


def test_grid_columns_keep_their_widths_beside_a_word_wider_than_its_column(tmp_path):
    html = ("<div style='display:grid;grid-template-columns:1fr 1fr 1fr'><div>first</div><div>second</div>"
            f"<div>{LONG_WORDS[2]}{LONG_WORDS[2]}</div></div>")
    ws = words(_vellora.PdfEngine().render_pdf(html, ""), tmp_path)
    column = (RIGHT - LEFT) / 3
    assert [first_x(ws, w) for w in ("first", "second", "Flocc")] == pytest.approx(
        [LEFT, LEFT + column, LEFT + 2 * column], abs=0.05)


def test_css_table_columns_line_up_beside_a_word_wider_than_its_cell(tmp_path):
    cell = "<div style='display:table-cell'>{}</div>"
    rows = "".join("<div style='display:table-row'>" + cell.format(f"name{r}") + cell.format(value) + "</div>"
                   for r, value in enumerate(["short", LONG_WORDS[2] * 3, "short"]))
    ws = words(_vellora.PdfEngine().render_pdf(f"<div style='display:table'>{rows}</div>", ""), tmp_path)
    second = [x for w, x, *_ in ws if w == "short" or w.startswith("Flocc")]
    assert second == pytest.approx([LEFT + (RIGHT - LEFT) / 2] * 3, abs=0.05)


@pytest.mark.parametrize("wrap", ["nowrap", "wrap"])
def test_ten_thousand_items_render_in_time_and_keep_every_word(tmp_path, wrap):
    items = "".join(f"<div>w{i}</div>" for i in range(10000))
    html = f"<div style='display:flex;flex-wrap:{wrap};gap:6pt'>{items}</div><p>END</p>"
    start = time.monotonic()
    pdf = _vellora.PdfEngine().render_pdf(html, "")
    assert time.monotonic() - start < 60
    want = [f"w{i}" for i in range(10000)]
    drawn = [w.decode() for w in re.findall(rb"\((w\d+)\) Tj", inflated_streams(pdf))]
    assert drawn == want
    if wrap == "wrap":
        assert [w for w, *_ in words(pdf, tmp_path)] == want + ["END"]
    else:
        # Their minimums alone are far wider than the page: each item keeps its word and the row overflows.
        ws = words_on_pages(pdf, tmp_path)
        assert len(ws) == 1 and ws[0][-1][0] == "END"
