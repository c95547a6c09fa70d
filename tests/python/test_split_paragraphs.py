"""A paragraph split into lines of text around a picture or a `<br>` keeps the paragraph's own text rules: its
white space (a `code` run wraps as it does in the same paragraph without the picture), its generated text joined to
the text beside it, and no generated text of its inline elements. List items and cells keep their own rule. Only
HTML elements (and an SVG `svg`) split the text: MathML elements of those names are text. Read back with pdftotext
-bbox and the page's pixels."""
import base64
import shutil

import pytest

import _vellora
from pdf_words import words, words_on_pages
from pixels import png
from test_inline_pictures import picture_top
from test_tagged_text import content_streams, shows
from timing import assert_linear

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None or shutil.which("pdftoppm") is None,
                                reason="needs poppler-utils")

PAGE = ("@page { size: 300pt 300pt; margin: 20pt } body { font-family: Helvetica; font-size: 10pt }"
        " p, h2, h3, div, blockquote, dl, dd, ul { margin: 0; padding: 0 } table { border-spacing: 0 }"
        " td { padding: 0 } b { font-weight: bold }")
RIGHT = 280.0
RED = "data:image/png;base64," + base64.b64encode(png(20, 10)).decode()
IMG = f'<img src="{RED}" width="20" height="10">'
CODE_WORDS = [f"C{i}Z" for i in range(25)]
CODE = " ".join(CODE_WORDS)
HALF = " ".join(CODE_WORDS[:12]), " ".join(CODE_WORDS[12:])


def render(html, css="", **options):
    return _vellora.PdfEngine(**options).render_pdf(html, PAGE + css)


def lines_of(pdf, tmp_path):
    """The words of the first page grouped by line, top to bottom: [(top, [word, ...]), ...]."""
    rows = {}
    for text, _, top, _, _ in words_on_pages(pdf, tmp_path)[0]:
        rows.setdefault(round(top, 1), []).append(text)
    return sorted(rows.items())


# Each holds the 25 code words in a block split by a picture or a break.
SPLIT = {
    "linked_picture": f'<p><a href="#">{IMG}</a> <code>{CODE}</code></p>',
    "direct_picture": f"<p>{IMG} <code>{CODE}</code></p>",
    "break_first": f"<p><br><code>{CODE}</code></p>",
    "break_last": f"<p><code>{CODE}</code><br></p>",
    "break_inside": f"<p><code>{HALF[0]} {HALF[1]}<br>end</code></p>",
    "kbd": f"<p>{IMG} <kbd>{CODE}</kbd></p>",
    "samp": f"<p>{IMG} <samp>{CODE}</samp></p>",
    "tt": f"<p>{IMG} <tt>{CODE}</tt></p>",
    "h2": f'<h2><a href="#">{IMG}</a> <code>{CODE}</code></h2>',
    "blockquote": f"<blockquote>{IMG} <code>{CODE}</code></blockquote>",
    "div": f"<div>Run: <span>{IMG}</span> <code>{CODE}</code></div>",
    "dd": f"<dl><dd>{IMG} <code>{CODE}</code></dd></dl>",
    "heading_in_item": f"<ul><li><h3>{IMG} <code>{CODE}</code></h3></li></ul>",
    "in_cell": f"<table style='width: 200pt'><tr><td><p>{IMG} <code>{CODE}</code></p></td></tr></table>",
}


@pytest.mark.parametrize("html", SPLIT.values(), ids=SPLIT.keys())
def test_code_in_a_split_paragraph_wraps_inside_the_page(html, tmp_path):
    pages = words_on_pages(render(html), tmp_path)
    assert len(pages) == 1
    found = [w for w in pages[0] if w[0] in CODE_WORDS]
    assert [w[0] for w in found] == CODE_WORDS
    assert max(w[3] for w in found) <= RIGHT + 0.5
    assert len({round(w[2], 1) for w in found}) > 1, "the code run did not wrap"


@pytest.mark.parametrize("html", [
    f"<ul><li>{IMG} <code>{CODE}</code></li></ul>",
    f"<table><tr><td>{IMG} <code>{CODE}</code></td></tr></table>",
], ids=["item", "cell"])
def test_code_alone_in_an_item_or_cell_keeps_its_own_white_space(html, tmp_path):
    found = [w for w in words(render(html), tmp_path) if w[0] in CODE_WORDS]
    # One line, cut at the page's edge.
    assert len({round(w[2], 1) for w in found}) == 1


