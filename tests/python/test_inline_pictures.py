"""Pictures and line breaks inside the inline elements of a paragraph are kept: a linked logo, a `<picture>`, an icon
in a span stand on their own line between the text around them, and a `<br>` inside bold or italic text ends its
line. Deep inline nesting around them stays linear and keeps every word."""
import base64
import re
import shutil
import time

import pytest

import _vellora
from pdf_words import words
from pixels import pdftoppm_page, png
from test_tagged_text import content_streams, shows

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None or shutil.which("pdftoppm") is None,
                                reason="needs poppler-utils")

RED = "data:image/png;base64," + base64.b64encode(png(20, 10)).decode()
IMG = f'<img src="{RED}" width="20" height="10">'
SVG = '<svg width="20" height="10"><rect width="20" height="10" fill="#ff0000"/></svg>'

WRAPPED = {
    "link": f'<a href="#">{IMG}</a>',
    "picture": f"<picture>{IMG}</picture>",
    "span_svg": f"<span>{SVG}</span>",
    "em": f"<em>{IMG}</em>",
}
DIRECT = {"link": IMG, "picture": IMG, "span_svg": SVG, "em": IMG}
CONTAINERS = {
    "p": "<p>{}</p>",
    "heading": "<h2>{}</h2>",
    "div": "<div>{}</div>",
    "blockquote": "<blockquote>{}</blockquote>",
    "dd": "<dl><dd>{}</dd></dl>",
}


def picture_top(pdf, tmp_path):
    """The top, in points, of the first red pixel row of the first page, or None when nothing red is drawn."""
    path = tmp_path / "pixels.pdf"
    path.write_bytes(pdf)
    width, _, data = pdftoppm_page(path)
    at = data.find(b"\xff\x00\x00")
    while at >= 0 and at % 3:
        at = data.find(b"\xff\x00\x00", at + 1)
    return None if at < 0 else at // 3 // width


@pytest.mark.parametrize("container", CONTAINERS.values(), ids=CONTAINERS.keys())
@pytest.mark.parametrize("wrapper", WRAPPED.keys())
def test_picture_inside_an_inline_element_stands_between_the_text(container, wrapper, tmp_path):
    html = container.format(f"Build {WRAPPED[wrapper]} (main)")
    pdf = _vellora.PdfEngine().render_pdf(html, "")
    found = words(pdf, tmp_path)
    assert [w[0] for w in found] == ["Build", "(main)"]
    top = picture_top(pdf, tmp_path)
    assert top is not None, "the picture is not drawn"
    assert found[0][2] < top < found[1][2]
    # The inline element leaves no trace: the page is the one the picture written directly gives.
    assert pdf == _vellora.PdfEngine().render_pdf(container.format(f"Build {DIRECT[wrapper]} (main)"), "")


@pytest.mark.parametrize("wrapper", WRAPPED.keys())
def test_tagged_picture_in_an_inline_element_is_a_figure_between_paragraphs(wrapper):
    engine = _vellora.PdfEngine(pdf_profile="tagged")
    html = f"<p>Build {WRAPPED[wrapper]} (main)</p>"
    trace = engine.export_render_time_structure_trace(html, "")
    assert trace["summary"]["tag_balance_ok"]
    assert trace["summary"]["untagged_text_draw_count"] == 0
    direct = engine.export_render_time_structure_trace(f"<p>Build {DIRECT[wrapper]} (main)</p>", "")
    assert trace["token_counts"] == direct["token_counts"]
    # The paragraph's box, one paragraph per run, and the picture.
    assert trace["token_counts"] == {"P": 3, "Figure": 1}
    # Every text drawn stands inside a marked paragraph.
    page = content_streams(engine.render_pdf(html, ""))["pages"][0]
    texts = [(marks, shown) for marks, shown in shows(page) if not shown.startswith("Do ")]
    assert [shown for _, shown in texts] == ["Build", "(main)"]
    assert all(marks and marks[-1] == "P" for marks, _ in texts)


