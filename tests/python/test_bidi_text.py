"""Lines that mix Hebrew or Arabic with Latin words and digits are drawn with each directional run in its own
direction, runs placed left to right as a browser shows them: in the PDF (read back by pdftotext) and on PNG pages."""
import re
import shutil
import subprocess
from pathlib import Path

import pytest

import _vellora
from pixels import page_pixels, png_rgba

FONT = Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
pytestmark = [
    pytest.mark.skipif(not FONT.exists(), reason="needs DejaVu Sans (fonts-dejavu-core)"),
    pytest.mark.skipif(shutil.which("pdftotext") is None or shutil.which("pdftoppm") is None,
                       reason="needs poppler-utils"),
]

MARGIN = 72.0
CSS = "p { font-family: 'DejaVu Sans'; font-size: 14pt; margin: 0 0 10pt 0 }"
MARHABA, BIKUM = "مرحبا", "بكم"
SHALOM, OLAM, SAHAKH = "שלום", "עולם", "סה״כ"
# Each line and its words as a browser shows them, left to right.
LINES = [
    (f"Hello {MARHABA} world 2024", ["Hello", MARHABA, "world", "2024"]),
    (f"{MARHABA} 2024 {BIKUM}", [BIKUM, "2024", MARHABA]),
    (f"{SHALOM} 123 {OLAM}", [OLAM, "123", SHALOM]),
    (f"Invoice 1234 {SHALOM} {OLAM}", ["Invoice", "1234", OLAM, SHALOM]),
    (f"Total: 150.75 ₪ {SAHAKH}", ["Total:", "150.75", "₪", SAHAKH]),
]
WORD = re.compile(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>')


def engine():
    return _vellora.PdfEngine(margin=MARGIN, font_files=[str(FONT)])


def html_of(lines):
    return "".join(f"<p>{text}</p>" for text in lines)


def lines_of_words(pdf, tmp_path):
    """The words of each line, as (x_min, x_max, text) sorted left to right, lines top to bottom."""
    path = tmp_path / "out.pdf"
    path.write_bytes(pdf)
    out = subprocess.run(["pdftotext", "-bbox", str(path), "-"], capture_output=True, text=True, check=True).stdout
    lines = {}
    for x_min, y_min, x_max, text in WORD.findall(out):
        lines.setdefault(round(float(y_min)), []).append((float(x_min), float(x_max), text))
    return [sorted(words) for _, words in sorted(lines.items())]


def same_word(found, expected):
    # pdftotext may give a right-to-left word in either character order.
    return found in (expected, expected[::-1])


def test_words_of_mixed_lines_come_in_browser_order(tmp_path):
    lines = lines_of_words(engine().render_pdf(html_of(t for t, _ in LINES), CSS), tmp_path)
    assert len(lines) == len(LINES)
    for words, (text, expected) in zip(lines, LINES):
        found = [w[2] for w in words]
        assert len(found) == len(expected) and all(map(same_word, found, expected)), (text, found)


def test_right_aligned_mixed_lines_end_at_one_x(tmp_path):
    # The measured width is the drawn advance: every line ends at the right margin.
    css = CSS + " p { text-align: right }"
    pdf = engine().render_pdf(html_of([t for t, _ in LINES] + ["Latin only 42"]), css)
    ends = [max(w[1] for w in words) for words in lines_of_words(pdf, tmp_path)]
    assert len(ends) == len(LINES) + 1
    assert max(ends) - min(ends) < 0.05, ends


def ink_rows(rows, is_ink):
    return [[is_ink(p) for p in row] for row in rows]


def mismatch(a, b):
    """The share of ink pixels of each picture farther than one pixel from any ink of the other."""
    height, width = len(a), len(a[0])

    def near(img, x, y):
        return any(img[j][i] for j in range(max(0, y - 1), min(height, y + 2))
                   for i in range(max(0, x - 1), min(width, x + 2)))

    worst = 0.0
    for one, other in ((a, b), (b, a)):
        ink = [(x, y) for y in range(height) for x in range(width) if one[y][x]]
        assert ink
        worst = max(worst, sum(not near(other, x, y) for x, y in ink) / len(ink))
    return worst


def test_png_pages_draw_the_runs_where_the_pdf_does(tmp_path):
    # The engine's PNG page against pdftoppm's rendering of the engine's PDF, at one dpi; a line drawn with its
    # runs elsewhere (or mirrored) leaves most of its ink apart from the other's.
    e, dpi = engine(), 72
    html = html_of(t for t, _ in LINES)
    _, _, png_rows = png_rgba(e.render_image_pages(html, CSS, dpi=dpi)[0])
    png = [[row[4 * x + 3] > 128 and max(row[4 * x:4 * x + 3]) < 128 for x in range(len(row) // 4)]
           for row in png_rows]
    _, _, pdf_rows = page_pixels(e.render_pdf(html, CSS), tmp_path, dpi)
    pdf = ink_rows(pdf_rows, lambda p: max(p) < 128)
    # The two round the page's fractional size apart: compare the pixels both have.
    height, width = min(len(png), len(pdf)), min(len(png[0]), len(pdf[0]))
    png, pdf = [row[:width] for row in png[:height]], [row[:width] for row in pdf[:height]]
    assert mismatch(png, pdf) < 0.1
    # The check tells runs apart: the page against itself shifted by a word space does not pass.
    shifted = [[False] * 4 + row[:-4] for row in pdf]
    assert mismatch(shifted, pdf) > 0.2
