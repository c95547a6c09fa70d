"""Table columns sized by what their cells need: a cell holding a paragraph, a block, a link or a list asks for
its text unwrapped, a nested table for its own columns, and a table too narrow for its columns' minimums takes the
width from its widest columns, so short words and numbers stay whole (read back by pdftotext -bbox)."""
import re
import shutil

import pytest

import _vellora
from _vellora import extract_pdf_page_texts
from test_cell_widths import overlapping, words
from timing import assert_linear

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

CSS = "td, th { padding: 0 4pt }"
SENTENCE = "indicates that a local connection transport uses the abstract socket namespace."
WRAPPERS = {
    "plain": "{}",
    "p": "<p>{}</p>",
    "div": "<div>{}</div>",
    "a": "<a href='#n'>{}</a>",
    "ul_li": "<ul><li>{}</li></ul>",
}


def render(html, tmp_path, css=CSS, margin=72.0):
    return words(_vellora.PdfEngine(margin=margin).render_pdf(html, css), tmp_path)


def word(ws, text):
    (w,) = [w for w in ws if w[4] == text]
    return w


def name_column(tmp_path, wrapper):
    """The first column's width beyond the offset of its text in its cell, and the sentence's line tops."""
    cells = "".join(f"<td>{wrapper.format(t)}</td>" for t in ("name", SENTENCE))
    ws = render(f"<table><tr>{cells}</tr></table>", tmp_path, margin=50.0)
    name, first = word(ws, "name"), word(ws, "indicates")
    return first[0] - name[0], name[0], {w[1] for w in ws if w[4] != "name"}


@pytest.mark.parametrize("wrapper", WRAPPERS.values(), ids=WRAPPERS.keys())
def test_a_cell_holding_blocks_asks_for_its_text_unwrapped(tmp_path, wrapper):
    plain_width, plain_x, _ = name_column(tmp_path, "{}")
    width, x, tops = name_column(tmp_path, wrapper)
    # The column holds "name" and what the wrapper sets before it (a list's marker and indent), no more.
    assert abs(width - (x - plain_x) - plain_width) <= 2
    assert len(tops) == 1  # the sentence on one line


LONG_WORD = "XSLT_FUNC_UNKOWN_FORWARDS_COMPAT"
NAV_WORDS = ["Navigation", "API", "documentation", LONG_WORD, "Tutorial", "Reference"]
MAIN = " ".join(["the stylesheet processor reads the document and writes its transformed copy"] * 8)


def navigation_page(nav_wrapper):
    nav = ("<table><tr><th>Navigation</th></tr>"
           "<tr><td><a href='#a'>API documentation</a></td></tr>"
           f"<tr><td><a href='#b'>{LONG_WORD}</a></td></tr>"
           "<tr><td><table><tr><td><a href='#c'>Tutorial</a></td><td><a href='#d'>Reference</a></td></tr>"
           "</table></td></tr></table>")
    return (f"<table width='100%'><tr><td valign='top'>{nav_wrapper.format(nav)}</td>"
            f"<td valign='top'><p>{MAIN}</p></td></tr></table>")


@pytest.mark.parametrize("nav_wrapper", ["{}", "<div>{}</div>"], ids=["table", "table_in_div"])
def test_a_navigation_bar_of_nested_tables_cuts_no_word(tmp_path, nav_wrapper):
    ws = render(navigation_page(nav_wrapper), tmp_path)
    texts = [w[4] for w in ws]
    for w in NAV_WORDS + ["stylesheet", "transformed"]:
        assert w in texts
    assert overlapping(ws) == []


def test_a_rule_in_a_spanning_row_does_not_widen_the_columns_it_spans(tmp_path):
    link = "<a href='#r'>read the release notes before upgrading an existing installation</a>"
    html = f"<table><tr><td colspan='2'><hr></td></tr><tr><td>Notes</td><td>{link}</td></tr></table>"
    ws = render(html, tmp_path)
    assert len({w[1] for w in ws if w[4] != "Notes"}) == 1
    assert word(ws, "read")[0] - word(ws, "Notes")[2] < 20