def test_a_pre_wrap_split_paragraph_wraps_and_keeps_its_spaces(tmp_path):
    def code_words(spaces, mode):
        html = f'<p style="white-space: {mode}">{IMG} <code>{(" " * spaces).join(CODE_WORDS)}</code></p>'
        return [w for w in words(render(html), tmp_path) if w[0] in CODE_WORDS]

    def gaps(found):
        return [b[1] - a[3] for a, b in zip(found, found[1:]) if round(a[2], 1) == round(b[2], 1)]

    kept, collapsed = code_words(3, "pre-wrap"), code_words(3, "normal")
    assert [w[0] for w in kept] == CODE_WORDS
    assert max(w[3] for w in kept) <= RIGHT + 0.5
    assert len({round(w[2], 1) for w in kept}) > 1
    # Three spaces between the words of a line where the paragraph keeps them, one where it collapses them.
    assert min(gaps(kept)) == pytest.approx(3 * max(gaps(collapsed)), abs=0.1)


NOTE = ".n::before { content: 'Note: ' } .e::after { content: ' (end)' }"


@pytest.mark.parametrize("html, lines", [
    ('<p class="n"><b>Important<br>read this</b></p>', [["Note:", "Important"], ["read", "this"]]),
    ('<p class="e">first<br>last</p>', [["first"], ["last", "(end)"]]),
    ('<p class="n e">one<br>two</p>', [["Note:", "one"], ["two", "(end)"]]),
    ('<p class="n"><br>text</p>', [["Note:"], ["text"]]),
    ('<p class="e">text<br></p>', [["text"], ["(end)"]]),
    ('<div class="n e">a<br>b</div>', [["Note:", "a"], ["b", "(end)"]]),
], ids=["bold_note", "after", "both", "break_first", "break_last", "div"])
def test_generated_text_of_a_split_block_joins_its_first_and_last_lines(html, lines, tmp_path):
    pdf = render(html, NOTE)
    found = lines_of(pdf, tmp_path)
    assert [row for _, row in found] == lines
    tops = [top for top, _ in found]
    # One line-height apart (10 pt at 1.2): no empty line is added for the generated text.
    assert [round(b - a, 1) for a, b in zip(tops, tops[1:])] == [12.0] * (len(tops) - 1)


def test_generated_text_takes_the_font_of_the_line_it_joins():
    pdf = render('<p class="n"><b>Important<br>read this</b></p>', NOTE)
    # "Note:" joins the bold run: the page draws one font, and the label in the run's one text show.
    assert pdf.count(b"/BaseFont") == 1 and b"/BaseFont /Helvetica-Bold" in pdf
    texts = [shown for _, shown in shows(content_streams(pdf)["pages"][0]) if not shown.startswith("Do ")]
    assert texts[0].startswith("Note: Important")


@pytest.mark.parametrize("html", [
    f'<p class="e">text {IMG}</p>',
    f'<p class="e">text <a href="#">{IMG}</a></p>',
], ids=["picture", "linked_picture"])
def test_generated_text_after_a_closing_picture_stands_beside_it(html, tmp_path):
    pdf = render(html, NOTE)
    found = {w[0]: w for w in words(pdf, tmp_path)}
    top = picture_top(pdf, tmp_path)
    assert top is not None
    end = found["(end)"]
    # Below the text's line, in the picture's row, right of it (20 CSS pixels: 15 pt).
    assert end[2] >= found["text"][4] - 0.5
    assert end[2] < top + 10 and end[4] > top
    assert end[1] >= 35.0 - 0.5


@pytest.mark.parametrize("html, shown", [
    (f'<p>See <a href="#">link {IMG}</a> here</p>', False),
    ('<p>See <a href="#">link</a> here<br>next</p>', False),
    (f'<p><a href="#">{IMG}</a></p>', False),
    ('<p>See <a href="#">link</a> here</p>', False),
    ('<ul><li>See <a href="#">link</a><br>next</li></ul>', True),
    ('<table><tr><td>See <a href="#">link</a><br>next</td></tr></table>', True),
], ids=["picture_in_link", "break_beside_link", "linked_picture", "flattened", "item", "cell"])
def test_inline_generated_text_in_a_split_block_is_not_drawn(html, shown, tmp_path):
    pdf = render(html, "a::after { content: ' (x)' }")
    texts = [w[0] for w in words(pdf, tmp_path)]
    assert ("(x)" in texts) == shown
    assert "link" in texts or "See" not in html


def test_tagged_generated_text_joins_the_paragraphs_it_opens_and_closes():
    engine = _vellora.PdfEngine(pdf_profile="tagged")
    html = '<p class="n e">one<br>two</p>'
    plain = engine.export_render_time_structure_trace(html, PAGE)
    labelled = engine.export_render_time_structure_trace(html, PAGE + NOTE)
    assert labelled["summary"]["tag_balance_ok"]
    assert labelled["summary"]["untagged_text_draw_count"] == 0
    assert labelled["token_counts"] == plain["token_counts"]


