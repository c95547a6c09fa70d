"""A flex or grid item that ends on an earlier page of a row cut across pages leaves its slot empty on the later
pages: none of its paint (background, border, shadow, outline), no structure element, no metadata; the main column
keeps its place and every word shows once. A table cell still draws its stretched box on every page."""
import shutil

import pytest

import _vellora
from pdf_words import words_on_pages
from pixels import png_rgba
from timing import assert_linear

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

CSS = ("@page { size: 300pt 300pt; margin: 20pt } body { margin: 0; font: 10pt Helvetica }"
       ".side { padding: 6pt; background: #f0f; border: 3pt solid #f0f }")
N = 400
MAIN = "<div class='main'>" + " ".join(f"w{i}" for i in range(N)) + "</div>"
SIDE = "<aside class='side' style='{}'>Side</aside>"


def row_of(side_style=""):
    return f"<div style='display: flex'>{SIDE.format(side_style)}<div style='flex: 1'>{MAIN}</div></div>"


ROWS = {
    "flex_row": row_of(),
    "grid": f"<div style='display: grid; grid-template-columns: 1fr 2fr'>{SIDE.format('')}{MAIN}</div>",
    "rows_nested_in_a_row": f"<div style='display: flex'><div style='display: flex; flex: 1'>{SIDE.format('')}"
                            f"<div style='flex: 1'>{MAIN}</div></div></div>",
    "relatively_positioned": row_of("position: relative; top: 4pt"),
    "shadow_and_outline": row_of("box-shadow: 4pt 4pt 0 #f0f; outline: 2pt solid #f0f"),
}


def magenta_per_page(html, dpi=36):
    """How many pixels of the items' colour each PNG page holds."""
    counts = []
    for page in _vellora.PdfEngine().render_image_pages(html, CSS, dpi=dpi):
        _, _, rows = png_rgba(page)
        counts.append(sum(1 for row in rows for x in range(0, len(row), 4)
                          if row[x] > 200 and row[x + 1] < 60 and row[x + 2] > 200))
    return counts


@pytest.mark.parametrize("row", ROWS)
def test_an_ended_item_draws_nothing_on_the_later_pages(tmp_path, row):
    html = ROWS[row]
    pages = words_on_pages(_vellora.PdfEngine().render_pdf(html, CSS), tmp_path)
    assert len(pages) > 3
    assert sorted(w[0] for p in pages for w in p) == sorted(["Side"] + [f"w{i}" for i in range(N)])
    # The main column starts at the same x on every page.
    lefts = {round(min(w[1] for w in p if w[0].startswith("w"))) for p in pages}
    assert len(lefts) == 1, lefts
    fills = magenta_per_page(html)
    assert len(fills) == len(pages)
    assert fills[0] > 0 and fills[1:] == [0] * (len(pages) - 1), fills


def test_an_ended_table_cell_still_draws_its_box_on_every_page():
    html = f"<table><tr><td class='side'>Side</td><td>{MAIN}</td></tr></table>"
    fills = magenta_per_page(html)
    assert len(fills) > 3 and all(fills), fills


def test_an_item_that_ends_on_a_later_page_draws_its_bottom_edges_there_only(tmp_path):
    side = "<aside class='side' style='border-bottom: 20pt solid #f0f'>" + " ".join(
        f"s{i}" for i in range(150)) + "</aside>"
    html = f"<div style='display: grid; grid-template-columns: 1fr 1fr'>{side}{MAIN}</div>"
    pages = words_on_pages(_vellora.PdfEngine().render_pdf(html, CSS), tmp_path)
    ends = max(i for i, p in enumerate(pages) for w in p if w[0].startswith("s"))
    assert 0 < ends < len(pages) - 1
    fills = magenta_per_page(html)
    assert all(fills[:ends + 1]) and fills[ends + 1:] == [0] * (len(pages) - ends - 1), fills
    # The bottom border stands below the item's last line on the page where it ends.
    last = max(w[4] for w in pages[ends] if w[0].startswith("s"))
    _, _, rows = png_rgba(_vellora.PdfEngine().render_image_pages(html, CSS, dpi=72)[ends])
    below = [y for y in range(round(last), min(len(rows), round(last) + 40))
             if rows[y][4 * 25] > 200 and rows[y][4 * 25 + 1] < 60]
    assert len(below) >= 20, below


