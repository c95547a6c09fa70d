"""Forced page breaks as authors write them: a break on a block's first or last child breaks at the block's edge,
and a break that nothing drawn follows adds no page."""
import json
import re
import shutil
import subprocess
import time
from pathlib import Path

import pytest

import _vellora

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"
FOOTER = "Page {page} of {pages}"

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None or shutil.which("pdfinfo") is None,
                                reason="needs pdftotext and pdfinfo")


def page_words(pdf, tmp_path, only=None):
    """The words of every page (or of the pages numbered in `only`), in order."""
    path = tmp_path / "out.pdf"
    path.write_bytes(pdf)
    info = subprocess.run(["pdfinfo", str(path)], capture_output=True, text=True, check=True).stdout
    count = int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))
    numbers = range(1, count + 1) if only is None else [n if n > 0 else count + 1 + n for n in only]
    return [subprocess.run(["pdftotext", "-f", str(n), "-l", str(n), str(path), "-"], capture_output=True, text=True,
                           check=True).stdout.split() for n in numbers], count


def footed(words):
    """Each page's words with its footer checked and taken off."""
    out = []
    for n, page in enumerate(words, 1):
        assert page[-4:] == ["Page", str(n), "of", str(len(words))], page
        out.append(page[:-4])
    return out


SECTIONS = ("<section><h1>One</h1><p>alpha</p></section><section><h1>Two</h1><p>beta</p></section>"
            "<section><h1>Three</h1><p>gamma</p></section>")
BY_SECTION = [["One", "alpha"], ["Two", "beta"], ["Three", "gamma"]]


@pytest.mark.parametrize("html, css, pages", [
    (SECTIONS, "h1 { break-before: page }", BY_SECTION),
    (SECTIONS, "h1 { page-break-before: always }", BY_SECTION),
    (f"<div>{SECTIONS}</div>", "h1 { break-before: page }", BY_SECTION),
    (f"<div>{SECTIONS}</div>", "h1 { page-break-before: always }", BY_SECTION),
    (f"<ul><li>{SECTIONS}</li></ul>", "h1 { break-before: page } li { list-style-type: none }", BY_SECTION),
    ("<div><p>x</p><p class=end>end</p></div><p>after</p>", ".end { break-after: page }", [["x", "end"], ["after"]]),
    ("<div><div><p>x</p><p class=end>end</p></div></div><p>after</p>", ".end { page-break-after: always }",
     [["x", "end"], ["after"]]),
    ("<ol><li>x</li><li class=end>end</li></ol><p>after</p>", ".end { break-after: page }",
     [["1.", "x", "2.", "end"], ["after"]]),
    # Breaks between children, and on top-level elements, stay where they were.
    ("<div><p>x</p><h1>T</h1></div>", "h1 { break-before: page }", [["x"], ["T"]]),
    ("<p>x</p><h1>T</h1><p>y</p>", "h1 { break-before: page }", [["x"], ["T", "y"]]),
    # A flex row reads no item's breaks.
    ("<p>x</p><div style='display:flex'><h1>T</h1></div>", "h1 { break-before: page }", [["x", "T"]]),
    # Anchors of empty elements above the first break leave no blank first page.
    (f"<div id=top></div>{SECTIONS}", "h1 { break-before: page }", BY_SECTION),
    (f"<a id=top></a><div class=x></div>{SECTIONS}", "h1 { page-break-before: always }", BY_SECTION),
    ("<div id=top></div><h1>T</h1><p>y</p>", "h1 { break-before: page }", [["T", "y"]]),
], ids=["sections", "sections_legacy", "sections_in_a_div", "sections_in_a_div_legacy", "sections_in_a_list_item",
        "last_child_after", "last_child_after_two_deep", "last_list_item_after", "between_children", "top_level",
        "flex_row", "anchor_before_sections", "anchors_before_sections_legacy", "anchor_before_top_level"])
def test_breaks_at_a_block_edge(tmp_path, html, css, pages):
    assert footed(page_words(_vellora.PdfEngine(footer_each=FOOTER).render_pdf(html, css), tmp_path)[0]) == pages


