"""No-break spaces keep amounts whole, keep their width and print as spaces (read back by pdftotext and pixels)."""
import re
import shutil
import subprocess
from pathlib import Path

import pytest

import _vellora
from pixels import page_pixels

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

MARGIN = 72.0
WORD = re.compile(r'xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)<')
# Has U+00A0 but no U+202F.
LIBERATION_MONO = Path("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf")
NBSP, NNBSP = "\u00a0", "\u202f"


def words(pdf, tmp_path):
    """(x_min, y_min, x_max, text) of every word pdftotext finds, in reading order."""
    path = tmp_path / "out.pdf"
    path.write_bytes(pdf)
    out = subprocess.run(["pdftotext", "-bbox", str(path), "-"], capture_output=True, text=True, check=True).stdout
    return sorted(((float(a), float(b), float(c), t) for a, b, c, t in WORD.findall(out)), key=lambda w: (w[1], w[0]))


def lines(pdf, tmp_path):
    """The page's text lines, words joined by one space, in reading order."""
    by_y = {}
    for _, y, _, text in words(pdf, tmp_path):
        by_y.setdefault(y, []).append(text)
    return [" ".join(ws) for _, ws in sorted(by_y.items())]


AMOUNT = f"Pay 1{NBSP}234,00{NBSP}EUR now"


ALONE = ["Pay", "1 234,00 EUR", "now"]


@pytest.mark.parametrize("html, expected", [
    ("<div style='width: 80pt'>Pay 1&nbsp;234,00&nbsp;EUR now</div>", ALONE),
    (f"<div style='width: 80pt; font-family: Times-Roman'>{AMOUNT.replace(NBSP, NNBSP)}</div>", ALONE),
    (f"<table style='width: 80pt'><tr><td>{AMOUNT}</td></tr></table>", ALONE),
    # The column takes at least the widest word, now the whole amount.
    (f"<table style='width: 120pt'><tr><td>{AMOUNT.replace(NBSP, NNBSP)}</td><td>Other</td></tr></table>",
     ["Pay Other", "1 234,00 EUR", "now"]),
], ids=["box", "box_times_narrow", "cell", "cell_beside_another"])
def test_amount_stays_on_one_line(tmp_path, html, expected):
    pdf = _vellora.PdfEngine(margin=MARGIN).render_pdf(html, "")
    assert lines(pdf, tmp_path) == expected


@pytest.mark.parametrize("template", ["<p>{}x</p>", "<table><tr><td>{}x</td></tr></table>"], ids=["text", "cell"])
@pytest.mark.parametrize("lead", [" &nbsp;", f"\n{NNBSP}"], ids=["nbsp", "narrow"])
def test_leading_no_break_space_is_not_trimmed(tmp_path, template, lead):
    engine = _vellora.PdfEngine(margin=MARGIN)
    css = "p, td { font-family: Helvetica; font-size: 10pt }"
    (indented, _, _, _), = words(engine.render_pdf(template.format(lead), css), tmp_path)
    (plain, _, _, _), = words(engine.render_pdf(template.format(""), css), tmp_path)
    assert indented - plain == pytest.approx(2.78, abs=0.01)


@pytest.mark.parametrize("family", ["Helvetica", "Courier"])
def test_run_of_no_break_spaces_keeps_its_width(tmp_path, family):
    css = f"p {{ font-family: {family}; font-size: 12pt; margin: 0 }}"
    pdf = _vellora.PdfEngine(margin=MARGIN).render_pdf("<p>A" + "&nbsp;" * 6 + "B</p><p>A B</p>", css)
    (a6, y6, _, _), (_, _, b6, _), (a1, y1, _, _), (_, _, b1, _) = words(pdf, tmp_path)
    assert y6 < y1
    space = {"Helvetica": 0.278, "Courier": 0.6}[family] * 12
    assert (b6 - a6) - (b1 - a1) == pytest.approx(5 * space, abs=0.05)


@pytest.mark.parametrize("blank", ["<p>&nbsp;</p>", "<p> &nbsp; </p>", f"<p>{NNBSP}</p>"])
def test_paragraph_of_a_no_break_space_is_one_blank_line(tmp_path, blank):
    engine = _vellora.PdfEngine(margin=MARGIN)

    def y_of_b(middle):
        return [y for _, y, _, t in words(engine.render_pdf(f"<p>a</p>{middle}<p>b</p>", ""), tmp_path) if t == "b"]

    assert y_of_b(blank) == y_of_b("<p>x</p>")
    assert y_of_b(blank) > y_of_b("<p> </p>")


def test_narrow_no_break_space_in_standard_fonts_prints_as_a_space(tmp_path):
    log = tmp_path / "debug.log"
    engine = _vellora.PdfEngine(margin=MARGIN, debug=True, debug_out=str(log))
    html = f"<p>1{NNBSP}234,00{NNBSP}EUR</p><p style='font-family: Times-Roman'>5{NNBSP}%</p>"
    pdf, report = engine.render_pdf_with_glyph_report(html, "")
    assert lines(pdf, tmp_path) == ["1 234,00 EUR", "5 %"]
    assert report == []
    del engine  # the log's last lines go out as the engine goes
    assert "pdf.winansi.lossy" not in log.read_text()


@pytest.mark.skipif(not LIBERATION_MONO.exists(), reason="needs Liberation Mono (fonts-liberation2)")
@pytest.mark.parametrize("shape_text", [True, False])
def test_registered_font_without_the_glyph_draws_a_space(tmp_path, shape_text):
    engine = _vellora.PdfEngine(margin=MARGIN, font_files=[str(LIBERATION_MONO)], shape_text=shape_text)
    css = "p { font-family: 'Liberation Mono'; font-size: 40pt; margin: 0 }"

    def ink_columns(text):
        _, _, rows = page_pixels(engine.render_pdf(f"<p>{text}</p>", css), tmp_path)
        return [x for x in range(len(rows[0])) if any(row[x] != (255, 255, 255) for row in rows)]

    # No ".notdef" box between the digits: the ink is that of "1" and "2" only, the "2" no further right than
    # after a full space.
    narrow, spaced, joined = ink_columns(f"1{NNBSP}2"), ink_columns("1 2"), ink_columns("12")
    assert abs(len(narrow) - len(joined)) <= 1
    assert narrow[-1] <= spaced[-1]
    if not shape_text:
        assert narrow == spaced
    # Drawn as a space, so the glyph report does not call it missing.
    _, report = engine.render_pdf_with_glyph_report(f"<p>1{NNBSP}2</p>", css)
    assert report == []


def test_png_draws_narrow_no_break_space_like_the_pdf():
    engine = _vellora.PdfEngine(margin=MARGIN)
    css = "p { font-size: 30pt }"
    narrow, nbsp = (engine.render_image_pages(f"<p>1{c}234</p>", css, dpi=72)[0] for c in (NNBSP, NBSP))
    assert narrow == nbsp
