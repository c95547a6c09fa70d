"""Asset classes, loading assets from files and remote addresses, and bundles."""
import http.server
import os
import shutil
import socket
import subprocess
import threading
import time
import urllib.error
import urllib.request

import pytest

import _vellora

FONT = os.path.join(os.path.dirname(__file__), "..", "fixtures", "fonts", "DejaVuSansMono.ttf")
QPDF = shutil.which("qpdf") is not None
needs_qpdf = pytest.mark.skipif(not QPDF, reason="qpdf is needed")


def raises(exc, fn, *args, **kwargs):
    with pytest.raises(exc) as info:
        fn(*args, **kwargs)
    return str(info.value)


def write(tmp_path, name, data):
    path = tmp_path / name
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data if isinstance(data, bytes) else data.encode())
    return str(path)


@pytest.fixture
def one_page_pdf(tmp_path):
    path = str(tmp_path / "one.pdf")
    _vellora.PdfEngine().render_pdf_to_file("<p>one</p>", "", path)
    return path


class FakeResponse:
    """What urlopen returns: a context manager whose read is recorded."""

    def __init__(self, body, log):
        self.body = body
        self.log = log

    def __enter__(self):
        self.log.append("enter")
        return self

    def __exit__(self, *exc):
        self.log.append(("exit", exc[0]))
        return False

    def read(self, *args):
        self.log.append(("read", args))
        return self.body() if callable(self.body) else self.body


@pytest.fixture
def fake_urlopen(monkeypatch):
    log = []
    state = {"body": b"body"}

    def urlopen(url, *args, **kwargs):
        log.append(("urlopen", url, args, kwargs))
        return FakeResponse(state["body"], log)

    monkeypatch.setattr(urllib.request, "urlopen", urlopen)
    return log, state


# Classes


def test_asset_kind_attributes_are_plain_words_in_order():
    names = [n for n in vars(_vellora.AssetKind) if not n.startswith("__")]
    assert names == ["Css", "Font", "Image", "Pdf", "Svg", "Other"]
    for n, word in zip(names, ["css", "font", "image", "pdf", "svg", "other"]):
        value = getattr(_vellora.AssetKind, n)
        assert type(value) is str and value == word
    assert _vellora.AssetKind.Font == "font"


def test_classes_without_constructors():
    assert raises(TypeError, _vellora.AssetKind) == "No constructor defined"
    assert raises(TypeError, _vellora.Asset) == "No constructor defined"
    with pytest.raises(TypeError):
        _vellora.AssetBundle(1)


@pytest.mark.parametrize("kind", [_vellora.AssetKind.Css, " CSS ", "Css", "css"])
def test_kind_words_are_trimmed_and_case_folded(tmp_path, kind):
    path = write(tmp_path, "a.css", "p{}")
    bundle = _vellora.AssetBundle()
    asset = bundle.add_file(path, kind)
    assert asset.info()["kind"] == "css"
    assert bundle.css() == "p{}"


# Loading errors, in the order the loading steps meet them


@pytest.mark.parametrize("kind,quoted", [("stylesheet", '"stylesheet"'), ("a\tb", '"a\\tb"'),
                                         (" x\u200b", '" x\\u{200b}"'), ('q"', '"q\\""')])
def test_unknown_kind_is_quoted_as_given(kind, quoted):
    # The kind is parsed before the source is looked at: the file does not exist.
    assert raises(ValueError, _vellora.vendored_asset, "missing.css", kind) == \
        f"unknown asset kind: {quoted} (expected css|font|image|pdf|svg|other)"


FONT_FORMAT = "unsupported font format (expected .ttf or .otf)"
NO_FILE = "No such file or directory (os error 2)"
REMOTE_OFF = "remote asset disabled (set remote=True to fetch)"


@pytest.mark.parametrize("source,kind,message", [
    ("missing/x.woff2", "font", FONT_FORMAT),
    ("https://h.invalid/x.woff2", "font", FONT_FORMAT),
    ("missing/x.TTF", "font", NO_FILE),
    ("missing/.ttf", "font", FONT_FORMAT),
    ("https://h.invalid/a.css", "css", REMOTE_OFF),
    ("http://h.invalid/a.css", "css", REMOTE_OFF),
    ("HTTPS://h.invalid/a.css", "css", NO_FILE),
    ("missing.css", "css", NO_FILE),
])
def test_loading_errors(source, kind, message):
    assert raises(ValueError, _vellora.vendored_asset, source, kind) == message
    bundle = _vellora.AssetBundle()
    assert raises(ValueError, bundle.add_file, source, kind) == message
    assert bundle.assets_info() == []


def test_remote_font_is_fetched_without_the_format_test(fake_urlopen):
    log, state = fake_urlopen
    state["body"] = open(FONT, "rb").read()
    asset = _vellora.vendored_asset("https://h.invalid/x.woff2", "font", remote=True)
    assert asset.info()["name"] == "x.woff2"
    assert asset.info()["font"]
    assert log[0] == ("urlopen", "https://h.invalid/x.woff2", (), {"timeout": 30})