@pytest.mark.parametrize("html, css, pages", [
    ("<p>A</p><p class=b>B</p>", ".b { break-after: page }", [["A", "B"]]),
    ("<p>A</p><div style='page-break-after: always'></div>", "", [["A"]]),
    ("<p>A</p><div style='page-break-after: always'></div><div class=x></div>", "", [["A"]]),
    ("<p>A</p><div style='page-break-after: always'></div><div id=y class=x></div><div></div>"
     "<section></section><div style='padding: 20pt'></div><span class=x style='display: inline-block'></span>"
     "<div style='position: relative' class=x></div><div style='display: flex' class=x></div>", "", [["A"]]),
    ("<p>A</p><div style='break-before: page'></div>", "", [["A"]]),
    ("<div><p>A</p><p class=b>B</p></div><div class=x></div>", ".b { break-after: page }", [["A", "B"]]),
    ("<div><p>A</p><div style='page-break-after: always'></div><div class=x></div></div>", "", [["A"]]),
    ("<div><p>A</p><p style='page-break-after: always'>B</p><div id=y></div></div>", "", [["A", "B"]]),
    ("<section>a</section><section>b</section><section>c</section>", "section { break-after: page }",
     [["a"], ["b"], ["c"]]),
    # Something drawn after the break still starts a page; a line break asks for space.
    ("<p>A</p><div style='page-break-after: always'></div><div class=x></div><p>C</p>", "", [["A"], ["C"]]),
    ("<p>A</p><div style='page-break-after: always'></div><div style='border: 1pt solid'></div>", "", [["A"], []]),
    ("<p>A</p><div style='page-break-after: always'></div><br>", "", [["A"], []]),
], ids=["last_paragraph", "empty_break_element", "empty_element_after", "empty_boxes_after", "break_before_empty",
        "inside_a_wrapper", "wrapper_ends_in_an_empty_element",
        "wrapper_ends_in_an_anchor", "three_sections", "content_after", "border_after", "line_break_after"])
def test_trailing_break_adds_no_page(tmp_path, html, css, pages):
    assert footed(page_words(_vellora.PdfEngine(footer_each=FOOTER).render_pdf(html, css), tmp_path)[0]) == pages


@pytest.mark.parametrize("tail", ['<div style="page-break-after: always"></div>',
                                  '<div style="page-break-after: always"></div><div class="x"></div>'])
def test_invoice_ending_in_a_break_prints_one_sheet(tmp_path, monkeypatch, tail):
    monkeypatch.chdir(EXAMPLES)  # the logo's path is relative
    html = (EXAMPLES / "invoice.html").read_text(encoding="utf-8").replace("</body>", tail + "</body>")
    css = (EXAMPLES / "invoice.css").read_text(encoding="utf-8")
    [page] = footed(page_words(_vellora.PdfEngine(footer_each=FOOTER).render_pdf(html, css), tmp_path)[0])
    assert "907.20" in page


def test_trailing_break_writes_no_page_break_line(tmp_path):
    log = tmp_path / "debug.log"
    engine = _vellora.PdfEngine(debug=True, debug_out=str(log))
    engine.render_pdf("<p>A</p><p class=b>B</p><div class=x></div>", ".b { break-after: page }")
    types = [json.loads(line).get("type") for line in log.read_text().splitlines()]
    assert "jit.page_break" not in types
    engine.render_pdf("<p class=b>A</p><p>B</p>", ".b { break-after: page }")
    types = [json.loads(line).get("type") for line in log.read_text().splitlines()]
    assert types.count("jit.page_break") == 1


def render_in_time(html, css, limit_s=60):
    start = time.perf_counter()
    pdf = _vellora.PdfEngine().render_pdf(html, css)
    assert time.perf_counter() - start < limit_s
    return pdf


def test_a_break_deep_inside_nested_blocks(tmp_path):
    html = "<p>before</p>" + "<div>" * 10000 + "<p class=b>inner</p>" + "</div>" * 10000 + "<p>after</p>"
    pages, _ = page_words(render_in_time(html, ".b { break-before: page }"), tmp_path)
    assert pages == [["before"], ["inner", "after"]]


@pytest.mark.parametrize("after, count", [("", 1), ("<p>Z</p>", 10001)])
def test_ten_thousand_breaks_in_a_row(tmp_path, after, count):
    html = "<p>A</p>" + "<div style='page-break-after: always'></div>" * 10000 + after
    (first, last), pages = page_words(render_in_time(html, ""), tmp_path, only=[1, -1])
    assert pages == count
    assert first == ["A"] and last == (["Z"] if after else ["A"])
