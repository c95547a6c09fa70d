"""Words break where the author allows: at soft hyphens (drawing "-" only there), after the last piece of a word
cut by overflow-wrap or word-break (the text goes on beside it), and content-sized boxes keep a short label on
one line (read back by pdftotext -bbox)."""
import re
import shutil
import subprocess
from pathlib import Path

import pytest

import _vellora
from timing import assert_linear

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

MARGIN = 72.0
WORD = re.compile(r'xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)<')
DEJAVU = Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
GERMAN = "Die Donau&shy;dampf&shy;schiff&shy;fahrts&shy;gesell&shy;schaft hat ihren Sitz in Wien."
GERMAN_LINES = ["Die Donaudampfschiff-", "fahrtsgesellschaft hat", "ihren Sitz in Wien."]
BODY = "body { font-family: Helvetica; font-size: 10pt }"


def words(pdf, tmp_path):
    """(x_min, y_min, x_max, text) of every word pdftotext finds."""
    path = tmp_path / "out.pdf"
    path.write_bytes(pdf)
    out = subprocess.run(["pdftotext", "-bbox", str(path), "-"], capture_output=True, text=True, check=True).stdout
    return [(float(a), float(b), float(c), t) for a, b, c, t in WORD.findall(out)]


def lines(ws):
    """The words grouped into lines by their top, each line its words joined by one space, top to bottom."""
    rows = {}
    for _, y, _, t in ws:
        rows.setdefault(round(y, 1), []).append(t)
    return [" ".join(rows[y]) for y in sorted(rows)]


def plain_text(pdf, tmp_path):
    path = tmp_path / "out.pdf"
    path.write_bytes(pdf)
    return subprocess.run(["pdftotext", str(path), "-"], capture_output=True, text=True, check=True).stdout


def render(html, css=BODY, **options):
    return _vellora.PdfEngine(margin=MARGIN, **options).render_pdf(html, css)


GERMAN_PLACES = {
    "paragraph": f"<p style='width: 110pt'>{GERMAN}</p>",
    "cell": f"<table style='width: 110pt; border-spacing: 0'><tr><td style='padding: 0'>{GERMAN}</td></tr></table>",
    "cell_paragraph": (f"<table style='width: 110pt; border-spacing: 0'><tr><td style='padding: 0'><p>{GERMAN}</p>"
                       "</td></tr></table>"),
    "pre_line": f"<p style='width: 110pt; white-space: pre-line'>{GERMAN}</p>",
}


@pytest.mark.parametrize("place", GERMAN_PLACES)
def test_word_too_wide_is_cut_at_a_soft_hyphen(tmp_path, place):
    ws = words(render(GERMAN_PLACES[place]), tmp_path)
    assert lines(ws) == GERMAN_LINES
    assert max(x1 for _, _, x1, _ in ws) <= MARGIN + 110 + 0.5
    # Once the hyphen at the line's end is taken away, the word reads whole again.
    assert "".join(t for *_, t in ws if "Donau" in t or "fahrts" in t).replace("-", "") == \
        "Donaudampfschifffahrtsgesellschaft"


@pytest.mark.parametrize("html", [
    f"<p style='width: 300pt'>{GERMAN}</p>",
    f"<p style='white-space: nowrap; width: 110pt'>{GERMAN}</p>",
    f"<pre>{GERMAN}</pre>",
    f"<p style='width: 110pt; white-space: pre-wrap'>{GERMAN}</p>",
    f"<table><tr><td style='white-space: nowrap'>{GERMAN}</td></tr></table>",
    "<p class=g></p>",
], ids=["fits_on_one_line", "nowrap", "pre", "pre_wrap", "nowrap_cell", "generated"])
def test_text_that_is_not_cut_shows_no_hyphen(tmp_path, html):
    css = BODY + " .g::before { content: 'Donau\\AD dampf\\AD schiff\\AD fahrts\\AD gesellschaft' }"
    for options in ({}, {"font_files": [str(DEJAVU)], "shape_text": True}):
        if options and not DEJAVU.exists():
            continue
        face = css if not options else css.replace("Helvetica", "'DejaVu Sans'")
        text = plain_text(render(html, face, **options), tmp_path)
        assert "Donaudampfschifffahrtsgesellschaft" in text
        assert "-" not in text and "\u00ad" not in text


def test_soft_hyphen_between_spaces_is_nothing(tmp_path):
    assert lines(words(render("<p>a &shy; b</p>"), tmp_path)) == ["a b"]
    assert lines(words(render("<table><tr><td>a &shy; b</td></tr></table>"), tmp_path)) == ["a b"]


