"""PdfEngine construction: binding of the 66 options, their conversion by kind, and the construction steps in the
order in which an earlier error wins."""
import base64
import os

import pytest

import _vellora
from _vellora import PdfEngine, WatermarkSpec

LENGTH_TYPE = "page_width/page_height must be a number (points) or a string like '8.5in'/'210mm'"
MARGINS_TYPE = ("page_margins values must be a number (points) or a dict like "
                "{'top':'20mm','right':'10mm','bottom':'10mm','left':'10mm'}")
PAGE_MARGINS_KEYS = "page_margins keys must be integers (1, 2, ...) or strings ('n'/'each')"
OP_TAIL = ". Expected one of: 'every', 'count', 'sum', 'sum:<scale>'"
TB_DICT = ("template_binding must be a dict like {'default_template_id':'tpl-default','by_page_template':"
           "{'Page1':'tpl-a'},'by_feature':{'i9':'tpl-b'},'feature_prefix':'vlr.feature.'}")


def message(exc, **kwargs):
    with pytest.raises(exc) as info:
        PdfEngine(**kwargs)
    return str(info.value)


def test_binding_messages():
    assert message(TypeError, foo=1) == "PdfEngine.__new__() got an unexpected keyword argument 'foo'"
    with pytest.raises(TypeError) as e:
        PdfEngine(*([None] * 67))
    assert str(e.value) == "PdfEngine.__new__() takes from 0 to 66 positional arguments but 67 were given"
    with pytest.raises(TypeError) as e:
        PdfEngine(None, page_width=1)
    assert str(e.value) == "PdfEngine.__new__() got multiple values for argument 'page_width'"


def test_all_66_positional_nones_are_accepted_where_none_means_absent():
    # Positions 7-12 and later flags refuse None, so pass their defaults positionally.
    import inspect
    params = inspect.signature(PdfEngine).parameters.values()
    args = [p.default for p in params]
    PdfEngine(*args)
    PdfEngine(595, 842)


CONVERSION_CASES = [
    ({"reuse_xobjects": None}, TypeError, "argument 'reuse_xobjects': 'NoneType' object cannot be converted to 'PyBool'"),
    ({"debug": 1}, TypeError, "argument 'debug': 'int' object cannot be converted to 'PyBool'"),
    ({"debug": 1, "perf": 1}, TypeError, "argument 'debug': 'int' object cannot be converted to 'PyBool'"),
    ({"page_width": object(), "debug": 1}, TypeError,
     "argument 'debug': 'int' object cannot be converted to 'PyBool'"),
    ({"font_dirs": "fonts"}, TypeError, "argument 'font_dirs': Can't extract `str` to `Vec`"),
    ({"font_files": ["x.ttf", 3]}, TypeError, "argument 'font_files': 'int' object cannot be converted to 'PyString'"),
    ({"output_intent_components": 256}, OverflowError, "out of range integral type conversion attempted"),
    ({"output_intent_components": -1}, OverflowError, "out of range integral type conversion attempted"),
    ({"output_intent_components": 4.0}, TypeError, "argument 'output_intent_components': "),
    ({"header_font_size": "9"}, TypeError, "argument 'header_font_size': "),
    ({"watermark_layer": None}, TypeError,
     "argument 'watermark_layer': 'NoneType' object cannot be converted to 'PyString'"),
    ({"watermark_opacity": None}, TypeError, "argument 'watermark_opacity': "),
    ({"lazy_max_passes": -1}, OverflowError, None),
    ({"lazy_max_passes": 1.0}, TypeError, "argument 'lazy_max_passes': "),
    ({"lazy_budget_ms": None}, TypeError, "argument 'lazy_budget_ms': "),
    ({"paginated_context": {"a": 1}}, TypeError,
     "argument 'paginated_context': 'int' object cannot be converted to 'PyString'"),
    ({"paginated_context": [("a", "b")]}, TypeError,
     "argument 'paginated_context': 'list' object cannot be converted to 'PyDict'"),
    ({"watermark": "x"}, TypeError, "argument 'watermark': 'str' object cannot be converted to 'WatermarkSpec'"),
    ({"color_space": b"rgb"}, TypeError, "argument 'color_space': 'bytes' object cannot be converted to 'PyString'"),
]


