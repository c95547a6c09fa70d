"""Renders with extras: page data, binding decisions and the missing-glyph list beside the PDF bytes."""
import json
import pathlib

import pytest

import _vellora

FIXTURE_FONT = str(pathlib.Path(__file__).resolve().parents[1] / "fixtures" / "fonts" / "DejaVuSansMono.ttf")
HTML = (
    '<div data-vlr="amount=$1,234.50; tag=a; n=1">A</div>'
    '<div data-vlr="vlr.feature.cover= YES ; amount=-0.015; tag=b; n=1">B</div>'
)
CONTEXT = {"amount": "sum", "tag": "every", "n": "count"}
BINDING = {"default_template_id": "T0", "by_feature": {"cover": "TC"}}


def debug_lines(path):
    return [json.loads(line) for line in pathlib.Path(path).read_text().splitlines() if line]


def summaries(path):
    return [line["context"] for line in debug_lines(path) if line["type"] == "debug.summary"]


def test_page_data_and_bindings_in_their_shapes():
    engine = _vellora.PdfEngine(paginated_context=CONTEXT, template_binding=BINDING)
    pdf, pd, binds = engine.render_pdf_with_page_data_and_template_bindings(HTML, "")
    assert pdf.startswith(b"%PDF-")
    assert pd["page_count"] == 1
    assert list(pd) == ["page_count", "pages", "totals"]
    page = pd["pages"][0]
    assert list(page) == ["page", "amount", "n", "tag"]
    assert page["page"] == 1
    assert list(page["amount"].items()) == [("op", "sum"), ("scale", 2), ("value", 123449), ("formatted", "1234.49")]
    assert page["n"] == {"op": "count", "value": 2}
    assert page["tag"] == {"op": "every", "value": ["a", "b"]}
    assert list(pd["totals"]) == ["amount", "n", "tag"]
    assert pd["totals"]["amount"]["formatted"] == "1234.49"
    assert binds == [{"page_index": 0, "page": 1, "page_template_name": "Page1", "feature_hits": ["cover"],
                      "template_id": "TC", "source": "feature"}]
    assert list(binds[0]) == ["page_index", "page", "page_template_name", "feature_hits", "template_id", "source"]

    pdf2, pd2, binds2, glyphs = engine.render_pdf_with_page_data_and_template_bindings_and_glyph_report(HTML, "")
    assert (pd2, binds2, glyphs) == (pd, binds, [])
    assert pdf2 == pdf


def test_a_plain_engine_gives_none_for_page_data_and_bindings(engine):
    pdf, pd = engine.render_pdf_with_page_data("<p>x</p>", "")
    assert pdf == engine.render_pdf("<p>x</p>", "")
    assert pd is None
    _, pd, binds = engine.render_pdf_with_page_data_and_template_bindings("<p>x</p>", "")
    assert (pd, binds) == (None, None)
    _, pd, binds, glyphs = engine.render_pdf_with_page_data_and_template_bindings_and_glyph_report("<p>x</p>", "")
    assert (pd, binds, glyphs) == (None, None, [])
    _, pd, glyphs = engine.render_pdf_with_page_data_and_glyph_report("<p>x</p>", "")
    assert (pd, glyphs) == (None, [])


def test_page_data_over_several_pages_and_a_key_named_page():
    engine = _vellora.PdfEngine(paginated_context={"page": "count", "v": "sum:1"})
    html = "".join(f'<div style="page-break-after: always" data-vlr="v={i}.5; page=x">p{i}</div>' for i in range(3))
    _, pd = engine.render_pdf_with_page_data(html, "")
    assert pd["page_count"] == len(pd["pages"]) >= 3
    # A context key named "page" replaces the page number, keeping the first position.
    assert [list(p)[0] for p in pd["pages"]] == ["page"] * len(pd["pages"])
    assert pd["pages"][0]["page"] == {"op": "count", "value": 1}
    assert pd["pages"][0]["v"]["formatted"] == "0.5"
    assert pd["totals"]["v"] == {"op": "sum", "scale": 1, "value": 45, "formatted": "4.5"}


def test_missing_glyphs_in_code_point_order():
    engine = _vellora.PdfEngine(font_files=[FIXTURE_FONT])
    css = "p { font-family: 'DejaVu Sans Mono'; }"
    pdf, glyphs = engine.render_pdf_with_glyph_report("<p>\ue000 中中</p>", css)
    assert pdf.startswith(b"%PDF-")
    assert [g["codepoint"] for g in glyphs] == [20013, 57344]
    first = glyphs[0]
    assert list(first) == ["codepoint", "char", "fonts_tried", "count"]
    assert first["char"] == "中" and first["count"] == 2
    assert isinstance(first["fonts_tried"], list) and first["fonts_tried"]
    assert all(isinstance(f, str) for f in first["fonts_tried"])
    assert glyphs[1]["char"] == "\ue000" and glyphs[1]["count"] == 1
    assert engine.render_pdf_with_glyph_report("<p>plain text</p>", css)[1] == []


def test_summaries_of_the_variants(tmp_path):
    log = tmp_path / "debug.log"
    engine = _vellora.PdfEngine(debug=True, debug_out=str(log),
                                template_binding={"by_feature": {"ok": "T"}})
    ok = '<p data-vlr="vlr.feature.ok=1">x</p>'
    engine.render_pdf_with_glyph_report(ok, "")
    engine.render_pdf_with_page_data(ok, "")
    engine.render_pdf_with_page_data_and_glyph_report(ok, "")
    engine.render_pdf_with_page_data_and_template_bindings(ok, "")
    engine.render_pdf_with_page_data_and_template_bindings_and_glyph_report(ok, "")
    with pytest.raises(ValueError) as e:
        engine.render_pdf_with_page_data_and_template_bindings("<p>unmarked</p>", "")
    assert str(e.value) == 'invalid configuration: no template binding for page 1 (template_name=Some("Page1"))'
    assert summaries(log) == [
        "render_with_page_data_and_glyph_report",
        "render_with_page_data",
        "render_with_page_data_and_glyph_report",
        "render_with_page_data_and_template_bindings",
        "render_with_page_data_and_template_bindings_and_glyph_report",
    ]
    # The failed call wrote no summary, but its lines are in the file (flushed on return).
    assert any(line.get("doc_id") == 0 for line in debug_lines(log)[-3:]) or debug_lines(log)[-1]["type"] != "debug.summary"


def test_argument_errors_name_the_argument(engine):
    with pytest.raises(TypeError) as e:
        engine.render_pdf_with_page_data(b"x", "")
    assert str(e.value) == "argument 'html': 'bytes' object cannot be converted to 'PyString'"
    with pytest.raises(TypeError) as e:
        engine.render_pdf_with_glyph_report("x", None)
    assert str(e.value) == "argument 'css': 'NoneType' object cannot be converted to 'PyString'"
