"""Kept white space wraps where the author allows it: `pre-wrap` and `break-spaces` lines wrap at spaces and soft
hyphens, keep their runs of spaces and line feeds, and hang the spaces where a line ends; `<wbr>` and U+200B are break
points that draw nothing. Read back with pdftotext -bbox, in the standard fonts and a registered one."""
import shutil
from pathlib import Path

import pytest

import _vellora
from pdf_words import words, words_on_pages
from timing import assert_linear

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

DEJAVU = Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
DEJAVU_MONO = Path("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf")  # has no U+200B
PAGE = "@page { size: 300pt 600pt; margin: 20pt } p, div { margin: 0 } table { border-spacing: 0 } td { padding: 0 }"
FONTS = {
    "standard": "body { font-family: Helvetica; font-size: 10pt }",
    "registered": "body { font-family: 'DejaVu Sans'; font-size: 10pt }",
}
NOTES = ("Deliver to the back door of the warehouse, the one facing the river.\n"
         "Call    Anna before noon: the gate code changes every week and this note is much longer than one line.\n"
         "\n"
         "Thank you!")
LEFT = 20.0
# Where the text may reach: the page's frame, or a 150 pt cell.
PLACES = {
    "page": ("<p style='white-space: {ws}; text-align: {align}'>{text}</p>", 280.0),
    "cell": ("<table style='width: 150pt'><tr><td style='white-space: {ws}; text-align: {align}'>{text}</td></tr>"
             "</table>", 170.0),
}


def engine(font):
    if font == "registered":
        if not DEJAVU.exists():
            pytest.skip("needs DejaVu Sans (fonts-dejavu-core)")
        return _vellora.PdfEngine(font_files=[str(DEJAVU)])
    return _vellora.PdfEngine()


def render(font, html, css=""):
    return engine(font).render_pdf(html, PAGE + FONTS[font] + css)


def rows(ws):
    """The words grouped into lines by their top: (top, [(text, x_min, x_max), ...]) from the top down."""
    by_top = {}
    for text, x0, y0, x1, _ in ws:
        by_top.setdefault(round(y0, 1), []).append((text, x0, x1))
    return sorted(by_top.items())


@pytest.mark.parametrize("font", FONTS)
@pytest.mark.parametrize("place", PLACES)
@pytest.mark.parametrize("ws", ["pre-wrap", "break-spaces"])
def test_notes_wrap_inside_the_frame_keeping_their_spaces_and_line_feeds(tmp_path, font, place, ws):
    html, right = PLACES[place]
    found = words(render(font, html.format(ws=ws, align="left", text=NOTES)), tmp_path)
    # Every word once, whole, in order, inside the frame.
    assert [w[0] for w in found] == NOTES.split()
    assert all(LEFT - 0.01 <= w[1] and w[3] <= right + 0.01 for w in found), found
    lines = rows(found)
    assert len(lines) > 4  # wrapped
    starts = [ws_[0][0] for _, ws_ in lines]
    assert starts[0] == "Deliver" and "Call" in starts and starts[-1] == "Thank"
    # The empty line is kept: the last line sits two steps below the one before it.
    steps = [b[0] - a[0] for a, b in zip(lines, lines[1:])]
    assert steps[-1] == pytest.approx(2 * steps[0], abs=0.2)
    # The run of four spaces stays inside its line.
    call = next(ws_ for _, ws_ in lines if ws_[0][0] == "Call")
    gap = call[1][1] - call[0][2]
    space = 2.78 if font == "standard" else 3.18
    assert gap == pytest.approx(4 * space, abs=0.3)


@pytest.mark.parametrize("font", FONTS)
@pytest.mark.parametrize("place", PLACES)
def test_right_aligned_lines_end_flush_at_the_edge(tmp_path, font, place):
    html, right = PLACES[place]
    found = words(render(font, html.format(ws="pre-wrap", align="right", text=NOTES)), tmp_path)
    assert [w[0] for w in found] == NOTES.split()
    for _, line in rows(found):
        assert line[-1][2] == pytest.approx(right, abs=0.3), line


def test_a_pre_and_a_nowrap_paragraph_still_run_on(tmp_path):
    text = "a line of kept text that is much wider than the page it is drawn on, running on"
    for html in (f"<pre>{text}</pre>", f"<p style='white-space: nowrap'>{text}</p>"):
        found = words(render("standard", html), tmp_path)
        assert len(rows(found)) == 1
        assert found[-1][3] > 280


def test_a_pre_wrap_flex_item_shrinks_like_normal_text(tmp_path):
    text = "notes that a customer typed in a form, long enough to need several lines here"
    column = "<div>a column of words beside it</div>"

    def layout(ws):
        html = f"<div style='display: flex; width: 260pt'><div style='white-space: {ws}'>{text}</div>{column}</div>"
        return [(w[0], w[1], w[2]) for w in words(render("standard", html), tmp_path)]

    assert layout("pre-wrap") == layout("normal")
    found = layout("pre-wrap")
    first_of_column = next(x for w, x, _ in found if w == "column")
    assert all(x < first_of_column for w, x, _ in found if w in text.split() and w != "a")


IDENTIFIER = ["AveryVeryLongIdentifierName", "ThatKeepsGoingAndGoing", "UntilTheLineEnds"]
MARKS = {"wbr": "<wbr>", "zwsp": "\u200b", "entity": "&#x200B;"}


@pytest.mark.parametrize("font", FONTS)
@pytest.mark.parametrize("mark", MARKS)
@pytest.mark.parametrize("ws", ["normal", "pre-wrap"])
def test_a_long_identifier_breaks_at_its_marks_without_a_hyphen(tmp_path, font, mark, ws):
    html = f"<div style='width: 150pt; white-space: {ws}'>{MARKS[mark].join(IDENTIFIER)}</div>"
    found = words(render(font, html), tmp_path)
    assert [w[0] for w in found] == IDENTIFIER
    assert len(rows(found)) == 3