@pytest.mark.parametrize("kwargs,exc,expected", CONVERSION_CASES)
def test_conversion_errors(kwargs, exc, expected):
    text = message(exc, **kwargs)
    if expected is None:
        return
    if expected.endswith(": "):
        assert text.startswith(expected)
    else:
        assert text == expected


ACCEPTED = [
    {},
    {"page_width": "8.5in", "page_height": "11in"},
    {"page_width": 600},
    {"page_width": "210mm", "page_height": "297mm"},
    {"margin": {}},
    {"margin": "1in"},
    {"margin": {"Top": 10}},
    {"margin": {"top": 10, "left": "1cm"}},
    {"page_width": -50},
    {"page_height": float("inf")},
    {"page_width": 1, "page_height": "1pt", "margin": 0},
    {"page_width": 14400, "page_height": "200in", "margin": {"top": 14399.999}},
    {"page_width": 100, "page_height": 100, "margin": 49.999},
    {"margin": {"left": "595.279pt"}},
    {"pdf_version": "PDF2.0"},
    {"pdf_version": " 2 "},
    {"pdf_version": ""},
    {"pdf_profile": "PDF/UA"},
    {"pdf_profile": ""},
    {"color_space": " SRGB "},
    {"color_space": "cmyk"},
    {"header_html_each": "<b>x</b>", "header_x": "bad"},
    {"header_html_x": "bad"},
    {"header_color": "red", "header_each": "{page}"},
    {"footer_each": "Page {page} of {pages}", "footer_color": "#ff8000"},
    {"watermark_layer": "bogus"},
    {"watermark": WatermarkSpec("text", "x"), "watermark_layer": "under", "watermark_color": "bad"},
    {"watermark": WatermarkSpec(" TEXT ", "Sample", layer="BG")},
    {"watermark": WatermarkSpec("img", "logo.png")},
    {"watermark": WatermarkSpec("text", "x", semantics="OCG", opacity=2.5, color="#00ff00")},
    {"watermark_text": "COPY", "watermark_image": "a.png"},
    {"watermark_text": ""},
    {"watermark_text": "x", "watermark_font_size": 0, "watermark_opacity": float("nan")},
    {"paginated_context": {}},
    {"paginated_context": {"total": " Sum:+3 ", "n": "every", "c": "COUNT"}},
    {"template_binding": {}},
    {"template_binding": {"default": "a"}},
    {"template_binding": {"default_template_id": " tpl ", "by_feature": {"b": "x", "a": "y"}}},
    {"jit_mode": " Plan_And_Replay "},
    {"jit_mode": "plan-only"},
    {"layout_strategy": "LAZY", "accept_lazy_layout_cost": True},
    {"layout_strategy": "eager", "lazy_max_passes": 0, "lazy_budget_ms": float("nan")},
    {"lazy_max_passes": 0},
    {"page_margins": {1: 72, "n": "20mm"}},
    {"page_margins": {"each": 10}},
    {"page_margins": {" N ": 10, 5: 1}},
    {"page_margins": {0: 10, "+3": 1, 2: 5, "2": 7}},
    {"page_margins": {10 ** 12: 10}},
    {"page_margins": {True: 5}},
    {"page_margins": {}},
    {"font_dirs": ("a", "b"), "font_files": ["/nonexistent/x.ttf"]},
    {"document_lang": "", "document_title": "  T  "},
]


@pytest.mark.parametrize("kwargs", ACCEPTED)
def test_accepted_options_build(kwargs):
    PdfEngine(**kwargs)


