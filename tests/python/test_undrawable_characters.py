"""A character no registered font draws (an emoji in DejaVu Sans) draws nothing but keeps the width the layout gave
it, in the PDF and in PNG pages alike: a right-aligned line ends at the margin, shaped or not."""
import re
import shutil
import subprocess
from pathlib import Path

import pytest

import _vellora
from pixels import pdftoppm_page, png_rgba
from timing import assert_linear

DEJAVU = next((p for p in (Path(__file__).resolve().parents[1] / "fixtures/fonts/DejaVuSans.ttf",
                           Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) if p.exists()), None)
pytestmark = [
    pytest.mark.skipif(DEJAVU is None, reason="needs DejaVu Sans"),
    pytest.mark.skipif(shutil.which("pdftoppm") is None or shutil.which("pdftotext") is None,
                       reason="needs poppler-utils"),
]

MICROSCOPE = "\U0001F52C"  # DejaVu Sans has no glyph for it
MARGIN = 72
CSS = "p { font-family: 'DejaVu Sans'; font-size: 12pt; margin: 0 }"
WORD = re.compile(r'<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>')
PAGE = re.compile(r'<page width="([\d.]+)"')


def engine_with(shape_text, **options):
    return _vellora.PdfEngine(margin=MARGIN, font_files=[str(DEJAVU)], shape_text=shape_text, **options)


def bbox_text(pdf, tmp_path):
    path = tmp_path / "doc.pdf"
    path.write_bytes(pdf)
    return subprocess.run(["pdftotext", "-f", "1", "-l", "1", "-bbox", str(path), "-"], capture_output=True,
                          text=True, check=True).stdout


def right_margin_past_b(pdf, tmp_path):
    """How far the right end of "b" lies left of the right margin, in points (negative: past it)."""
    out = bbox_text(pdf, tmp_path)
    ends = [float(x1) for _, x1, text in WORD.findall(out) if text.endswith("b")]
    assert len(ends) == 1, out
    return float(PAGE.search(out).group(1)) - MARGIN - ends[0]


def last_ink_column(width, height, ink):
    return max(x for x in range(width) if any(ink(x, y) for y in range(height)))


def right_aligned(text):
    return f'<p style="text-align:right">{text}</p>'


def microscopes_reported(report):
    return sum(entry["count"] for entry in report if entry["char"] == MICROSCOPE)


@pytest.mark.parametrize("shape_text", [True, False])
def test_glyph_report_still_lists_the_character(shape_text):
    _, report = engine_with(shape_text).render_pdf_with_glyph_report(right_aligned(f"a{MICROSCOPE * 3}b"), CSS)
    assert microscopes_reported(report) == 3
    assert report[0]["fonts_tried"] == ["DejaVu Sans"]


@pytest.mark.parametrize("shape_text", [True, False])
@pytest.mark.parametrize("text", [f"a{MICROSCOPE * 3}b", f"{MICROSCOPE}b", "ab"], ids=["between", "before", "none"])
def test_right_aligned_line_ends_at_the_margin_in_pdf_and_png(tmp_path, shape_text, text):
    engine = engine_with(shape_text)
    html = right_aligned(text)
    pdf = engine.render_pdf(html, CSS)
    assert abs(right_margin_past_b(pdf, tmp_path)) <= 0.5
    # The engine's own picture puts "b" where pdftoppm draws the PDF, at 72 dpi.
    path = tmp_path / "doc.pdf"
    path.write_bytes(pdf)
    width, height, grey = pdftoppm_page(path, 72, gray=True)
    theirs = last_ink_column(width, height, lambda x, y: grey[y * width + x] < 160)
    width, height, rows = png_rgba(engine.render_image_pages(html, CSS, dpi=72)[0])
    ours = last_ink_column(width, height,
                           lambda x, y: rows[y][4 * x + 3] > 128 and max(rows[y][4 * x:4 * x + 3]) < 160)
    assert abs(ours - theirs) <= 2


@pytest.mark.parametrize("shape_text", [True, False])
def test_long_line_of_undrawable_characters_renders_in_linear_time(shape_text):
    engine = engine_with(shape_text)

    def html(n):
        return f"<p>{MICROSCOPE * n}</p>"

    # Every character stays in the layout: the report counts each one drawn.
    _, report = engine.render_pdf_with_glyph_report(html(10_000), CSS)
    assert microscopes_reported(report) == 10_000
    assert_linear(html, 1_000, engine, CSS)
    assert engine.render_image_pages(html(10_000), CSS, dpi=36)
