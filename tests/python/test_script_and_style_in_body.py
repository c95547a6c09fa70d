"""script, style, template and title elements in the body print nothing wherever they stand, read back with
pdftotext: only the words around them show, and they take no cell, item or place of a row."""
import shutil
from pathlib import Path

import pytest

import _vellora
from pdf_words import words
from timing import assert_linear

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

DEJAVU = Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
LEFT, RIGHT = 36.0, 559.28  # the text area of an A4 page with 36 pt margins
MIDDLE = (LEFT + RIGHT) / 2
BODY = "body { font-family: 'DejaVu Sans'; font-size: 12pt } "

# Each element with what a browser would never draw inside it.
HIDDEN = {
    "script": "<script>var hidden = 'words';</script>",
    "style": "<style>.hidden { color: red } words</style>",
    "template": "<template><p>hidden words</p></template>",
    "title": "<title>hidden words</title>",
}


@pytest.fixture(scope="module")
def engine():
    return _vellora.PdfEngine(font_files=[str(DEJAVU)], margin=LEFT)


def texts(engine, html, tmp_path, css=""):
    return [w[0] for w in words(engine.render_pdf(html, BODY + css), tmp_path)]


@pytest.mark.parametrize("html, shown", [
    ("<p>one</p>{X}<p>two</p>", ["one", "two"]),
    ("<div><p>one</p>{X}<p>two</p></div>", ["one", "two"]),
    ("one {X} two", ["one", "two"]),
    ("<p>one <b>and {X}</b> two</p>", ["one", "and", "two"]),
    ("<div>one {X}<p>two</p></div>", ["one", "two"]),
    ("<ul><li>one {X} two</li></ul>", ["•", "one", "two"]),
    ("<ul><li><p>one</p>{X}<p>two</p></li></ul>", ["•", "one", "two"]),
    ("<ul><li>one</li>{X}<li>two</li></ul>", ["•", "one", "•", "two"]),
    ("<table><tr><td>one {X} two</td></tr></table>", ["one", "two"]),
    ("<table><tr><td><p>one</p>{X}</td><td>two</td></tr></table>", ["one", "two"]),
    ("<table><tr><td>{X}</td><td>one two</td></tr></table>", ["one", "two"]),
    ("<div style='display: flex; gap: 6pt'><span>one</span>{X}<span>two</span></div>", ["one", "two"]),
    ("<dl><dt>one</dt>{X}<dd>two</dd></dl>", ["one", "two"]),
    ("<p>one</p><div style='display: block'>{X}</div><p>two</p>", ["one", "two"]),
    ("<pre>one {X} two</pre>", ["one", "two"]),
], ids=["between_paragraphs", "div_with_blocks", "body_text", "inline_only_bold", "run_before_block",
        "inline_only_li", "block_li", "between_li", "cell_text", "cell_with_block", "cell_alone", "flex_row", "dl",
        "in_a_block_div", "pre"])
@pytest.mark.parametrize("tag", list(HIDDEN))
def test_only_the_words_around_them_show(engine, tag, html, shown, tmp_path):
    assert texts(engine, html.replace("{X}", HIDDEN[tag]), tmp_path) == shown


@pytest.mark.parametrize("tag", list(HIDDEN))
def test_a_block_display_draws_nothing_either(engine, tag, tmp_path):
    html = f"<p>one</p>{HIDDEN[tag]}<p>two</p>"
    css = f"{tag} {{ display: block; border: 2pt solid #000; padding: 10pt }} p {{ margin: 0 }}"
    plain = words(engine.render_pdf("<p>one</p><p>two</p>", BODY + css), tmp_path)
    assert words(engine.render_pdf(html, BODY + css), tmp_path) == plain


@pytest.mark.parametrize("html", [
    # Two cells share the row: a third would pull "two" left of the middle.
    "<div style='display: table; width: 100%'><div style='display: table-row'>"
    "<div style='display: table-cell'>one</div>{X}<div style='display: table-cell'>two</div></div></div>",
    "<div style='display: table; width: 100%'><div style='display: table-cell'>one</div>{X}"
    "<div style='display: table-cell'>two</div></div>",
    # A grid of one row has a column per item.
    "<div style='display: grid; grid-template-rows: 1fr'><span>one</span>{X}<span>two</span></div>",
], ids=["css_table_row", "css_table_cells", "grid_of_one_row"])
@pytest.mark.parametrize("tag", list(HIDDEN))
def test_they_take_no_cell(engine, tag, html, tmp_path):
    ws = words(engine.render_pdf(html.replace("{X}", HIDDEN[tag]), BODY), tmp_path)
    assert [w[0] for w in ws] == ["one", "two"]
    assert ws[1][1] == pytest.approx(MIDDLE, abs=1.0)
    assert ws[1][2] == pytest.approx(ws[0][2], abs=0.5)


@pytest.mark.parametrize("tag", list(HIDDEN))
def test_a_definition_group_stays_one_list_item(tag):
    engine = _vellora.PdfEngine(pdf_profile="tagged")
    html = f"<dl><dt>Term</dt>{HIDDEN[tag]}<dd>Meaning</dd><dt>Next</dt><dd>More</dd></dl>"
    counts = engine.export_render_time_structure_trace(html, "")["token_counts"]
    assert (counts.get("L"), counts.get("LI")) == (1, 2)


@pytest.mark.parametrize("html, shown", [
    ("<p>one <span><svg width='10' height='10'><title>hidden</title><style>rect {}</style></svg></span> two</p>",
     ["one", "two"]),
    ("<p>one</p><noscript>two</noscript>", ["one", "two"]),
    ("<p>one <noscript>two</noscript> three</p>", ["one", "two", "three"]),
], ids=["svg_title_in_inline_text", "noscript_block", "noscript_inline"])
def test_svg_titles_are_left_out_and_noscript_is_kept(engine, html, shown, tmp_path):
    assert texts(engine, html, tmp_path) == shown


def test_many_scripts_and_a_long_one_render_in_linear_time(tmp_path):
    engine = _vellora.PdfEngine()
    many = lambda n: "<p>one</p>" + "<script>var x = 1;</script>" * n + "<p>two</p>"
    long = lambda n: "<p>one</p><script>" + "var x = 'hidden';\n" * n + "</script><p>two</p>"
    assert_linear(many, 1_000, engine)
    assert_linear(long, 28_000, engine)  # about 5 MB of script at the larger size
    for make in (many(10_000), long(280_000)):
        assert [w[0] for w in words(engine.render_pdf(make, ""), tmp_path)] == ["one", "two"]
