"""The stem of PNG pages written into a directory names a file inside it: a stem holding a path separator is
refused before anything renders or is made, for rendered documents and existing PDFs alike."""
import os

import pytest

import _vellora

HTML = "<p>x</p>"
PATH_ERROR = "invalid configuration: stem must name a file, not a path"


@pytest.fixture(scope="module")
def pdf(tmp_path_factory):
    path = tmp_path_factory.mktemp("pdf") / "one.pdf"
    _vellora.PdfEngine().render_pdf_to_file(HTML, "", str(path))
    return str(path)


def calls(engine, pdf):
    return {
        "html": lambda out, stem: engine.render_image_pages_to_dir(HTML, "", out, 36, stem),
        "pdf": lambda out, stem: engine.render_finalized_pdf_image_pages_to_dir(pdf, out, 36, stem),
    }


def tree(root):
    return sorted(os.path.relpath(os.path.join(d, n), root) for d, dirs, files in os.walk(root) for n in dirs + files)


@pytest.mark.parametrize("call", ["html", "pdf"])
@pytest.mark.parametrize("stem", ["../x", "../../x", "a/b", "/abs/x", "a\\b", "..\\x", "/", "\\", "x/", "a/b/",
                                  "." * 5000 + "/" + "y" * 4999])
def test_a_path_is_refused_and_nothing_is_made(engine, pdf, tmp_path, monkeypatch, call, stem):
    (tmp_path / "work" / "a").mkdir(parents=True)
    monkeypatch.chdir(tmp_path / "work" / "a")
    for out in ("out", str(tmp_path / "work" / "a" / "abs_out")):
        with pytest.raises(ValueError) as e:
            calls(engine, pdf)[call](out, stem)
        assert str(e.value) == PATH_ERROR
    assert tree(tmp_path) == ["work", os.path.join("work", "a")]


@pytest.mark.parametrize("call", ["html", "pdf"])
@pytest.mark.parametrize("stem", ["a/b\0c", "\0/", "a\\\0"])
def test_a_nul_is_refused_before_the_separators(engine, pdf, tmp_path, call, stem):
    with pytest.raises(ValueError) as e:
        calls(engine, pdf)[call](str(tmp_path / "out"), stem)
    assert str(e.value) == "io error: Invalid argument (os error 22)"
    assert tree(tmp_path) == []


def test_checked_before_anything_renders(engine, tmp_path):
    # The stem's error comes first, though the render would fail too.
    for call in (lambda: engine.render_image_pages_to_dir(HTML, "", str(tmp_path / "o"), 0, "a/b"),
                 lambda: engine.render_finalized_pdf_image_pages_to_dir(str(tmp_path / "missing.pdf"),
                                                                        str(tmp_path / "o"), 36, "a/b")):
        with pytest.raises(ValueError) as e:
            call()
        assert str(e.value) == PATH_ERROR
    assert tree(tmp_path) == []


@pytest.mark.parametrize("call", ["html", "pdf"])
@pytest.mark.parametrize("stem, first", [
    ("invoice", "invoice_page1.png"), ("2024-05_q1", "2024-05_q1_page1.png"), ("a.b.c", "a.b.c_page1.png"),
    (".hidden", ".hidden_page1.png"), (".", "._page1.png"), ("..", ".._page1.png"),
    ("Rechnung-ä_日本", "Rechnung-ä_日本_page1.png"), (" spaced ", " spaced _page1.png"),
    ("", "render_page1.png"), ("  ", "render_page1.png"), ("x" * 200, "x" * 200 + "_page1.png"),
], ids=["letters", "digits", "dots", "hidden", "dot", "dotdot", "unicode", "spaces", "empty", "blank", "long"])
def test_a_file_name_is_used_as_given(engine, pdf, tmp_path, call, stem, first):
    out = tmp_path / "out"
    assert calls(engine, pdf)[call](str(out), stem) == [str(out / first)]
    assert tree(tmp_path) == ["out", os.path.join("out", first)]


@pytest.mark.parametrize("call", ["html", "pdf"])
def test_a_name_too_long_for_the_system_is_an_io_error(engine, pdf, tmp_path, call):
    with pytest.raises(ValueError) as e:
        calls(engine, pdf)[call](str(tmp_path / "out"), "y" * 10000)
    assert str(e.value) == "io error: File name too long (os error 36)"
