"""PNG pages of an existing PDF file through PdfEngine.render_finalized_pdf_image_pages*."""
import shutil
import struct
import subprocess
import threading
import time

import pytest

import _vellora


def raises(exc, fn, *args, **kwargs):
    with pytest.raises(exc) as info:
        fn(*args, **kwargs)
    return str(info.value)


def ihdr(png):
    assert png[:8] == b"\x89PNG\r\n\x1a\n" and png[12:16] == b"IHDR"
    return struct.unpack(">II", png[16:24])


@pytest.fixture(scope="module")
def three_pages(tmp_path_factory):
    path = str(tmp_path_factory.mktemp("pdf") / "three.pdf")
    html = "".join(f'<p style="page-break-after: always">page {i}</p>' for i in range(2)) + "<p>page 2</p>"
    _vellora.PdfEngine().render_pdf_to_file(html, "", path)
    if shutil.which("qpdf"):
        subprocess.run(["qpdf", "--check", path], check=True, capture_output=True)
    return path


def test_pages_at_default_and_given_dpi(engine, three_pages):
    pages = engine.render_finalized_pdf_image_pages(three_pages)
    assert [ihdr(p) for p in pages] == [(1240, 1754)] * 3
    assert [ihdr(p) for p in engine.render_finalized_pdf_image_pages(three_pages, dpi=72)] == [(595, 842)] * 3


def test_pages_into_a_directory(engine, three_pages, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    paths = engine.render_finalized_pdf_image_pages_to_dir(three_pages, "out")
    assert paths == ["out/render_page1.png", "out/render_page2.png", "out/render_page3.png"]
    for p in paths:
        assert ihdr(open(p, "rb").read()) == (1240, 1754)


@pytest.mark.parametrize("stem,first", [("", "render_page1.png"), ("   ", "render_page1.png"),
                                        (None, "render_page1.png"), ("x", "x_page1.png"),
                                        (" a ", " a _page1.png")])
def test_stems(engine, three_pages, tmp_path, stem, first):
    paths = engine.render_finalized_pdf_image_pages_to_dir(three_pages, str(tmp_path / "d"), 36, stem)
    assert paths[0] == str(tmp_path / "d" / first)
    assert (tmp_path / "d" / first).exists()


def test_bad_arguments_and_files(engine, three_pages, tmp_path):
    assert raises(TypeError, engine.render_finalized_pdf_image_pages, three_pages, dpi=None).startswith(
        "argument 'dpi': ")
    assert raises(OverflowError, engine.render_finalized_pdf_image_pages, three_pages, dpi=-1) == \
        "out of range integral type conversion attempted"
    assert raises(ValueError, engine.render_finalized_pdf_image_pages, str(tmp_path / "missing.pdf")) == \
        "io error: No such file or directory (os error 2)"
    text = tmp_path / "t.pdf"
    text.write_text("not a pdf")
    assert raises(ValueError, engine.render_finalized_pdf_image_pages, str(text)).startswith(
        "invalid configuration: pdf raster error: ")
    blocker = tmp_path / "file"
    blocker.write_text("x")
    assert raises(ValueError, engine.render_finalized_pdf_image_pages_to_dir, three_pages, str(blocker / "out")) \
        == "io error: Not a directory (os error 20)"


def test_lock_is_released_while_rasterising(engine, three_pages):
    ticks = []
    stop = threading.Event()

    def heartbeat():
        while not stop.is_set():
            ticks.append(time.monotonic())
            time.sleep(0.005)

    beat = threading.Thread(target=heartbeat)
    results = []
    workers = [threading.Thread(target=lambda: results.append(engine.render_finalized_pdf_image_pages(three_pages,
                                                                                                      300)))
               for _ in range(2)]
    beat.start()
    start = time.monotonic()
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    end = time.monotonic()
    stop.set()
    beat.join()
    assert len(results) == 2 and results[0] == results[1]
    inside = [t for t in ticks if start <= t <= end]
    # With the lock held for the whole rasterisation the heartbeat would stall for its length.
    assert len(inside) >= max(3, int((end - start) / 0.005) // 4)
