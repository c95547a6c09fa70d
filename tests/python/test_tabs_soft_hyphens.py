"""Tabs in kept white space reach the next multiple of 8 columns and soft hyphens are never drawn, alike in the
PDF (read back by pdftotext and pdftoppm) and the PNG pages."""
import re
import shutil
import subprocess
from pathlib import Path

import pytest

import _vellora
from pixels import page_pixels, png_rgba

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None or shutil.which("pdftoppm") is None,
                                reason="needs pdftotext and pdftoppm")

MARGIN = 72.0
WORD = re.compile(r'xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)<')
DEJAVU = Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
SIZE = 20  # pt: a Courier column is 12 pt, 12 px at 72 dpi
COURIER = f"font-family: Courier; font-size: {SIZE}pt; margin: 0"


def words(pdf, tmp_path):
    """(x_min, y_min, text) of every word pdftotext finds."""
    path = tmp_path / "out.pdf"
    path.write_bytes(pdf)
    out = subprocess.run(["pdftotext", "-bbox", str(path), "-"], capture_output=True, text=True, check=True).stdout
    return [(float(x), float(y), t) for x, y, t in WORD.findall(out)]


def text_of(pdf, tmp_path):
    path = tmp_path / "out.pdf"
    path.write_bytes(pdf)
    return subprocess.run(["pdftotext", str(path), "-"], capture_output=True, text=True, check=True).stdout.split()


def ink_starts(rows, inked, gap):
    """Per text line (a band of rows with ink), the x where each cluster of ink starts; clusters are apart by
    more than `gap` blank columns."""
    lines, band = [], []
    for row in rows + [None]:
        columns = [] if row is None else [x for x in range(len(row)) if inked(row, x)]
        if columns:
            band.append(set(columns))
            continue
        if band:
            xs, starts, last = sorted(set().union(*band)), [], None
            for x in xs:
                if last is None or x - last > gap:
                    starts.append(x)
                last = x
            lines.append(starts)
            band = []
    return lines