# A list as the ended item: its box is a structure element of its own (L).
LIST_ROWS = {
    "flex_row": "<div style='display: flex'>{}<div style='flex: 1'>{}</div></div>",
    "grid": "<div style='display: grid; grid-template-columns: 1fr 2fr'>{}{}</div>",
    "rows_nested_in_a_row": "<div style='display: flex'><div style='display: flex; flex: 1'>{}"
                            "<div style='flex: 1'>{}</div></div></div>",
}


@pytest.mark.parametrize("row", LIST_ROWS)
def test_tagged_output_has_the_ended_item_on_its_own_pages_only(row):
    html = LIST_ROWS[row].format("<ul class='side' style='list-style: none'><li>Side</li></ul>", MAIN)
    trace = _vellora.PdfEngine(pdf_profile="tagged").export_render_time_structure_trace(html, CSS)
    roles = [[e["role"] for e in p["sample_events"] if e["kind"] == "begin_tag"] for p in trace["pages"]]
    assert len(roles) > 3
    assert [p.count("L") for p in roles] == [1] + [0] * (len(roles) - 1), roles
    assert [p.count("P") for p in roles] == [2] + [1] * (len(roles) - 1), roles  # "Side" and the main column


def test_metadata_of_an_ended_item_counts_on_its_own_pages_only():
    engine = _vellora.PdfEngine(paginated_context={"n": "sum:0"})
    html = row_of().replace("<aside", "<aside data-vlr='n=1'")
    _, data = engine.render_pdf_with_page_data(html, CSS)
    assert len(data["pages"]) > 3
    assert [p["n"]["value"] for p in data["pages"]] == [1] + [0] * (len(data["pages"]) - 1)
    assert data["totals"]["n"]["value"] == 1


def nested_rows(depth):
    """Rows nested `depth` deep, the outermost a grid, each beside a small painted item that ends at once."""
    html = MAIN
    for d in range(depth):
        side = "<div style='width: 1pt; height: 4pt; background: #f0f'></div>"
        row = "display: flex" if d + 1 < depth else "display: grid; grid-template-columns: 1fr 1fr"
        html = f"<div style='{row}'>{side}<div style='flex: 1'>{html}</div></div>"
    return html


@pytest.mark.parametrize("depth", [16, 64, 128])
def test_deeply_nested_rows_keep_every_word_once_and_end_their_items(tmp_path, depth):
    html = nested_rows(depth)
    pages = words_on_pages(_vellora.PdfEngine(pdf_profile="tagged").render_pdf(html, CSS), tmp_path)
    assert [w[0] for p in pages for w in p] == [f"w{i}" for i in range(N)]
    fills = magenta_per_page(html, dpi=144)  # the items are 1 pt wide
    assert len(fills) == len(pages) > 2 and fills[0] > 0 and not any(fills[1:]), fills


def test_deeply_nested_rows_render_in_linear_time():
    assert_linear(nested_rows, 16, _vellora.PdfEngine(pdf_profile="tagged"), CSS, scale=8, bound=20)


def grid_of(n):
    """A four-column grid of n items of 1 to 60 words, many of them cut across pages and ending on different ones."""
    items = "".join(f"<div class='side'>{' '.join(f'g{i}x{k}' for k in range(1 + (i * 37) % 60))}</div>"
                    for i in range(n))
    return f"<div style='display: grid; grid-template-columns: repeat(4, 1fr)'>{items}</div>"


@pytest.mark.parametrize("n", [1, 4, 1000])
def test_grids_of_items_ending_on_different_pages_keep_every_word_once(tmp_path, n):
    pdf = _vellora.PdfEngine(pdf_profile="tagged").render_pdf(grid_of(n), CSS)
    got = sorted(w[0] for p in words_on_pages(pdf, tmp_path) for w in p)
    assert got == sorted(f"g{i}x{k}" for i in range(n) for k in range(1 + (i * 37) % 60))


def test_grids_of_items_ending_on_different_pages_render_in_linear_time():
    assert_linear(grid_of, 100, _vellora.PdfEngine(pdf_profile="tagged"), CSS)