def test_font_bytes_must_parse(tmp_path):
    path = write(tmp_path, "fake.ttf", "p{color:red}")
    assert raises(ValueError, _vellora.vendored_asset, path, "font") == "invalid font data (unable to parse)"
    # Any bytes are a style sheet.
    assert _vellora.vendored_asset(path, "css").info()["bytes"] == 12


def test_a_directory_and_a_fifo_are_refused_at_once(tmp_path):
    fifo = str(tmp_path / "pipe.css")
    os.mkfifo(fifo)
    start = time.monotonic()
    assert raises(ValueError, _vellora.vendored_asset, fifo, "css") == "not a regular file"
    assert raises(ValueError, _vellora.vendored_asset, str(tmp_path), "css") == "not a regular file"
    assert time.monotonic() - start < 5


def test_css_bytes_as_a_pdf(tmp_path):
    path = write(tmp_path, "a.pdf", "p{color:red}")
    assert raises(ValueError, _vellora.vendored_asset, path, "pdf").startswith("invalid pdf data: ")


@needs_qpdf
def test_pdf_without_pages(tmp_path):
    path = str(tmp_path / "empty.pdf")
    subprocess.run(["qpdf", "--empty", path], check=True)
    assert raises(ValueError, _vellora.vendored_asset, path, "pdf") == "invalid pdf data: pdf has no pages"


@needs_qpdf
def test_encrypted_pdf(tmp_path, one_page_pdf):
    path = str(tmp_path / "enc.pdf")
    subprocess.run(["qpdf", "--encrypt", "", "owner", "256", "--", one_page_pdf, path], check=True)
    assert raises(ValueError, _vellora.vendored_asset, path, "pdf") == "encrypted pdf assets are not supported"


def test_argument_conversion_messages():
    assert raises(TypeError, _vellora.concat_css, "ab") == "argument 'parts': Can't extract `str` to `Vec`"
    assert raises(TypeError, _vellora.AssetBundle().add, "x") == \
        "argument 'asset': 'str' object cannot be converted to 'Asset'"
    assert raises(TypeError, _vellora.vendored_asset, "a.css", "css", remote=None) == \
        "argument 'remote': 'NoneType' object cannot be converted to 'PyBool'"
    assert raises(TypeError, _vellora.fetch_asset, b"x") == \
        "argument 'url': 'bytes' object cannot be converted to 'PyString'"


# Names and info()


