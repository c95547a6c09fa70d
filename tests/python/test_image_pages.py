import json
import os
import struct
import subprocess
import sys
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


# Crafted drawings that once took minutes and gigabytes: each renders in a child process, so that its peak resident
# size is its own.
CRAFTED_SCRIPT = """
import json, sys, time
from _vellora import PdfEngine
kind = sys.argv[1]
if kind == 'arcs':
    # 300,000 arcs, each nearly a full circle: about 1.2 million curves in one stroked path (6 MB of SVG).
    d = 'M200 300 ' + 'a100 100 0 1 1 3 3 a100 100 0 1 1 -3 -3 ' * 150000
    svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="500" height="700" viewBox="0 0 500 700">'
           '<path d="%s" fill="none" stroke="black" stroke-width="2"/></svg>' % d)
else:
    # One gradient of 20,000 stops painting 200 shapes.
    stops = ''.join('<stop offset="%f" stop-color="#%02x00%02x"/>' % (i / 19999, 255 - i * 255 // 19999, i * 255 // 19999)
                    for i in range(20000))
    rects = ''.join('<rect x="%d" y="%d" width="20" height="20" fill="url(#g)"/>' % (10 + i % 20 * 24, 10 + i // 20 * 24)
                    for i in range(200))
    svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="500" height="300"><defs><linearGradient id="g">%s'
           '</linearGradient></defs>%s</svg>' % (stops, rects))
start = time.monotonic()
pages = PdfEngine().render_image_pages('<html><body>%s</body></html>' % svg, '')
# The high-water mark of this process's own memory: ru_maxrss would carry over the parent's from before the exec.
with open('/proc/self/status') as status:
    peak_kib = next(int(line.split()[1]) for line in status if line.startswith('VmHWM:'))
print(json.dumps({'svg_bytes': len(svg), 'pages': len(pages), 'seconds': time.monotonic() - start,
                  'peak_mib': peak_kib / 1024}))
"""


@pytest.mark.parametrize('kind', ['arcs', 'gradient'])
def test_crafted_drawings_render_in_bounded_time_and_memory(kind):
    out = subprocess.run([sys.executable, '-c', CRAFTED_SCRIPT, kind], capture_output=True, text=True, check=True,
                         timeout=600).stdout
    cost = json.loads(out)
    assert cost['pages'] == 1
    if kind == 'arcs':
        assert cost['svg_bytes'] > 6_000_000
    assert cost['seconds'] < 60, cost
    assert cost['peak_mib'] < 1024, cost
