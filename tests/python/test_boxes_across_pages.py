"""Boxes across pages: an absolutely positioned box is drawn once, in the piece of its wrapper that holds its place,
while boxes positioned against the page stay on every page; and a block that starts a page after an ordinary break
loses the top margin that adjoined the break, while one after a forced break keeps it."""
import random
import re
import shutil
import time

import pytest

import _vellora
from pdf_words import words_on_pages
from timing import assert_linear

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

SMALL = "@page { size: 300pt 300pt; margin: 20pt } body { margin: 0; font-size: 10pt }"


def pages_of(html, css, tmp_path):
    return words_on_pages(_vellora.PdfEngine().render_pdf(html, css), tmp_path)


def texts(page):
    return [w[0] for w in page]


# --- A positioned box in a wrapper cut across pages.

ADDRESS = "<div class=addr>Ms Ada Lovelace<br>12 Analytical Row<br>Marylebone London</div>"
ADDRESS_WORDS = {"Lovelace", "Analytical", "Marylebone"}
BODY = "".join(f"<p>" + " ".join(f"w{i}x{j}" for j in range(40)) + "</p>" for i in range(40))
LETTER_CSS = ".letter { position: relative } .addr { position: absolute; width: 160pt; background: #eee }"


def letter_pages(addr_css, address_last, tmp_path):
    inner = BODY + ADDRESS if address_last else ADDRESS + BODY
    pages = pages_of(f"<div class=letter>{inner}</div>", LETTER_CSS + f" .addr {{ {addr_css} }}", tmp_path)
    where = [sorted(w for w in texts(p) if w in ADDRESS_WORDS) for p in pages]
    return pages, where


def overlaps(a, b):
    return a[1] < b[3] and b[1] < a[3] and a[2] < b[4] and b[2] < a[4]


@pytest.mark.parametrize("addr_css,last,on_pages", [
    ("top: 0; right: 0", False, "first"),
    ("bottom: 0; left: 0", True, "last"),
    ("", False, "first"),
    ("position: fixed; top: 0; right: 0", False, "all"),
], ids=["top_first", "bottom_last", "no_offsets_first", "fixed"])
def test_the_letters_address_window(tmp_path, addr_css, last, on_pages):
    pages, where = letter_pages(addr_css, last, tmp_path)
    assert len(pages) >= 3
    expected = {"all": set(range(len(pages))), "first": {0}, "last": {len(pages) - 1}}[on_pages]
    assert {k for k, w in enumerate(where) if w} == expected
    for k in expected:
        assert where[k] == sorted(ADDRESS_WORDS)
    # Every body word is drawn once.
    body = [w for p in pages for w in texts(p) if w.startswith("w")]
    assert body == [f"w{i}x{j}" for i in range(40) for j in range(40)]
    if on_pages == "first" and addr_css.startswith("top"):
        # Nothing of pages 2 on lies under the address: it is not there.
        for page in pages[1:]:
            assert not [w for w in page if w[0] in ADDRESS_WORDS]
    if addr_css == "":
        # Without offsets the box stands at its static place: level with the first body line.
        first = pages[0]
        ada = next(w for w in first if w[0] == "Ms")
        body0 = next(w for w in first if w[0] == "w0x0")
        assert abs(ada[2] - body0[2]) < 0.5


def test_a_box_after_a_cut_last_child_is_drawn_once_in_the_last_piece(tmp_path):
    html = "<div style='position: relative'>" + BODY + "<div style='position: absolute; left: 0'>MARK</div></div>"
    pages = pages_of(html, "", tmp_path)
    assert len(pages) >= 2
    assert [k for k, p in enumerate(pages) if "MARK" in texts(p)] == [len(pages) - 1]


def seeded_document(seed):
    """Nested static and relative boxes, with absolute markers m0, m1, ... among paragraphs of numbered words."""
    rng = random.Random(seed)
    counter = {"m": 0, "p": 0}

    def block(depth):
        out = []
        for _ in range(rng.randint(2, 6)):
            pick = rng.random()
            if pick < 0.3:
                offsets = rng.choice(["", "top: 0", "bottom: 0", "top: 5pt; left: 40pt", "right: 0"])
                out.append(f"<div style='position: absolute; {offsets}'>m{counter['m']}</div>")
                counter["m"] += 1
            elif pick < 0.55 and depth < 4:
                pos = rng.choice(["", "position: relative;"])
                margin = rng.choice(["", "margin-top: 8pt;", "padding: 3pt;"])
                out.append(f"<div style='{pos}{margin}'>{block(depth + 1)}</div>")
            else:
                n = rng.randint(5, 80)
                out.append("<p>" + " ".join(f"p{counter['p']}x{j}" for j in range(n)) + "</p>")
                counter["p"] += 1
        return "".join(out)

    html = "".join(f"<div style='position: relative'>{block(1)}</div>" for _ in range(40))
    return html, counter["m"]


