"""A bottom margin at a page's foot is dropped: a box that ends within its bottom margin of the foot stays on the
page, and what follows starts the next page at its top (keeping its top margin after a forced break)."""
import shutil

import pytest

import _vellora
from pdf_words import words_on_pages

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

SMALL = "@page { size: 300pt 300pt; margin: 20pt } body { margin: 0; font-size: 10pt }"
FILL = "<div style='height: {}pt'></div>"
NEXT = "<p style='margin-top: 15pt'>next</p>"
NEXT_FORCED = "<p style='margin-top: 15pt; break-before: page'>next</p>"
KEEP = "<div style='height: 100pt; margin-bottom: 20pt; break-inside: avoid'>kept</div>"
LINES = "<p style='margin-bottom: 20pt; line-height: 20pt'>" + "<br>".join(f"l{i}" for i in range(6)) + "</p>"
TABLE = ("<table style='margin-bottom: 20pt; border-collapse: collapse'>"
         + "".join(f"<tr><td style='height: 14pt; padding: 0'>r{i}</td></tr>" for i in range(3)) + "</table>")


def pages_of(html, tmp_path):
    return words_on_pages(_vellora.PdfEngine().render_pdf(html, SMALL), tmp_path)


def texts(page):
    return [w[0] for w in page]


def top_of_next(pages, tmp_path):
    """How far below the page's top margin the word "next" starts on page 2, against a line at the top."""
    ref = pages_of("<p>REF</p>", tmp_path)[0][0][2]
    return round(next(w for w in pages[1] if w[0] == "next")[2] - ref, 1)


@pytest.mark.parametrize("html,page_one", [
    (FILL.format(150) + KEEP + NEXT, ["kept"]),
    (FILL.format(140) + LINES + NEXT, [f"l{i}" for i in range(6)]),
    (FILL.format(210) + TABLE + NEXT, ["r0", "r1", "r2"]),
    (FILL.format(150) + f"<div style='margin-bottom: 8pt'><div style='margin-bottom: 12pt'>{KEEP.replace('20pt', '0')}"
     "</div></div>" + NEXT, ["kept"]),
    (FILL.format(150) + f"<ul style='margin-bottom: 20pt'><li>{KEEP.replace('margin-bottom: 20pt; ', '')}</li></ul>"
     + NEXT, ["kept", "•"]),
    ("<div>" + FILL.format(150) + KEEP + NEXT + "</div>", ["kept"]),
], ids=["keep_box", "paragraph_lines", "table", "nested_margins", "list_item", "in_a_cut_box"])
def test_a_box_ending_within_its_bottom_margin_stays_on_the_page(tmp_path, html, page_one):
    pages = pages_of(html, tmp_path)
    assert len(pages) == 2
    assert sorted(texts(pages[0])) == sorted(page_one)
    assert texts(pages[1]) == ["next"]
    # The margin before the break is gone; the one after an ordinary break too.
    assert top_of_next(pages, tmp_path) == 0


@pytest.mark.parametrize("html", [
    FILL.format(150) + KEEP + NEXT_FORCED,
    FILL.format(150) + KEEP.replace("avoid", "avoid; break-after: page") + NEXT,
], ids=["break_before", "break_after"])
def test_the_top_margin_after_a_forced_break_is_kept(tmp_path, html):
    pages = pages_of(html, tmp_path)
    assert texts(pages[0]) == ["kept"]
    assert texts(pages[1]) == ["next"]
    assert top_of_next(pages, tmp_path) == 15


@pytest.mark.parametrize("html", [
    FILL.format(150) + KEEP.replace("100pt", "111pt") + NEXT,
    FILL.format(150) + "<div style='padding-bottom: 1pt; break-inside: avoid'><div style='height: 100pt; "
    "margin-bottom: 20pt'>kept</div></div>" + NEXT,
    FILL.format(150) + "<div style='margin-bottom: 20pt; break-inside: avoid'><div style='height: 100pt; "
    "margin-bottom: 11pt'>kept</div><div style='height: 1pt'></div></div>" + NEXT,
], ids=["past_the_margin", "padding_between", "content_after_the_margin"])
def test_a_box_that_needs_more_than_its_margin_still_moves(tmp_path, html):
    pages = pages_of(html, tmp_path)
    assert texts(pages[0]) == []
    assert texts(pages[1])[0] == "kept"


def test_the_pagination_trace_reports_the_truncated_height():
    trace = _vellora.PdfEngine().export_render_time_pagination_trace(FILL.format(150) + KEEP + NEXT, SMALL)
    layout = [e for e in trace["events"] if e["event_type"] == "layout"]
    kept = layout[1]
    assert kept["reason"] == "fits_in_remaining_height"
    assert kept["wrapped_size"]["height"] == pytest.approx(100, abs=0.01)
    assert kept["placed_rect"]["h"] == pytest.approx(100, abs=0.01)
    assert layout[2]["reason"] == "no_remaining_height"