# MathML elements that carry the names of pictures and breaks are text.
MATH = {
    "svg_in_mrow": ("a<math><mrow><svg>inner</svg></mrow></math>b", "ainnerb"),
    "svg_between_mi": ("a<math><mi>x</mi><svg><mi>y</mi></svg><mi>z</mi></math>b", "axyzb"),
    "video": ("a<math><video>v</video></math>b", "avb"),
}
MATH_PLACES = {
    "p": "<p>{}</p>",
    "h2": "<h2>{}</h2>",
    "div": "<div>{}</div>",
    "li": "<ul><li>{}</li></ul>",
    "td": "<table><tr><td>{}</td></tr></table>",
    "after_break": "<p>w<br>{}</p>",
}


@pytest.mark.parametrize("block", [False, True], ids=["inline_block", "block"])
@pytest.mark.parametrize("place", MATH_PLACES.values(), ids=MATH_PLACES.keys())
@pytest.mark.parametrize("content", MATH.values(), ids=MATH.keys())
def test_mathml_elements_named_as_pictures_keep_their_text(content, place, block, tmp_path):
    html, text = content
    pdf = render(place.format(html), "svg { display: block }" if block else "")
    found = [w for w in words(pdf, tmp_path) if w[0] != "\u2022"]
    expected = ("w" if "<br>" in place else "") + text
    assert "".join(w[0] for w in found) == expected
    # No picture box: the words stand within a few lines of each other.
    assert max(w[4] for w in found) - min(w[2] for w in found) < 80.0
    assert b"/Subtype /Image" not in pdf


def test_mathml_video_leaves_a_noted_paragraph_on_one_line(tmp_path):
    pdf = render('<p class="n">see <math><video>v</video></math> here</p>', NOTE)
    assert [row for _, row in lines_of(pdf, tmp_path)] == [["Note:", "see", "v", "here"]]


RED_SVG = '<svg width="20" height="10"><rect width="20" height="10" fill="#ff0000"/></svg>'


@pytest.mark.parametrize("html", [
    f"<p>a<math><mi>{RED_SVG}</mi></math>b</p>",
    f'<p>a<math><semantics><mi>x</mi><annotation-xml encoding="image/svg+xml">{RED_SVG}</annotation-xml>'
    "</semantics></math>b</p>",
    f"<p>a {RED_SVG} b</p>",
], ids=["in_mi", "in_annotation_xml", "plain"])
def test_an_svg_namespace_svg_stays_a_picture(html, tmp_path):
    pdf = render(html)
    assert picture_top(pdf, tmp_path) is not None


def linked_pictures(n):
    return "<p>" + "".join(f'<a href="#">{IMG}</a> <code>c{i} d{i}</code> ' for i in range(n)) + "</p>"


def long_code(n):
    return f"<p>{IMG} <code>" + " ".join(f"w{i}" for i in range(n)) + "</code></p>"


def deep_labelled(n):
    return "<p>" + "<span class='l'>x " * n + IMG + "</span>" * n + "</p>"


def math_pictures(n):
    return "<p>a <math>" + "<mrow><svg>s </svg><video>v </video><canvas>c </canvas></mrow>" * n + "</math> b</p>"


BAD = {
    "linked_pictures": (linked_pictures, 100, "a::after { content: ' (x)' }"),
    "long_code": (long_code, 10000, ""),
    "deep_labelled": (deep_labelled, 100, ".l::before { content: '>' }"),
    "math_pictures": (math_pictures, 1000, ""),
}


@pytest.mark.parametrize("make, n, css", BAD.values(), ids=BAD.keys())
def test_hostile_split_paragraphs_render_in_linear_time(make, n, css):
    assert_linear(make, n, _vellora.PdfEngine(), PAGE + css)


@pytest.mark.parametrize("html, css, expected", [
    (linked_pictures(10000), "a::after { content: ' (x)' }",
     [w for i in range(10000) for w in (f"c{i}", f"d{i}")]),
    (long_code(100000), "", [f"w{i}" for i in range(100000)]),
    (deep_labelled(1000), ".l::before { content: '>' }", ["x"] * 1000),
    (math_pictures(10000), "", ["a"] + ["s", "v", "c"] * 10000 + ["b"]),
], ids=["linked_pictures", "long_code", "deep_labelled", "math_pictures"])
def test_hostile_split_paragraphs_keep_every_word_once(html, css, expected, tmp_path):
    assert [w[0] for w in words(render(html, css), tmp_path)] == expected
