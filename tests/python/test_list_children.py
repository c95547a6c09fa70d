"""What stands in a `ul` or `ol` besides its items: text, inline and block elements and lists nested directly in the
list are drawn where they stand and take no number; a nested list starts where an item's text starts. Read back with
pdftotext -bbox."""
import shutil

import pytest

import _vellora
from pdf_words import words
from timing import assert_linear

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")


@pytest.fixture(scope="module")
def engine():
    return _vellora.PdfEngine()


def texts(engine, html, tmp_path, css=""):
    return [w[0] for w in words(engine.render_pdf(html, css), tmp_path)]


def x_of(ws, text):
    return next(w[1] for w in ws if w[0] == text)


@pytest.mark.parametrize("html, expected", [
    ("<ul><li>U1</li><ul><li>N1</li><li>N2</li></ul><li>U3</li></ul>",
     ["\u2022", "U1", "\u2022", "N1", "\u2022", "N2", "\u2022", "U3"]),
    ("<ol><li>A</li><p>P</p><li>B</li></ol>", ["1.", "A", "P", "2.", "B"]),
    ("<ul><li>U1</li><div><li>U2</li></div></ul>", ["\u2022", "U1", "-", "U2"]),
    ("<ul>loose <b>bold</b> text<li>item</li></ul>", ["loose", "bold", "text", "\u2022", "item"]),
    ("<ol><li>A</li>tail <span>words</span></ol>", ["1.", "A", "tail", "words"]),
    ("<ol><p>before</p><li>A</li><form><p>F</p></form><li>B</li><ol><li>C1</li></ol></ol>",
     ["before", "1.", "A", "F", "2.", "B", "1.", "C1"]),
], ids=["nested_list", "paragraph_takes_no_number", "item_in_div", "loose_inline_text", "text_after_last",
        "mixed"])
def test_every_word_of_a_list_is_drawn_once_in_order(engine, html, expected, tmp_path):
    assert texts(engine, html, tmp_path) == expected


def test_loose_inline_content_is_one_line(engine, tmp_path):
    ws = words(engine.render_pdf("<ul>loose <b>bold</b> text<li>item</li></ul>", ""), tmp_path)
    tops = {round(w[2], 1) for w in ws if w[0] in ("loose", "bold", "text")}
    assert len(tops) == 1
    assert tops.pop() < next(w[2] for w in ws if w[0] == "item")


@pytest.mark.parametrize("size", ["", "li { font-size: 20pt }"], ids=["plain", "large_items"])
def test_a_list_nested_directly_starts_where_the_item_text_starts(engine, size, tmp_path):
    beside = words(engine.render_pdf("<ol><li>A</li><ol><li>A1</li></ol><li>B</li></ol>", size), tmp_path)
    inside = words(engine.render_pdf("<ol><li>A<ol><li>A1</li></ol></li><li>B</li></ol>", size), tmp_path)
    markers = [w for w in beside if w[0] == "1."]
    assert len(markers) == 2
    assert markers[1][1] == pytest.approx(x_of(beside, "A"), abs=0.01)
    assert markers[1][1] == pytest.approx([w for w in inside if w[0] == "1."][1][1], abs=0.01)
    assert x_of(beside, "A1") == pytest.approx(x_of(inside, "A1"), abs=0.01)


def test_a_list_before_the_first_item_starts_where_the_next_item_text_starts(engine, tmp_path):
    ws = words(engine.render_pdf("<ol><ol><li>N</li></ol><li>A</li><li>B</li></ol>", ""), tmp_path)
    assert [w[0] for w in ws] == ["1.", "N", "1.", "A", "2.", "B"]
    assert ws[0][1] == pytest.approx(x_of(ws, "A"), abs=0.01)
    # The item's own wider number moves the nested list with it: ten items, "10." before it.
    items = "".join(f"<li>i{k}</li>" for k in range(1, 11))
    ws = words(engine.render_pdf(f"<ol>{items}<ol><li>N</li></ol></ol>", ""), tmp_path)
    assert x_of(ws, "N") > x_of(ws, "i10")
    assert [w for w in ws if w[0] == "1."][-1][1] == pytest.approx(x_of(ws, "i10"), abs=0.01)


def test_comments_hidden_children_and_white_space_change_nothing(engine):
    plain = engine.render_pdf("<ul><li>a</li><li>b</li></ul><ol><li>c</li></ol>", "")
    noisy = engine.render_pdf("<ul>\n <!-- note --> <li>a</li>\n <p style='display:none'>hidden</p> <li>b</li>"
                              " <ul style='display:none'><li>h</li></ul></ul><ol> <script>x</script><li>c</li></ol>",
                              "")
    assert noisy == plain


def test_tagged_output_puts_loose_children_in_an_item_without_label():
    engine = _vellora.PdfEngine(pdf_profile="tagged")
    trace = engine.export_render_time_structure_trace("<ul><li>U1</li><p>P</p><li>U3</li></ul>", "")
    assert trace["summary"]["tag_balance_ok"]
    counts = trace["token_counts"]
    assert counts["LI"] == 3 and counts["LBody"] == 3 and counts["Lbl"] == 2 and counts["P"] == 3
    assert counts["L"] == 1


def test_flex_list_children_are_items(engine, tmp_path):
    html = "<ol style='display:flex;gap:20pt'>x<li>One</li><p>no</p><li>Two</li></ol>"
    assert texts(engine, html, tmp_path) == ["x", "1.", "One", "no", "2.", "Two"]


def test_lists_nested_directly_two_hundred_deep(engine, tmp_path):
    html = "<ul><li>top</li>" * 200 + "<li>deep</li>" + "</ul>" * 200
    got = texts(engine, html, tmp_path)
    # Each level starts a marker further in, so past some sixty levels the text has no room left on the page, as
    # with lists nested inside their items.
    assert got[:2] == ["\u2022", "top"] and got.count("top") >= 60
    assert_linear(lambda n: "<ul><li>w</li>" * n + "</ul>" * n, 20, engine)


@pytest.mark.parametrize("child", ["<p>w</p>", "w <b>b</b>", "<div><li>w</li></div>", "<li>i</li><p>w</p>",
                                   "<p style='display:none'>h</p>", "<!-- c -->"],
                         ids=["paragraphs", "inline", "stray_items", "alternating", "hidden", "comments"])
def test_many_children_beside_the_items_take_linear_time(engine, child):
    assert_linear(lambda n: "<ul><li>first</li>" + child * n + "</ul>", 1_000, engine)
