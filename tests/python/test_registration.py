"""What importing the module registers: names and order, classes, text signatures."""
import importlib
import inspect
import sys

import pytest

import _vellora

CLASSES = ["PdfEngine", "AssetKind", "Asset", "AssetBundle", "WatermarkSpec"]
FUNCTIONS = [
    "inspect_pdf", "inspect_template_catalog", "vendored_asset", "fetch_asset", "concat_css",
    "audit_contract_metadata", "audit_contract_registry", "audit_contract_wcag20aa_coverage",
    "audit_contract_section508_html_coverage", "audit_contrast_render_png", "audit_sparse_page_visual_pair",
    "extract_pdf_page_texts", "export_pdf_reading_order_trace", "export_pdf_structure_trace",
    "verify_pdf_ua_seed", "finalize_stamp_pdf", "finalize_compose_pdf",
]

FUNCTION_SIGNATURES = {
    "inspect_pdf": "(path)",
    "inspect_template_catalog": "(templates)",
    "vendored_asset": "(source, kind, name=None, trusted=False, remote=False)",
    "fetch_asset": "(url)",
    "concat_css": "(parts)",
    "audit_contract_metadata": "()",
    "audit_contract_registry": "(name)",
    "audit_contract_wcag20aa_coverage": "(findings)",
    "audit_contract_section508_html_coverage": "(findings)",
    "audit_contrast_render_png": "(png_path)",
    "audit_sparse_page_visual_pair": "(source_png_path, render_png_path)",
    "extract_pdf_page_texts": "(pdf_path)",
    "export_pdf_reading_order_trace": "(pdf_path)",
    "export_pdf_structure_trace": "(pdf_path)",
    "verify_pdf_ua_seed": '(pdf_path, mode="error")',
    "finalize_stamp_pdf": "(template, overlay, out, page_map=None, dx=0.0, dy=0.0)",
    "finalize_compose_pdf": "(templates, plan, overlay, out, annotation_mode=None)",
}

ENGINE_METHODS = {
    "register_bundle": "(bundle)",
    "document_metadata": "()",
    "emit_html": "(html, out_path, wrap_document=True)",
    "emit_css": "(css, out_path)",
    "emit_artifacts": "(html, css, html_path, css_path, wrap_document=True)",
    "verify_accessibility_html": '(html, css="", profile="strict", mode="error", render_preview_png_path=None, '
    "a11y_report=None, claim_evidence=None, pagination_trace_summary=None, diagnostic_signals=None)",
    "verify_accessibility_artifacts": '(html_path, css_path, profile="strict", mode="error", '
    "render_preview_png_path=None, a11y_report=None, claim_evidence=None, pagination_trace_summary=None, "
    "diagnostic_signals=None)",
    "verify_paged_media_rank_html": '(html, css="", profile="strict", mode="error", overflow_count=None, '
    "known_loss_count=None, source_page_count=None, render_page_count=None, review_queue_items=None, "
    "pagination_trace_summary=None, diagnostic_signals=None)",
    "verify_paged_media_rank_artifacts": '(html_path, css_path, profile="strict", mode="error", overflow_count=None, '
    "known_loss_count=None, source_page_count=None, render_page_count=None, review_queue_items=None, "
    "pagination_trace_summary=None, diagnostic_signals=None)",
    "render_pdf": "(html, css, deterministic_hash=None)",
    "render_image_pages": "(html, css, dpi=150)",
    "render_image_pages_to_dir": "(html, css, out_dir, dpi=150, stem=None)",
    "render_finalized_pdf_image_pages": "(pdf_path, dpi=150)",
    "render_finalized_pdf_image_pages_to_dir": "(pdf_path, out_dir, dpi=150, stem=None)",
    "render_pdf_with_page_data": "(html, css)",
    "render_pdf_with_page_data_and_glyph_report": "(html, css)",
    "export_render_time_reading_order_trace": "(html, css)",
    "export_render_time_structure_trace": "(html, css)",
    "export_render_time_font_resolution_trace": "(html, css)",
    "export_render_time_asset_resolution_trace": "(html, css)",
    "export_render_time_pagination_trace": "(html, css)",
    "export_render_time_typography_drift_trace": "(html, css)",
    "export_render_time_region_text_alignment_trace": "(html, css)",
    "render_pdf_with_page_data_and_template_bindings": "(html, css)",
    "render_pdf_with_page_data_and_template_bindings_and_glyph_report": "(html, css)",
    "plan_template_compose": "(html, css, templates, dx=0.0, dy=0.0)",
    "render_pdf_with_glyph_report": "(html, css)",
    "render_pdf_with_glyph_report_and_render_time_reading_order_trace": "(html, css)",
    "render_pdf_to_file": "(html, css, path, deterministic_hash=None)",
    "render_pdf_batch": "(html_list, css, deterministic_hash=None)",
    "render_pdf_batch_to_file": "(html_list, css, path, deterministic_hash=None)",
    "render_pdf_batch_with_css": "(jobs, deterministic_hash=None)",
    "render_pdf_batch_with_css_to_file": "(jobs, path, deterministic_hash=None)",
    "render_pdf_batch_parallel": "(html_list, css, deterministic_hash=None)",
    "render_pdf_batch_to_file_parallel_with_page_data": "(html_list, css, path, deterministic_hash=None)",
    "render_pdf_batch_to_file_parallel": "(html_list, css, path, deterministic_hash=None)",
}
ENGINE_PROPERTIES = ["document_lang", "document_title", "document_css_href", "document_css_source_path",
                     "document_css_media", "document_css_required"]


