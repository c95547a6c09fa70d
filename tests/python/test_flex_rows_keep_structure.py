"""Elements laid out as flex or grid rows stay what their tags make them, read back with pdftotext and the
render-time structure trace: a flex pre stays Code, a flex li stays the list item it is."""
import shutil
from pathlib import Path

import pytest

import _vellora
from pdf_words import words
from timing import assert_linear

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

DEJAVU = Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
LEFT = 36.0  # the left edge of the text area of an A4 page with 36 pt margins
BODY = "body { font-family: 'DejaVu Sans'; font-size: 12pt } "


@pytest.fixture(scope="module")
def engine():
    return _vellora.PdfEngine(font_files=[str(DEJAVU)], margin=LEFT)


@pytest.fixture(scope="module")
def tagged():
    return _vellora.PdfEngine(pdf_profile="tagged")


def placed(engine, html, tmp_path):
    """Each word with its left and right edges and its top."""
    return {w[0]: (w[1], w[3], w[2]) for w in words(engine.render_pdf(html, BODY), tmp_path)}


def roles(tagged, html):
    """The structure roles the render opens, in order."""
    trace = tagged.export_render_time_structure_trace(html, "")
    return [e["role"] for page in trace["pages"] for e in page["sample_events"] if e["kind"] == "begin_tag"]


@pytest.mark.parametrize("display", ["flex", "grid", "inline-flex", "inline-grid", "block"])
def test_a_pre_row_keeps_code_around_its_text(tagged, display):
    expected = ["Code"] if display == "block" else ["Code", "P"]
    assert roles(tagged, f"<pre style='display: {display}'>let x = 1;</pre>") == expected


LIST = "<ul style='width: 300pt'>{}</ul>"


def test_a_flex_li_spreads_its_row_across_the_list(engine, tmp_path):
    li = "<li style='display: flex; justify-content: space-between'><span>Item</span><span>9.99</span></li>"
    ws = placed(engine, LIST.format(li), tmp_path)
    assert list(ws) == ["Item", "9.99"]  # no bullet, and the two are words of their own
    assert ws["Item"][0] == pytest.approx(LEFT, abs=0.5)
    assert ws["9.99"][1] == pytest.approx(LEFT + 300, abs=0.5)
    assert ws["9.99"][2] == pytest.approx(ws["Item"][2], abs=0.5)


@pytest.mark.parametrize("li", [
    "<li style='display: flex; gap: 30pt'><div>Alpha</div><div>Beta</div></li>",
    "<li style='display: flex'><div style='margin-right: 30pt'>Alpha</div><div>Beta</div></li>",
    "<li style='display: grid; grid-template-columns: 1fr 1fr; gap: 30pt'><div>Alpha</div><div>Beta</div></li>",
], ids=["flex_gap", "flex_margin", "grid"])
def test_a_row_li_sets_its_children_side_by_side(engine, li, tmp_path):
    ws = placed(engine, LIST.format(li + "<li>Next</li>"), tmp_path)
    assert sorted(ws) == sorted(["Alpha", "Beta", "•", "Next"])  # one bullet: the plain li's
    alpha, beta = ws["Alpha"], ws["Beta"]
    assert beta[2] == pytest.approx(alpha[2], abs=0.5)
    if "grid" in li:  # two columns of (300 - 30) / 2 pt
        assert beta[0] == pytest.approx(LEFT + 165, abs=0.5)
    else:
        assert beta[0] - alpha[1] == pytest.approx(30, abs=0.5)
    assert ws["Next"][2] > alpha[2] + 10


def test_a_row_li_applies_its_own_box_once(engine, tmp_path):
    li = "<li style='display: flex; padding-left: 20pt; border-left: 2pt solid #000'><span>Item</span></li>"
    assert placed(engine, LIST.format(li), tmp_path)["Item"][0] == pytest.approx(LEFT + 22, abs=0.5)


def test_a_row_li_takes_no_number(engine, tmp_path):
    html = "<ol><li>one</li><li style='display: flex'><span>two</span></li><li>three</li></ol>"
    assert [w[0] for w in words(engine.render_pdf(html, BODY), tmp_path)] == ["1.", "one", "two", "2.", "three"]


@pytest.mark.parametrize("html, expected", [
    ("<ul><li style='display: flex'><span>a</span> <span>b</span></li><li style='display: grid'>c</li></ul>",
     ["L", "LI", "LBody", "P", "P", "LI", "LBody", "P"]),
    ("<ol><li style='display: inline-flex'>a</li></ol>", ["L", "LI", "LBody", "P"]),
    ("<ul style='display: flex'><li style='display: flex'>a</li></ul>", ["L", "LI", "LBody", "P"]),
], ids=["flex_and_grid", "inline_flex", "in_a_flex_list"])
def test_tagged_output_keeps_the_list_items(tagged, html, expected):
    assert roles(tagged, html) == expected


def test_a_flex_list_of_flex_items_renders_in_linear_time(tmp_path):
    engine = _vellora.PdfEngine()
    make = lambda n: ("<ul style='display: flex; flex-wrap: wrap'>"
                      + "<li style='display: flex; gap: 4pt'><span>w</span><span>v</span></li>" * n + "</ul>")
    assert_linear(make, 1_000, engine)
    text = "".join(w[0] for w in words(engine.render_pdf(make(10_000), ""), tmp_path))
    assert (text.count("w"), text.count("v")) == (10_000, 10_000)
