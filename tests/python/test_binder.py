"""The call convention: binding messages and their order, conversion messages and borrows."""
import pytest

import _vellora

E = "PdfEngine"


def raises(exc, fn, *args, **kwargs):
    with pytest.raises(exc) as info:
        fn(*args, **kwargs)
    return str(info.value)


# (callable name on the engine, args, kwargs, exception, message)
ENGINE_BINDING_CASES = [
    ("render_pdf", ("<p>x</p>",), {}, TypeError,
     "PdfEngine.render_pdf() missing 1 required positional argument: 'css'"),
    ("render_pdf", (), {}, TypeError,
     "PdfEngine.render_pdf() missing 2 required positional arguments: 'html' and 'css'"),
    ("render_pdf_to_file", (), {}, TypeError,
     "PdfEngine.render_pdf_to_file() missing 3 required positional arguments: 'html', 'css', and 'path'"),
    ("render_pdf", ("a", "b", None, None), {}, TypeError,
     "PdfEngine.render_pdf() takes from 2 to 3 positional arguments but 4 were given"),
    ("render_pdf_with_page_data", ("a", "b", "c"), {}, TypeError,
     "PdfEngine.render_pdf_with_page_data() takes 2 positional arguments but 3 were given"),
    ("register_bundle", (1, 2), {}, TypeError,
     "PdfEngine.register_bundle() takes 1 positional arguments but 2 were given"),
    ("render_pdf", (), {"html": "a", "css": "b", "extra": 1}, TypeError,
     "PdfEngine.render_pdf() got an unexpected keyword argument 'extra'"),
    ("render_pdf", ("a", "b"), {"html": "c"}, TypeError,
     "PdfEngine.render_pdf() got multiple values for argument 'html'"),
    # Binding errors come before conversion errors.
    ("render_pdf", (1,), {}, TypeError, "PdfEngine.render_pdf() missing 1 required positional argument: 'css'"),
    ("render_pdf", (b"<p/>", ""), {}, TypeError,
     "argument 'html': 'bytes' object cannot be converted to 'PyString'"),
    ("render_pdf", ("", 5), {}, TypeError, "argument 'css': 'int' object cannot be converted to 'PyString'"),
    ("render_pdf", ("", "", 5), {}, TypeError,
     "argument 'deterministic_hash': 'int' object cannot be converted to 'PyString'"),
    ("render_pdf_batch", ("<p/>", ""), {}, TypeError, "argument 'html_list': Can't extract `str` to `Vec`"),
    ("render_pdf_batch", (["<p/>", 3], ""), {}, TypeError,
     "argument 'html_list': 'int' object cannot be converted to 'PyString'"),
    ("render_pdf_batch", ({"a"}, ""), {}, TypeError,
     "argument 'html_list': 'set' object cannot be converted to 'Sequence'"),
    ("render_pdf_batch", (None, ""), {}, TypeError,
     "argument 'html_list': 'NoneType' object cannot be converted to 'Sequence'"),
    ("render_pdf_batch", (iter(["a"]), ""), {}, TypeError,
     "argument 'html_list': 'list_iterator' object cannot be converted to 'Sequence'"),
    ("render_pdf_batch_with_css", ([["<p/>", ""]],), {}, TypeError,
     "argument 'jobs': 'list' object cannot be converted to 'PyTuple'"),
    ("render_pdf_batch_with_css", ([("<p/>", "", "x")],), {}, ValueError,
     "expected tuple of length 2, but got tuple of length 3"),
    ("render_pdf_batch_with_css", ("ab",), {}, TypeError, "argument 'jobs': Can't extract `str` to `Vec`"),
    ("render_pdf_batch_with_css", ([("a", 1)],), {}, TypeError,
     "argument 'jobs': 'int' object cannot be converted to 'PyString'"),
    ("render_image_pages", ("a", "b"), {"dpi": -1}, OverflowError, "out of range integral type conversion attempted"),
    ("render_image_pages", ("a", "b"), {"dpi": 2 ** 32}, OverflowError,
     "out of range integral type conversion attempted"),
    ("render_image_pages", ("a", "b"), {"dpi": 2 ** 70}, OverflowError, None),
    ("render_image_pages", ("a", "b"), {"dpi": 1.5}, TypeError, "argument 'dpi': "),
    ("emit_html", ("a", "b", 1), {}, TypeError,
     "argument 'wrap_document': 'int' object cannot be converted to 'PyBool'"),
    ("register_bundle", ("x",), {}, TypeError,
     "argument 'bundle': 'str' object cannot be converted to 'AssetBundle'"),
]


@pytest.mark.parametrize("name,args,kwargs,exc,message", ENGINE_BINDING_CASES)
def test_engine_binding_and_conversion_messages(engine, name, args, kwargs, exc, message):
    text = raises(exc, getattr(engine, name), *args, **kwargs)
    if message is not None:
        if message.endswith(": "):
            assert text.startswith(message)
        else:
            assert text == message


def test_dpi_none_names_the_argument(engine):
    text = raises(TypeError, engine.render_image_pages, "a", "b", dpi=None)
    assert text.startswith("argument 'dpi': ")


def test_method_without_arguments_refuses_any(engine):
    with pytest.raises(TypeError):
        engine.document_metadata(1)


