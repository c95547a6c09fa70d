"""SVG pictures through the whole render road, read back as pixels with pdftoppm at 72 dpi (one pixel per point)."""
import shutil

import pytest

import _vellora
from pixels import page_pixels

pytestmark = pytest.mark.skipif(shutil.which("pdftoppm") is None, reason="pdftoppm (poppler-utils) is not installed")

RED_SQUARE = '<svg width="100" height="100"{extra}><rect width="100" height="100" fill="red"/></svg>'
GRADIENT = (
    '<svg width="200" height="40"><defs><linearGradient id="g">'
    '<stop offset="0" stop-color="#ff0000"/><stop offset="1" stop-color="#0000ff"/></linearGradient></defs>'
    '<rect width="200" height="40" fill="url(#g)"/></svg>'
)


def red_box(rows):
    """Width and height of the bounding box of clearly red pixels."""
    xs, ys = [], []
    for y, row in enumerate(rows):
        for x, (r, g, b) in enumerate(row):
            if r > 200 and g < 60 and b < 60:
                xs.append(x)
                ys.append(y)
    assert xs, "no red pixel on the page"
    return max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


@pytest.mark.parametrize("extra, side", [("", 75), (' viewBox="0 0 200 200"', 37.5)])
def test_inline_svg_square_is_drawn_at_its_box_size(tmp_path, extra, side):
    # width 100 is 100 px, a 75 pt box; without a viewBox a user unit is a px too, so the square fills the box.
    pdf = _vellora.PdfEngine().render_pdf(RED_SQUARE.format(extra=extra), "")
    _, _, rows = page_pixels(pdf, tmp_path)
    w, h = red_box(rows)
    assert abs(w - side) <= 1 and abs(h - side) <= 1, (w, h)


def gradient_samples(engine, tmp_path):
    _, _, rows = page_pixels(engine.render_pdf(GRADIENT, ""), tmp_path)
    # The picture is a 150 x 30 pt box at the top-left of the default 36 pt margins.
    y = 36 + 15
    return [rows[y][36 + dx] for dx in (5, 75, 145)]


def test_gradient_looks_the_same_inline_and_as_form(tmp_path):
    inline = gradient_samples(_vellora.PdfEngine(), tmp_path)
    form = gradient_samples(_vellora.PdfEngine(svg_form_xobjects=True), tmp_path)
    # Red fades to blue from left to right (200 user units are 200 px, the box's 150 pt).
    assert inline[0][0] > 200 and inline[0][2] < inline[1][2] < inline[2][2], inline
    for a, b in zip(inline, form):
        assert all(abs(p - q) <= 4 for p, q in zip(a, b)), (inline, form)


def test_raster_fallback_switch_leaves_the_pdf_unchanged():
    html = GRADIENT + '<svg width="50" height="50"><text x="5" y="20">t</text></svg>'
    assert _vellora.PdfEngine(svg_raster_fallback=True).render_pdf(html, "") == _vellora.PdfEngine().render_pdf(html, "")
