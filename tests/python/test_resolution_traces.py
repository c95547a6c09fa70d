"""The asset resolution trace of PdfEngine."""
import base64
import json
import os
import struct
import zlib

import pytest

import _vellora
from _vellora import PdfEngine

ASSET_KEYS = ['schema', 'schema_version', 'extractor', 'source', 'summary', 'assets', 'warnings']
ITEM_KEYS = ['source_uri', 'normalized_uri', 'resolver', 'success', 'mime', 'content_kind', 'render_outcome',
             'asset_name', 'message', 'reference_count']
SUMMARY_KEYS = ['image_reference_count', 'unique_image_source_count', 'resolved_count', 'unresolved_count',
                'unsupported_count', 'raster_image_count', 'vector_svg_count', 'rasterized_svg_count',
                'bundle_resolved_count', 'file_uri_resolved_count', 'local_path_resolved_count',
                'data_uri_resolved_count']


def tiny_png():
    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 1, 1, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(b'\x00\x00\x00\x00\xff')) + chunk(b'IEND', b''))


@pytest.fixture
def in_tmp(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    return tmp_path


def test_asset_trace_of_missing_files(in_tmp):
    t = PdfEngine().export_render_time_asset_resolution_trace(
        '<img src="b.png"><img src="a.png"><img src="a.png"><img src="">', '')
    assert list(t) == ASSET_KEYS
    assert (t['schema'], t['schema_version'], t['extractor'], t['source']) == (
        'vellora.asset_resolution_trace.v1', 1, 'html_image_sources', 'engine_render_time')
    assert [a['source_uri'] for a in t['assets']] == ['', 'a.png', 'b.png']
    assert [a['reference_count'] for a in t['assets']] == [1, 2, 1]
    assert all(list(a) == ITEM_KEYS for a in t['assets'])
    empty = t['assets'][0]
    assert (empty['resolver'], empty['normalized_uri'], empty['message']) == ('empty', '', 'image source is empty')
    for a in t['assets'][1:]:
        assert (a['resolver'], a['success'], a['content_kind'], a['render_outcome']) == (
            'local_path', False, 'unknown', 'unresolved')
        assert a['message'] == 'No such file or directory (os error 2)'
    assert list(t['summary']) == SUMMARY_KEYS
    expected = dict.fromkeys(SUMMARY_KEYS, 0)
    expected.update(image_reference_count=4, unique_image_source_count=3, unresolved_count=3)
    assert t['summary'] == expected
    assert t['warnings'] == ['unresolved image source: ', 'unresolved image source: a.png',
                             'unresolved image source: b.png']


def test_asset_trace_without_images():
    t = PdfEngine().export_render_time_asset_resolution_trace('<p>no pictures</p><img alt="x">', '')
    assert t['assets'] == [] and t['warnings'] == []
    assert set(t['summary'].values()) == {0}


def test_asset_trace_outcomes(in_tmp):
    payload = base64.b64encode(tiny_png()).decode()
    (in_tmp / 'notes.txt').write_text('plain words')
    (in_tmp / 'pic.svg').write_text('<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">'
                                    '<text x="1" y="9">hi</text></svg>')
    (in_tmp / 'a.png').write_bytes(tiny_png())
    html = (f'<img src="data:image/png;base64,{payload}"><img src="notes.txt"><img src="pic.svg">'
            '<img src=" a.png"><img src="a.png">')
    for fallback, svg_outcome in ((False, 'vector_svg'), (True, 'rasterized_svg')):
        t = PdfEngine(svg_raster_fallback=fallback).export_render_time_asset_resolution_trace(html, '')
        items = {a['source_uri']: a for a in t['assets'] if a['source_uri'] != 'a.png'}
        data = items['data:image/png;base64,<payload>']
        assert (data['resolver'], data['mime'], data['render_outcome']) == ('data_uri', 'image/png', 'raster_image')
        assert items['pic.svg']['render_outcome'] == svg_outcome
        notes = items['notes.txt']
        assert (notes['success'], notes['render_outcome']) == (True, 'unsupported')
        assert [a['source_uri'] for a in t['assets']].count('a.png') == 2
        s = t['summary']
        assert (s['raster_image_count'], s['data_uri_resolved_count'], s['unsupported_count']) == (3, 1, 1)
        assert (s['resolved_count'], s['local_path_resolved_count']) == (5, 4)
        assert t['warnings'] == ['unsupported image payload for source: notes.txt']
        assert payload not in json.dumps(t)


def test_asset_trace_refuses_devices_and_fifos(in_tmp):
    os.mkfifo('fifo')
    t = PdfEngine().export_render_time_asset_resolution_trace('<img src="/dev/zero"><img src="fifo">', '')
    for a in t['assets']:
        assert (a['render_outcome'], a['message']) == ('unresolved', 'not a regular file')


def test_asset_trace_counts_deeply_nested_images():
    html = '<div>' * 100000 + '<img src="deep.png">'
    t = PdfEngine().export_render_time_asset_resolution_trace(html, '')
    assert t['summary']['image_reference_count'] == 1


def test_asset_trace_bundle_image(in_tmp):
    (in_tmp / 'logo.png').write_bytes(tiny_png())
    bundle = _vellora.AssetBundle()
    bundle.add_file('logo.png', 'image')
    engine = PdfEngine()
    engine.register_bundle(bundle)
    t = engine.export_render_time_asset_resolution_trace('<img src="logo.png">', '')
    (item,) = t['assets']
    assert item['resolver'] == 'bundle' and item['normalized_uri'] == 'bundle://logo.png'
    assert t['summary']['bundle_resolved_count'] == 1


def test_asset_trace_arguments_and_render_failure():
    engine = PdfEngine()
    with pytest.raises(TypeError, match="argument 'html'"):
        engine.export_render_time_asset_resolution_trace(None, '')
    with pytest.raises(TypeError, match="argument 'css'"):
        engine.export_render_time_asset_resolution_trace('', 3)
    assert (PdfEngine.export_render_time_asset_resolution_trace.__text_signature__ == '($self, html, css)')
    t1 = engine.export_render_time_asset_resolution_trace('<img src="x.png">', '')
    assert json.dumps(t1) == json.dumps(engine.export_render_time_asset_resolution_trace('<img src="x.png">', ''))


def test_render_failure_raises_before_the_trace(in_tmp):
    engine = PdfEngine(template_binding={"by_feature": {"x": "T"}})  # no page of plain text is bound
    for method in (engine.export_render_time_asset_resolution_trace,
                   engine.export_render_time_font_resolution_trace):
        with pytest.raises(ValueError, match='^invalid configuration: no template binding for page 1 '):
            method('<p>x</p><img src="a.png">', '')
