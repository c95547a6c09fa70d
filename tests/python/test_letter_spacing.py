"""Letter-spaced text in a registered font is measured as it is drawn, letter by letter: its lines stay inside their
box, in cells and auto tables too, and right-aligned lines end flush. Read back with pdftotext -bbox (spaced text
may extract as single letters, so each token's right edge is checked against its box)."""
import shutil
from pathlib import Path

import pytest

import _vellora
from pdf_words import words, words_on_pages
from timing import assert_linear

DEJAVU = Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")

pytestmark = [pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext"),
              pytest.mark.skipif(not DEJAVU.exists(), reason="needs DejaVu Sans (fonts-dejavu-core)")]

PAGE = "@page { size: 300pt 600pt; margin: 20pt } p, div { margin: 0 } table { border-spacing: 0 } td { padding: 0 }"
SANS = "body { font-family: 'DejaVu Sans'; font-size: 10pt }"
LEFT = 20.0
SLACK = 0.5
# Forty words with kerned pairs.
TEXT = ("AVAV Tyre WAVE office Yacht LTA TYTY quarterly figures were reviewed by the committee and found consistent "
        "with earlier estimates of growth AVATAR VAT ToTo We Yo layout engine page frame paragraph report AWAY "
        "Tomorrow Vault Wyvern LYT AVA TAV")
# The box each shape gives its text: where its right edge lies.
BOXES = {
    "box": ("<div style='width: 150pt; white-space: {ws}; text-align: {align}; letter-spacing: {ls}pt'>{text}</div>",
            LEFT + 150),
    "cell": ("<table style='width: 150pt; table-layout: fixed'><tr><td style='white-space: {ws}; text-align: {align};"
             " letter-spacing: {ls}pt'>{text}</td></tr></table>", LEFT + 150),
}


def render(html, css=SANS):
    return _vellora.PdfEngine(font_files=[str(DEJAVU)]).render_pdf(html, PAGE + css)


def reading_order(ws):
    """The tokens from the top down and from left to right (pdftotext reads a column of lines block by block)."""
    return sorted(ws, key=lambda w: (round(w[2], 1), w[1]))


@pytest.mark.parametrize("ls", [1, 2, 3])
@pytest.mark.parametrize("align", ["left", "right", "center"])
@pytest.mark.parametrize("ws", ["normal", "pre-wrap"])
@pytest.mark.parametrize("shape", BOXES)
def test_lines_stay_inside_their_box(tmp_path, ls, align, ws, shape):
    html, right = BOXES[shape]
    found = words(render(html.format(ws=ws, align=align, ls=ls, text=TEXT)), tmp_path)
    assert "".join(w[0] for w in found) == TEXT.replace(" ", "")
    assert max(w[3] for w in found) <= right + SLACK
    assert min(w[1] for w in found) >= LEFT - SLACK
    if align == "right":
        # Every line ends at the box's edge.
        ends = {}
        for text, _, top, x_max, _ in found:
            ends[round(top, 1)] = max(ends.get(round(top, 1), 0.0), x_max)
        assert all(abs(end - right) <= SLACK for end in ends.values()), ends


@pytest.mark.parametrize("ls", [1, 2, 3])
@pytest.mark.parametrize("ws", ["normal", "pre-wrap"])
def test_auto_table_columns_hold_their_text(tmp_path, ls, ws):
    # The second column holds digits only, so a token with both letters and digits would have run across.
    digits = " ".join(str(1000 + 37 * k) for k in range(40))
    html = (f"<table style='letter-spacing: {ls}pt; white-space: {ws}'><tr><td>{TEXT}</td><td>{digits}</td></tr>"
            "</table>")
    found = words(render(html), tmp_path)
    letters = [w for w in found if not any(ch.isdigit() for ch in w[0])]
    numbers = [w for w in found if all(ch.isdigit() for ch in w[0])]
    assert len(letters) + len(numbers) == len(found)
    assert "".join(w[0] for w in reading_order(numbers)) == digits.replace(" ", "")
    assert max(w[3] for w in letters) <= min(w[1] for w in numbers) + SLACK
    assert max(w[3] for w in found) <= 280 + SLACK


@pytest.mark.parametrize("ls", [1, 2])
def test_right_aligned_kerned_pairs_end_flush(tmp_path, ls):
    html = (f"<div style='width: 250pt; white-space: nowrap; text-align: right; letter-spacing: {ls}pt'>"
            "AVAVAV TYTYTY WAWAWA LTLTLT</div>")
    found = words(render(html), tmp_path)
    assert abs(max(w[3] for w in found) - (LEFT + 250)) <= SLACK


def test_a_stack_drawn_in_dejavu_follows_dejavu(tmp_path):
    html = f"<div style='width: 150pt; letter-spacing: 2pt; text-align: right'>{TEXT}</div>"
    stacked = words(render(html, "body { font-family: Helvetica, 'DejaVu Sans'; font-size: 10pt }"), tmp_path)
    assert stacked == words(render(html), tmp_path)


@pytest.mark.parametrize("html", [
    "<div style='width: 150pt; word-break: break-all; letter-spacing: 3pt'>{text}</div>",
    "<table style='width: 150pt; table-layout: fixed'><tr><td style='letter-spacing: 3pt'>WAREHOUSEWAREHOUSEWAREHOUSE "
    "{text}</td></tr></table>",
], ids=["break-all", "long-word-in-cell"])
def test_cut_words_stay_inside_at_3pt(tmp_path, html):
    found = words(render(html.format(text="AVAVAVAVAVAVAVAVAVAV " + TEXT)), tmp_path)
    assert max(w[3] for w in found) <= LEFT + 150 + SLACK


def test_no_spacing_gives_the_same_bytes():
    html = f"<p>{TEXT}</p><table><tr><td>{TEXT}</td><td>{TEXT}</td></tr></table>"
    assert render(html, SANS + " p, td { letter-spacing: 0 }") == render(html)


@pytest.mark.parametrize("ls", [-5, 0.5, 50])
def test_hostile_spacings_keep_every_word_once(tmp_path, ls):
    text = " ".join(f"w{k}" for k in range(2000))
    pages = words_on_pages(render(f"<p style='letter-spacing: {ls}pt'>{text}</p>"), tmp_path)
    assert pages
    if ls > 0:
        assert "".join(w[0] for page in pages for w in reading_order(page)) == text.replace(" ", "")
        assert max(w[3] for page in pages for w in page) <= 280 + SLACK


def test_widely_spaced_paragraph_lays_out_in_linear_time():
    def make_html(n):
        return "<p>" + " ".join(f"layout{k % 97}" for k in range(n)) + "</p>"
    assert_linear(make_html, 2000, _vellora.PdfEngine(font_files=[str(DEJAVU)]),
                  css="p { font-family: 'DejaVu Sans'; letter-spacing: 50pt }", scale=10)
