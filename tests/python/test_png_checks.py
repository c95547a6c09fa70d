"""The page-image checks: render-based contrast and the sparse-page pair comparison."""
import json
import os
import shutil
import struct
import subprocess
import zlib

import pytest

import _vellora
from _vellora import PdfEngine, audit_contrast_render_png, audit_sparse_page_visual_pair


def write_png(path, width, height, pixel):
    """Writes an 8-bit RGBA PNG; pixel(x, y) gives (r, g, b, a)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
           chunk(b'IDAT', zlib.compress(bytes(rows))) + chunk(b'IEND', b''))
    with open(path, 'wb') as f:
        f.write(png)
    return str(path)


WHITE = (255, 255, 255, 255)
BLACK = (0, 0, 0, 255)

CONTRAST_KEYS = ['schema', 'width', 'height', 'opaque_pixel_count', 'ink_pixel_count', 'background_luminance',
                 'foreground_luminance', 'estimated_contrast_ratio', 'verdict', 'confidence', 'message']
PAIR_KEYS = ['schema', 'source_preview_png_path', 'render_preview_png_path', 'width', 'height', 'sparse_source_page',
             'header_omission_detected', 'source_ink_ratio', 'render_ink_ratio', 'source_header_ink_ratio',
             'render_header_ink_ratio', 'source_header_occupied_cells', 'render_header_occupied_cells',
             'missing_header_cell_count', 'header_omission_ratio', 'verdict', 'confidence', 'message']


def test_contrast_on_written_pngs(tmp_path):
    r = audit_contrast_render_png(write_png(tmp_path / 't.png', 8, 8, lambda x, y: (0, 0, 0, 0)))
    assert list(r) == CONTRAST_KEYS
    assert r['schema'] == 'vellora.contrast.render_seed.v1'
    assert (r['verdict'], r['confidence']) == ('manual_needed', 'low')
    assert r['message'] == 'Render preview PNG has no opaque pixels; contrast could not be estimated.'
    assert r['background_luminance'] == 0.0 and isinstance(r['background_luminance'], float)
    assert r['foreground_luminance'] is None and r['estimated_contrast_ratio'] is None

    r = audit_contrast_render_png(write_png(tmp_path / 'w.png', 100, 100, lambda x, y: WHITE))
    assert r['message'] == 'Insufficient foreground signal in render preview PNG for contrast estimation.'
    assert (r['width'], r['height'], r['opaque_pixel_count'], r['ink_pixel_count']) == (100, 100, 10000, 0)
    assert r['background_luminance'] == 1.0

    def dots(n):
        return lambda x, y: BLACK if y == 0 and x < n else WHITE

    r = audit_contrast_render_png(write_png(tmp_path / 'd31.png', 100, 100, dots(31)))
    assert r['verdict'] == 'manual_needed' and r['ink_pixel_count'] == 31
    r = audit_contrast_render_png(write_png(tmp_path / 'd32.png', 100, 100, dots(32)))
    assert r['estimated_contrast_ratio'] == pytest.approx(21.0, abs=1e-12)
    assert (r['verdict'], r['confidence']) == ('pass', 'medium')
    assert r['message'] == 'Render-based contrast seed estimate is 21.00:1 (>= 4.5:1).'

    def block(v):
        return lambda x, y: (v, v, v, 255) if 40 <= x < 60 and 40 <= y < 60 else WHITE

    r = audit_contrast_render_png(write_png(tmp_path / 'g76.png', 100, 100, block(0x76)))
    assert r['verdict'] == 'pass' and round(r['estimated_contrast_ratio'], 2) == 4.54
    r = audit_contrast_render_png(write_png(tmp_path / 'g77.png', 100, 100, block(0x77)))
    assert r['verdict'] == 'warn' and round(r['estimated_contrast_ratio'], 2) == 4.48
    assert r['message'] == ('Render-based contrast seed estimate is 4.48:1 (< 4.5:1); '
                            'manual confirmation required.')


def test_contrast_errors(tmp_path):
    text = tmp_path / 'notes.png'
    text.write_text('hello')
    with pytest.raises(ValueError, match='^failed to detect render preview image format: '):
        audit_contrast_render_png(str(text))
    with pytest.raises(ValueError) as e:
        audit_contrast_render_png(str(tmp_path / 'missing.png'))
    assert str(e.value) == 'failed to open render preview PNG: No such file or directory (os error 2)'
    damaged = tmp_path / 'damaged.png'
    damaged.write_bytes(open(write_png(tmp_path / 'ok.png', 10, 10, lambda x, y: WHITE), 'rb').read()[:50])
    with pytest.raises(ValueError, match='^failed to decode render preview image: '):
        audit_contrast_render_png(str(damaged))
    with pytest.raises(TypeError, match="png_path"):
        audit_contrast_render_png(tmp_path / 'ok.png')


def test_refused_inputs_return_at_once(tmp_path):
    fifo = tmp_path / 'fifo'
    os.mkfifo(fifo)
    for path in (str(fifo), '/dev/zero', str(tmp_path)):
        with pytest.raises(ValueError) as e:
            audit_contrast_render_png(path)
        assert str(e.value) == 'failed to open render preview PNG: not a regular file'
        with pytest.raises(ValueError) as e:
            audit_sparse_page_visual_pair(path, path)
        assert str(e.value) == 'failed to open preview PNG: not a regular file'


def test_huge_declared_size_is_refused_before_decoding(tmp_path):
    small = open(write_png(tmp_path / 's.png', 1, 1, lambda x, y: WHITE), 'rb').read()
    ihdr = struct.pack('>IIBBBBB', 65535, 65535, 8, 6, 0, 0, 0)
    body = b'IHDR' + ihdr
    huge = small[:8] + struct.pack('>I', 13) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF) + small[33:]
    path = tmp_path / 'huge.png'
    path.write_bytes(huge)
    with pytest.raises(ValueError) as e:
        audit_contrast_render_png(str(path))
    assert str(e.value) == 'failed to decode render preview image: image too large (65535x65535)'
    with pytest.raises(ValueError) as e:
        audit_sparse_page_visual_pair(str(path), str(path))
    assert str(e.value) == 'failed to decode preview image: image too large (65535x65535)'


def squares(columns, scale=1):
    def pixel(x, y):
        if y < 20 * scale and (x // (20 * scale)) in columns:
            return BLACK
        return WHITE
    return pixel


def test_pair_verdicts(tmp_path):
    src = write_png(tmp_path / 'src.png', 240, 320, squares({0, 2, 4, 6, 8, 10}))
    white = write_png(tmp_path / 'white.png', 240, 320, lambda x, y: WHITE)
    r = audit_sparse_page_visual_pair(src, white)
    assert list(r) == PAIR_KEYS
    assert r['schema'] == 'vellora.visual.sparse_page_pair.v1'
    assert (r['source_preview_png_path'], r['render_preview_png_path']) == (src, white)
    assert (r['verdict'], r['confidence'], r['header_omission_detected']) == ('fail', 'high', True)
    assert r['source_ink_ratio'] == 0.03125
    assert (r['source_header_occupied_cells'], r['missing_header_cell_count']) == (6, 6)
    assert r['header_omission_ratio'] == 1.0
    assert r['message'] == ('Sparse-page header omission detected: 6 of 6 source header cells are missing in the '
                            'render.')

    four = write_png(tmp_path / 'four.png', 240, 320, squares({0, 3, 6, 9}))
    one = write_png(tmp_path / 'one.png', 240, 320, squares({3}))
    r = audit_sparse_page_visual_pair(four, one)
    assert (r['verdict'], r['header_omission_detected']) == ('warn', False)
    assert r['message'] == 'Sparse-page header drift detected: 3 of 4 source header cells are missing in the render.'

    assert audit_sparse_page_visual_pair(src, src)['verdict'] == 'pass'
    r = audit_sparse_page_visual_pair(white, src)
    assert r['verdict'] == 'not_applicable'
    assert r['message'] == 'Sparse-page source does not contain a prominent header cluster to compare.'
    dense = write_png(tmp_path / 'dense.png', 240, 320, lambda x, y: BLACK if y > 200 else WHITE)
    r = audit_sparse_page_visual_pair(dense, white)
    assert (r['verdict'], r['sparse_source_page']) == ('not_applicable', False)
    assert r['message'] == 'Source page is not sparse enough for sparse-page header omission diagnostics.'

    big_src = write_png(tmp_path / 'big.png', 480, 640, squares({0, 2, 4, 6, 8, 10}, 2))
    big_white = write_png(tmp_path / 'bigw.png', 480, 640, lambda x, y: WHITE)
    r = audit_sparse_page_visual_pair(big_src, big_white)
    assert (r['width'], r['height'], r['verdict']) == (240, 320, 'fail')

    with pytest.raises(ValueError) as e:
        audit_sparse_page_visual_pair(src, str(tmp_path / 'missing.png'))
    assert str(e.value) == 'failed to open preview PNG: No such file or directory (os error 2)'
    notes = tmp_path / 'notes.txt'
    notes.write_text('x')
    with pytest.raises(ValueError, match='^failed to detect preview image format: '):
        audit_sparse_page_visual_pair(str(notes), str(tmp_path / 'missing.png'))
    with pytest.raises(TypeError, match='source_png_path'):
        audit_sparse_page_visual_pair(None, src)
    with pytest.raises(TypeError, match='render_png_path'):
        audit_sparse_page_visual_pair(src, b'x')


def test_checks_repeat_byte_for_byte(tmp_path):
    src = write_png(tmp_path / 'src.png', 240, 320, squares({1, 2}))
    for call in (lambda: audit_contrast_render_png(src), lambda: audit_sparse_page_visual_pair(src, src)):
        assert json.dumps(call()) == json.dumps(call())


needs_poppler = pytest.mark.skipif(shutil.which('pdftocairo') is None, reason='pdftocairo not installed')


def page_images(tmp_path, html, css, name, fmt='-png'):
    pdf = tmp_path / (name + '.pdf')
    PdfEngine().render_pdf_to_file(html, css, str(pdf))
    subprocess.run(['pdftocairo', fmt, '-r', '150', '-f', '1', '-l', '1', '-singlefile', str(pdf),
                    str(tmp_path / name)], check=True)
    return str(tmp_path / (name + ('.png' if fmt == '-png' else '.jpg')))


@needs_poppler
def test_contrast_of_engine_pages(tmp_path):
    text = '<p>' + 'The quick brown fox jumps over the lazy dog. ' * 20 + '</p>'
    black = audit_contrast_render_png(page_images(tmp_path, text, 'p{font-size:14pt}', 'black'))
    assert black['verdict'] == 'pass'
    grey = audit_contrast_render_png(page_images(tmp_path, '<p>Grey words here</p>',
                                                 'p{font-size:48pt;color:#999999}', 'grey'))
    assert grey['verdict'] == 'warn'
    assert abs(grey['estimated_contrast_ratio'] - 2.85) <= 0.05
    # A JPEG named like a PNG is decoded by its content.
    jpg = page_images(tmp_path, text, 'p{font-size:14pt}', 'jpeg', fmt='-jpeg')
    renamed = tmp_path / 'jpeg_named.png'
    os.rename(jpg, renamed)
    assert audit_contrast_render_png(str(renamed))['verdict'] == 'pass'


@needs_poppler
def test_pair_of_engine_pages_with_and_without_heading(tmp_path):
    body = '<p style="margin-top:300pt">Body text stays in place.</p>'
    css = 'h1{font-size:40pt;margin:0} p{font-size:12pt}'
    with_heading = page_images(tmp_path, '<h1>QUARTERLY REPORT</h1>' + body, css, 'with')
    without = page_images(tmp_path, body, css, 'without')
    r = audit_sparse_page_visual_pair(with_heading, without)
    assert r['verdict'] == 'fail'
    assert r['missing_header_cell_count'] == r['source_header_occupied_cells']