@pytest.mark.parametrize("html, lines, gaps", [
    ("<p><em>Roses are red,<br>violets are blue.</em></p>", ["Roses", "violets"], [1]),
    ("<p><strong>ACME Ltd<br>1 Main Street<br>London</strong></p>", ["ACME", "1", "London"], [1, 1]),
    ("<h2><span>Title<br><i>sub</i><br><br>end</span></h2>", ["Title", "sub", "end"], [1, 2]),
], ids=["poem", "address", "heading"])
def test_break_inside_an_inline_element_ends_its_line(html, lines, gaps, tmp_path):
    css = "strong { font-weight: bold } p, h2 { margin: 0 } h2 { font-size: 12pt }"
    pdf = _vellora.PdfEngine().render_pdf(html, css)
    found = {w[0]: w[2] for w in words(pdf, tmp_path)}
    tops = [found[w] for w in lines]
    # 12 pt text at the normal line height of 1.2.
    assert [round((b - a) / 14.4, 2) for a, b in zip(tops, tops[1:])] == gaps


@pytest.mark.parametrize("html, fonts", [
    ("<p><strong>ACME Ltd<br>1 Main Street<br>London</strong></p>", [b"Helvetica-Bold"]),
    ("<h2><strong>ACME Ltd<br>London</strong></h2>", [b"Helvetica-Bold"]),
    ("<p>Sender: <strong>ACME Ltd<br>London</strong></p>", [b"Helvetica"]),
], ids=["address", "heading", "text_beside"])
def test_broken_text_takes_the_style_of_the_element_holding_all_of_it(html, fonts):
    pdf = _vellora.PdfEngine().render_pdf(html, "strong { font-weight: bold } h2 { font-weight: normal }")
    assert re.findall(rb"/BaseFont /([\w-]+)", pdf) == fonts


def deep_spans(depth):
    """Inline spans `depth` deep, a word at each level, around text, a break and a picture; and its words."""
    html = "".join(f"<span>w{i} " for i in range(depth)) + f"top<br>mid {IMG} end" + "</span>" * depth
    return html, [f"w{i}" for i in range(depth)] + ["top", "mid", "end"]


def deep_inline_blocks(depth):
    """Inline blocks `depth` deep, a word at each level, with a picture at the bottom; and its words."""
    html = "".join(f'<span style="display: inline-block">b{i} ' for i in range(depth)) + IMG + "</span>" * depth
    return html, [f"b{i}" for i in range(depth)]


def in_element(tag, made):
    html, expected = made
    return f"<{tag}>{html}</{tag}>", expected


BAD = {
    "spans_16": lambda: deep_spans(16),
    "spans_256": lambda: deep_spans(256),
    "spans_1000": lambda: deep_spans(1000),
    "p_spans_1000": lambda: in_element("p", deep_spans(1000)),
    "div_inline_blocks_256": lambda: in_element("div", deep_inline_blocks(256)),
}


@pytest.mark.parametrize("make", BAD.values(), ids=BAD.keys())
def test_deep_inline_nesting_keeps_every_word_and_the_picture(make, tmp_path):
    html, expected = make()
    pdf = _vellora.PdfEngine().render_pdf(html, "* { margin: 0; padding: 0 }")
    assert sorted(w[0] for w in words(pdf, tmp_path)) == sorted(expected)
    # Each level's text stands on its own line, so the deepest ones run over several pages.
    assert pdf.count(b"/Subtype /Image") == 1


def test_deep_inline_nesting_renders_in_linear_time():
    # Up to the deepest nesting a document keeps; past it, elements hang from the deepest level.
    engine = _vellora.PdfEngine()
    seconds = {}
    for depth in (16, 32, 64, 128, 256):
        html, _ = in_element("p", deep_spans(depth))
        best = float("inf")
        for _ in range(3):
            start = time.perf_counter()
            engine.render_pdf(html, "")
            best = min(best, time.perf_counter() - start)
        seconds[depth] = best
    print({d: round(s * 1000, 2) for d, s in seconds.items()})
    # Sixteen times as deep: a cost growing with the square of the depth would take 256 times as long.
    assert seconds[256] < 40 * seconds[16] + 0.5, seconds
