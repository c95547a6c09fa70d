import os
import struct
import threading

import pytest

from _vellora import PdfEngine


def ihdr(png):
    return struct.unpack('>IIBB', png[16:26])


def test_render_image_pages_sizes():
    engine = PdfEngine()
    pages = engine.render_image_pages('<p>x</p>', '')
    assert len(pages) == 1
    assert ihdr(pages[0]) == (1240, 1754, 8, 6)
    assert ihdr(engine.render_image_pages('<p>x</p>', '', dpi=72)[0]) == (595, 842, 8, 6)


def test_render_image_pages_bad_dpi():
    engine = PdfEngine()
    with pytest.raises(TypeError, match='dpi'):
        engine.render_image_pages('<p>x</p>', '', dpi=None)
    with pytest.raises(OverflowError, match='out of range integral type conversion attempted'):
        engine.render_image_pages('<p>x</p>', '', dpi=-1)


def test_render_image_pages_to_dir(tmp_path):
    engine = PdfEngine()
    os.chdir(tmp_path)
    paths = engine.render_image_pages_to_dir('<p>x</p>', '', 'out')
    assert paths == ['out/render_page1.png']
    assert (tmp_path / 'out' / 'render_page1.png').read_bytes()[:8] == b'\x89PNG\r\n\x1a\n'
    assert engine.render_image_pages_to_dir('<p>x</p>', '', 'o2', stem='') == ['o2/render_page1.png']
    assert engine.render_image_pages_to_dir('<p>x</p>', '', 'o3', stem='x') == ['o3/x_page1.png']


def test_two_threads_render_png_pages():
    engine = PdfEngine()
    results = []

    def work():
        results.append(len(engine.render_image_pages('<p>hello</p>', '', dpi=36)))

    threads = [threading.Thread(target=work) for _ in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(60)
    assert results == [1, 1]
