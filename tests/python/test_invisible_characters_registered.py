"""Invisible characters (joiners, direction marks, byte-order marks, variation selectors, tags ...) in a registered
font take no glyph and leave no text in the ToUnicode map, shaped or not; they are never missing glyphs; and in a
kept-space line they take no tab column. The Hangul fillers, which the shaper keeps, take the room they are
measured with, shaped or not."""
import re
import shutil
import time
import zlib
from pathlib import Path

import pytest

import _vellora
from pdf_words import words, words_on_pages
from pixels import png_rgba

DEJAVU = Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
LIBERATION = next((p for p in (Path("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"),
                               Path("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"))
                   if p.exists()), None)
CSS = "p { font-family: 'DejaVu Sans'; font-size: 24pt }"
needs_dejavu = pytest.mark.skipif(not DEJAVU.exists(), reason="needs DejaVu Sans")
needs_pdftotext = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

# Unicode's Default_Ignorable_Code_Point, the soft hyphen aside.
INVISIBLE_RANGES = [(0x034F, 0x034F), (0x061C, 0x061C), (0x115F, 0x1160), (0x17B4, 0x17B5), (0x180B, 0x180F),
                    (0x200B, 0x200F), (0x202A, 0x202E), (0x2060, 0x206F), (0x3164, 0x3164), (0xFE00, 0xFE0F),
                    (0xFEFF, 0xFEFF), (0xFFA0, 0xFFA0), (0xFFF0, 0xFFF8), (0x1BCA0, 0x1BCA3), (0x1D173, 0x1D17A),
                    (0xE0000, 0xE0FFF)]


def invisible(c):
    return any(a <= ord(c) <= b for a, b in INVISIBLE_RANGES)


def visible(text):
    return "".join(c for c in text if not invisible(c))


def streams(pdf):
    """Every stream's data, inflated when it is compressed."""
    for m in re.finditer(rb"(?<!end)stream\r?\n", pdf):
        data = pdf[m.end():pdf.index(b"endstream", m.end())]
        try:
            yield zlib.decompress(data)
        except zlib.error:
            yield data


def to_unicode_maps(pdf):
    """Each ToUnicode CMap parsed: glyph id to its text."""
    maps = []
    for data in streams(pdf):
        if b"beginbfchar" not in data:
            continue
        entries = {}
        for block in re.findall(rb"beginbfchar\n(.*?)endbfchar", data, re.S):
            for glyph, units in re.findall(rb"<([0-9A-F]{4})> <([0-9A-F]*)>", block):
                entries[int(glyph, 16)] = bytes.fromhex(units.decode()).decode("utf-16-be")
        maps.append(entries)
    return maps


def drawn_glyphs(pdf):
    """The glyph ids of every string shown (Tj and TJ), in content order."""
    out = []
    for data in streams(pdf):
        for line in data.split(b"\n"):
            if line.endswith((b" Tj", b" TJ")):
                for hexes in re.findall(rb"<([0-9A-F]*)>", line):
                    out += [int(hexes[i:i + 4], 16) for i in range(0, len(hexes), 4)]
    return out


CASES = ["Word\u2060joiner", "ab\u200ccd", "ef\u200dgh", "mn\ufeffop", "\ufeffLead", "ij\u200fkl", "a\u2066bc\u2069d",
         "tag\U000e0041s", "Brand\u00a9\ufe0f and Brand\u00a9"]


@needs_dejavu
@needs_pdftotext
@pytest.mark.parametrize("shape", [True, False], ids=["shaped", "unshaped"])
@pytest.mark.parametrize("text", CASES, ids=[c.encode("unicode_escape").decode() for c in CASES])
def test_no_glyph_and_no_text(tmp_path, text, shape):
    engine = _vellora.PdfEngine(font_files=[str(DEJAVU)], shape_text=shape)
    html, plain = f"<p>{text}</p>", f"<p>{visible(text)}</p>"
    pdf, report = engine.render_pdf_with_glyph_report(html, CSS)
    assert [w[0] for w in words(pdf, tmp_path)] == visible(text).split()
    maps = to_unicode_maps(pdf)
    assert maps and not [t for m in maps for t in m.values() if any(invisible(c) for c in t)]
    assert all(t for m in maps for t in m.values())
    expected = engine.render_pdf(plain, CSS)
    assert drawn_glyphs(pdf) == drawn_glyphs(expected)
    assert to_unicode_maps(pdf) == to_unicode_maps(expected)
    assert report == []
    assert engine.render_image_pages(html, CSS, dpi=36) == engine.render_image_pages(plain, CSS, dpi=36)


@needs_dejavu
@needs_pdftotext
@pytest.mark.skipif(LIBERATION is None, reason="needs Liberation Sans")
@pytest.mark.parametrize("shape", [True, False], ids=["shaped", "unshaped"])
def test_first_font_lacking_the_character(tmp_path, shape):
    # Liberation Sans lacks U+2060, which DejaVu Sans draws: the fallback run it makes draws nothing.
    engine = _vellora.PdfEngine(font_files=[str(LIBERATION), str(DEJAVU)], shape_text=shape)
    css = "p { font-family: 'Liberation Sans', 'DejaVu Sans' }"
    pdf, report = engine.render_pdf_with_glyph_report("<p>Word\u2060joiner a<b>\u2060</b>b</p>", css)
    found = words(pdf, tmp_path)
    assert [w[0] for w in found] == ["Wordjoiner", "ab"]
    assert report == []


