"""Hostile arguments never crash the interpreter and leak no references: huge ints, NaN, nested containers, bytes
for str, str subclasses, objects whose conversions raise, and dicts that change while they are read."""
import gc
import sys

import pytest

import _vellora
from _vellora import PdfEngine, WatermarkSpec


class StrSub(str):
    pass


class Exploding:
    def __float__(self):
        raise RuntimeError("boom")

    def __index__(self):
        raise RuntimeError("boom")


class Mutating:
    """A key whose integer conversion empties the dict being read."""

    def __init__(self, target):
        self.target = target

    def __index__(self):
        self.target.clear()
        return 3

    def __hash__(self):
        return 1

    def __eq__(self, other):
        return self is other


nested = []
for _ in range(10000):
    nested = [nested]

HOSTILE = [
    10 ** 100, -10 ** 100, 2 ** 64, -1, float("nan"), float("inf"), -float("inf"), 1e308, True,
    b"bytes", bytearray(b"x"), memoryview(b"x"), StrSub("8.5in"), StrSub(""), "\udc80", "\x00", "x" * 100000,
    nested, {"top": nested}, {"top": {"top": {}}}, [[["a"]]], ("a", ("b",)), {1, 2}, frozenset(), None,
    object(), Exploding(), type, len, 1j, (), [], {},
]

LENGTH_OPTIONS = ["page_width", "page_height", "margin", "page_margins", "header_x", "footer_y_from_bottom",
                  "pdf_version", "pdf_profile", "template_binding", "paginated_context", "font_dirs", "watermark",
                  "output_intent_components", "lazy_max_passes", "lazy_budget_ms", "watermark_opacity",
                  "header_font_size", "color_space", "debug"]


@pytest.mark.parametrize("option", LENGTH_OPTIONS)
def test_hostile_constructor_options_raise_cleanly(option):
    for value in HOSTILE:
        kwargs = {option: value}
        if option in ("page_width",):
            kwargs["page_height"] = 100
        try:
            PdfEngine(**kwargs)
        except (TypeError, ValueError, OverflowError, UnicodeEncodeError, RuntimeError):
            pass


@pytest.mark.parametrize("method,arity", [("render_pdf", 3), ("render_pdf_to_file", 4), ("render_pdf_batch", 3),
                                          ("render_pdf_batch_with_css", 2), ("render_image_pages", 3),
                                          ("register_bundle", 1), ("plan_template_compose", 5)])
def test_hostile_method_arguments_raise_cleanly(engine, method, arity, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)  # hostile texts that are valid paths become files here
    fn = getattr(engine, method)
    for value in HOSTILE:
        for position in range(arity):
            args = ["<p>x</p>"] * arity
            args[position] = value
            try:
                fn(*args)
            except (TypeError, ValueError, OverflowError, UnicodeEncodeError, RuntimeError):
                pass


def test_page_margins_dict_that_changes_while_read():
    d = {}
    d[Mutating(d)] = 10
    d[2] = 5
    PdfEngine(page_margins=d)


def test_str_subclasses_are_texts():
    PdfEngine(page_width=StrSub("8.5in"), page_height=StrSub("11in"), color_space=StrSub("rgb"),
              paginated_context={StrSub("k"): StrSub("count")}, font_dirs=[StrSub("x")])
    WatermarkSpec(StrSub("text"), StrSub("x"))


def test_exploding_conversions_are_swallowed_by_the_length_reader():
    with pytest.raises(ValueError) as e:
        PdfEngine(page_width=Exploding())
    assert str(e.value).startswith("page_width/page_height must be a number")


def leak_check(fn, *objects, rounds=200):
    """Runs fn repeatedly and checks that the reference counts of the given objects come back."""
    fn()
    gc.collect()
    before = [sys.getrefcount(o) for o in objects]
    for _ in range(rounds):
        fn()
    gc.collect()
    after = [sys.getrefcount(o) for o in objects]
    assert after == before


def call_ignoring(fn, *args, **kwargs):
    def run():
        try:
            fn(*args, **kwargs)
        except Exception:
            pass
    return run


def test_no_reference_leaks_on_error_paths(engine):
    html = "<p>" + "x" * 10 + "</p>"
    css = "p{}"
    bad = b"bytes"
    items = ["a", "b", 3]
    jobs = [("a", "b", "c")]
    spec = WatermarkSpec("stamp", "x")
    margins = {"top": "1x"}
    key = "k"
    leak_check(call_ignoring(engine.render_pdf, html, css), html, css)
    leak_check(call_ignoring(engine.render_pdf, bad, css), bad, css)
    leak_check(call_ignoring(engine.render_pdf_batch, items, css), items, css)
    leak_check(call_ignoring(engine.render_pdf_batch_with_css, jobs), jobs)
    leak_check(call_ignoring(engine.render_pdf, html=html, css=css, extra=1), html, css)
    leak_check(call_ignoring(PdfEngine, watermark=spec), spec)
    leak_check(call_ignoring(PdfEngine, margin=margins), margins)
    leak_check(call_ignoring(PdfEngine, paginated_context={key: "avg"}), key)
    leak_check(call_ignoring(PdfEngine, page_margins={key: margins}), key, margins)


def test_instances_release_their_class_reference():
    # Every instance holds a reference to its heap type; the count comes back once they are gone.
    for make in (lambda: PdfEngine(margin=10), lambda: WatermarkSpec("text", "x"), _vellora.AssetBundle):
        cls = type(make())
        gc.collect()
        before = sys.getrefcount(cls)
        objs = [make() for _ in range(50)]
        assert sys.getrefcount(cls) == before + 50
        del objs
        gc.collect()
        assert sys.getrefcount(cls) == before