@pytest.mark.parametrize("seed", [11, 22, 33])
def test_seeded_nested_boxes_draw_every_marker_once(tmp_path, seed):
    html, markers = seeded_document(seed)
    pages = pages_of(html, SMALL, tmp_path)
    assert len(pages) >= 20
    drawn = [w for p in pages for w in texts(p) if re.fullmatch(r"m\d+", w)]
    assert sorted(drawn, key=lambda w: int(w[1:])) == [f"m{i}" for i in range(markers)]


# --- Top margins at the top of a page.

def first_line_offset(html, tmp_path, page=1):
    """How far below the page's top margin the first word of a page (0-based) starts, against a line at the top."""
    ref = pages_of("<p>REF</p>", SMALL, tmp_path)[0][0][2]
    pages = pages_of(html, SMALL, tmp_path)
    assert len(pages) > page
    return round(pages[page][0][2] - ref, 1), pages


FILL = "<div style='height: {}pt'></div>"


@pytest.mark.parametrize("html,offset", [
    (FILL.format(230) + "<div style='margin-top: 40pt; break-inside: avoid'>Yours<br>sincerely<br>Ada</div>", 0),
    (FILL.format(250) + "<p style='margin-top: 30pt'>Para</p>", 0),
    (FILL.format(250) + "<div style='margin-top: 10pt'><p style='margin-top: 30pt'>Nested</p></div>", 0),
    (FILL.format(260) + "<p style='margin-top: 30pt'>Exact</p>", 0),
    ("<div>" + FILL.format(250) + "<p style='margin-top: 30pt'>Moved words</p><p>more</p></div>", 0),
    (FILL.format(240) + "<section style='margin-top: 20pt'><h2 style='margin: 24pt 0 6pt; font-size: 10pt'>Title</h2>"
     "<p>text</p></section>", 0),
    (FILL.format(250) + "<div style='margin-top: 10pt; border-top: 2pt solid black'>"
     "<p style='margin-top: 30pt'>Border</p></div>", 32),
    (FILL.format(250) + "<div style='margin-top: 10pt; padding-top: 5pt'><p style='margin-top: 30pt'>Pad</p></div>",
     35),
    ("<div><p>first</p><p style='margin-top: 30pt; break-before: page'>Forced</p></div>", 30),
    ("<div><p style='break-after: page'>first</p><p style='margin-top: 30pt'>Forced</p></div>", 30),
], ids=["keep_block_40", "paragraph_30", "nested_10_30", "page_filled_exactly", "moved_whole_in_a_split",
        "section_h2", "border_2", "padding_5", "break_before_page", "break_after_page"])
def test_the_first_line_of_page_two(tmp_path, html, offset):
    got, pages = first_line_offset(html, tmp_path)
    assert got == offset
    assert len(pages) == 2


def test_page_one_keeps_its_margin(tmp_path):
    got, _ = first_line_offset("<p style='margin-top: 30pt'>Top</p>", tmp_path, page=0)
    assert got == 30


# --- Bad input.

def test_a_positioned_box_in_a_wrapper_of_20000_lines(tmp_path):
    def html(n):
        lines = "".join(f"<div>l{i}</div>" for i in range(n))
        return f"<div style='position: relative'><div style='position: absolute; top: 0'>MARK</div>{lines}</div>"

    assert_linear(html, 2000, _vellora.PdfEngine())
    pages = pages_of(html(20000), "", tmp_path)
    words = [w for p in pages for w in texts(p)]
    assert words.count("MARK") == 1
    assert [w for w in words if w.startswith("l")] == [f"l{i}" for i in range(20000)]


def test_a_positioned_box_in_wrappers_nested_200_deep(tmp_path):
    body = "".join(f"<p>" + " ".join(f"n{i}x{j}" for j in range(30)) + "</p>" for i in range(900))
    opening = "".join("<div style='position: relative'>" if d % 2 else "<div style='margin-top: 1pt'>"
                      for d in range(200))
    html = opening + "<div style='position: absolute; top: 0; right: 0'>MARK</div>" + body + "</div>" * 200
    pages = pages_of(html, SMALL, tmp_path)
    assert len(pages) >= 200
    words = [w for p in pages for w in texts(p)]
    assert words.count("MARK") == 1
    assert [w for w in words if w.startswith("n")] == [f"n{i}x{j}" for i in range(900) for j in range(30)]


def test_10000_blocks_each_moved_to_a_new_page(tmp_path):
    def html(n):
        return "".join(f"<div style='margin-top: 30pt; height: 200pt'>b{i}</div>" for i in range(n))

    engine = _vellora.PdfEngine()
    start = time.perf_counter()
    small = engine.render_pdf(html(1000), SMALL)
    small_s = time.perf_counter() - start
    start = time.perf_counter()
    pdf = engine.render_pdf(html(10000), SMALL)
    large_s = time.perf_counter() - start
    assert large_s < 25 * small_s + 0.5
    pages = words_on_pages(pdf, tmp_path)
    assert len(pages) == 10000
    assert [w for p in pages for w in texts(p)] == [f"b{i}" for i in range(10000)]
    # The first keeps its margin; every later one starts at the page's top margin.
    assert round(pages[1][0][2] - pages[0][0][2], 1) == -30
    assert {round(p[0][2], 1) for p in pages[1:]} == {round(pages[1][0][2], 1)}