def test_names_of_local_sources(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    write(tmp_path, "css/site.css", "p{}")
    assert _vellora.vendored_asset("css/site.css", "css").info()["name"] == "site.css"
    assert _vellora.vendored_asset("css/site.css", "css", name="").info()["name"] == ""
    assert _vellora.vendored_asset("css/site.css", "css", name=" x ").info()["name"] == " x "


@pytest.mark.parametrize("url,name", [("https://h.invalid/a/", "remote_asset"),
                                      ("https://h.invalid/b.css?x=1", "b.css?x=1"),
                                      ("http://h.invalid/c.css", "c.css")])
def test_names_of_remote_sources(fake_urlopen, url, name):
    info = _vellora.vendored_asset(url, "css", remote=True).info()
    assert info["name"] == name
    assert info["source"] == url


def test_info_of_a_css_asset(tmp_path):
    path = write(tmp_path, "a.css", "p{}")
    info = _vellora.vendored_asset(path, "css", trusted=True).info()
    assert list(info) == ["name", "kind", "bytes", "trusted", "source"]
    assert info == {"name": "a.css", "kind": "css", "bytes": 3, "trusted": True, "source": path}


def test_info_of_a_pdf_asset(one_page_pdf):
    info = _vellora.vendored_asset(one_page_pdf, _vellora.AssetKind.Pdf).info()
    assert list(info) == ["name", "kind", "bytes", "trusted", "source", "pdf_version", "page_count", "encrypted",
                          "composition_supported", "composition_issues"]
    assert info["pdf_version"] == "1.7"
    assert info["page_count"] == 1
    assert info["encrypted"] is False
    assert info["composition_supported"] is True
    assert info["composition_issues"] == []
    assert info["bytes"] == os.path.getsize(one_page_pdf)
    if QPDF:
        subprocess.run(["qpdf", "--check", one_page_pdf], check=True, capture_output=True)


def test_info_of_a_font_asset():
    info = _vellora.vendored_asset(FONT, "font").info()
    assert list(info) == ["name", "kind", "bytes", "trusted", "source", "font"]
    assert info["name"] == "DejaVuSansMono.ttf"
    assert info["font"] == "DejaVuSansMono"


# Bundles


def test_bundle_css_joins_with_a_blank_line(tmp_path):
    a, b, e = (write(tmp_path, n, t) for n, t in (("a.css", "a"), ("b.css", "b"), ("e.css", "")))
    bundle = _vellora.AssetBundle()
    assert bundle.css() == ""
    bundle.add_file(FONT, "font")
    assert bundle.css() == ""
    bundle.add_file(a, "css")
    bundle.add_file(b, "css")
    assert bundle.css() == "a\n\nb"
    other = _vellora.AssetBundle()
    other.add_file(e, "css")
    other.add_file(b, "css")
    assert other.css() == "b"


def test_concat_css():
    assert _vellora.concat_css(["a", "b"]) == "a\nb"
    assert _vellora.concat_css(("a", "", "c")) == "a\n\nc"
    assert _vellora.concat_css([]) == ""


def test_add_copies_and_a_failed_add_file_changes_nothing(tmp_path):
    path = write(tmp_path, "a.css", "p{}")
    asset = _vellora.vendored_asset(path, "css")
    bundle = _vellora.AssetBundle()
    assert bundle.add(asset) is None
    bundle.add(asset)
    infos = bundle.assets_info()
    assert len(infos) == 2 and infos[0] == infos[1] == asset.info()
    with pytest.raises(ValueError):
        bundle.add_file(str(tmp_path / "missing.css"), "css")
    with pytest.raises(ValueError):
        bundle.add_file(write(tmp_path, "bad.ttf", "x"), "font")
    assert bundle.assets_info() == infos


def test_add_file_returns_the_loaded_asset(tmp_path):
    path = write(tmp_path, "a.css", "p{}")
    bundle = _vellora.AssetBundle()
    asset = bundle.add_file(path, "css", name="main.css")
    assert asset.info()["name"] == "main.css"
    assert bundle.assets_info() == [asset.info()]


# Remote fetch


def test_fetch_is_bounded_and_closes_the_response(fake_urlopen):
    log, state = fake_urlopen
    assert _vellora.fetch_asset("file:///anything") == b"body"
    assert log == [("urlopen", "file:///anything", (), {"timeout": 30}), "enter", ("read", (67108865,)),
                   ("exit", None)]


def test_fetch_result_must_be_bytes(fake_urlopen):
    log, state = fake_urlopen
    state["body"] = "text"
    assert raises(TypeError, _vellora.fetch_asset, "https://h.invalid/") == \
        "'str' object cannot be converted to 'PyBytes'"
    assert raises(TypeError, _vellora.vendored_asset, "https://h.invalid/a.css", "css", remote=True) == \
        "'str' object cannot be converted to 'PyBytes'"
    assert log[-1] == ("exit", None)


def test_read_errors_pass_unchanged_and_still_close(fake_urlopen):
    log, state = fake_urlopen

    def boom():
        raise KeyError("read failed")

    state["body"] = boom
    with pytest.raises(KeyError):
        _vellora.fetch_asset("https://h.invalid/")
    assert log[-1] == ("exit", KeyError)


def test_fetch_of_too_large_a_fake_body(fake_urlopen):
    log, state = fake_urlopen
    state["body"] = b"x" * 67108865
    assert raises(ValueError, _vellora.fetch_asset, "https://h.invalid/") == "remote asset exceeds 67108864 bytes"
    state["body"] = b"x" * 67108864
    assert len(_vellora.fetch_asset("https://h.invalid/")) == 67108864


class Streaming(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.end_headers()
        chunk = b"x" * (1 << 20)
        try:
            for _ in range(70):
                self.wfile.write(chunk)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def log_message(self, *args):
        pass


def test_a_local_server_streaming_70_mb_is_refused():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Streaming)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        url = f"http://127.0.0.1:{server.server_address[1]}/big.css"
        assert raises(ValueError, _vellora.vendored_asset, url, "css", remote=True) == \
            "remote asset exceeds 67108864 bytes"
    finally:
        server.shutdown()
        server.server_close()


def test_a_refused_connection_raises_urllibs_error():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    with pytest.raises(urllib.error.URLError):
        _vellora.fetch_asset(f"http://127.0.0.1:{port}/a.css")


def test_a_fetch_in_add_file_holds_the_bundle(fake_urlopen, tmp_path):
    log, state = fake_urlopen
    started = threading.Event()
    release = threading.Event()

    def slow():
        started.set()
        release.wait(10)
        return b"p{}"

    state["body"] = slow
    bundle = _vellora.AssetBundle()
    other = _vellora.vendored_asset(write(tmp_path, "a.css", "a"), "css")
    errors = []
    worker = threading.Thread(target=lambda: bundle.add_file("https://h.invalid/x.css", "css", remote=True))
    worker.start()
    try:
        assert started.wait(10)
        for call in (bundle.css, bundle.assets_info, lambda: bundle.add(other),
                     lambda: _vellora.PdfEngine().register_bundle(bundle)):
            try:
                call()
            except RuntimeError as e:
                errors.append(str(e))
    finally:
        release.set()
        worker.join()
    assert errors == ["Already mutably borrowed", "Already mutably borrowed", "Already borrowed",
                      "Already mutably borrowed"]
    assert bundle.css() == "p{}"


def test_a_server_that_never_answers_times_out_after_30_seconds():
    with socket.socket() as listener:
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        url = f"http://127.0.0.1:{listener.getsockname()[1]}/a.css"
        start = time.monotonic()
        with pytest.raises(TimeoutError):
            _vellora.vendored_asset(url, "css", remote=True)
        assert 29 <= time.monotonic() - start < 60
