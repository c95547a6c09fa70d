"""Default-ignorable characters (zero-width space, joiners, direction marks, bidi controls, variation selectors,
fillers, tags and the rest of Unicode's set, the soft hyphen aside) draw nothing in the standard fonts and for font
names no registered font answers to: no "?", no room, nothing lossy; a registered font draws them as it always did."""
import shutil
from pathlib import Path

import pytest

import _vellora
from pdf_streams import inflated_streams
from pdf_words import words

# The first and last character of each range of the set, and the format characters between them.
INVISIBLE = ["\u034f", "\u061c", "\u115f", "\u1160", "\u17b4", "\u17b5", "\u180b", "\u180f",
             "\u200b", "\u200c", "\u200d", "\u200e", "\u200f", "\u202a", "\u202b", "\u202c", "\u202d", "\u202e",
             "\u2060", "\u2066", "\u2067", "\u2068", "\u2069", "\u206f", "\u3164", "\ufe00", "\ufe0f", "\ufeff",
             "\uffa0", "\ufff0", "\ufff8", "\U0001bca0", "\U0001bca3", "\U0001d173", "\U0001d17a", "\U000e0000",
             "\U000e0fff"]
IDS = [f"U+{ord(c):04X}" for c in INVISIBLE]
DEJAVU = Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
MARGIN = 72
# Standard fonts by name, and names no registered font answers to (drawn as standard fonts).
FAMILIES = {"standard": "td { font-family: Times-Roman } p { font-family: Courier }",
            "unregistered": "td { font-family: Arial } p { font-family: 'No Such Face' }"}


def between_words(c):
    # Glued to both words, and after a space before the next one.
    return f"<p>zero{c}width and left {c}right</p><table><tr><td>cell{c}text</td></tr></table>"


@pytest.mark.parametrize("css", FAMILIES.values(), ids=FAMILIES.keys())
@pytest.mark.parametrize("c", INVISIBLE, ids=IDS)
def test_standard_fonts_draw_nothing_and_take_no_room(tmp_path, c, css):
    log = tmp_path / "debug.log"
    engine = _vellora.PdfEngine(margin=MARGIN, debug=True, debug_out=str(log))
    pdf, report = engine.render_pdf_with_glyph_report(between_words(c), css)
    # The same bytes as without the character: nothing drawn, every word where it was.
    assert pdf == engine.render_pdf(between_words(""), css)
    assert b"?" not in b"".join(w for w in inflated_streams(pdf).split(b"\n") if w.endswith(b" Tj"))
    assert report == []
    del engine  # the log's last lines go out as the engine goes
    assert "pdf.winansi.lossy" not in log.read_text()


@pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")
@pytest.mark.parametrize("css", FAMILIES.values(), ids=FAMILIES.keys())
def test_gap_between_words_as_without_the_character(tmp_path, css):
    engine = _vellora.PdfEngine(margin=MARGIN)
    plain = words(engine.render_pdf("<p>left right</p>", css), tmp_path)
    for c in INVISIBLE:
        assert words(engine.render_pdf(f"<p>left{c} right</p>", css), tmp_path) == plain, f"U+{ord(c):04X}"


@pytest.mark.parametrize("family", ["Times-Roman", "Arial"], ids=["standard", "unregistered_name"])
def test_symbol_with_a_variation_selector_prints_the_symbol(family):
    engine = _vellora.PdfEngine(margin=MARGIN)
    pdf = engine.render_pdf("<p>Brand\u00a9\ufe0f</p>", f"p {{ font-family: {family} }}")
    assert b"(Brand\\251) Tj" in inflated_streams(pdf)


@pytest.mark.parametrize("css", FAMILIES.values(), ids=FAMILIES.keys())
def test_png_pages_draw_nothing_in_standard_fonts(css):
    engine = _vellora.PdfEngine(margin=MARGIN)
    css += " p { font-size: 30pt }"
    plain = engine.render_image_pages(between_words(""), css, dpi=36)
    for c in INVISIBLE:
        assert engine.render_image_pages(between_words(c), css, dpi=36) == plain, f"U+{ord(c):04X}"


@pytest.mark.skipif(not DEJAVU.exists(), reason="needs DejaVu Sans")
def test_registered_simple_font_still_shows_a_question_mark(tmp_path):
    # Without Unicode support a registered font is written in WinAnsi, and keeps replacing what it cannot hold (the
    # zero-width space alone is left out of every line, as a break point).
    log = tmp_path / "debug.log"
    engine = _vellora.PdfEngine(margin=MARGIN, font_files=[str(DEJAVU)], unicode_support=False, debug=True,
                                debug_out=str(log))
    pdf = engine.render_pdf("<p>zero\u2060width zero\u200bspace</p>", "p { font-family: 'DejaVu Sans' }")
    assert b"(zero?width zerospace) Tj" in inflated_streams(pdf)
    del engine
    assert '"pdf.winansi.lossy":1' in log.read_text()


@pytest.mark.skipif(not DEJAVU.exists(), reason="needs DejaVu Sans")
def test_unshaped_header_in_an_unregistered_name_leaves_fillers_no_room():
    # No registered font answers to the name: the PDF writes the header as a standard font, and the PNG draws it
    # with the host's DejaVu Sans glyph by glyph, leaving out the fillers as the PDF does.
    def outputs(text):
        engine = _vellora.PdfEngine(margin=MARGIN, shape_text=False, header_first=text,
                                    header_font_name="DejaVu Sans", header_font_size=30)
        return engine.render_pdf("<p>x</p>", ""), engine.render_image_pages("<p>x</p>", "", dpi=36)

    plain = outputs("leftright")
    for c in ["\u115f", "\u3164", "\uffa0", "\U0001bca0", "\u2060"]:
        assert outputs(f"left{c}right") == plain, f"U+{ord(c):04X}"
