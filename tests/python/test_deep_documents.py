"""Deep and over-complex documents: nesting as deep as HTML allows keeps its innermost text, also on a thread with
a small stack, and a document the HTML parser cannot hold is an error from every entry point, never an empty PDF."""
import threading

import pytest

import _vellora
from _vellora import PdfEngine, WatermarkSpec, extract_pdf_page_texts
from timing import assert_linear

# Indentation and markers would push deep lists past the page's right edge, where no text extractor looks.
FLAT = "ul, ol, li, td, table, div { margin: 0; padding: 0; border: 0 } li { list-style-type: none } " \
       "table { border-spacing: 0 }"

NESTED = {
    "tables": "<table><tr><td>" * 255 + "INNER",
    "lists": "<ul><li>" * 255 + "INNER",
    "ordered lists": "<ol><li>" * 255 + "INNER",
    "flex boxes": '<div style="display:flex">' * 255 + "INNER",
    "definition lists": "<dl><dd>" * 255 + "INNER",
    "positioned flex items": '<div style="display:flex;position:relative" data-vlr="k=v">' * 255 + "INNER",
}


def page_texts(pdf, tmp_path):
    path = tmp_path / "out.pdf"
    path.write_bytes(pdf)
    return "\n".join(p["text"] for p in extract_pdf_page_texts(str(path))["pages"])


@pytest.mark.parametrize("name", sorted(NESTED))
def test_innermost_text_of_deep_nesting_is_shown(engine, tmp_path, name):
    assert "INNER" in page_texts(engine.render_pdf(NESTED[name], FLAT), tmp_path)


def test_table_probe_below_divs_shows_its_text_at_every_depth_near_the_cap(engine, tmp_path):
    # The depth cap falls on a table, a row group, a row or a cell as the divs deepen.
    lost = [d for d in range(240, 257)
            if "INNER" not in page_texts(engine.render_pdf("<div>" * d + "<table><tr><td>" * 3 + "INNER", ""), tmp_path)]
    assert lost == []


def test_deep_tables_with_default_styles_show_their_text(engine, tmp_path):
    assert "INNER" in page_texts(engine.render_pdf("<table><tr><td>" * 255 + "INNER", ""), tmp_path)


@pytest.mark.parametrize("stack_kib", [160, 512])
def test_a_thread_with_a_small_stack_renders_deep_documents_without_crashing(engine, stack_kib):
    # The engine does not size a caller's thread; what its stack cannot hold is left out instead of crashing.
    out = {}

    def run():
        out["pdf"] = [engine.render_pdf(html, "") for html in NESTED.values()]

    old = threading.stack_size(stack_kib * 1024)
    try:
        t = threading.Thread(target=run)
        t.start()
        t.join()
    finally:
        threading.stack_size(old)
    assert [pdf[:5] for pdf in out["pdf"]] == [b"%PDF-"] * len(NESTED)


def unclosed(n):
    # Every paragraph reopens all n distinct formatting elements, so the tree grows with n squared.
    return "<p>" + "".join(f"<b class=c{i}>" for i in range(n)) + "".join(f"<p>para {i}</p>" for i in range(n))


TOO_COMPLEX = unclosed(1000)
TOO_COMPLEX_TEXT = "invalid configuration: html document too complex: its parse needs more than "


@pytest.mark.parametrize("call", [
    lambda e, p: e.render_pdf(TOO_COMPLEX, ""),
    lambda e, p: e.render_pdf_to_file(TOO_COMPLEX, "", str(p)),
    lambda e, p: e.render_pdf_with_glyph_report(TOO_COMPLEX, ""),
    lambda e, p: e.render_pdf_with_page_data(TOO_COMPLEX, ""),
    lambda e, p: e.render_pdf_batch(["<p>a</p>", TOO_COMPLEX], ""),
    lambda e, p: e.render_pdf_batch_parallel(["<p>a</p>", TOO_COMPLEX], ""),
    lambda e, p: e.render_pdf_batch_to_file(["<p>a</p>", TOO_COMPLEX], "", str(p)),
    lambda e, p: e.render_pdf_batch_to_file_parallel(["<p>a</p>", TOO_COMPLEX], "", str(p)),
    lambda e, p: e.render_image_pages(TOO_COMPLEX, ""),
    lambda e, p: e.export_render_time_pagination_trace(TOO_COMPLEX, ""),
    lambda e, p: e.export_render_time_asset_resolution_trace(TOO_COMPLEX, ""),
    lambda e, p: e.export_render_time_font_resolution_trace(TOO_COMPLEX, ""),
    lambda e, p: e.verify_accessibility_html(TOO_COMPLEX, ""),
    lambda e, p: e.verify_paged_media_rank_html(TOO_COMPLEX, ""),
], ids=["render_pdf", "to_file", "glyph_report", "page_data", "batch", "batch_parallel", "batch_to_file",
        "batch_to_file_parallel", "image_pages", "pagination_trace", "asset_trace", "font_trace",
        "accessibility_audit", "paged_media_audit"])
