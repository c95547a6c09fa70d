"""List items, table rows, rows of boxes and blocks holding pictures taller than a page are cut at the page
boundary instead of losing what lies below it; whatever fits a fresh page still moves whole."""
import base64
import re
import shutil
import subprocess

import pytest

import _vellora

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")


ONE_PIXEL_PNG = base64.b64encode(bytes.fromhex(
    "89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d49444154789c6360f8cf000000030101009a"
    "2f0c3e0000000049454e44ae426082")).decode()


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


def svg_picture(height, width=100):
    return (f"<svg xmlns='http://www.w3.org/2000/svg' width='{width}' height='{height}'>"
            f"<rect width='{width}' height='{height}'/></svg>")


def paras(n, word="para"):
    return "".join(f"<p>{word} {i}</p>" for i in range(n))


TALL_IMG = f"<img style='width:100pt;height:1400pt' src='data:image/png;base64,{ONE_PIXEL_PNG}'>"
TALL_SVG = svg_picture(1400)
ROW_CSS = ".row{display:flex} .side{width:120pt;flex:0 0 120pt} .main{flex:1}"

# (html, css, words): each case must keep every "<word> i" in order, then END.
CUT_CASES = {
    "sidebar": (f"<div class='row'><div class='side'><p>Sidebar</p></div><div class='main'>{paras(240)}</div></div>",
                ROW_CSS, ["para"]),
    "grid": (f"<div class='grid'><div><p>Left</p></div><div>{paras(240)}</div></div>",
             ".grid{display:grid;grid-template-columns:1fr 1fr}", ["para"]),
    "wrapping_row": (f"<div class='row'><div class='side'><p>Short</p></div><div class='main'>{paras(240)}</div></div>",
                     ROW_CSS + " .row{flex-wrap:wrap}", ["para"]),
    "pre_in_item": ("<div class='row'><div class='side'><p>Side</p></div><div class='main'><pre>"
                    + "\n".join(f"para {i}" for i in range(240)) + "</pre></div></div>", ROW_CSS, ["para"]),
    "inline_block": (f"<div class='ib'>{paras(240)}</div>", ".ib{display:inline-block}", ["para"]),
    "three_columns": ("<div class='row'>"
                      + "".join(f"<div class='col'>{paras(80, w)}</div>" for w in ("alpha", "beta", "gamma"))
                      + "</div>", ".row{display:flex} .col{flex:1}", ["alpha", "beta", "gamma"]),
    "image_first": (f"<div>{TALL_IMG}{paras(240)}</div>", "", ["para"]),
    "image_after_paragraph": (f"<div><p>first</p>{TALL_IMG}{paras(240)}</div>", "", ["para"]),
    "svg_after_heading": (f"<section><h2>Heading</h2>{TALL_SVG}{paras(240)}</section>", "", ["para"]),
    "picture_in_list_item": (f"<ul><li>{TALL_SVG}{paras(240)}</li></ul>", "", ["para"]),
    "picture_in_cell": (f"<table><tr><td>{TALL_SVG}{paras(240)}</td></tr></table>", "", ["para"]),
    "picture_in_flex_column": (f"<div class='col'>{TALL_SVG}{paras(240)}</div>",
                               ".col{display:flex;flex-direction:column}", ["para"]),
    "picture_beside_sidebar": (f"<div class='row'><div class='side'><p>Side</p></div><div class='main'>{TALL_SVG}"
                               f"{paras(240)}</div></div>", ROW_CSS, ["para"]),
}


@pytest.mark.parametrize("case", CUT_CASES)
def test_boxes_and_pictures_taller_than_a_page_keep_everything_after_them(tmp_path, case):
    html, css, words = CUT_CASES[case]
    n = 80 if len(words) > 1 else 240
    pages = page_texts(_vellora.PdfEngine().render_pdf(html + "<p>END</p>", css), tmp_path)
    text = "\n".join(pages)
    assert len(pages) > 1
    for word in words:
        assert numbers(text, word) == list(range(n)), word
    assert text.rstrip().endswith("END")
    # Each cut counts as a split; a picture's first piece is drawn over the whole frame, as a lone one is.
    trace = _vellora.PdfEngine().export_render_time_pagination_trace(html + "<p>END</p>", css)
    layout = [e for e in trace["events"] if e["event_type"] == "layout"]
    forced = [e for e in layout if e["reason"] == "forced_split_full_frame"]
    assert forced and all(e["result"] == "split" for e in forced)
    assert not [e for e in layout if e["reason"] == "forced_unsplittable_full_frame"]


