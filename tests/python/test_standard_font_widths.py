"""Text in the standard PDF fonts is laid out with the widths viewers draw it with (read back by pdftotext)."""
import re
import shutil
import subprocess

import pytest

import _vellora

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

MARGIN = 72.0
WORD = re.compile(r'xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)<')
# The space of Helvetica is 278/1000 em.
HELVETICA_SPACE_EM = 0.278


def bbox_text(pdf, tmp_path, *options):
    path = tmp_path / "out.pdf"
    path.write_bytes(pdf)
    return subprocess.run(["pdftotext", *options, str(path), "-"], capture_output=True, text=True,
                          check=True).stdout


def page_width(text):
    return float(re.search(r'<page width="([\d.]+)"', text).group(1))


@pytest.mark.parametrize("family", ["Helvetica", "Times-Roman", "Courier", "'No Such Family'"])
def test_right_aligned_amounts_end_at_one_x(tmp_path, family):
    # Digits, a comma, narrow and wide letters: each paragraph must end at the right margin.
    texts = ["755.44", "1,034.00", "iiii", "W,W"]
    html = "".join(f"<p>{t}</p>" for t in texts)
    css = f"p {{ text-align: right; font-size: 9pt; font-family: {family}; margin: 0 }}"
    out = bbox_text(_vellora.PdfEngine(margin=MARGIN).render_pdf(html, css), tmp_path, "-bbox")
    words = WORD.findall(out)
    assert [w[2] for w in words] == texts
    right = page_width(out) - MARGIN
    for x_min, x_max, word in words:
        assert float(x_max) == pytest.approx(right, abs=0.01), word


def test_long_helvetica_paragraph_fills_each_line_to_the_measure(tmp_path):
    words = ("Invoices list the amounts owed for goods delivered, with quantities, unit prices, taxes and totals; "
             "a well-set page keeps every column aligned and fills each line of prose to the measure without "
             "running past the margin or leaving a wide empty band at the right.").split()
    html = "<p>" + " ".join(words * 3) + "</p>"
    size = 9.0
    pdf = _vellora.PdfEngine(margin=MARGIN).render_pdf(html, f"p {{ font-family: Helvetica; font-size: {size}pt }}")
    out = bbox_text(pdf, tmp_path, "-bbox-layout")
    right = page_width(out) - MARGIN
    lines = [WORD.findall(line) for line in re.findall(r"<line[^>]*>(.*?)</line>", out, re.S)]
    assert len(lines) > 3
    assert [w[2] for line in lines for w in line] == words * 3
    for line, following in zip(lines, lines[1:] + [None]):
        end = float(line[-1][1])
        assert end <= right + 0.01
        if following is not None:
            next_x_min, next_x_max, _ = following[0]
            next_word = float(next_x_max) - float(next_x_min)
            assert end + HELVETICA_SPACE_EM * size + next_word > right, line[-1][2]
