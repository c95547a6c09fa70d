"""`break-inside: avoid` keeps a block whole at any depth: inside wrappers, list items, cells and flex columns a keep
block that fits a page moves to the next one instead of being cut, a table in a `div` starts a page when it fits
one, and a keep block taller than a page starts where it stands and keeps every word."""
import re
import shutil
import subprocess
import time

import pytest

import _vellora

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")


def page_texts(pdf, tmp_path):
    path = tmp_path / "out.pdf"
    path.write_bytes(pdf)
    text = subprocess.run(["pdftotext", str(path), "-"], check=True, capture_output=True, text=True).stdout
    pages = text.split("\f")
    return pages[:-1] if pages and not pages[-1].strip() else pages


def render(html, css, tmp_path):
    return page_texts(_vellora.PdfEngine().render_pdf(html, css), tmp_path)


def keep_blocks(n, words=60, attr="class=keep"):
    """n blocks of numbered words "b{block}w{word}"."""
    return "".join(f"<div {attr}>" + " ".join(f"b{i}w{j}" for j in range(words)) + "</div>" for i in range(n))


def pages_of_blocks(pages):
    """For each block number, the pages its words are on, and every (block, word) in reading order."""
    where, order = {}, []
    for k, page in enumerate(pages):
        for b, w in re.findall(r"\bb(\d+)w(\d+)\b", page):
            where.setdefault(int(b), set()).add(k)
            order.append((int(b), int(w)))
    return where, order


CSS = ".keep { break-inside: avoid; border: 1pt solid #888; margin: 4pt 0 } .col { display: flex; " \
      "flex-direction: column } .legacy { page-break-inside: avoid }"

WRAPPERS = {
    "one div": ("<div>", "</div>"),
    "two nested divs": ("<div><section>", "</section></div>"),
    "a positioned div": ("<div style='position: relative; padding: 6pt'>", "</div>"),
    "a list item": ("<ul><li>", "</li></ul>"),
    "a table cell": ("<table><tr><td>", "</td><td>side</td></tr></table>"),
    "a flex column": ("<div class=col>", "</div>"),
}


@pytest.mark.parametrize("attr", ["class=keep", "class=legacy"])
@pytest.mark.parametrize("wrapper", WRAPPERS)
def test_keep_blocks_in_wrappers_are_never_cut(tmp_path, wrapper, attr):
    start, end = WRAPPERS[wrapper]
    pages = render(start + keep_blocks(24, attr=attr) + end, CSS, tmp_path)
    where, order = pages_of_blocks(pages)
    assert len(pages) >= 3
    assert order == [(b, w) for b in range(24) for w in range(60)]
    assert {b: len(p) for b, p in where.items() if len(p) > 1} == {}


FILLER = "".join(f"<p>filler {i}</p>" for i in range(40))


@pytest.mark.parametrize("wrapper", ["one div", "two nested divs"])
def test_a_keep_block_taller_than_a_page_starts_where_it_stands(tmp_path, wrapper):
    start, end = WRAPPERS[wrapper]
    html = start + FILLER + keep_blocks(1, words=700) + "<p>END</p>" + end
    pages = render(html, CSS, tmp_path)
    _, order = pages_of_blocks(pages)
    assert order == [(0, w) for w in range(700)]
    assert "filler 39" in pages[0] and "b0w0" in pages[0]
    assert "END" in pages[-1]


@pytest.mark.parametrize("cell", [keep_blocks(1, words=300), "<p>first</p>" + keep_blocks(1, words=300)],
                         ids=["alone", "after_a_paragraph"])