def test_all_lists_the_classes_then_the_functions_in_registration_order():
    assert _vellora.__all__ == CLASSES + FUNCTIONS
    assert len(_vellora.__all__) == 22
    for name in _vellora.__all__:
        assert hasattr(_vellora, name)
    assert _vellora.__doc__ == ""


def test_second_import_returns_the_same_module():
    first = sys.modules.pop("_vellora")
    try:
        again = importlib.import_module("_vellora")
        assert again is first
    finally:
        sys.modules["_vellora"] = first


@pytest.mark.parametrize("name", CLASSES)
def test_classes_have_bare_names_and_are_final(name):
    cls = getattr(_vellora, name)
    assert cls.__name__ == name
    assert cls.__qualname__ == name
    assert cls.__module__ == "builtins"
    assert repr(cls) == f"<class '{name}'>"
    with pytest.raises(TypeError):
        type("E", (cls,), {})
    assert "__dict__" not in dir(cls)
    assert "__weakref__" not in dir(cls)


def test_class_statement_deriving_from_pdf_engine_fails():
    with pytest.raises(TypeError):
        class E(_vellora.PdfEngine):  # noqa: F841
            pass


@pytest.mark.parametrize("name", ["Asset", "AssetKind"])
def test_classes_without_constructor(name):
    with pytest.raises(TypeError) as e:
        getattr(_vellora, name)()
    assert str(e.value) == "No constructor defined"


def test_asset_kind_attributes_are_words_in_order():
    kinds = [k for k in vars(_vellora.AssetKind) if k[0].isupper()]
    assert kinds == ["Css", "Font", "Image", "Pdf", "Svg", "Other"]
    assert _vellora.AssetKind.Font == "font"
    assert type(_vellora.AssetKind.Css) is str


def test_pdf_engine_stored_signature():
    sig = _vellora.PdfEngine.__text_signature__
    assert len(sig) == 1401
    assert sig.startswith("(page_width=None, page_height=None, margin=None, page_margins=None,")
    assert sig.endswith("jit_mode=None, debug=False, debug_out=None, perf=False, perf_out=None)")
    params = inspect.signature(_vellora.PdfEngine).parameters
    assert len(params) == 66
    assert all(p.kind is inspect.Parameter.POSITIONAL_OR_KEYWORD for p in params.values())
    assert params["watermark_layer"].default == "overlay"
    assert params["lazy_budget_ms"].default == 50.0
    assert not _vellora.PdfEngine.__doc__


@pytest.mark.parametrize("cls,sig", [
    ("AssetBundle", "()"),
    ("WatermarkSpec", '(kind, value, layer="overlay", semantics=None, opacity=0.15, rotation_deg=0.0, '
                      "font_name=None, font_size=None, color=None)"),
])
def test_class_signatures(cls, sig):
    assert getattr(_vellora, cls).__text_signature__ == sig
    assert str(inspect.signature(getattr(_vellora, cls))) == sig.replace('"', "'")


@pytest.mark.parametrize("name,sig", FUNCTION_SIGNATURES.items())
def test_function_signatures(name, sig):
    fn = getattr(_vellora, name)
    assert fn.__text_signature__ == sig
    assert str(inspect.signature(fn)) == sig.replace('"', "'")
    assert fn.__doc__ is None


def test_engine_member_table():
    members = [m for m in vars(_vellora.PdfEngine) if not m.startswith("__")]
    assert sorted(members) == sorted(list(ENGINE_METHODS) + ENGINE_PROPERTIES)
    assert len(ENGINE_METHODS) == 36


@pytest.mark.parametrize("name,sig", ENGINE_METHODS.items())
def test_engine_method_signatures(name, sig):
    method = getattr(_vellora.PdfEngine, name)
    stored = "($self" + (", " + sig[1:] if sig != "()" else ")")
    assert method.__text_signature__ == stored
    assert str(inspect.signature(method)) == stored.replace("$self", "self, /").replace('"', "'")
    assert method.__doc__ is None


@pytest.mark.parametrize("cls,name,sig", [
    ("Asset", "info", "($self)"),
    ("AssetBundle", "add", "($self, asset)"),
    ("AssetBundle", "add_file", "($self, path, kind, name=None, trusted=False, remote=False)"),
    ("AssetBundle", "css", "($self)"),
    ("AssetBundle", "assets_info", "($self)"),
])
def test_asset_method_signatures(cls, name, sig):
    assert getattr(getattr(_vellora, cls), name).__text_signature__ == sig


def test_properties_have_no_doc():
    for name in ENGINE_PROPERTIES:
        assert vars(_vellora.PdfEngine)[name].__doc__ is None


def test_import_into_a_second_interpreter_is_refused(tmp_path):
    testcapi = pytest.importorskip("_testcapi")
    out = tmp_path / "result.txt"
    code = (
        "try:\n"
        "    import _vellora\n"
        "    result = 'imported'\n"
        "except ImportError as e:\n"
        "    result = 'ImportError'\n"
        f"open({str(out)!r}, 'w').write(result)\n"
    )
    testcapi.run_in_subinterp(code)
    assert out.read_text() == "ImportError"
