"""Words break after a hyphen between two letters (keeping it) and at any soft hyphen (drawing "-") where they meet a
line's end, never after a hyphen next to a digit or at a word's end, and ask for the width of their widest part
only: boxes, flex cards and squeezed tables keep such words inside (read back by pdftotext -bbox)."""
import shutil
from pathlib import Path

import pytest

import _vellora
from pdf_words import words
from timing import assert_linear

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

MARGIN = 72.0
MM = 72 / 25.4
DEJAVU = Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
FLAT = "p, div { margin: 0 } table { border-spacing: 0 } td { padding: 0 }"
SANS = "body { font-family: 'DejaVu Sans'; font-size: 12pt } " + FLAT
HELVETICA = "body { font-family: Helvetica; font-size: 10pt } " + FLAT


def render(html, css=SANS):
    options = {"font_files": [str(DEJAVU)]} if "DejaVu" in css else {}
    if options and not DEJAVU.exists():
        pytest.skip("needs DejaVu Sans (fonts-dejavu-core)")
    return _vellora.PdfEngine(margin=MARGIN, **options).render_pdf(html, css)


def lines(ws):
    """The words grouped into lines by their top, each line its words joined by one space, top to bottom."""
    rows = {}
    for text, _, y, _, _ in ws:
        rows.setdefault(round(y, 1), []).append(text)
    return [" ".join(rows[y]) for y in sorted(rows)]


NAME = "Dr. Annegret Müller-Lüdenscheidt-Oberhausen"


NAME_PLACES = {
    "box": f"<div style='width: 40mm'>{NAME}</div>",
    "cell": f"<table style='width: 40mm'><tr><td>{NAME}</td></tr></table>",
    "cell_paragraph": f"<table style='width: 40mm'><tr><td><p>{NAME}</p></td></tr></table>",
}


@pytest.mark.parametrize("place", NAME_PLACES)
def test_a_hyphenated_name_breaks_after_its_hyphens(tmp_path, place):
    ws = words(render(NAME_PLACES[place]), tmp_path)
    assert lines(ws) == ["Dr. Annegret", "Müller-", "Lüdenscheidt-", "Oberhausen"]
    assert max(w[3] for w in ws) <= MARGIN + 40 * MM + 0.01


def test_a_flex_card_keeps_its_width(tmp_path):
    html = ("<div style='display: flex; width: 132mm'><div style='width: 66mm; font-size: 17pt'>"
            "Schwarzenbach-Oberhollenzer</div><div style='width: 66mm'>Zweite Karte</div></div>")
    ws = words(render(html), tmp_path)
    assert [w[0] for w in ws] == ["Schwarzenbach-", "Oberhollenzer", "Zweite", "Karte"]
    assert max(w[3] for w in ws[:2]) < MARGIN + 66 * MM
    # The sibling starts where a 66 mm card ends.
    assert ws[2][1] == pytest.approx(MARGIN + 66 * MM, abs=0.1)


def test_a_squeezed_table_breaks_after_the_hyphen(tmp_path):
    html = ("<table style='width: 250pt'><tr><td>Donaudampfschifffahrts-Gesellschaft</td><td>Betrag 1.234,00</td>"
            "</tr></table>")
    ws = words(render(html), tmp_path)
    assert [w[0] for w in ws] == ["Donaudampfschifffahrts-", "Gesellschaft", "Betrag", "1.234,00"]
    # No word of the first column runs into the second.
    assert max(w[3] for w in ws[:2]) <= ws[2][1]


@pytest.mark.parametrize("html", [
    "<div style='width: 40pt'>Az. 2024-118833 bei -5 Grad x-5 ab- a--b</div>",
    "<table style='width: 90pt'><tr><td>Az. 2024-118833 bei -5 Grad x-5 ab- a--b</td></tr></table>",
], ids=["box", "cell"])
def test_hyphens_next_to_digits_or_word_ends_never_break(tmp_path, html):
    texts = [w[0] for w in words(render(html), tmp_path)]
    for word in ("2024-118833", "-5", "x-5", "ab-", "a--b"):
        assert word in texts


SOFT = ("Die Haupt&shy;bahn&shy;hofs&shy;vor&shy;platz&shy;neu&shy;ge&shy;stal&shy;tung ist in jedem Fall "
        "schriftlich zu beantragen.")
GERMAN = "Die Donau&shy;dampf&shy;schiff&shy;fahrts&shy;gesell&shy;schaft hat ihren Sitz in Wien."


@pytest.mark.parametrize("html", [
    f"<p style='width: 175pt'>{SOFT}</p>",
    f"<table style='width: 175pt'><tr><td>{SOFT}</td></tr></table>",
], ids=["paragraph", "cell"])
def test_a_soft_hyphen_fills_the_line_before_it(tmp_path, html):
    ws = words(render(html, HELVETICA), tmp_path)
    assert lines(ws) == ["Die Hauptbahnhofsvorplatzneugestal-", "tung ist in jedem Fall schriftlich zu", "beantragen."]
    assert max(w[3] for w in ws) <= MARGIN + 175 + 0.01


