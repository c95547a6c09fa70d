"""Text written inline stays on one line: runs of text and inline elements, line breaks and hidden text, read back
from the PDF with pdftotext as a browser lines them up."""
import re
import shutil
import subprocess

import pytest

import _vellora
from timing import assert_linear

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs poppler-utils")

WORD = re.compile(r'<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>')


def pdf_text(pdf, tmp_path, *args):
    path = tmp_path / "out.pdf"
    path.write_bytes(pdf)
    return subprocess.run(["pdftotext", *args, str(path), "-"], capture_output=True, text=True, check=True).stdout


def lines_of(pdf, tmp_path):
    """The non-empty lines of the page, spaces collapsed."""
    text = pdf_text(pdf, tmp_path, "-layout")
    return [" ".join(line.split()) for line in text.splitlines() if line.strip()]


def word_tops(pdf, tmp_path):
    """Each word with the top of its box."""
    return [(w, float(y)) for y, w in WORD.findall(pdf_text(pdf, tmp_path, "-bbox"))]


@pytest.mark.parametrize("html, css, expected", [
    ("<ul><li>Item <b>x</b> end</li></ul>", "", ["• Item x end"]),
    ("<ol><li>One <a href='#'>link</a>, <em>two</em></li></ol>", "", ["1. One link, two"]),
    ("<table><tr><td>Total: <b>42</b> EUR</td><td>x</td></tr></table>", "", ["Total: 42 EUR x"]),
    ("<div>Intro <b>text</b><p>Para</p></div>", "", ["Intro text", "Para"]),
    ("Body <i>text</i> here<p>Para</p>tail <b>end</b>", "", ["Body text here", "Para", "tail end"]),
    ("<table><tr><td><span class=amt>7</span> due</td></tr></table>", ".amt::after { content: ' EUR' }",
     ["7 EUR due"]),
    # Hidden text prints nowhere: paragraphs, cells, list items, headings, captions, runs.
    ("<p>Hello <b>x<span style='display:none'>HIDDEN</span></b></p>", "", ["Hello x"]),
    ("<table><tr><td><span style='display:none'>internal note</span></td><td>shown</td></tr></table>", "",
     ["shown"]),
    ("<ul><li>One <span style='display:none'>HIDDEN</span>two</li></ul>", "", ["• One two"]),
    ("<h1>Head<b><span style='display:none'>HIDDEN</span></b></h1>", "", ["Head"]),
    ("<table><caption>Cap <b><i style='display:none'>HIDDEN</i></b></caption><tr><td>x</td></tr></table>", "",
     ["Cap", "x"]),
    ("<div>Run <b class=n>HIDDEN</b>on<p>Para</p></div>", ".n { display: none }", ["Run on", "Para"]),
    ("<pre>code <b><i style='display:none'>HIDDEN</i></b>kept</pre>", "", ["code kept"]),
], ids=["list_item", "ordered_item", "cell", "container_with_block", "body", "after_suffix",
        "hidden_in_paragraph", "hidden_cell", "hidden_in_list_item", "hidden_in_heading", "hidden_in_caption",
        "hidden_in_run", "hidden_in_pre"])
def test_inline_text_prints_as_a_browser_lines_it_up(html, css, expected, tmp_path):
    assert lines_of(_vellora.PdfEngine().render_pdf(html, css), tmp_path) == expected


@pytest.mark.parametrize("html, bold", [
    ("<table><tr><td><b>Total</b></td></tr></table>", True),
    ("<table><tr><td> <b> Total </b> </td></tr></table>", True),
    ("<ul><li><b>Total</b></li></ul>", True),
    ("<table><tr><td>Total: <b>42</b></td></tr></table>", False),
])
def test_run_whose_text_is_all_in_one_element_takes_its_style(html, bold):
    pdf = _vellora.PdfEngine().render_pdf(html, "b { font-weight: bold }")
    assert (b"/BaseFont /Helvetica-Bold" in pdf) is bold


@pytest.mark.parametrize("html, lines, gaps", [
    ("<p>ACME Ltd<br>1 Main Street<br>London</p>", ["ACME", "1", "London"], [1, 1]),
    ("<div>ACME Ltd<br>1 Main Street<br>London<p>x</p></div>", ["ACME", "1", "London"], [1, 1]),
    ("<p>A<br><br>B</p>", ["A", "B"], [2]),
    ("<p>A<br> <br>B<br></p><p>C</p>", ["A", "B", "C"], [2, 1]),
])
def test_line_breaks_end_lines_one_line_height_apart(html, lines, gaps, tmp_path):
    # The default line is 12 pt text at 1.2; paragraphs here have no margins.
    line = 14.4
    tops = dict(word_tops(_vellora.PdfEngine().render_pdf(html, "p { margin: 0 }"), tmp_path))
    found = [tops[w] for w in lines]
    assert [round((b - a) / line, 2) for a, b in zip(found, found[1:])] == gaps


def test_tagged_output_has_one_paragraph_per_run_in_reading_order(tmp_path):
    html = "<ul><li>Item <b>x</b> end</li></ul><div>Intro <b>text</b><p>Para</p>Tail <i>run</i></div>"
    engine = _vellora.PdfEngine(pdf_profile="tagged")
    counts = engine.export_render_time_structure_trace(html, "")["token_counts"]
    assert counts["P"] == 4
    assert lines_of(engine.render_pdf(html, ""), tmp_path) == ["• Item x end", "Intro text", "Para", "Tail run"]


@pytest.mark.parametrize("unit", ["<b>x</b> ", "<span><i>y</i></span>", "a<br>", "<br>"],
                         ids=["bold_words", "nested_spans", "text_and_breaks", "breaks_only"])
def test_long_runs_render_in_linear_time(unit):
    assert_linear(lambda n: "<div>" + unit * n + "<p>end</p></div>", 10_000, _vellora.PdfEngine())