def png_ink_starts(png, gap):
    _, _, rows = png_rgba(png)
    return ink_starts([[row[4 * x:4 * x + 4] for x in range(len(row) // 4)] for row in rows],
                      lambda r, x: r[x][3] > 128 and max(r[x][:3]) < 128, gap)


def pdf_ink_starts(pdf, tmp_path, gap):
    _, _, rows = page_pixels(pdf, tmp_path, 72)
    return ink_starts(rows, lambda r, x: max(r[x]) < 128, gap)


# `<pre>a\tb\nabcdefghi\tc</pre>` in each place a paragraph, cell or generated box receives text.
LISTING = "a\tb\nabcdefghi\tc"
PLACES = {
    "pre": (f"<pre>{LISTING}</pre>", f"pre {{ {COURIER} }}"),
    "cell": (f"<table><tr><td>{LISTING}</td></tr></table>", f"td {{ {COURIER}; white-space: pre; padding: 0 }}"),
    "pre_wrap": (f"<div>{LISTING}</div>", f"div {{ {COURIER}; white-space: pre-wrap }}"),
    "generated": ("<div><p>x</p></div>",
                  f"div::before {{ content: 'a\\9 b\\A abcdefghi\\9 c'; white-space: pre; {COURIER} }}"
                  f" p {{ {COURIER} }}"),
}


@pytest.mark.parametrize("place", PLACES)
def test_tab_reaches_the_next_multiple_of_eight_columns(tmp_path, place):
    html, css = PLACES[place]
    pdf = _vellora.PdfEngine(margin=MARGIN).render_pdf(html, css)
    found = {t: (x, y) for x, y, t in words(pdf, tmp_path)}
    assert {"a", "b", "abcdefghi", "c"} <= found.keys()
    column = 0.6 * SIZE
    left = found["a"][0]
    assert found["abcdefghi"][0] == pytest.approx(left, abs=0.01)
    assert found["b"][0] - left == pytest.approx(8 * column, abs=0.05)
    assert found["c"][0] - left == pytest.approx(16 * column, abs=0.05)
    assert found["a"][1] == found["b"][1] < found["c"][1] == found["abcdefghi"][1]


@pytest.mark.parametrize("place", PLACES)
def test_png_puts_the_tab_stops_where_the_pdf_does(tmp_path, place):
    html, css = PLACES[place]
    engine = _vellora.PdfEngine(margin=MARGIN)
    gap = 0.6 * SIZE * 2  # two empty columns part words; letters of a word lie closer
    png = png_ink_starts(engine.render_image_pages(html, css, dpi=72)[0], gap)
    pdf = pdf_ink_starts(engine.render_pdf(html, css), tmp_path, gap)
    assert len(pdf[0]) == 2 and len(pdf[1]) == 2, pdf
    assert len(png) == len(pdf)
    for png_line, pdf_line in zip(png, pdf):
        assert len(png_line) == len(pdf_line)
        for a, b in zip(png_line, pdf_line):
            assert abs(a - b) <= 2, (png, pdf)


SOFT = {
    "paragraph": ("<p>WORD</p>", ""),
    "cell": ("<table><tr><td>WORD</td></tr></table>", ""),
    "pre": ("<pre>WORD</pre>", ""),
    "generated": ("<p class=g></p>", ".g::before { content: 'WORD' }"),
    "generated_box": ("<div class=g><p>x</p></div>", ".g::before { content: 'WORD' }"),
}
FONTS = {
    "helvetica": ({}, "Helvetica"),
    "times": ({}, "Times-Roman"),
    "courier": ({}, "Courier"),
    "dejavu_shaped": ({"font_files": [str(DEJAVU)], "shape_text": True}, "'DejaVu Sans'"),
    "dejavu_unshaped": ({"font_files": [str(DEJAVU)], "shape_text": False}, "'DejaVu Sans'"),
}


def soft_case(place, word, family):
    """The place's HTML and CSS with the word in it: U+00AD written as &shy; in HTML, as the escape \\AD (ended by
    a space) in CSS."""
    html, css = SOFT[place]
    html = html.replace("WORD", word.replace("\u00ad", "&shy;"))
    css = css.replace("WORD", word.replace("\u00ad", "\\AD "))
    return html, css + f" p, td, pre, .g::before {{ font-family: {family} }}"


@pytest.mark.parametrize("font", FONTS)
@pytest.mark.parametrize("place", SOFT)
def test_soft_hyphen_is_never_drawn(tmp_path, place, font):
    options, family = FONTS[font]
    if "font_files" in options and not DEJAVU.exists():
        pytest.skip("needs DejaVu Sans (fonts-dejavu-core)")
    engine = _vellora.PdfEngine(margin=MARGIN, **options)
    html, css = soft_case(place, "hyphen\u00adation", family)
    plain_html, plain_css = soft_case(place, "hyphenation", family)
    pdf = engine.render_pdf(html, css)
    assert "hyphenation" in text_of(pdf, tmp_path)
    # The soft hyphen leaves no trace: the same PDF and the same PNG as the word written without it.
    assert pdf == engine.render_pdf(plain_html, plain_css)
    assert engine.render_image_pages(html, css, dpi=72) == engine.render_image_pages(plain_html, plain_css, dpi=72)


@pytest.mark.parametrize("html, shown", [
    ("<pre>" + "\t" * 100_000 + "x</pre>", []),  # the x stands 800,000 columns to the right, off the page
    # Kept white space wraps only where words may break anywhere.
    ("<p style='white-space: pre-wrap; word-break: break-all'>" + "a\t" * 50_000 + "</p>", ["a"] * 50_000),
    ("<table><tr><td style='white-space: pre'>" + "\t" * 100_000 + "x</td></tr></table>", None),
    ("<p>" + "&shy;" * 50_000 + "x</p>", ["x"]),
    ("<p>" + "\u00ad" * 50_000 + "</p>", []),
], ids=["pre_of_tabs", "pre_wrap_of_tabs", "cell_of_tabs", "soft_hyphens", "soft_hyphens_only"])
def test_huge_runs_of_tabs_and_soft_hyphens_render(tmp_path, html, shown):
    pdf = _vellora.PdfEngine(margin=MARGIN).render_pdf(html, "")
    assert pdf.startswith(b"%PDF-")
    if shown is not None:
        assert text_of(pdf, tmp_path) == shown