VALUE_ERRORS = [
    ({"page_width": "wide"}, 'Invalid length: "wide"'),
    ({"page_width": "wide", "page_height": "x"}, 'Invalid length: "wide"'),
    ({"page_height": " 1 inch"}, 'Invalid length: " 1 inch"'),
    ({"page_width": []}, LENGTH_TYPE),
    ({"page_width": 10 ** 400}, LENGTH_TYPE),
    ({"page_width": '9223372036854775.808pt'}, 'Invalid length: "9223372036854775.808pt"'),
    ({"page_width": 'a"b\\c\n\u0301'}, 'Invalid length: "a\\"b\\\\c\\n\\u{301}"'),
    ({"margin": [10]}, MARGINS_TYPE),
    ({"margin": {"top": None}}, LENGTH_TYPE),
    ({"margin": {"top": {}}}, LENGTH_TYPE),
    ({"margin": {"left": "1x"}}, 'Invalid length: "1x"'),
    ({"margin": "1 inch"}, 'Invalid length: "1 inch"'),
    ({"pdf_version": 2.0}, "pdf_version must be a string like '1.7' or '2.0'"),
    ({"pdf_version": " 1.4"}, 'Invalid pdf_version: " 1.4". Expected one of: 1.7, 2.0'),
    ({"pdf_profile": 3}, "pdf_profile must be a string like 'tagged', 'pdfa2b', or 'pdfx4'"),
    ({"pdf_profile": "PDFA3"}, 'Invalid pdf_profile: "PDFA3". Expected one of: none, pdfa2b, pdfx4, tagged'),
    ({"color_space": "hsl "}, "unsupported color_space: hsl  (expected 'rgb' or 'cmyk')"),
    ({"color_space": ""}, "unsupported color_space:  (expected 'rgb' or 'cmyk')"),
    ({"header_x": "bad"}, 'Invalid length: "bad"'),
    ({"footer_y_from_bottom": "bad", "header_x": "worse"}, 'Invalid length: "worse"'),
    ({"watermark_semantics": "under"},
     "Invalid watermark semantics: \"under\". Expected 'visual', 'artifact', or 'ocg'."),
    ({"watermark_text": "x", "watermark_layer": "under"},
     "Invalid watermark layer: \"under\". Expected 'background' or 'overlay'."),
    ({"watermark_text": "x", "watermark_color": "#12"}, "Invalid watermark_color: \"#12\". Expected '#RRGGBB'."),
    ({"watermark": WatermarkSpec("stamp", "x")},
     "Invalid watermark kind: \"stamp\". Expected 'text', 'html', or 'image'."),
    ({"watermark": WatermarkSpec("stamp", "x", layer="middle")},
     "Invalid watermark layer: \"middle\". Expected 'background' or 'overlay'."),
    ({"watermark": WatermarkSpec("text", "x", semantics="")},
     "Invalid watermark semantics: \"\". Expected 'visual', 'artifact', or 'ocg'."),
    ({"watermark": WatermarkSpec("text", "x", color="green")},
     "Invalid watermark color: \"green\". Expected '#RRGGBB'."),
    ({"paginated_context": {"total": "avg"}}, 'Invalid paginated_context op for key "total": "avg"' + OP_TAIL),
    ({"paginated_context": {"k": "sum:70000"}}, 'Invalid paginated_context op for key "k": "sum:70000"' + OP_TAIL),
    ({"template_binding": []}, TB_DICT),
    ({"template_binding": {"default_template_id": None}}, "template_binding.default_template_id must be a string"),
    ({"template_binding": {"default_template_id": "  "}}, "template_binding.default_template_id cannot be empty"),
    ({"template_binding": {"feature_prefix": 5, "by_page_template": 7}},
     "template_binding.feature_prefix must be a string"),
    ({"template_binding": {"by_page_template": [("Page1", "a")]}},
     "template_binding.by_page_template must be a dict[str, str]"),
    ({"template_binding": {"by_page_template": {1: "a"}}}, "template_binding.by_page_template keys must be strings"),
    ({"template_binding": {"by_page_template": {"Page1": 2}}},
     "template_binding.by_page_template values must be strings"),
    ({"template_binding": {"by_page_template": {"Page1": ""}}},
     "template_binding.by_page_template entries cannot be empty"),
    ({"template_binding": {"by_feature": {" ": "a"}}}, "template_binding.by_feature entries cannot be empty"),
    ({"layout_strategy": "lazy"},
     "invalid configuration: layout_strategy=lazy requires accept_lazy_layout_cost(true)"),
    ({"layout_strategy": "lazy", "lazy_max_passes": 1, "lazy_budget_ms": 0.0},
     "invalid configuration: layout_strategy=lazy requires accept_lazy_layout_cost(true)"),
    ({"layout_strategy": "lazy", "accept_lazy_layout_cost": True, "lazy_max_passes": 1},
     "invalid configuration: layout_strategy=lazy requires lazy_max_passes >= 2"),
    ({"layout_strategy": "fast"}, "invalid layout_strategy 'fast' (expected 'eager' or 'lazy')"),
    ({"layout_strategy": ""}, "invalid layout_strategy '' (expected 'eager' or 'lazy')"),
    ({"jit_mode": "Fast"}, "invalid jit_mode 'fast' (expected off, plan, replay)"),
    ({"jit_mode": ""}, "invalid jit_mode '' (expected off, plan, replay)"),
    ({"pdf_version": "9", "jit_mode": "x"}, 'Invalid pdf_version: "9". Expected one of: 1.7, 2.0'),
    ({"pdf_profile": "pdfx4"}, "invalid configuration: pdf_profile=pdfx4 requires output_intent"),
    ({"page_margins": [1]},
     "page_margins must be a dict like {1: {'top':'30mm',...}, 2: 24, 'n': {'top':'20mm',...}}"),
    ({"page_margins": {-1: 10}}, PAGE_MARGINS_KEYS),
    ({"page_margins": {1.5: 10}}, PAGE_MARGINS_KEYS),
    ({"page_margins": {" X ": 10}}, "page_margins key must be an int page number or 'n'/'each', got \"x\""),
    ({"page_margins": {"-2": 10}}, "page_margins key must be an int page number or 'n'/'each', got \"-2\""),
    ({"page_margins": {"": 10}}, "page_margins key must be an int page number or 'n'/'each', got \"\""),
    ({"page_margins": {"99999999999999999999": 1}},
     "page_margins key must be an int page number or 'n'/'each', got \"99999999999999999999\""),
    ({"page_margins": {1: None}}, MARGINS_TYPE),
    ({"output_intent_components": 4}, "output intent parameters require output_intent_icc (path or data URI)"),
    ({"output_intent_info": ""}, "output intent parameters require output_intent_icc (path or data URI)"),
    ({"output_intent_icc": "data:application/vnd.iccprofile,"}, "output_intent_icc resolved to empty bytes"),
    ({"output_intent_icc": "data:abc"}, "output_intent_icc data URI is missing payload"),
    ({"output_intent_icc": "data:;base64,QUJ*", "output_intent_components": 2},
     "failed to decode base64 output_intent_icc data URI: "),
    ({"output_intent_icc": "data:;base64,QQ", "output_intent_components": 2},
     "failed to decode base64 output_intent_icc data URI: "),
    ({"output_intent_icc": "DATA:,abc"}, "failed to read output_intent_icc path DATA:,abc: "),
    ({"output_intent_icc": "/nonexistent/icc"},
     "failed to read output_intent_icc path /nonexistent/icc: No such file or directory (os error 2)"),
    ({"output_intent_icc": "data:,abc", "output_intent_components": 2, "output_intent_identifier": " "},
     "output_intent_components must be one of 1, 3, or 4 (got 2)"),
    ({"output_intent_icc": "data:,abc", "output_intent_identifier": "   "}, "output_intent_identifier cannot be empty"),
    # Earlier steps win over later ones.
    ({"page_width": "x", "margin": [1]}, 'Invalid length: "x"'),
    ({"margin": [1], "page_margins": [1]}, MARGINS_TYPE),
    ({"color_space": "x", "header_x": "bad"}, "unsupported color_space: x (expected 'rgb' or 'cmyk')"),
    ({"footer_x": "bad", "watermark_semantics": "x"}, 'Invalid length: "bad"'),
    ({"watermark_semantics": "x", "paginated_context": {"a": "b"}},
     "Invalid watermark semantics: \"x\". Expected 'visual', 'artifact', or 'ocg'."),
    ({"template_binding": [], "layout_strategy": "x"}, TB_DICT),
    ({"layout_strategy": "x", "jit_mode": "y"}, "invalid layout_strategy 'x' (expected 'eager' or 'lazy')"),
]


