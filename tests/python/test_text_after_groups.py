"""Text after a save/restore group (a background watermark, a transformed box) keeps the font in force before the
group: in the PDF's text operators, in the PDF/X-4 font check, and on pdftoppm's pixels next to the PNG page."""
import base64
import re
import shutil
import zlib
from pathlib import Path

import pytest

import _vellora
from pixels import page_pixels, png_rgba

FONT = Path(__file__).resolve().parents[1] / "fixtures" / "fonts" / "DejaVuSansMono.ttf"
ICC = "data:application/vnd.iccprofile;base64," + base64.b64encode(b"icc").decode()

# (engine options, html, the Tf operators of the page in order)
CASES = {
    "background watermark": ({"watermark_text": "WM", "watermark_layer": "background"},
                             "<p>body one</p><p>body two</p>", [b"/F1 48 Tf", b"/F1 12 Tf", b"/F1 12 Tf"]),
    "transformed heading": ({}, '<div style="transform: scale(1)"><h1>T</h1></div><p>body</p>',
                            [b"/F1 24 Tf", b"/F1 12 Tf"]),
    "Courier in a rotated box": ({}, '<div style="transform: rotate(10deg)"><p style="font-family: Courier">code</p>'
                                 '</div><p>body text</p>', [b"/F1 12 Tf", b"/F2 12 Tf"]),
}


def text_fonts(pdf):
    """The Tf operators of every content stream, in file order."""
    found = []
    for m in re.finditer(rb"stream\r?\n", pdf):
        data = pdf[m.end():pdf.find(b"endstream", m.end())]
        try:
            data = zlib.decompress(data)
        except zlib.error:
            pass
        found += re.findall(rb"/F\d+ [\d.]+ Tf", data)
    return found


@pytest.mark.parametrize("name", CASES)
def test_text_after_a_group_is_written_in_the_restored_font(name):
    options, html, tf = CASES[name]
    pdf = _vellora.PdfEngine(**options).render_pdf(html, "")
    assert text_fonts(pdf) == tf
    if name == "Courier in a rotated box":
        assert re.search(rb"/BaseFont /Courier\b", pdf) and re.search(rb"/BaseFont /Helvetica\b", pdf)


def test_pdfx4_checks_the_font_of_the_text_after_the_watermark():
    def engine():
        return _vellora.PdfEngine(pdf_profile="pdfx4", output_intent_icc=ICC, font_files=[str(FONT)],
                                  watermark_text="WM", watermark_layer="background",
                                  watermark_font_name="DejaVu Sans Mono")
    # The body is in Helvetica, which nothing embeds: the check names it instead of taking the watermark's font.
    with pytest.raises(ValueError) as err:
        engine().render_pdf("<p>body</p>", "")
    assert str(err.value) == ("io error: pdfx4 requires embedded fonts; unresolved font 'Helvetica'. "
                              "register an embeddable font asset.")
    pdf = engine().render_pdf("<p>body</p>", "body{font-family:'DejaVu Sans Mono'}")
    assert text_fonts(pdf) == [b"/F1 48 Tf", b"/F1 12 Tf"]


def ink_bands(mask):
    """Each run of rows holding ink: (top, height, left, right) in pixels."""
    bands, top = [], None
    for y, row in enumerate(mask + [[]]):
        if any(row) and top is None:
            top = y
        elif not any(row) and top is not None:
            xs = [x for r in mask[top:y] for x, v in enumerate(r) if v]
            bands.append((top, y - top, min(xs), max(xs) + 1))
            top = None
    return bands


@pytest.mark.skipif(shutil.which("pdftoppm") is None, reason="pdftoppm (poppler-utils) is not installed")
@pytest.mark.parametrize("name", CASES)
def test_pdf_text_lands_where_the_png_page_draws_it(name, tmp_path):
    options, html, _ = CASES[name]
    engine = _vellora.PdfEngine(**options)
    dpi = 72
    _, _, png_rows = png_rgba(engine.render_image_pages(html, "", dpi=dpi)[0])
    png = ink_bands([[row[4 * x + 3] > 128 and max(row[4 * x:4 * x + 3]) < 128 for x in range(len(row) // 4)]
                     for row in png_rows])
    _, _, pdf_rows = page_pixels(engine.render_pdf(html, ""), tmp_path, dpi)
    pdf = ink_bands([[max(p) < 128 for p in row] for row in pdf_rows])
    # Coarsely: the same lines of text, each starting at the same place and as tall within a few pixels; the
    # width gets a tenth more room, since the two rasterisers may pick different faces for a standard font.
    assert len(pdf) == len(png), (pdf, png)
    for (top, height, left, right), (top2, height2, left2, right2) in zip(pdf, png):
        assert abs(top - top2) <= 3 and abs(height - height2) <= 3 and abs(left - left2) <= 3, (pdf, png)
        assert abs(right - right2) <= 3 + (right2 - left2) // 10, (pdf, png)