URL = "https://data.example-observatory.org/archives/magnetometer/stations/kiruna-north/2019/v03.csv"
URL_STYLES = {"plain": "", "break_all": "word-break: break-all", "anywhere": "overflow-wrap: anywhere"}


@pytest.mark.parametrize("linked", [False, True], ids=["text", "link"])
@pytest.mark.parametrize("style", URL_STYLES.values(), ids=URL_STYLES.keys())
def test_a_long_url_is_cut_in_its_own_column_and_short_words_stay_whole(tmp_path, style, linked):
    assert len(URL) == 93
    url = f"<a href='{URL}'>{URL}</a>" if linked else URL
    html = ("<div style='width: 300pt'><table><tr><th>Station</th><th>Latitude</th><th>Count</th><th>Source</th></tr>"
            f"<tr><td>Kiruna-North</td><td>67.856</td><td>1204</td><td style='{style}'>{url}</td></tr></table></div>")
    ws = render(html, tmp_path)
    texts = [w[4] for w in ws]
    # "Kiruna-North" may break after its hyphen, never inside its halves.
    for w in ("Kiruna-", "North", "67.856", "Count", "Latitude", "1204"):
        assert w in texts
    source = word(ws, "Source")
    pieces = [w for w in ws if w[1] > source[1] and w[0] >= source[0] - 0.01]
    assert "".join(w[4] for w in pieces) == URL
    assert len(pieces) > 1 and max(w[2] for w in pieces) <= 72 + 300 + 0.01
    assert overlapping(ws) == []


CODES = ["EIO", "EPERM", "EBADF", "EINTR", "ESRCH", "ENXIO", "ECONNREFUSED", "EADDRNOTAVAIL", "ENAMETOOLONG",
         "EPROTONOSUPPORT", "ENOTRECOVERABLE", "EHOSTUNREACH", "ETIMEDOUT"]


def test_the_shortest_of_many_headers_stay_whole_in_a_narrow_table(tmp_path):
    html = ("<div style='width: 450pt'><table><tr>" + "".join(f"<th>{c}</th>" for c in CODES) + "</tr><tr>" +
            "".join(f"<td>{k}</td>" for k in range(len(CODES))) + "</tr></table></div>")
    ws = render(html, tmp_path, css="td, th { padding: 0 3pt; font-size: 8pt } table { border-spacing: 0 }")
    texts = [w[4] for w in ws]
    assert [c for c in CODES if c in texts] == CODES[:6], texts
    assert overlapping(ws) == []


FLAT = "table { border-spacing: 0 } td { padding: 0 }"


def page_text(pdf, tmp_path):
    path = tmp_path / "out.pdf"
    path.write_bytes(pdf)
    return "\n".join(p["text"] for p in extract_pdf_page_texts(str(path))["pages"])


def nested_tables(n):
    return "".join(f"<table><tr><td>w{i} " for i in range(n)) + "INNER"


def test_tables_nested_deep_in_cells_keep_every_word_in_linear_time(engine, tmp_path):
    text = page_text(engine.render_pdf(nested_tables(200), FLAT), tmp_path)
    assert all(f"w{i}" in text.split() for i in range(200)) and "INNER" in text
    assert_linear(nested_tables, 20, engine, FLAT)


def columns_of_divs(n):
    return "<table><tr>" + "".join(f"<td><div>c{k}</div></td>" for k in range(n)) + "</tr></table>"


def long_url_among_columns(n):
    return "<table><tr>" + "<td>x</td>" * 999 + "<td>https://" + "a" * n + "</td></tr></table>"


@pytest.mark.parametrize("make_html, n", [(columns_of_divs, 100), (long_url_among_columns, 10_000)],
                         ids=["divs_in_1000_columns", "url_of_100000_characters"])
def test_wide_tables_keep_every_character_in_linear_time(engine, tmp_path, make_html, n):
    html = make_html(10 * n)
    kept = "".join(page_text(engine.render_pdf(html, FLAT), tmp_path).split())
    assert len(kept) == sum(len(t) for t in re.findall(r"<td>(?:<div>)?([^<]*)", html))
    assert_linear(make_html, n, engine, FLAT)