def test_a_document_past_the_parse_budget_is_an_error_everywhere(engine, tmp_path, call):
    with pytest.raises(ValueError) as err:
        call(engine, tmp_path / "out.pdf")
    assert str(err.value).startswith(TOO_COMPLEX_TEXT) and str(err.value).endswith(" bytes of memory")


def test_audits_of_a_file_past_the_parse_budget_are_errors(engine, tmp_path):
    html, css = tmp_path / "doc.html", tmp_path / "doc.css"
    html.write_text(TOO_COMPLEX)
    css.write_text("")
    for verify in (engine.verify_accessibility_artifacts, engine.verify_paged_media_rank_artifacts):
        with pytest.raises(ValueError, match="^invalid configuration: html document too complex: "):
            verify(str(html), str(css))


@pytest.mark.parametrize("options", [
    {"header_html_first": TOO_COMPLEX},
    {"watermark": WatermarkSpec("html", TOO_COMPLEX)},
], ids=["html_header", "html_watermark"])
@pytest.mark.parametrize("jit_mode", [None, "replay"])
def test_an_html_header_or_watermark_past_the_parse_budget_is_an_error(tmp_path, options, jit_mode):
    engine = PdfEngine(jit_mode=jit_mode, **options)
    with pytest.raises(ValueError, match="^invalid configuration: html document too complex: "):
        engine.render_pdf("<p>a</p><p>b</p>", "")
    with pytest.raises(ValueError, match="^invalid configuration: html document too complex: "):
        engine.render_pdf_batch_to_file_parallel(["<p>a</p>"] * 3, "", str(tmp_path / "b.pdf"))


def test_many_unclosed_formatting_tags_below_the_budget_still_render(engine, tmp_path):
    pdf = engine.render_pdf(unclosed(400), "")
    path = tmp_path / "out.pdf"
    path.write_bytes(pdf)
    texts = extract_pdf_page_texts(str(path))
    assert texts["summary"]["page_count"] == 8
    assert "para 399" in texts["pages"][-1]["text"]


def test_the_engine_stays_usable_after_the_error(engine):
    with pytest.raises(ValueError):
        engine.render_pdf(TOO_COMPLEX, "")
    assert engine.render_pdf("<p>ok</p>", "")[:5] == b"%PDF-"
    assert isinstance(_vellora.PdfEngine().verify_accessibility_html("<p>ok</p>", ""), dict)


# Boxes nested around content that is cut across many pages: each page's cut passes every level.
NESTINGS = {
    "lists": ("<ul><li>", "</li></ul>"),
    "divs": ("<div>", "</div>"),
    "bordered boxes": ("<div style='border: 0.5pt solid black'>", "</div>"),
    "flex columns": ("<div style='display: flex; flex-direction: column'>", "</div>"),
    "table cells": ("<table><tr><td>", "</td></tr></table>"),
}
SMALL_PAGES = FLAT + " @page { size: 300pt 300pt; margin: 20pt } body { margin: 0; font-size: 10pt }"


def nested_in(name, depth, content):
    open_tag, close_tag = NESTINGS[name]
    return open_tag * depth + content + close_tag * depth


def words_of(pdf, tmp_path):
    return page_texts(pdf, tmp_path).split()


@pytest.mark.parametrize("depth", [16, 64, 128])
@pytest.mark.parametrize("name", sorted(NESTINGS))
def test_paragraphs_cut_through_deep_nesting_keep_every_word(engine, tmp_path, name, depth):
    expected = [f"P{i}W{j}" for i in range(40) for j in range(20)]
    content = "".join("<p>" + " ".join(expected[i * 20:(i + 1) * 20]) + "</p>" for i in range(40))
    assert words_of(engine.render_pdf(nested_in(name, depth, content), SMALL_PAGES), tmp_path) == expected


# Deep enough that a table's four elements a level stay below the depth the HTML parser keeps.
@pytest.mark.parametrize("depth", [16, 60])
@pytest.mark.parametrize("name", sorted(NESTINGS))
def test_a_word_standing_a_letter_a_page_through_deep_nesting_keeps_every_letter(engine, tmp_path, name, depth):
    word = "ABCDEFGHIJKLMNOPQRST"
    css = SMALL_PAGES + " p { font-size: 400pt; word-break: break-all }"
    pdf = engine.render_pdf(nested_in(name, depth, f"<p>{word}</p>"), css)
    path = tmp_path / "out.pdf"
    path.write_bytes(pdf)
    pages = [p["text"].strip() for p in extract_pdf_page_texts(str(path))["pages"]]
    assert pages == list(word)


# A page's cut asks each level once, also where every level has bottom edges a forced cut may not keep room for.
@pytest.mark.parametrize("name", ["lists", "divs", "bordered boxes", "flex columns"])
def test_a_letter_a_page_costs_time_linear_in_the_nesting_depth(engine, name):
    css = SMALL_PAGES + " p { font-size: 400pt; word-break: break-all }"
    assert_linear(lambda depth: nested_in(name, depth, "<p>" + "x" * 60 + "</p>"), 12, engine, css)