def test_a_keep_block_in_a_cut_row_waits_while_its_neighbour_is_cut(tmp_path, cell):
    long_cell = "".join(f"<p>para {i}</p>" for i in range(100))
    html = FILLER + f"<table><tr><td>{cell}</td><td>{long_cell}</td></tr></table>"
    pages = render(html, CSS, tmp_path)
    where, order = pages_of_blocks(pages)
    assert order == [(0, w) for w in range(300)]
    assert where == {0: {1}}
    # The narrow cell's "para n" takes two lines, which a page may part.
    assert re.search(r"\bpara\s+0\b", pages[0])
    rest = re.sub(r"\bb\d+w\d+\b", "", "\n".join(pages))
    assert [int(n) for n in re.findall(r"\bpara\s+(\d+)\b", rest)] == list(range(100))


def table(rows):
    return ("<table><thead><tr><th>Heading row</th></tr></thead>"
            + "".join(f"<tr><td>row {i}</td></tr>" for i in range(rows)) + "</table>")


def rows_on(page):
    return [int(n) for n in re.findall(r"\brow (\d+)\b", page)]


@pytest.mark.parametrize("start, end", [("<div>", "</div>"), ("<div><div>", "</div></div>"),
                                        ("<section><div>", "</div></section>")])
def test_a_table_in_a_div_that_fits_a_page_starts_one(tmp_path, start, end):
    pages = render(start + FILLER + table(20) + end, "", tmp_path)
    assert len(pages) == 2
    assert rows_on(pages[0]) == []
    assert rows_on(pages[1]) == list(range(20))
    # Allowed to be cut, it starts where it stands.
    pages = render(start + FILLER + table(20) + end, "table { break-inside: auto }", tmp_path)
    assert rows_on(pages[0]) and rows_on(pages[0]) + rows_on(pages[1]) == list(range(20))


@pytest.mark.parametrize("start, end", [("", ""), ("<div>", "</div>"), ("<div><div>", "</div></div>")])
def test_a_heading_stays_with_a_table_taller_than_a_page(tmp_path, start, end):
    pages = render(start + "<h2>Ledger</h2>" + table(120) + end, "", tmp_path)
    assert "Ledger" in pages[0]
    assert rows_on(pages[0])[:1] == [0]
    assert [r for p in pages for r in rows_on(p)] == list(range(120))


def test_blocks_that_fit_a_page_at_the_top_level_move_as_before(tmp_path):
    # The same blocks, top level and in a div, break at the same places.
    top = pages_of_blocks(render(keep_blocks(24), CSS, tmp_path))[0]
    nested = pages_of_blocks(render("<div>" + keep_blocks(24) + "</div>", CSS, tmp_path))[0]
    assert top == nested


def tall_keep_blocks(n):
    return "".join("<div class=keep>" + "".join(f"<p>b{i}w{j}</p>" for j in range(50)) + "</div>" for i in range(n))


def test_thousands_of_keep_blocks_taller_than_a_page_render_in_linear_time(tmp_path):
    engine = _vellora.PdfEngine()

    def seconds(n):
        html = "<div>" + tall_keep_blocks(n) + "</div>"
        start = time.perf_counter()
        pdf = engine.render_pdf(html, CSS)
        return time.perf_counter() - start, pdf

    small, _ = seconds(1000)
    large, pdf = seconds(5000)
    # Five times the input; a cost growing with its square would take twenty-five times as long.
    assert large < 12 * small + 0.5
    _, order = pages_of_blocks(page_texts(pdf, tmp_path))
    assert order == [(b, w) for b in range(5000) for w in range(50)]


def test_a_keep_block_inside_1000_nested_keep_blocks_moves_whole(tmp_path):
    inner = "<div class=keep>" + "".join(f"<p>b0w{j}</p>" for j in range(20)) + "</div>"
    html = "<div>" + FILLER + "<div class=keep>" * 1000 + inner + "</div>" * 1000 + "<p>END</p></div>"
    start = time.perf_counter()
    pages = render(html, ".keep { break-inside: avoid }", tmp_path)
    assert time.perf_counter() - start < 10
    where, order = pages_of_blocks(pages)
    assert order == [(0, w) for w in range(20)]
    assert where == {0: {1}}
    assert "END" in pages[-1]
