"""Document metadata properties, register_bundle and the engine rebuilds they cause, with the logs across them."""
import json
import os
import shutil
import subprocess
import threading

import pytest

import _vellora
from pdf_streams import inflated_streams

FONT = os.path.join(os.path.dirname(__file__), "..", "fixtures", "fonts", "DejaVuSansMono.ttf")


def raises(exc, fn, *args, **kwargs):
    with pytest.raises(exc) as info:
        fn(*args, **kwargs)
    return str(info.value)


def css_bundle(tmp_path, css, font=True):
    path = tmp_path / "style.css"
    path.write_text(css)
    bundle = _vellora.AssetBundle()
    bundle.add_file(str(path), "css")
    if font:
        bundle.add_file(FONT, "font")
    return bundle


def qpdf_check(tmp_path, pdf):
    if shutil.which("qpdf") is None:
        return
    path = tmp_path / "check.pdf"
    path.write_bytes(pdf)
    r = subprocess.run(["qpdf", "--check", str(path)], capture_output=True, text=True)
    assert r.returncode == 0, r.stdout + r.stderr


def long_html():
    return "".join(f"<p>paragraph {i} " + "word " * 40 + "</p>" for i in range(2500))


# Properties


def test_fresh_metadata():
    meta = _vellora.PdfEngine().document_metadata()
    assert list(meta) == ["document_lang", "document_title", "document_css_href", "document_css_source_path",
                          "document_css_media", "document_css_required"]
    assert meta == {"document_lang": None, "document_title": None, "document_css_href": None,
                    "document_css_source_path": None, "document_css_media": "all", "document_css_required": False}


def test_constructor_language_and_title_are_reported_as_given():
    e = _vellora.PdfEngine(document_lang=" de ", document_title="")
    assert e.document_lang == " de " and e.document_title == ""
    assert e.document_metadata()["document_lang"] == " de "


@pytest.mark.parametrize("name", ["document_css_href", "document_css_source_path", "document_css_media"])
@pytest.mark.parametrize("value,stored", [("  style.css  ", "style.css"), ("   ", None), ("", None), (None, None),
                                          ("\u3000a b\t", "a b")])
def test_css_settings_are_stored_trimmed(engine, name, value, stored):
    setattr(engine, name, value)
    assert getattr(engine, name) == stored
    assert engine.document_metadata()[name] == stored


def test_language_and_title_are_stored_as_given(engine):
    engine.document_lang = ""
    assert engine.document_lang == ""
    engine.document_title = "  T  "
    assert engine.document_title == "  T  "
    engine.document_lang = None
    assert engine.document_lang is None


def test_css_required_takes_only_bools(engine):
    engine.document_css_required = True
    assert engine.document_css_required is True
    for bad, target in ((None, "NoneType"), (1, "int"), ("yes", "str")):
        assert raises(TypeError, setattr, engine, "document_css_required", bad) == \
            f"argument 'value': '{target}' object cannot be converted to 'PyBool'"
    assert engine.document_css_required is True


def test_register_bundle_refuses_other_objects(engine):
    assert raises(TypeError, engine.register_bundle, "x") == \
        "argument 'bundle': 'str' object cannot be converted to 'AssetBundle'"


# Bundles and rebuilds


def test_registered_bundle_css_and_font_reach_the_render(tmp_path, engine):
    bundle = css_bundle(tmp_path, "p{color:red; font-family: 'DejaVu Sans Mono'}")
    assert engine.register_bundle(bundle) is None
    pdf = engine.render_pdf("<p>hello</p>", "")
    assert b"1 0 0 rg" in inflated_streams(pdf)
    assert b"DejaVuSansMono" in pdf and b"/FontFile2" in pdf
    qpdf_check(tmp_path, pdf)
    # A second bundle replaces the first: neither its CSS nor its font stay.
    engine.register_bundle(_vellora.AssetBundle())
    pdf = engine.render_pdf("<p>hello</p>", "")
    assert b"1 0 0 rg" not in inflated_streams(pdf)
    assert b"DejaVuSansMono" not in pdf