@needs_dejavu
def test_joiners_and_selectors_still_choose_glyphs():
    engine = _vellora.PdfEngine(font_files=[str(DEJAVU)])

    def glyphs(text):
        return drawn_glyphs(engine.render_pdf(f"<p>{text}</p>", CSS))

    # A non-joiner between two Arabic letters gives the isolated forms, as a space does, without the space glyph.
    first, _, second = glyphs("\u0628 \u0628")
    assert glyphs("\u0628\u200c\u0628") == [first, second] != glyphs("\u0628\u0628")
    # A joiner between lam and alef keeps their joining forms (not the isolated ones a space gives) without
    # making the lam-alef ligature.
    joined = glyphs("\u0644\u200d\u0627")
    assert len(joined) == 2 and joined != glyphs("\u0644\u0627")
    first, _, second = glyphs("\u0644 \u0627")
    assert joined != [first, second]
    assert glyphs("\u2764\ufe0f") == glyphs("\u2764")


@needs_pdftotext
@pytest.mark.parametrize("mark", ["\u2060", "\ufeff", "\u200e"], ids=["word_joiner", "byte_order_mark", "lrm"])
def test_tab_stops_in_courier_ignore_the_character(tmp_path, mark):
    engine = _vellora.PdfEngine()
    pdf = engine.render_pdf(f"<pre>ab{mark}cd\tX\nabcd\tY</pre>", "pre { font-family: Courier }")
    found = {w[0]: w[1] for w in words(pdf, tmp_path)}
    assert found["X"] == pytest.approx(found["Y"], abs=0.01)


# Characters the shaper removes leave the words around them whole; the fillers it keeps take their room, so each "x"
# and "y" after one lands far beyond the page's right edge.
HUNDRED_THOUSAND = {
    "shaped": (True, "\u2060", "\u200d", lambda i: f"w{i}xy"),
    "unshaped": (False, "\u2060", "\u200d", lambda i: f"w{i}xy"),
    "fillers_unshaped": (False, "\u3164", "\uffa0", lambda i: f"w{i}"),
}


@needs_dejavu
@needs_pdftotext
@pytest.mark.parametrize("shape, first, second, word", HUNDRED_THOUSAND.values(), ids=HUNDRED_THOUSAND.keys())
def test_hundred_thousand_invisible_characters(tmp_path, shape, first, second, word):
    engine = _vellora.PdfEngine(font_files=[str(DEJAVU)], shape_text=shape)

    def html(n):
        # A run of them alone between two words, and the same number spread inside 200 words.
        spread = " ".join(f"w{i}" + first * (n // 400) + "x" + second * (n // 400) + "y" for i in range(200))
        return f"<p>start {first * n} end</p><p>{spread}</p>"

    def timed(n):
        start = time.monotonic()
        pdf = engine.render_pdf(html(n), CSS)
        pages = engine.render_image_pages(html(n), CSS, dpi=36)
        return time.monotonic() - start, pdf, pages

    small, _, _ = timed(25_000)
    large, pdf, pages = timed(100_000)
    assert large < small * 8 + 1.0
    found = words_on_pages(pdf, tmp_path)
    assert [w[0] for page in found for w in page] == ["start", "end"] + [word(i) for i in range(200)]
    assert len(pages) == len(found)


def right_ink_edge(png):
    """The x, in pixels, where the right-most column holding dark ink ends."""
    width, _, rows = png_rgba(png)
    return 1 + max(x for row in rows for x in range(width) if row[4 * x + 3] > 128 and max(row[4 * x:4 * x + 3]) < 160)


# Hangul fillers the shaper keeps with their glyph's room (DejaVu Sans lacks them: glyph 0's), then characters it
# removes.
RIGHT_ALIGNED = ["A\u3164B1Z", "A\u115fB1Z", "A\uffa0B1Z", "A\u2060B1Z", "A\u200bB1Z"]


@needs_dejavu
@needs_pdftotext
@pytest.mark.parametrize("shape", [True, False], ids=["shaped", "unshaped"])
@pytest.mark.parametrize("text", RIGHT_ALIGNED, ids=[c.encode("unicode_escape").decode() for c in RIGHT_ALIGNED])
def test_right_aligned_text_ends_at_the_edge(tmp_path, text, shape):
    # Drawn with the room measuring gave each character, the line ends at the right margin in the PDF and the PNG.
    engine = _vellora.PdfEngine(page_width=300, page_height=100, margin=20, font_files=[str(DEJAVU)],
                                shape_text=shape)
    html, css = f"<p>{text}</p>", "p { font-family: 'DejaVu Sans'; text-align: right; margin: 0 }"
    pdf, report = engine.render_pdf_with_glyph_report(html, css)
    assert max(w[3] for w in words(pdf, tmp_path)) == pytest.approx(280.0, abs=0.5)
    assert abs(right_ink_edge(engine.render_image_pages(html, css, dpi=72)[0]) - 280) <= 1
    assert report == []
