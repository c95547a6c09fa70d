"""Text in a line taller than 1.2 em sits in the middle of the line: buttons, badges, paragraphs, cells and list
items with a tall line-height draw their words' ink centred in the line, lines of 1.2 em and less keep their text
where it was, and a line taller than the page keeps its text on the page (read back by pdftotext -bbox)."""
import shutil
import subprocess
from pathlib import Path

import pytest

import _vellora
from pdf_words import words

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

MARGIN = 72.0
MM = 72 / 25.4
DEJAVU = Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
CSS = ("body { font-family: 'DejaVu Sans'; font-size: 10pt } p, div, ul, li, table { margin: 0 } "
       "table { border-spacing: 0 } td { padding: 0 } ul { padding-left: 20pt }")
# At 10 pt DejaVu Sans, pdftotext's box of a word is centred 6.54 pt below the top of a 12 pt line.
CENTRE_AT_1_2_EM = 6.54


def first_word_centre(html, tmp_path):
    if not DEJAVU.exists():
        pytest.skip("needs DejaVu Sans (fonts-dejavu-core)")
    pdf = _vellora.PdfEngine(margin=MARGIN, font_files=[str(DEJAVU)]).render_pdf(html, CSS)
    _, _, y0, _, y1 = words(pdf, tmp_path)[0]
    return (y0 + y1) / 2 - MARGIN


@pytest.mark.parametrize("html,line", [
    ("<div style='line-height: 9mm; text-align: center; width: 40mm'>Send</div>", 9 * MM),
    ("<div style='line-height: 16mm; width: 16mm; height: 16mm; text-align: center'>QR</div>", 16 * MM),
    ("<p style='line-height: 2'>A paragraph of two em lines</p>", 20),
    ("<p style='line-height: 30pt'>Thirty</p>", 30),
    ("<table><tr><td style='line-height: 30pt'>Cell</td></tr></table>", 30),
    ("<ul><li style='line-height: 30pt'>Item</li></ul>", 30),
], ids=["button", "qr_box", "paragraph", "paragraph_30pt", "cell", "list_item_marker"])
def test_text_sits_in_the_middle_of_a_tall_line(tmp_path, html, line):
    assert first_word_centre(html, tmp_path) == pytest.approx(line / 2 + 0.54, abs=0.05)


@pytest.mark.parametrize("style", ["", "line-height: normal", "line-height: 1", "line-height: 1.2"])
def test_lines_up_to_1_2_em_keep_their_text_at_the_top(tmp_path, style):
    html = f"<p style='{style}'>Text</p><table><tr><td style='{style}'>Cell</td></tr></table>"
    assert first_word_centre(html, tmp_path) == pytest.approx(CENTRE_AT_1_2_EM, abs=0.05)


def test_every_line_of_a_tall_paragraph_is_centred(tmp_path):
    if not DEJAVU.exists():
        pytest.skip("needs DejaVu Sans (fonts-dejavu-core)")
    html = "<p style='line-height: 30pt; width: 60pt'>one two three four five</p>"
    pdf = _vellora.PdfEngine(margin=MARGIN, font_files=[str(DEJAVU)]).render_pdf(html, CSS)
    tops = sorted({round(y0, 2) for _, _, y0, _, _ in words(pdf, tmp_path)})
    assert len(tops) > 1
    assert [round(b - a, 2) for a, b in zip(tops, tops[1:])] == [30.0] * (len(tops) - 1)


@pytest.mark.parametrize("html", [
    "<p>Before</p><p style='line-height: 10000pt'>Huge line</p><p>After</p>",
    "<p>Before</p><table><tr><td style='line-height: 10000pt'>Huge line</td></tr></table><p>After</p>",
], ids=["paragraph", "cell"])
def test_a_line_taller_than_the_page_keeps_its_text(tmp_path, html):
    path = tmp_path / "out.pdf"
    path.write_bytes(_vellora.PdfEngine(margin=MARGIN).render_pdf(html, "body { font-size: 10pt }"))
    text = subprocess.run(["pdftotext", str(path), "-"], capture_output=True, text=True, check=True).stdout
    assert text.split() == ["Before", "Huge", "line", "After"]
