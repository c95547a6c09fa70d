"""A box cut across pages keeps no room at the foot for its bottom margin, which the break truncates; it keeps room
for its bottom border and padding unless, forced to be cut, that room would leave its first child neither placed
whole nor cut: its edges are then drawn where the box ends. Nothing is drawn below a page, and no word is lost."""
import shutil

import pytest

import _vellora
from pdf_words import words_on_pages
from timing import assert_linear

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

SMALL = "@page { size: 300pt 300pt; margin: 20pt } body { margin: 0; font-size: 10pt }"
WORDS = [f"T{i}X" for i in range(30)]
PARAGRAPHS = "".join(f"<p>{w}</p>" for w in WORDS)

# The boxes whose cut goes through the block container's split, around the 30 paragraphs.
BOXES = {
    "block": ("<div style='{}'>", "</div>"),
    "keep": ("<div style='break-inside: avoid; {}'>", "</div>"),
    "flex column": ("<div style='display: flex; flex-direction: column; {}'>", "</div>"),
    "grid": ("<div style='display: grid; {}'>", "</div>"),
    "table": ("<table style='{}'><tr><td>", "</td></tr></table>"),
}


def pages_of(html, tmp_path, css=""):
    return words_on_pages(_vellora.PdfEngine().render_pdf(html, SMALL + css), tmp_path)


def drawn(pages):
    """Every word in page order, after checking that each stands on its page."""
    for page in pages:
        for word in page:
            assert word[4] <= 300.5, f"{word[0]} drawn below the page"
    return [w[0] for page in pages for w in page]


@pytest.mark.parametrize("edge", ["margin-bottom: 260pt", "padding-bottom: 400pt"])
@pytest.mark.parametrize("box", sorted(BOXES))
def test_a_tall_bottom_edge_loses_no_word(tmp_path, box, edge):
    open_tag, close_tag = BOXES[box]
    html = open_tag.format(edge) + PARAGRAPHS + close_tag + "<p>AFTER</p>"
    assert drawn(pages_of(html, tmp_path)) == WORDS + ["AFTER"]


@pytest.mark.parametrize("box", ["block", "keep", "table"])
def test_a_cut_box_breaks_where_it_would_without_a_bottom_margin(tmp_path, box):
    open_tag, close_tag = BOXES[box]
    def pages(margin):
        return [[w[0] for w in page] for page in pages_of(open_tag.format(f"margin-bottom: {margin}pt") + PARAGRAPHS
                                                            + close_tag, tmp_path)]
    assert len(pages(0)) > 1
    assert pages(20) == pages(0)


def test_a_large_bottom_margin_does_not_spread_the_box_over_many_pages(tmp_path):
    pages = pages_of("<div style='margin-bottom: 240pt'>" + PARAGRAPHS + "</div>", tmp_path)
    assert drawn(pages) == WORDS
    assert len(pages) <= 4


def test_bottom_padding_keeps_its_room_where_the_content_leaves_some(tmp_path):
    # The page area ends 280 pt down; 20 pt of padding below the cut keep the first page's words above 260 pt.
    pages = pages_of("<div style='padding-bottom: 20pt'>" + PARAGRAPHS + "</div>", tmp_path)
    assert drawn(pages) == WORDS
    assert len(pages) > 1 and max(w[4] for w in pages[0]) <= 260.5


def nested(depth, style, inner):
    return f"<div style='{style}'>" * depth + inner + "</div>" * depth


@pytest.mark.parametrize("style", ["margin-bottom: 1000pt", "padding-bottom: 1000pt", "padding-bottom: 1e9pt"])
@pytest.mark.parametrize("depth", [16, 64, 1000])
def test_deeply_nested_tall_bottom_edges_keep_every_word_once(tmp_path, style, depth):
    pages = pages_of(nested(depth, style, PARAGRAPHS) + "<p>AFTER</p>", tmp_path)
    assert drawn(pages) == WORDS + ["AFTER"]
    assert len(pages) < 200


@pytest.mark.parametrize("style", ["margin-bottom: -5000pt", "margin-bottom: 1e9pt"])
@pytest.mark.parametrize("depth", [1, 16, 1000])
def test_extreme_bottom_margins_end(tmp_path, style, depth):
    # Heights past the length range saturate, and a negative margin lets its box fit whole: no crash, few pages.
    pages = pages_of(nested(depth, style, PARAGRAPHS) + "<p>AFTER</p>", tmp_path)
    assert 1 <= len(pages) <= 4


def test_a_huge_bottom_margin_on_one_box_loses_no_word(tmp_path):
    assert drawn(pages_of(nested(1, "margin-bottom: 1e9pt", PARAGRAPHS) + "<p>AFTER</p>", tmp_path)) == WORDS + ["AFTER"]


@pytest.mark.parametrize("style", ["margin-bottom: 1000pt", "padding-bottom: 1000pt"])
def test_many_sibling_boxes_with_tall_bottom_edges_keep_every_word_once(tmp_path, style):
    n = 1000
    pages = pages_of("".join(f"<div style='{style}'><p>S{i}X</p></div>" for i in range(n)), tmp_path)
    assert drawn(pages) == [f"S{i}X" for i in range(n)]
    assert len(pages) <= 4 * n


@pytest.mark.parametrize("style", ["margin-bottom: 1000pt", "padding-bottom: 1000pt"])
def test_sibling_boxes_with_tall_bottom_edges_take_linear_time(engine, style):
    assert_linear(lambda n: "".join(f"<div style='{style}'><p>S{i}X</p></div>" for i in range(n)), 200, engine,
                  SMALL)


@pytest.mark.parametrize("style", ["margin-bottom: 1000pt", "padding-bottom: 1000pt"])
def test_nested_boxes_with_tall_bottom_edges_take_linear_time(engine, style):
    assert_linear(lambda n: nested(n, style, PARAGRAPHS), 12, engine, SMALL, scale=8, bound=20)