def test_assets_added_later_reach_the_engine_only_when_registered_again(tmp_path, engine):
    bundle = _vellora.AssetBundle()
    engine.register_bundle(bundle)
    css = tmp_path / "red.css"
    css.write_text("p{color:red}")
    bundle.add_file(str(css), "css")
    assert b"1 0 0 rg" not in inflated_streams(engine.render_pdf("<p>x</p>", ""))
    engine.register_bundle(bundle)
    assert b"1 0 0 rg" in inflated_streams(engine.render_pdf("<p>x</p>", ""))


def test_title_reaches_the_next_pdf(engine, tmp_path):
    engine.document_title = "Report"
    pdf = engine.render_pdf("<p>x</p>", "")
    assert b"/Title (Report)" in pdf
    qpdf_check(tmp_path, pdf)


def test_failed_rebuild_keeps_the_old_engine_and_the_new_builder(tmp_path):
    logs = tmp_path / "logs"
    logs.mkdir()
    engine = _vellora.PdfEngine(document_title="Old", debug=True, debug_out=str(logs / "debug.log"))
    shutil.rmtree(logs)
    assert raises(ValueError, setattr, engine, "document_title", "New") == \
        "io error: No such file or directory (os error 2)"
    assert engine.document_title == "New"
    assert engine.document_metadata()["document_title"] == "New"
    assert b"/Title (Old)" in engine.render_pdf("<p>x</p>", "")
    # Every later rebuild includes the stored change.
    logs.mkdir()
    engine.document_lang = "en"
    assert b"/Title (New)" in engine.render_pdf("<p>x</p>", "")


def test_failed_register_bundle_keeps_the_old_engine(tmp_path):
    logs = tmp_path / "logs"
    logs.mkdir()
    engine = _vellora.PdfEngine(debug=True, debug_out=str(logs / "debug.log"))
    shutil.rmtree(logs)
    with pytest.raises(ValueError):
        engine.register_bundle(css_bundle(tmp_path, "p{color:red}", font=False))
    assert b"1 0 0 rg" not in inflated_streams(engine.render_pdf("<p>x</p>", ""))


def test_writes_fail_while_a_render_runs_and_reads_pass(engine):
    html = long_html()
    done = threading.Event()
    worker = threading.Thread(target=lambda: (engine.render_pdf(html, ""), done.set()))
    worker.start()
    seen = None
    try:
        # A write of a stylesheet setting shows when the render holds the engine.
        while not done.is_set():
            try:
                engine.document_css_href = "x.css"
            except RuntimeError as e:
                seen = str(e)
                break
        if seen is not None:
            assert raises(RuntimeError, setattr, engine, "document_title", "x") == "Already borrowed"
            assert engine.document_title is None
            assert engine.document_metadata()["document_title"] is None
    finally:
        worker.join()
    assert seen == "Already borrowed"
    engine.document_title = "x"
    assert engine.document_title == "x"


# Logs across rebuilds


def json_lines(path):
    data = open(path, "rb").read()
    assert b"\0" not in data
    lines = data.decode().splitlines()
    for line in lines:
        json.loads(line)
    return lines


def test_logs_stay_whole_lines_across_a_rebuild(tmp_path):
    debug, perf = str(tmp_path / "debug.log"), str(tmp_path / "perf.log")
    engine = _vellora.PdfEngine(debug=True, debug_out=debug, perf=True, perf_out=perf,
                                template_binding={"by_feature": {"ok": "T"}})
    engine.render_pdf('<p data-vlr="vlr.feature.ok=1">x</p>', "")
    with pytest.raises(ValueError):
        engine.render_pdf("<p>no binding</p>", "")
    engine.document_title = "x"
    engine.render_pdf('<p data-vlr="vlr.feature.ok=1">y</p>', "")
    del engine
    assert json_lines(debug)
    assert json_lines(perf)


def test_two_debug_engines_share_one_log(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    a = _vellora.PdfEngine(debug=True)
    a.render_pdf("<p>a</p>", "")
    b = _vellora.PdfEngine(debug=True)
    a.render_pdf("<p>a</p>" * 50, "")
    b.render_pdf("<p>b</p>", "")
    del a, b
    assert json_lines(tmp_path / "vellora_jit.log")
