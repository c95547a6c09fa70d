"""SVG width and height attributes with a CSS unit (`18pt`, `2em`, `10mm`, `0.5in`, `24PX`) size the picture's box,
for an inline `svg` (em of its own font) and an SVG file's root (em of 12 pt) alike. A box's height is read as the
gap it opens between two paragraphs; what it draws, from PNG pages at 72 dpi (one pixel per point)."""
import itertools
import time

import pytest

import _vellora
from pdf_words import words
from pixels import png_rgba

CSS = "@page { size: 400pt 600pt; margin: 20pt } body { margin: 0; font-size: 10pt } p { margin: 0 }"
# A blue 24 x 24 square without a viewBox: 18 x 18 pt of drawing.
SQUARE = '<rect width="24" height="24" fill="#0000ff"/>'


def svg(attrs, body=SQUARE):
    return f'<svg xmlns="http://www.w3.org/2000/svg" {attrs}>{body}</svg>'


@pytest.fixture
def picture(tmp_path):
    """HTML for a picture whose root carries `attrs`: inline, or as `img` of a file."""
    numbers = itertools.count()

    def make(way_in, attrs, body=SQUARE):
        if way_in == "inline":
            return svg(attrs, body)
        path = tmp_path / f"picture{next(numbers)}.svg"
        path.write_text(svg(attrs, body))
        return f'<img src="{path}">'
    return make


def gap(engine, html, tmp_path, css=CSS):
    """The height the HTML adds between two paragraphs, in points."""
    def tops(between):
        found = {w[0]: w[2] for w in words(engine.render_pdf(f"<p>before</p>{between}<p>after</p>", css), tmp_path)}
        return found["after"] - found["before"]
    return round(tops(html) - tops(""), 2)


@pytest.mark.parametrize("size, inline_box, file_box", [
    ("18pt", 18, 18),
    ("2em", 20, 24),  # the file's em is 12 pt, the page's font is 10 pt
    ("10mm", 28.35, 28.35),
    ("0.5in", 36, 36),
    ("24PX", 18, 18),
    (" 1.5REM ", 15, 18),  # the page's root font is the body's 10 pt
])
@pytest.mark.parametrize("way_in", ["inline", "img_file"])
def test_a_unit_size_sizes_the_box(engine, tmp_path, picture, way_in, size, inline_box, file_box):
    html = picture(way_in, f'width="{size}" height="{size}"')
    assert gap(engine, html, tmp_path) == pytest.approx(inline_box if way_in == "inline" else file_box, abs=0.01)


@pytest.mark.parametrize("way_in, box", [("inline", 10), ("img_file", 12)])
def test_an_em_width_with_a_viewbox_gives_a_square(engine, tmp_path, picture, way_in, box):
    assert gap(engine, picture(way_in, 'width="1em" viewBox="0 0 24 24"'), tmp_path) == pytest.approx(box, abs=0.01)


@pytest.mark.parametrize("way_in", ["inline", "img_file"])
def test_a_chart_in_points_is_drawn_whole(engine, picture, way_in):
    # 400 x 120 units at 0.75 pt each fill the 300 x 90 pt box; the blue square sits in its bottom-right corner.
    # Read as CSS pixels the box would be 225 x 112.5 pt and the square cut off.
    body = ('<rect width="400" height="120" fill="#00ff00"/>'
            '<rect x="360" y="80" width="40" height="40" fill="#0000ff"/>')
    html = picture(way_in, 'width="300pt" height="90pt"', body)
    css = "@page { size: 400pt 300pt; margin: 20pt } body { margin: 0 }"
    _, _, rows = png_rgba(engine.render_image_pages(html, css, dpi=72)[0])
    at = lambda x, y: tuple(rows[20 + y][4 * (20 + x):4 * (20 + x) + 3])
    assert [at(250, 50), at(295, 85), at(305, 50), at(250, 95)] == [
        (0, 255, 0), (0, 0, 255), (255, 255, 255), (255, 255, 255)]


def test_an_a4_drawing_as_img_takes_the_frames_width(engine, tmp_path):
    path = tmp_path / "a4.svg"
    path.write_text(svg('width="210mm" height="297mm" viewBox="0 0 210 297"',
                        '<rect width="210" height="297" fill="#0000ff"/>'))
    _, _, rows = png_rgba(engine.render_image_pages(f'<img src="{path}">', "", dpi=72)[0])
    at = lambda x, y: tuple(rows[y][4 * x:4 * x + 3])
    # The frame runs from 36 to 559.28 pt; the picture keeps its proportions, 740 pt tall.
    assert [at(40, 40), at(556, 40), at(556, 770), at(562, 40), at(300, 780)] == [
        (0, 0, 255), (0, 0, 255), (0, 0, 255), (255, 255, 255), (255, 255, 255)]


@pytest.mark.parametrize("css, style, box", [
    (".icon { width: 3em; height: 3em }", "", 10),  # the attribute is above the style sheet
    ("", 'style="width: 3em; height: 3em"', 30),  # and below the style attribute
])
def test_the_attribute_keeps_its_place(engine, tmp_path, css, style, box):
    html = svg(f'class="icon" width="1em" height="1em" {style}')
    assert gap(engine, html, tmp_path, CSS + css) == pytest.approx(box, abs=0.01)


@pytest.mark.parametrize("width, height, box", [
    ("50%", "2ex", 112.5),  # unread: the default size
    ("24", "24", 18),
    ("24px", "24px", 18),
])
def test_sizes_that_read_as_before(engine, tmp_path, width, height, box):
    assert gap(engine, svg(f'width="{width}" height="{height}"'), tmp_path) == pytest.approx(box, abs=0.01)


def test_one_size_in_any_unit_draws_the_same_page(engine):
    pages = {size: engine.render_pdf(svg(f'width="{size}" height="{size}"'), CSS)
             for size in ["24", "24px", "24PX", "18pt", "0.25in", "1.5pc", "1.8em"]}
    assert len(set(pages.values())) == 1, [size for size, pdf in pages.items() if pdf != pages["24"]]


@pytest.mark.parametrize("size", [
    "1e9mm", "1e30em", "-5pt", "0in", "NaNpt", "18 pt", "18PT", "calc(1px)", "", "1e39in"])
@pytest.mark.parametrize("way_in", ["inline", "img_file"])
def test_odd_sizes_render_and_keep_the_text_after_them(engine, tmp_path, picture, way_in, size):
    html = f"<p>before</p>{picture(way_in, f'width={size!r} height={size!r}')}<p>after</p>"
    start = time.monotonic()
    pdf = engine.render_pdf(html, CSS)
    pngs = engine.render_image_pages(html, CSS, dpi=72)
    assert time.monotonic() - start < 5
    assert [w[0] for w in words(pdf, tmp_path)] == ["before", "after"]
    assert 1 <= len(pngs) <= 3 and sum(map(len, pngs)) < 1_000_000