def test_lone_surrogate_raises_the_interpreters_encode_error(engine):
    with pytest.raises(UnicodeEncodeError):
        engine.render_pdf("\udc80", "")


def test_tuple_is_accepted_as_a_list_of_texts(engine):
    assert engine.render_pdf_batch(("<p>a</p>", "<p>b</p>"), "") == engine.render_pdf_batch(["<p>a</p>", "<p>b</p>"], "")


FUNCTION_CASES = [
    (_vellora.inspect_pdf, (), {}, TypeError, "inspect_pdf() missing 1 required positional argument: 'path'"),
    (_vellora.inspect_pdf, ("a", "b"), {}, TypeError, "inspect_pdf() takes 1 positional arguments but 2 were given"),
    (_vellora.vendored_asset, ("a",), {}, TypeError,
     "vendored_asset() missing 1 required positional argument: 'kind'"),
    (_vellora.vendored_asset, ("a", "css"), {"trusted": None}, TypeError,
     "argument 'trusted': 'NoneType' object cannot be converted to 'PyBool'"),
    (_vellora.concat_css, ("a",), {}, TypeError, "argument 'parts': Can't extract `str` to `Vec`"),
    (_vellora.verify_pdf_ua_seed, (), {"pdf_path": "x", "bogus": 1}, TypeError,
     "verify_pdf_ua_seed() got an unexpected keyword argument 'bogus'"),
    (_vellora.finalize_stamp_pdf, ("a", "b", "c"), {"dx": "x"}, TypeError, "argument 'dx': "),
    (_vellora.inspect_pdf, ("/nonexistent/a.pdf",), {}, ValueError,
     "PDF_IO_ERROR: No such file or directory (os error 2)"),
    (_vellora.audit_contract_metadata, (1,), {}, TypeError, None),
]


@pytest.mark.parametrize("fn,args,kwargs,exc,message", FUNCTION_CASES)
def test_module_function_messages(fn, args, kwargs, exc, message):
    text = raises(exc, fn, *args, **kwargs)
    if message is None:
        return
    if message.endswith(": "):
        assert text.startswith(message)
    else:
        assert text == message


def test_asset_bundle_construction_and_conversion():
    bundle = _vellora.AssetBundle()
    assert raises(TypeError, _vellora.AssetBundle, 1) == \
        "AssetBundle.__new__() takes 0 positional arguments but 1 was given"
    assert raises(TypeError, bundle.add, "x") == "argument 'asset': 'str' object cannot be converted to 'Asset'"
    assert raises(TypeError, bundle.add_file, "p", "css", trusted=1) == \
        "argument 'trusted': 'int' object cannot be converted to 'PyBool'"
    assert bundle.css() == ""


def test_watermark_spec_conversion():
    _vellora.WatermarkSpec("stamp", "x")  # words are checked only when used
    assert raises(TypeError, _vellora.WatermarkSpec, "text", "x", layer=None) == \
        "argument 'layer': 'NoneType' object cannot be converted to 'PyString'"
    assert raises(TypeError, _vellora.WatermarkSpec, "text") == \
        "WatermarkSpec.__new__() missing 1 required positional argument: 'value'"
    assert raises(TypeError, _vellora.WatermarkSpec, "text", "x", opacity=None).startswith("argument 'opacity': ")
    _vellora.WatermarkSpec("text", "x", semantics=None, font_name=None, font_size=None, color=None)


PROPERTIES = ["document_lang", "document_title", "document_css_href", "document_css_source_path",
              "document_css_media", "document_css_required"]


@pytest.mark.parametrize("name", PROPERTIES)
def test_property_delete_and_value_type(engine, name):
    with pytest.raises(AttributeError) as e:
        delattr(engine, name)
    assert str(e.value) == "can't delete attribute"
    with pytest.raises(TypeError) as e:
        setattr(engine, name, 5)
    target = "PyBool" if name == "document_css_required" else "PyString"
    assert str(e.value) == f"argument 'value': 'int' object cannot be converted to '{target}'"


class ReentrantSequence:
    """A sequence whose items are read while the call holds its shared borrow of the engine."""

    def __init__(self, action):
        self.action = action

    def __len__(self):
        return 1

    def __getitem__(self, i):
        if i == 0:
            self.action()
            return "<p/>"
        raise IndexError(i)


def test_writes_during_a_running_call_fail_at_once_and_reads_pass(engine):
    seen = []

    def action():
        for name, value in (("document_title", "x"), ("document_css_required", True)):
            try:
                setattr(engine, name, value)
            except RuntimeError as e:
                seen.append(str(e))
        try:
            engine.register_bundle(_vellora.AssetBundle())
        except RuntimeError as e:
            seen.append(str(e))
        if engine.document_title is None:
            seen.append("read")
        # A second call on the same engine shares the borrow.
        assert engine.render_pdf("<p/>", "").startswith(b"%PDF-")
        seen.append("shared")

    assert engine.render_pdf_batch(ReentrantSequence(action), "").startswith(b"%PDF-")
    assert seen == ["Already borrowed", "Already borrowed", "Already borrowed", "read", "shared"]
    # After the call the borrow is free again.
    engine.document_title = "x"
    assert engine.document_title == "x"

