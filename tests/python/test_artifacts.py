"""HTML and CSS artifacts: the engine's wrapper, the stylesheet requirement and the injected link."""
import os

import pytest

import _vellora

WRAPPED = ('<!doctype html><html lang="de"><head><meta charset="utf-8" /><meta name="viewport" '
           'content="width=device-width, initial-scale=1" /><title>A &amp; B</title>{link}</head><body><p>x</p>'
           '</body></html>')


def raises(exc, fn, *args, **kwargs):
    with pytest.raises(exc) as info:
        fn(*args, **kwargs)
    return str(info.value)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


@pytest.fixture
def de_engine():
    e = _vellora.PdfEngine(document_lang="de", document_title="A & B")
    e.document_css_href = "a&b.css"
    e.document_css_media = "print"
    return e


def test_emit_html_wraps_and_links(de_engine, tmp_path):
    path = str(tmp_path / "a.html")
    text = de_engine.emit_html("<p>x</p>", path)
    assert text == WRAPPED.format(link='<link rel="stylesheet" href="a&amp;b.css" media="print" />')
    assert read(path) == text


def test_media_none_and_the_initial_value(tmp_path):
    e = _vellora.PdfEngine(document_lang="de", document_title="A & B")
    e.document_css_href = "a&b.css"
    assert 'href="a&amp;b.css" media="all" />' in e.emit_html("<p>x</p>", str(tmp_path / "a.html"))
    e.document_css_media = None
    assert e.emit_html("<p>x</p>", str(tmp_path / "b.html")) == \
        WRAPPED.format(link='<link rel="stylesheet" href="a&amp;b.css" />')


def test_defaults_of_the_wrapper(tmp_path):
    text = _vellora.PdfEngine().emit_html("<p>x</p>", str(tmp_path / "a.html"))
    assert text.startswith('<!doctype html><html lang="en"><head>')
    assert "<title>vellora document</title></head>" in text


@pytest.mark.parametrize("html", ["<head></head><link rel='stylesheet' href='x.css'><p>x</p>",
                                  '<head></head><body rel="stylesheet">'])
def test_a_declared_stylesheet_gets_no_link(de_engine, tmp_path, html):
    result = de_engine.emit_artifacts(html, "", str(tmp_path / "a.html"), str(tmp_path / "a.css"),
                                      wrap_document=False)
    assert result["html"] == html
    assert result["css_link_preexisting"] is True
    assert result["css_link_injected"] is False
    assert read(tmp_path / "a.html") == html


def test_upper_case_head_gets_no_link(de_engine, tmp_path):
    html = "<HEAD></HEAD><p>x</p>"
    assert de_engine.emit_html(html, str(tmp_path / "a.html"), wrap_document=False) == html


def test_link_goes_before_the_first_head_end(de_engine, tmp_path):
    html = "<head><title>t</title></head><p></head></p>"
    out = de_engine.emit_html(html, str(tmp_path / "a.html"), False)
    assert out == ('<head><title>t</title><link rel="stylesheet" href="a&amp;b.css" media="print" /></head>'
                   "<p></head></p>")
    assert read(tmp_path / "a.html") == out


def test_unwrapped_html_without_head_is_written_byte_for_byte(de_engine, tmp_path):
    html = "<p>\u00e9 & <b>x</b></p>\r\n"
    path = tmp_path / "a.html"
    assert de_engine.emit_html(html, str(path), wrap_document=False) == html
    assert path.read_bytes() == html.encode()


def test_emit_artifacts_links_the_css_file_name(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    e = _vellora.PdfEngine()
    result = e.emit_artifacts("<p>x</p>", "b{}", "out/index.html", "out/site.css")
    assert list(result) == ["html_path", "css_path", "html", "css", "css_link_href", "css_link_media",
                            "css_link_injected", "css_link_preexisting"]
    assert result["html_path"] == "out/index.html" and result["css_path"] == "out/site.css"
    assert result["css_link_href"] == "site.css" and result["css_link_media"] == "all"
    assert result["css_link_injected"] is True and result["css_link_preexisting"] is False
    assert '<link rel="stylesheet" href="site.css" media="all" /></head>' in result["html"]
    assert read("out/index.html") == result["html"]
    assert result["css"] == read("out/site.css") == "b{}"


def test_required_stylesheet_without_href(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    e = _vellora.PdfEngine()
    e.document_css_required = True
    message = "document_css_required=True but document_css_href is missing"
    assert raises(ValueError, e.emit_html, "<p>x</p>", "a.html") == message
    assert "<link" not in read("a.html")
    # The file-name href of emit_artifacts does not meet the requirement; both files are written.
    assert raises(ValueError, e.emit_artifacts, "<p>x</p>", "b{}", "b.html", "b.css") == message
    assert "<link" not in read("b.html") and read("b.css") == "b{}"
    assert e.emit_css("c{}", "c.css") == "c{}"
    e.document_css_href = "s.css"
    assert 'href="s.css"' in e.emit_html("<p>x</p>", "a.html")


def test_emit_css_merges_the_bundle_and_creates_directories(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "red.css").write_text("p{color:red}")
    bundle = _vellora.AssetBundle()
    bundle.add_file("red.css", "css")
    e = _vellora.PdfEngine()
    e.register_bundle(bundle)
    assert e.emit_css("b{}", "new/dir/s.css") == "p{color:red}\n\nb{}"
    assert read("new/dir/s.css") == "p{color:red}\n\nb{}"


def test_attribute_escape(tmp_path):
    e = _vellora.PdfEngine()
    e.document_css_href = " &amp;'\"<> "
    e.document_css_media = "a'b"
    out = e.emit_html("<p>x</p>", str(tmp_path / "a.html"))
    assert '<link rel="stylesheet" href="&amp;amp;&#x27;&quot;&lt;&gt;" media="a&#x27;b" /></head>' in out


def test_write_errors(tmp_path):
    e = _vellora.PdfEngine()
    blocker = tmp_path / "file"
    blocker.write_text("x")
    assert raises(ValueError, e.emit_css, "", str(blocker / "s.css")) == "io error: Not a directory (os error 20)"
    assert raises(ValueError, e.emit_html, "", str(blocker / "a.html")) == \
        "io error: Not a directory (os error 20)"