def test_columns_keep_their_place_on_every_page(tmp_path):
    html, css, _ = CUT_CASES["sidebar"]
    path = tmp_path / "row.pdf"
    path.write_bytes(_vellora.PdfEngine().render_pdf(html + "<p>END</p>", css))
    boxes = subprocess.run(["pdftotext", "-bbox", str(path), "-"], check=True, capture_output=True,
                           text=True).stdout
    pages = boxes.split("<page ")[1:]
    assert len(pages) > 3
    lefts = set()
    for page in pages[:-1]:
        words = re.findall(r'<word xMin="([\d.]+)"[^>]*>(\w+)</word>', page)
        lefts |= {x for x, w in words if w == "para"}
    assert len(lefts) == 1 and float(lefts.pop()) > 120


@pytest.mark.parametrize("case", ["sidebar", "picture_in_cell", "three_columns"])
def test_tagged_pieces_balance_and_keep_reading_order(tmp_path, case):
    html, css, words = CUT_CASES[case]
    engine = _vellora.PdfEngine(pdf_profile="tagged")
    summary = engine.export_render_time_structure_trace(html + "<p>END</p>", css)["summary"]
    assert summary["page_count"] > 1
    assert summary["tag_balance_ok"] is True
    assert summary["untagged_text_draw_count"] == 0
    text = "\n".join(page_texts(engine.render_pdf(html + "<p>END</p>", css), tmp_path))
    for word in words:
        assert numbers(text, word) == list(range(80 if len(words) > 1 else 240))


def test_a_picture_beside_a_long_column_starts_on_the_first_page(tmp_path):
    html = f"<div class='row'><div class='side'>{TALL_SVG}</div><div class='main'>{paras(60)}</div></div><p>END</p>"
    css = ".row{display:flex} .side{flex:0 0 120pt} .main{flex:1}"
    engine = _vellora.PdfEngine()
    pages = page_texts(engine.render_pdf(html, css), tmp_path)
    assert numbers("\n".join(pages), "para") == list(range(60))
    assert "END" in pages[-1]
    trace = engine.export_render_time_pagination_trace(html, css)
    first = [e for e in trace["events"] if e["event_type"] == "layout"][0]
    assert first["reason"] == "forced_split_full_frame" and first["result"] == "split"


def test_sixty_inline_block_images_all_show(tmp_path):
    img = f"<img style='display:inline-block;width:150pt;height:150pt' src='data:image/png;base64,{ONE_PIXEL_PNG}'>"
    html = "<div>" + img * 60 + "</div><p>END</p>"
    engine = _vellora.PdfEngine()
    trace = engine.export_render_time_pagination_trace(html, "")
    layout = [e for e in trace["events"] if e["event_type"] == "layout"]
    assert not [e for e in layout if e["reason"] == "forced_unsplittable_full_frame"]
    # Twenty lines of three 150 pt images, five lines a page.
    assert trace["summary"]["page_count"] == 4
    assert "END" in page_texts(engine.render_pdf(html, ""), tmp_path)[-1]


def test_a_tall_box_after_a_heading_starts_under_it(tmp_path):
    html = (f"<h1>Title</h1><div class='row'><div class='side'><p>Side</p></div><div class='main'>{paras(240)}</div>"
            "</div><p>END</p>")
    pages = page_texts(_vellora.PdfEngine().render_pdf(html, ROW_CSS), tmp_path)
    assert "Title" in pages[0] and numbers(pages[0], "para")[:1] == [0]
    assert numbers("\n".join(pages), "para") == list(range(240))


@pytest.mark.parametrize("html", [
    f"<ul><li>{svg_picture(2000)}<p>after</p></li></ul>",
    f"<div class='row'><div>{svg_picture(2000)}</div><div>{svg_picture(1500)}</div></div><p>after</p>",
    f"<div>{svg_picture(2000)}</div><p>after</p>",
], ids=["list_item", "row_of_pictures", "lone_picture"])
def test_pictures_taller_than_a_page_are_drawn_and_what_follows_is_kept(tmp_path, html):
    engine = _vellora.PdfEngine()
    css = ".row{display:flex}"
    pages = page_texts(engine.render_pdf(html, css), tmp_path)
    assert "after" in pages[-1]
    trace = engine.export_render_time_pagination_trace(html, css)
    assert trace["summary"]["page_count"] == len(pages) <= 3


def test_rows_and_pictures_that_fit_a_fresh_page_still_move_whole(tmp_path):
    filler = "<p style='height:700pt'>filler</p>"
    row = "<div class='row'><div class='side'>Side</div><div class='main'>" + paras(12, "line") + "</div></div>"
    pages = page_texts(_vellora.PdfEngine().render_pdf(filler + row, ROW_CSS), tmp_path)
    assert len(pages) == 2
    assert numbers(pages[0], "line") == []
    assert numbers(pages[1], "line") == list(range(12))
    trace = _vellora.PdfEngine().export_render_time_pagination_trace(filler + f"<div>{svg_picture(500)}</div>", "")
    layout = [(e["page"], e["reason"]) for e in trace["events"] if e["event_type"] == "layout"]
    assert layout == [(1, "fits_in_remaining_height"), (1, "unsplittable_overflow"), (2, "fits_in_remaining_height")]