URL = "https://data.example.org/archive/2024/measurements/stations/northern-region/hourly/v3.csv"
DATA = f"Data: {URL} and is described in the README."


@pytest.mark.parametrize("setting", ["overflow-wrap: anywhere", "overflow-wrap: break-word", "word-break: break-all",
                                     "word-wrap: break-word"])
def test_words_after_a_cut_word_join_its_last_piece(tmp_path, setting):
    ws = words(render(f"<p style='width: 330pt; {setting}'>{DATA}</p>"), tmp_path)
    got = lines(ws)
    assert got[0] == "Data:"
    assert got[-1].endswith("v3.csv and is described in the README."), got
    assert "".join(got[1:]).replace(" and is described in the README.", "") == URL
    assert max(x1 for _, _, x1, _ in ws) <= MARGIN + 330 + 0.5


def test_cell_word_cut_then_next_word_joins_it(tmp_path):
    html = ("<div style='width: 30pt'><table style='border-spacing: 0'><tr><td style='padding: 0'>x abcdefgh y</td>"
            "</tr></table></div>")
    got = lines(words(render(html), tmp_path))
    assert got[0] == "x" and len(got) == 3 and got[-1].endswith(" y"), got
    assert "".join(got[1:]).replace(" y", "") == "abcdefgh"


LABELS = ["Total due", "Account holder", "Invoice number", "Invoice date", "Due date", "Payment terms",
          "Customer reference", "Bank account", "Tax number", "Amount paid"]
SIZES = ["9pt", "10.5pt", "13px", "14px", "15px", "16px"]
FAMILIES = {"helvetica": "Helvetica", "times": "serif", "dejavu": "'DejaVu Sans'"}
BOXES = {
    "flex_row": ("<div class=row><div>{}</div><div>x</div></div>", ".row { display: flex; justify-content: "
                 "space-between }"),
    "absolute": ("<div class=slot><div class=abs>{}</div></div>", ".slot { position: relative; height: 3em } "
                 ".abs { position: absolute; left: 0 }"),
    # Percentage padding is taken of the width the box produces, so it does not squeeze the label either.
    "flex_row_padded": ("<div class=row><div class=pad>{}</div><div>x</div></div>", ".row { display: flex; "
                        "justify-content: space-between } .pad { padding: 0 5% }"),
    "absolute_padded": ("<div class=slot><div class='abs pad'>{}</div></div>", ".slot { position: relative; "
                        "height: 3em } .abs { position: absolute; left: 0 } .pad { padding: 0 5% }"),
}


@pytest.mark.parametrize("box", BOXES)
@pytest.mark.parametrize("family", FAMILIES)
@pytest.mark.parametrize("size", SIZES)
def test_labels_stay_on_one_line_at_their_own_width(tmp_path, box, family, size):
    options = {}
    if family == "dejavu":
        if not DEJAVU.exists():
            pytest.skip("needs DejaVu Sans (fonts-dejavu-core)")
        options = {"font_files": [str(DEJAVU)]}
    item, css = BOXES[box]
    html = "".join(item.format(label) for label in LABELS)
    ws = words(render(html, f"body {{ font-family: {FAMILIES[family]}; font-size: {size} }} {css}", **options),
               tmp_path)
    shown = [line.removesuffix(" x") for line in lines(ws)]
    assert shown == LABELS


def soft_word(n):
    return "&shy;".join("ab" for _ in range(n // 2))


@pytest.mark.parametrize("make", [
    lambda n: f"<p>{soft_word(n)}</p>",
    lambda n: f"<p style='overflow-wrap: anywhere'>{soft_word(n)}</p>",
    lambda n: f"<table><tr><td>{soft_word(n)}</td></tr></table>",
    lambda n: "<p>" + "&shy;" * n + "</p>",
], ids=["word", "word_anywhere", "cell_word", "soft_hyphens_only"])
def test_huge_soft_hyphen_inputs_are_linear(make):
    assert_linear(make, 10_000, _vellora.PdfEngine())


@pytest.mark.parametrize("html", [f"<p>{soft_word(100_000)}</p>",
                                  f"<table><tr><td>{soft_word(100_000)}</td></tr></table>"],
                         ids=["paragraph", "cell"])
def test_huge_soft_hyphen_word_keeps_every_character(tmp_path, html):
    ws = words(render(html), tmp_path)
    assert all(t.endswith("-") for *_, t in ws[:-1])
    assert "".join(t.removesuffix("-") for *_, t in ws) == "ab" * 50_000