@pytest.mark.parametrize("font", FONTS)
@pytest.mark.parametrize("mark", MARKS)
@pytest.mark.parametrize("ws", ["normal", "pre-wrap", "pre", "nowrap"])
def test_a_fitting_identifier_is_byte_identical_without_its_marks(font, mark, ws):
    text = "short" + MARKS[mark] + "Name and" + MARKS[mark] + "more"
    for html in ("<p style='white-space: {ws}'>{t}</p>",
                 "<table><tr><td style='white-space: {ws}'>{t}</td></tr></table>"):
        plain = render(font, html.format(ws=ws, t="shortName andmore"))
        assert render(font, html.format(ws=ws, t=text)) == plain


@pytest.mark.parametrize("html", [
    "<p>x</p><p><wbr></p><p>y</p>",
    "<ul><li><wbr></li><li>y</li></ul>",
    "<div><p>x</p><wbr><p>y</p></div>",
    "<p>a <wbr> b</p>",
    "<p style='white-space: pre-wrap'>a <wbr> b<wbr></p>",
    "<table><tr><td><wbr>x<wbr></td><td><wbr></td></tr></table>",
])
@pytest.mark.parametrize("font", FONTS)
def test_a_wbr_outside_a_word_changes_nothing(font, html):
    assert render(font, html) == render(font, html.replace("<wbr>", ""))


def test_png_pages_draw_the_same_without_the_marks():
    e = _vellora.PdfEngine()
    html = "<p>short{m}Name</p><table><tr><td>cell{m}text</td></tr></table>"
    plain = e.render_image_pages(html.format(m=""), PAGE, dpi=36)
    for m in MARKS.values():
        assert e.render_image_pages(html.format(m=m), PAGE, dpi=36) == plain


def test_a_font_lacking_the_zero_width_space_reports_nothing():
    if not DEJAVU_MONO.exists():
        pytest.skip("needs DejaVu Sans Mono (fonts-dejavu-core)")
    e = _vellora.PdfEngine(font_files=[str(DEJAVU_MONO)])
    html = f"<p>{MARKS['wbr'].join(IDENTIFIER)} a\u200bb</p><table><tr><td>c\u200bd</td></tr></table>"
    _, report = e.render_pdf_with_glyph_report(html, "body { font-family: 'DejaVu Sans Mono' }")
    assert report == []


SHIP = "Donau&shy;dampf&shy;schiff&shy;fahrts&shy;gesellschaft"


@pytest.mark.parametrize("font", FONTS)
def test_pre_wrap_breaks_at_a_soft_hyphen_with_a_hyphen(tmp_path, font):
    found = words(render(font, f"<div style='width: 100pt; white-space: pre-wrap'>{SHIP}</div>"), tmp_path)
    texts = [w[0] for w in found]
    assert len(texts) > 1 and all(t.endswith("-") for t in texts[:-1])
    assert "".join(t[:-1] for t in texts[:-1]) + texts[-1] == SHIP.replace("&shy;", "")
    assert all(w[3] <= 120.01 for w in found)


@pytest.mark.parametrize("font", FONTS)
def test_a_fitting_pre_wrap_text_with_soft_hyphens_is_byte_identical_without_them(font):
    html = "<p style='white-space: pre-wrap'>{}  and  more</p>"
    assert render(font, html.format("Donau&shy;dampf")) == render(font, html.format("Donaudampf"))


@pytest.mark.parametrize("make_html", [
    lambda n: "<p style='white-space: pre-wrap'>x" + " " * n + "x</p>",
    lambda n: "<p style='white-space: pre-wrap'>" + "x" * n + "</p>",
    lambda n: "<p style='white-space: pre-wrap'>x" + "\n" * n + "x</p>",
    lambda n: "<p style='white-space: pre-wrap'>" + "\t" * n + "</p>",
    lambda n: "<p style='white-space: break-spaces'>" + "word  " * (n // 6) + "</p>",
    lambda n: "<p>" + "ab<wbr>" * (n // 7) + "</p>",
    lambda n: "<p style='white-space: pre-wrap'>" + "\u200b" * n + "</p>",
    lambda n: "<table><tr><td style='white-space: pre-wrap'>" + "a<wbr>" * (n // 6) + "</td></tr></table>",
], ids=["spaces", "one_word", "line_feeds", "tabs", "break_spaces_words", "wbr_word", "zwsp_only", "cell_wbr"])
def test_hostile_kept_white_space_renders_in_linear_time(make_html):
    assert_linear(make_html, 10000, _vellora.PdfEngine(), scale=10)


@pytest.mark.parametrize("font", FONTS)
def test_every_visible_word_once_in_hostile_shapes(tmp_path, font):
    word = "x" * 40
    html = (f"<p style='white-space: pre-wrap'>{' ' * 5000}A{chr(10) * 50}B {word} C{chr(9) * 300}D</p>"
            f"<p>E{'<wbr>' * 1000}F</p><p style='white-space: pre-wrap'>\u200b\u200cG\u200b\u2060H\ufeff</p>"
            f"<table><tr><td style='white-space: pre-wrap'>\u200b\u200b I\u200c\u200cJ \u200b</td></tr></table>")
    found = "".join(w[0] for page in words_on_pages(render(font, html), tmp_path) for w in page)
    # Default-ignorable characters may come back from a registered font's glyphs; no visible letter is lost or doubled.
    assert "".join(c for c in found if c.isascii() and not c.isspace()) == "AB" + word + "CDEFGHIJ"
