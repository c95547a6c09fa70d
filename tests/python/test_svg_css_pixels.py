"""An SVG without a usable viewBox draws one CSS pixel (0.75 pt) per user unit from its box's top-left corner,
inline, as an `<img>` (file or data URI), through a form and in PNG pages alike; its box still clips it and it is
never stretched to a CSS size. Read back as pixels at 72 dpi (one pixel per point), the picture at (20, 20)."""
import base64
import shutil

import pytest

import _vellora
from pdf_words import words
from pixels import page_pixels, png_rgba
from timing import assert_linear

pytestmark = pytest.mark.skipif(shutil.which("pdftoppm") is None, reason="needs pdftoppm (poppler-utils)")

CSS = "@page { size: 300pt 300pt; margin: 20pt } body { margin: 0 }"
# A green 200 x 100 rectangle, a blue 50 x 30 one in its bottom-right corner.
BODY = '<rect width="200" height="100" fill="#00ff00"/><rect x="150" y="70" width="50" height="30" fill="#0000ff"/>'


def svg(attrs):
    return f'<svg xmlns="http://www.w3.org/2000/svg" {attrs}>{BODY}</svg>'


def data_uri(text):
    return "data:image/svg+xml;base64," + base64.b64encode(text.encode()).decode()


def colour(rgb):
    r, g, b = rgb[:3]
    if r > 200 and g > 200 and b > 200:
        return "white"
    if g > 200 and r < 60 and b < 60:
        return "green"
    if b > 200 and r < 60 and g < 60:
        return "blue"
    return "other"


def pdf_at(engine, html, tmp_path):
    """A function giving the colour name at (x, y) points of the first PDF page."""
    _, _, rows = page_pixels(engine.render_pdf(html, CSS), tmp_path)
    return lambda x, y: colour(rows[round(y)][round(x)])


def png_at(engine, html):
    """The same for the first PNG page at 72 dpi."""
    _, _, rows = png_rgba(engine.render_image_pages(html, CSS, dpi=72)[0])
    return lambda x, y: colour(rows[round(y)][4 * round(x):4 * round(x) + 3])


@pytest.fixture(scope="module")
def svg_file(tmp_path_factory):
    path = tmp_path_factory.mktemp("svg") / "corner.svg"
    path.write_text(svg('width="200" height="100"'))
    return path


# Each way in: the box is 150 x 75 pt (200 x 100 px) at (20, 20), so the drawing fills it and the blue corner
# stands in the box's bottom-right corner.
WAYS_IN = {
    "inline": lambda f: svg('width="200" height="100"'),
    "img_data_uri": lambda f: f'<img src="{data_uri(svg(""))}" width="200" height="100">',
    "img_file": lambda f: f'<img src="{f}">',
    "viewbox_of_three_numbers": lambda f: svg('width="200" height="100" viewBox="0 0 200"'),
    "viewbox_with_units": lambda f: svg('width="200" height="100" viewBox="0 0 200px 100px"'),
}
OUTPUTS = {
    "pdf": lambda html, tmp_path: pdf_at(_vellora.PdfEngine(), html, tmp_path),
    "pdf_form": lambda html, tmp_path: pdf_at(_vellora.PdfEngine(svg_form_xobjects=True), html, tmp_path),
    "png": lambda html, tmp_path: png_at(_vellora.PdfEngine(), html),
}


@pytest.mark.parametrize("output", OUTPUTS)
@pytest.mark.parametrize("way_in", WAYS_IN)
def test_the_whole_drawing_fills_its_box(tmp_path, svg_file, way_in, output):
    at = OUTPUTS[output](WAYS_IN[way_in](svg_file), tmp_path)
    assert [at(25, 25), at(110, 85), at(165, 90), at(165, 50)] == ["green", "green", "blue", "green"]
    assert at(175, 50) == at(100, 100) == "white"  # clipped to the box


@pytest.mark.parametrize("html", [
    svg('style="width: 200pt; height: 100pt"'),
    f'<img src="{data_uri(svg(""))}" style="width: 200pt; height: 100pt">',
], ids=["inline", "img"])
def test_a_css_box_does_not_stretch_the_drawing(tmp_path, html):
    # A 200 x 100 pt box: the drawing covers 150 x 75 pt from its top-left corner; the rest is empty.
    at = pdf_at(_vellora.PdfEngine(), html, tmp_path)
    assert [at(25, 25), at(165, 90), at(175, 50), at(120, 100), at(210, 110)] == [
        "green", "blue", "white", "white", "white"]


def test_a_width_in_centimetres_is_not_a_scale(tmp_path):
    # The box's width comes from the rest of its sizing; user units stay CSS pixels from its top-left corner.
    at = pdf_at(_vellora.PdfEngine(), svg('width="10cm" height="100"'), tmp_path)
    assert [at(25, 25), at(165, 90), at(175, 50)] == ["green", "blue", "white"]


def test_a_usable_viewbox_still_fits_the_box(tmp_path):
    # 400 x 200 units into 150 x 75 pt: the drawing takes the box's top-left quarter, its blue corner in the middle.
    at = pdf_at(_vellora.PdfEngine(), svg('width="200" height="100" viewBox="0 0 400 200"'), tmp_path)
    assert [at(25, 25), at(85, 55), at(100, 50), at(165, 90)] == ["green", "blue", "white", "white"]


@pytest.mark.parametrize("attrs", [
    'width="0" height="0"', 'width="1" height="1"', 'width="100000" height="100000"', 'width="-5" height="-5"',
    'width="50%" height="10cm"', 'width="1e39" height="nan"',
])
def test_odd_sizes_render_and_keep_the_text_after_them(tmp_path, attrs):
    html = f'<p>before</p>{svg(attrs)}<svg {attrs}>{svg(attrs)}</svg><p>after</p>'
    assert [w[0] for w in words(_vellora.PdfEngine().render_pdf(html, ""), tmp_path)] == ["before", "after"]


def test_many_pictures_without_a_viewbox_render_in_linear_time():
    assert_linear(lambda n: "".join(svg('width="20" height="10"') for _ in range(n)), 100, _vellora.PdfEngine())