PAGE_SIZE = "invalid configuration: page size must be between 1 and 14400 pt"
MARGINS = "invalid configuration: margins must be finite and not negative"
NO_ROOM = "invalid configuration: margins leave no room on the page"

GEOMETRY_ERRORS = [
    ({"page_width": 0, "page_height": 100}, PAGE_SIZE),
    ({"page_width": -50, "page_height": 100}, PAGE_SIZE),
    ({"page_width": float("inf"), "page_height": 100}, PAGE_SIZE),
    ({"page_width": 100, "page_height": float("nan")}, PAGE_SIZE),
    ({"page_width": 2 ** 70, "page_height": 2 ** 70}, PAGE_SIZE),
    ({"page_width": float("inf"), "page_height": 1e300}, PAGE_SIZE),
    ({"page_width": "0.999pt", "page_height": "100pt"}, PAGE_SIZE),
    ({"page_width": "201in", "page_height": "1in"}, PAGE_SIZE),
    ({"page_width": "-0pt", "page_height": "1pt"}, PAGE_SIZE),
    ({"margin": -300}, MARGINS),
    ({"margin": -1e9}, MARGINS),
    ({"margin": float("inf")}, MARGINS),
    ({"margin": float("nan")}, MARGINS),
    ({"margin": "-1pt"}, MARGINS),
    ({"margin": {"top": 10, "left": -0.5}}, MARGINS),
    ({"page_margins": {2: {"bottom": float("-inf")}}}, MARGINS),
    ({"page_margins": {"n": -1}}, MARGINS),
    ({"margin": {"left": 595.28}}, NO_ROOM),
    ({"margin": {"left": "300pt", "right": "300pt"}}, NO_ROOM),
    ({"margin": 421}, NO_ROOM),
    ({"page_width": 200, "page_height": 200, "margin": {"left": 200}}, NO_ROOM),
    ({"page_width": 50, "page_height": 50}, NO_ROOM),  # the default 36 pt margins
    ({"page_margins": {3: {"top": 842}}}, NO_ROOM),
    ({"margin": 0, "page_margins": {1: 0, 2: {"left": 300, "right": 300}}}, NO_ROOM),
    # Page size (step 1) before margins (2) before per-page margins (3); room once all are read; then the rest.
    ({"page_width": -50, "page_height": 100, "margin": -1}, PAGE_SIZE),
    ({"margin": -1, "page_margins": [1]}, MARGINS),
    ({"margin": 421, "page_margins": {1: None}}, MARGINS_TYPE),
    ({"margin": 421, "page_margins": {1: -1}}, MARGINS),
    ({"margin": 421, "pdf_version": "9", "layout_strategy": "lazy"}, NO_ROOM),
    ({"page_width": "x", "page_height": 0}, 'Invalid length: "x"'),
]


