"""Table columns are at least as wide as the widest word their cells hold, whatever elements hold the text, and a
word too wide for its cell is cut alike with or without a link around it (read back by pdftotext -bbox)."""
import re
import shutil
import subprocess

import pytest

import _vellora
from pixels import png_data_uri
from timing import assert_linear

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

WORD = re.compile(r'xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<')
CSS = "td, th { padding: 0 2pt }"
DESCRIPTION = ("a long description with <code>x</code> that goes on about the part, its finish, its sizes and "
               "everything else a buyer might want to read before ordering it for the workshop")


def words(pdf, tmp_path):
    """(x_min, y_min, x_max, y_max, text) of every word pdftotext finds."""
    path = tmp_path / "out.pdf"
    path.write_bytes(pdf)
    out = subprocess.run(["pdftotext", "-bbox", str(path), "-"], capture_output=True, text=True, check=True).stdout
    return [(float(a), float(b), float(c), float(d), t) for a, b, c, d, t in WORD.findall(out)]


def overlapping(ws):
    """Pairs of words whose boxes cross."""
    return [(a[4], b[4]) for i, a in enumerate(ws) for b in ws[i + 1:]
            if a[0] < b[2] - 0.01 and b[0] < a[2] - 0.01 and a[1] < b[3] - 0.01 and b[1] < a[3] - 0.01]


def render(html, tmp_path, css=CSS):
    return words(_vellora.PdfEngine(margin=72.0).render_pdf(html, css), tmp_path)


WRAPPERS = {
    "text": "{}",
    "div_with_class": "<div class='note'>{}</div>",
    "list": "<ul><li>{}</li></ul>",
    "flex_row": "<div style='display: flex'><div>{}</div></div>",
}
# The first cell's text, whether it takes the wrapper too, and its words.
ROWS = {
    "widget": ("Widget <b>XL</b>", True, ["Widget", "XL"]),
    "plain_first_cell": ("EOPNOTSUPP", False, ["EOPNOTSUPP"]),
}


@pytest.mark.parametrize("wrapper", WRAPPERS.values(), ids=WRAPPERS.keys())
@pytest.mark.parametrize("first, wrapped, whole", ROWS.values(), ids=ROWS.keys())
def test_no_word_is_drawn_over_another_and_none_is_cut(tmp_path, wrapper, first, wrapped, whole):
    cells = [wrapper.format(first) if wrapped else first, wrapper.format(DESCRIPTION), "12.00"]
    html = "<table style='width: 240pt'><tr>" + "".join(f"<td>{c}</td>" for c in cells) + "</tr></table>"
    ws = render(html, tmp_path)
    assert overlapping(ws) == []
    texts = [w[4] for w in ws]
    # Each column is at least as wide as its widest word: nothing is cut.
    for word in whole + ["description", "everything", "workshop", "12.00"]:
        assert word in texts


@pytest.mark.parametrize("amount", ["1&nbsp;234,00&nbsp;EUR", "<b>1&nbsp;234,00\u202fEUR</b>"], ids=["text", "bold"])
def test_amount_with_no_break_spaces_is_not_cut_in_a_squeezed_cell(tmp_path, amount):
    html = f"<table style='width: 220pt'><tr><td>Total due</td><td>{DESCRIPTION}</td><td>{amount}</td></tr></table>"
    ws = render(html, tmp_path)
    pieces = [w for w in ws if w[4] in ("1", "234,00", "EUR")]
    assert [w[4] for w in pieces] == ["1", "234,00", "EUR"]
    assert len({w[1] for w in pieces}) == 1  # one line
    assert overlapping(ws) == []


def eight_headers(template):
    return "<div style='width: 250pt'><table><tr>" + template * 8 + "</tr></table></div>"


def test_a_link_around_a_long_header_word_changes_nothing(tmp_path):
    plain = render(eight_headers("<th>numbersInternals</th>"), tmp_path)
    linked = render(eight_headers("<th><a href='#n'>numbersInternals</a></th>"), tmp_path)
    assert linked == plain
    # Eight equal columns of 31.25 pt from x = 72: every piece of a word stays inside its own column.
    for x_min, _, x_max, _, _ in linked:
        column = int((x_min - 72 + 0.01) // 31.25)
        assert x_max <= 72 + 31.25 * (column + 1) + 0.01


def test_a_nowrap_header_keeps_its_word_whole(tmp_path):
    ws = render(eight_headers("<th style='white-space: nowrap'><a href='#n'>numbersInternals</a></th>"), tmp_path)
    assert [w[4] for w in ws] == ["numbersInternals"] * 8


@pytest.mark.parametrize("wrap", ["pre-wrap", "break-spaces", "pre"])
def test_preserved_white_space_in_a_cell_wraps_by_character_unless_pre(tmp_path, wrap):
    html = (f"<table style='width: 100pt'><tr><td><b style='white-space: {wrap}'>{'a' * 60}</b></td>"
            "<td>Other</td></tr></table>")
    ws = render(html, tmp_path)
    pieces = [w for w in ws if w[4].startswith("a")]
    assert "".join(w[4] for w in pieces) == "a" * 60
    if wrap == "pre":
        assert len(pieces) == 1
    else:
        (other,) = [w for w in ws if w[4] == "Other"]
        assert len(pieces) > 1 and max(w[2] for w in pieces) < other[0]


def test_cells_that_fit_lay_out_alike_with_or_without_elements(tmp_path):
    row = "<table><tr><td>{}Widget XL{}</td><td>{}a short note{}</td><td>12.00</td></tr></table>"
    plain = render(row.format("", "", "", ""), tmp_path)
    spans = render(row.format("<span>", "</span>", "<span>", "</span>"), tmp_path)
    assert [(w[0], w[2], w[4]) for w in spans] == [(w[0], w[2], w[4]) for w in plain]


@pytest.mark.parametrize("picture, min_first_column", [
    ("<img src='{}' style='width: 200pt'>", 200),
    ("<img src='{}'>", 0),  # 2,000 px at its natural size gives way
], ids=["set_width", "natural_size"])
def test_picture_in_a_cell(tmp_path, picture, min_first_column):
    source = png_data_uri(2000, 50) if min_first_column == 0 else png_data_uri(400, 100)
    html = f"<table style='width: 300pt'><tr><td>{picture.format(source)}</td><td>{DESCRIPTION}</td></tr></table>"
    ws = render(html, tmp_path)
    assert "description" in [w[4] for w in ws] and "everything" in [w[4] for w in ws]
    assert min(w[0] for w in ws) >= 72 + min_first_column
    assert overlapping(ws) == []


BAD_CELLS = {
    "many_words": ("<b>{}</b>", "word ", 10_000),
    "one_long_word": ("<b>{}</b>", "x", 5_000),
    "one_long_plain_word": ("{}", "x", 5_000),
    "nested_blocks": ("{}deep <b>word</b>", "<div>", 100),
}


@pytest.mark.parametrize("shape, unit, n", BAD_CELLS.values(), ids=BAD_CELLS.keys())
def test_huge_cells_render_in_linear_time(shape, unit, n):
    assert_linear(lambda k: "<table><tr><td>" + shape.format(unit * k) + "</td><td>x</td></tr></table>", n,
                  _vellora.PdfEngine())
