"""Text in the standard fonts lands in PNG pages where pdftoppm draws the engine's PDF of the same document: each
word's ink, in the engine's own PNG pages and in its pictures of that PDF, within 2 px at the same dpi."""
import re
import shutil
import subprocess

import pytest

import _vellora
from pixels import pdftoppm_page, png_rgba

pytestmark = pytest.mark.skipif(shutil.which("pdftoppm") is None or shutil.which("pdftotext") is None,
                                reason="needs poppler-utils")

DPI = 100
TOLERANCE_PX = 2
WORD = re.compile(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>')
# Kerning pairs at 24 pt, alignment, underlines, faces and the characters the writer spells with other codes.
HTML = ("<p class=big>AVAVAVAV To Ty Wa</p><p class=big><u>Underlined words here</u></p>"
        "<p class=r>The quick brown fox, 1,034.00 755.44 iiii W,W</p><p class=c>Mill illumination WWW</p>"
        "<p class=r><u>Right underlined</u></p><p class=c><b>Bold centred</b> <i>italic</i></p>"
        "<p>a\u2264b x\u2192y caf\u00e9 \u201cquoted\u201d \u20ac5</p>")
CSS = ("p {{ font-family: {family}; font-size: 12pt; margin: 0 0 8pt 0 }} .big {{ font-size: 24pt }} "
       ".r {{ text-align: right }} .c {{ text-align: center }}")
FAMILIES = ["Helvetica", "serif", "Courier"]


def pdftoppm_ink(pdf_path):
    """The first page from pdftoppm in grey, as a function telling whether a pixel is ink."""
    width, height, data = pdftoppm_page(pdf_path, DPI, gray=True)
    return width, height, lambda x, y: data[y * width + x] < 160


def png_ink(png):
    width, height, rows = png_rgba(png)
    return width, height, lambda x, y: rows[y][4 * x + 3] > 128 and max(rows[y][4 * x:4 * x + 3]) < 160


def words_of(pdf_path):
    out = subprocess.run(["pdftotext", "-f", "1", "-l", "1", "-bbox", str(pdf_path), "-"], capture_output=True,
                         text=True, check=True).stdout
    return [(float(a), float(b), float(c), float(d), text) for a, b, c, d, text in WORD.findall(out)]


def ink_columns(picture, x0, x1, y0, y1):
    """The first and last columns holding ink in a box of the picture, or None."""
    width, height, ink = picture
    columns = [x for x in range(max(0, x0), min(width, x1)) if any(ink(x, y) for y in range(max(0, y0), min(height, y1)))]
    return (columns[0], columns[-1]) if columns else None


def misplaced_words(pdf_path, png):
    """Words whose ink in the PNG starts or ends more than the tolerance away from pdftoppm's, with both boxes.
    Each word is looked for in its text box, widened by half the gap to its neighbours (at most 6 px); the rows
    stop above the underline, which both draw from the same measure."""
    scale = DPI / 72.0
    theirs, ours = pdftoppm_ink(pdf_path), png_ink(png)
    words = words_of(pdf_path)
    assert len(words) > 10
    out = []
    for i, (x_min, y_min, x_max, y_max, text) in enumerate(words):
        line = [w for j, w in enumerate(words) if j != i and abs(w[1] - y_min) < 1]
        left_gap = min([x_min - w[2] for w in line if w[2] <= x_min] or [99])
        right_gap = min([w[0] - x_max for w in line if w[0] >= x_max] or [99])
        x0 = int(x_min * scale - min(6, left_gap * scale / 2))
        x1 = int(x_max * scale + min(6, right_gap * scale / 2)) + 1
        y0, y1 = int(y_min * scale) - 2, int((y_min + 0.82 * (y_max - y_min)) * scale) + 2
        a, b = ink_columns(theirs, x0, x1, y0, y1), ink_columns(ours, x0, x1, y0, y1)
        if a is None or b is None or max(abs(a[0] - b[0]), abs(a[1] - b[1])) > TOLERANCE_PX:
            out.append((text, a, b))
    return out


@pytest.mark.parametrize("source", ["png_pages", "picture_of_pdf"])
@pytest.mark.parametrize("family", FAMILIES)
def test_words_land_where_pdftoppm_draws_them(tmp_path, family, source):
    engine = _vellora.PdfEngine(margin=72)
    css = CSS.format(family=family)
    path = tmp_path / "doc.pdf"
    path.write_bytes(engine.render_pdf(HTML, css))
    if source == "png_pages":
        png = engine.render_image_pages(HTML, css, dpi=DPI)[0]
    else:
        png = engine.render_finalized_pdf_image_pages(str(path), DPI)[0]
    assert misplaced_words(path, png) == []


def test_every_winansi_character_in_each_standard_font_draws(tmp_path):
    # Every character the writer encodes, in each of the twelve faces, in PNG pages and in pictures of the PDF.
    chars = "".join(chr(c) for c in range(32, 127)) + "".join(chr(c) for c in range(160, 256))
    chars += "\u20ac\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u017d\u2018\u2019\u201c"
    chars += "\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u017e\u0178\u2264\u2265\u2192"
    text = chars.replace("&", "&amp;").replace("<", "&lt;")
    html = "".join(f"<p style='font-family: {family}; font-weight: {weight}; font-style: {style}'>{text}</p>"
                   for family in FAMILIES for weight in ("normal", "bold") for style in ("normal", "italic"))
    engine = _vellora.PdfEngine()
    path = tmp_path / "every.pdf"
    path.write_bytes(engine.render_pdf(html, "p { font-size: 6pt; margin: 0 }"))
    assert engine.render_image_pages(html, "p { font-size: 6pt; margin: 0 }", dpi=72)
    assert engine.render_finalized_pdf_image_pages(str(path), 72)