@pytest.mark.parametrize("kwargs,expected", GEOMETRY_ERRORS)
def test_page_geometry_a_viewer_cannot_show_is_refused(kwargs, expected):
    assert message(ValueError, **kwargs) == expected


@pytest.mark.parametrize("kwargs,expected", VALUE_ERRORS)
def test_construction_value_errors(kwargs, expected):
    text = message(ValueError, **kwargs)
    if expected.endswith(": "):
        assert text.startswith(expected)
    else:
        assert text == expected


def test_output_intent_from_a_file_and_a_data_uri(tmp_path):
    icc = tmp_path / "p.icc"
    icc.write_bytes(b"\x00icc-bytes")
    PdfEngine(pdf_profile="pdfx4", output_intent_icc=str(icc))
    data = "data:application/vnd.iccprofile;base64," + base64.b64encode(b"icc").decode()
    PdfEngine(pdf_profile="pdfx4", output_intent_icc=data, output_intent_components=4,
              output_intent_identifier=" FOGRA39 ", output_intent_info="")
    empty = tmp_path / "empty.icc"
    empty.write_bytes(b"")
    assert message(ValueError, output_intent_icc=str(empty), output_intent_components=2) == \
        "output_intent_icc resolved to empty bytes"


def test_output_intent_refuses_a_fifo_at_once(tmp_path):
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    assert message(ValueError, output_intent_icc=str(fifo)) == \
        f"failed to read output_intent_icc path {fifo}: not a regular file"


def test_logs_follow_the_debug_and_perf_switches(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    PdfEngine(debug_out="x.log")
    assert not (tmp_path / "x.log").exists()
    PdfEngine(perf_out="p.log")
    assert (tmp_path / "p.log").exists()
    PdfEngine(debug=True)
    assert (tmp_path / "vellora_jit.log").exists()
    PdfEngine(perf=True)
    assert (tmp_path / "vellora_perf.log").exists()


def test_log_in_a_missing_directory_is_a_build_error(tmp_path):
    text = message(ValueError, debug=True, debug_out=str(tmp_path / "no" / "x.log"))
    assert text == "io error: No such file or directory (os error 2)"