def test_a_word_too_wide_for_its_line_keeps_its_cut(tmp_path):
    ws = words(render(f"<p style='width: 110pt'>{GERMAN}</p>", HELVETICA), tmp_path)
    assert lines(ws) == ["Die Donaudampfschiff-", "fahrtsgesellschaft hat", "ihren Sitz in Wien."]


def test_each_part_too_wide_for_the_box_stands_on_its_own_line(tmp_path):
    ws = words(render("<div style='width: 50pt'>Müller-Lüdenscheidt-Oberhausen-Schwarzenbach</div>"), tmp_path)
    assert lines(ws) == ["Müller-", "Lüdenscheidt-", "Oberhausen-", "Schwarzenbach"]
    assert all(w[1] == pytest.approx(MARGIN) for w in ws)


SOFT_PARTS = "Donau&shy;dampf&shy;schiff&shy;fahrt"


# Every part is wider than 24 pt and two parts are wider than 50 pt; a narrower cell would cut them by width.
@pytest.mark.parametrize("html", [
    f"<div style='width: 24pt'>{SOFT_PARTS}</div>",
    f"<div style='display: flex'><div style='width: 24pt'>{SOFT_PARTS}</div><div>x</div></div>",
    f"<ul><li style='width: 24pt'>{SOFT_PARTS}</li></ul>",
    f"<table style='width: 50pt'><tr><td>{SOFT_PARTS}</td></tr></table>",
    f"<table style='width: 50pt'><tr><td><p>{SOFT_PARTS}</p></td></tr></table>",
], ids=["box", "flex_item", "li", "cell", "cell_paragraph"])
def test_each_soft_hyphen_part_too_wide_for_the_box_stands_on_its_own_line(tmp_path, html):
    ws = [w for w in words(render(html), tmp_path) if w[0] not in ("x", "\u2022")]
    assert lines(ws) == ["Donau-", "dampf-", "schiff-", "fahrt"]
    # Each part starts the line at the same place.
    assert len({round(w[1], 2) for w in ws}) == 1


def test_an_address_cut_anywhere_still_breaks_after_its_hyphen(tmp_path):
    html = ("<div style='width: 119pt; font-size: 8pt; overflow-wrap: anywhere'>"
            "Kontakt: schadensmeldung.kraftfahrzeug@allgemeine-versicherung.de</div>")
    got = lines(words(render(html), tmp_path))
    assert got[0] == "Kontakt:"
    assert got[-2].endswith("@allgemeine-")
    assert got[-1] == "versicherung.de"
    assert "".join(got[1:]) == "schadensmeldung.kraftfahrzeug@allgemeine-versicherung.de"


PARTS_TOO_WIDE = "-".join(["abcde"] * 10_000)


@pytest.mark.parametrize("html", [f"<div style='width: 20pt'>{PARTS_TOO_WIDE}</div>",
                                  f"<table style='width: 20pt'><tr><td>{PARTS_TOO_WIDE}</td></tr></table>"],
                         ids=["box", "cell"])
def test_a_huge_word_of_parts_too_wide_for_the_box_keeps_every_character(tmp_path, html):
    ws = words(render(html, HELVETICA), tmp_path)
    assert len(ws) >= 10_000
    assert "".join(w[0] for w in ws) == PARTS_TOO_WIDE


HYPHENATED = "ab-" * 33_334


@pytest.mark.parametrize("html", [f"<p>{HYPHENATED}</p>", f"<table><tr><td>{HYPHENATED}</td></tr></table>"],
                         ids=["paragraph", "cell"])
def test_a_huge_hyphenated_word_keeps_every_character(tmp_path, html):
    ws = words(render(html, HELVETICA), tmp_path)
    assert len(ws) > 1
    assert "".join(w[0] for w in ws) == HYPHENATED


def test_alternating_soft_hyphens_and_hyphens_keep_every_hyphen(tmp_path):
    ws = words(render("<p>" + "&shy;-" * 50_000 + "</p>", HELVETICA), tmp_path)
    # Every line but the last ends in a "-" the soft hyphen adds.
    assert "".join(w[0][:-1] for w in ws[:-1]) + ws[-1][0] == "-" * 50_000


def test_a_long_paragraph_one_word_in_seven_hyphenated(tmp_path):
    text = " ".join("well-known" if i % 7 == 6 else "word" for i in range(300_000))
    ws = words(render(f"<p>{text}</p>", HELVETICA), tmp_path)
    assert "".join(w[0] for w in ws) == text.replace(" ", "")


@pytest.mark.parametrize("make", [
    lambda n: "<p>" + "ab-" * (n // 3) + "</p>",
    lambda n: "<table><tr><td>" + "ab-" * (n // 3) + "</td></tr></table>",
    lambda n: "<p>" + "&shy;-" * (n // 2) + "</p>",
    lambda n: "<p>" + " ".join("well-known" if i % 7 == 6 else "word" for i in range(n // 5)) + "</p>",
], ids=["word", "cell_word", "soft_and_hyphens", "paragraph"])
def test_hyphenated_inputs_are_linear(make):
    assert_linear(make, 10_000, _vellora.PdfEngine())
