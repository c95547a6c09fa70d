"""List items and table rows taller than a page are cut at the page boundary instead of losing what lies below
it; items and rows that fit a fresh page still move whole."""
import re
import shutil
import subprocess

import pytest

import _vellora

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")


def page_texts(pdf, tmp_path):
    path = tmp_path / "out.pdf"
    path.write_bytes(pdf)
    text = subprocess.run(["pdftotext", "-layout", str(path), "-"], check=True, capture_output=True, text=True).stdout
    pages = text.split("\f")
    return pages[:-1] if pages and not pages[-1].strip() else pages


def numbers(text, word):
    return [int(n) for n in re.findall(rf"\b{word} (\d+)\b", text)]


NESTED_LIST = "<ul><li>top<ul>" + "".join(f"<li>item {i}</li>" for i in range(300)) + "</ul></li></ul><p>END</p>"
TALL_CELL = ("<table><thead><tr><th>Heading</th></tr></thead><tbody><tr><td>"
             + "".join(f"<p>para {i}</p>" for i in range(200)) + "</td></tr></tbody></table><p>END</p>")


@pytest.mark.parametrize("profile", [None, "tagged"])
def test_an_item_of_300_sub_items_keeps_every_item_in_order(tmp_path, profile):
    pages = page_texts(_vellora.PdfEngine(pdf_profile=profile).render_pdf(NESTED_LIST, ""), tmp_path)
    assert len(pages) > 3
    text = "\n".join(pages)
    assert numbers(text, "item") == list(range(300))
    assert text.index("top") < text.index("item 0")
    assert text.rstrip().endswith("END")
    # The marker is drawn once for the outer item, beside its first piece.
    assert text.count("•") == 301


def test_a_cell_of_200_paragraphs_keeps_all_with_the_header_on_every_page(tmp_path):
    pages = page_texts(_vellora.PdfEngine().render_pdf(TALL_CELL, ""), tmp_path)
    assert len(pages) >= 3
    assert numbers("\n".join(pages), "para") == list(range(200))
    for page in pages[:-1]:
        assert page.lstrip().startswith("Heading")
    assert "END" in pages[-1]


def test_items_and_rows_that_fit_a_fresh_page_still_move_whole(tmp_path):
    filler = "<p style='height:700pt'>filler</p>"
    item = "<ul><li>" + "".join(f"<p>line {i}</p>" for i in range(12)) + "</li></ul>"
    row = "<table><tr><td>" + "".join(f"<p>line {i}</p>" for i in range(12)) + "</td></tr></table>"
    for block in (item, row):
        pages = page_texts(_vellora.PdfEngine().render_pdf(filler + block, ""), tmp_path)
        assert len(pages) == 2
        assert numbers(pages[0], "line") == []
        assert numbers(pages[1], "line") == list(range(12))


def test_a_cut_counts_as_a_split_in_the_pagination_trace():
    trace = _vellora.PdfEngine().export_render_time_pagination_trace(NESTED_LIST, "")
    layout = [e for e in trace["events"] if e["event_type"] == "layout"]
    forced = [e for e in layout if e["reason"] == "forced_split_full_frame"]
    assert forced and all(e["result"] == "split" for e in forced)
    assert not [e for e in layout if e["reason"] == "forced_unsplittable_full_frame"]
    assert trace["summary"]["split_count"] == sum(e["result"] == "split" for e in layout)
    assert len(layout) == trace["summary"]["page_count"] + 1  # one piece of the list per page, then END


@pytest.mark.parametrize("html, roles", [
    (NESTED_LIST, ("L", "LI", "Lbl", "LBody")),
    (TALL_CELL, ("Table", "TR", "TH", "TD")),
], ids=["list", "table"])
def test_tagged_pieces_keep_their_roles_and_balance(html, roles):
    trace = _vellora.PdfEngine(pdf_profile="tagged").export_render_time_structure_trace(html, "")
    summary = trace["summary"]
    assert summary["page_count"] > 1
    assert summary["tag_balance_ok"] is True
    assert summary["untagged_text_draw_count"] == 0
    assert summary["tagged_pages"] == summary["page_count"]
    counts = trace["token_counts"]
    for role in roles:
        assert counts.get(role, 0) >= 1, role
    # Structure elements do not span pages here: each piece is an element of its own, with its role.
    if "TH" in roles:
        # A table element per fragment, each with the repeated header row and one piece of the cut cell.
        assert counts["Table"] > 1
        assert counts["TH"] == counts["TD"] == counts["Table"]
    else:
        # The outer list and its item come in one piece per page; the label only with the first.
        pieces = counts["L"] // 2
        assert pieces > 1
        assert counts["LI"] == counts["LBody"] == 300 + pieces
        assert counts["Lbl"] == 301


def test_an_image_taller_than_a_page_is_still_forced(tmp_path):
    svg = "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='2000'><rect width='100' height='2000'/></svg>"
    html = f"<ul><li>{svg}<p>after</p></li></ul>"
    trace = _vellora.PdfEngine().export_render_time_pagination_trace(html, "")
    reasons = [e["reason"] for e in trace["events"] if e["event_type"] == "layout"]
    assert "forced_unsplittable_full_frame" in reasons
