"""The font resolution trace of PdfEngine. A host font found once stays cached for the process, so every case that
depends on host fonts runs in a fresh interpreter with HOME and VELLORA_FONT_DIR pointing at temporary directories."""
import glob
import json
import os
import shutil
import subprocess
import sys

import pytest

import _vellora
from _vellora import PdfEngine

FIXTURES = os.path.join(os.path.dirname(__file__), '..', 'fixtures', 'fonts')
SYSTEM_DIRS = ['/usr/share/fonts', '/usr/local/share/fonts']
HELVETICA_CANDIDATES = ['arial.ttf', 'LiberationSans-Regular.ttf', 'arialbd.ttf', 'LiberationSans-Bold.ttf',
                        'ariali.ttf', 'LiberationSans-Italic.ttf', 'arialbi.ttf', 'LiberationSans-BoldItalic.ttf']


def trace_in_fresh_process(tmp_path, html, css, font_dir_files=(), engine_args=''):
    """Runs the trace in a new interpreter whose HOME and VELLORA_FONT_DIR are empty temporary directories (the
    given files copied into the font directory) and returns the dictionary."""
    home = tmp_path / 'home'
    font_dir = tmp_path / 'fontdir'
    home.mkdir(exist_ok=True)
    font_dir.mkdir(exist_ok=True)
    for f in font_dir_files:
        shutil.copy(f, font_dir)
    module_dir = os.path.dirname(os.path.abspath(_vellora.__file__))
    path = os.pathsep.join([module_dir] + [p for p in os.environ.get('PYTHONPATH', '').split(os.pathsep) if p])
    env = dict(os.environ, HOME=str(home), VELLORA_FONT_DIR=str(font_dir), PYTHONPATH=path)
    code = ('import json, sys, _vellora\n'
            f'e = _vellora.PdfEngine({engine_args})\n'
            f'print(json.dumps(e.export_render_time_font_resolution_trace({html!r}, {css!r})))\n')
    out = subprocess.run([sys.executable, '-c', code], env=env, cwd=str(tmp_path), capture_output=True, text=True,
                         check=True)
    return json.loads(out.stdout)


def host_has_helvetica_candidate():
    for d in SYSTEM_DIRS:
        for name in HELVETICA_CANDIDATES + ['DejaVuSans.ttf', 'sans-serif.ttf']:
            if glob.glob(os.path.join(d, '**', name), recursive=True):
                return True
    return False


def liberation_sans():
    for d in SYSTEM_DIRS:
        hits = glob.glob(os.path.join(d, '**', 'LiberationSans-Regular.ttf'), recursive=True)
        if hits:
            return hits[0]
    return None


def test_html_without_text_gives_an_empty_trace():
    t = PdfEngine().export_render_time_font_resolution_trace('<div></div>', '')
    assert t == {
        'schema': 'vellora.font_resolution_trace.v1', 'schema_version': 1, 'extractor': 'render_time_commands',
        'source': 'engine_render_time',
        'summary': {'font_count': 0, 'deterministic_font_count': 0, 'nondeterministic_font_count': 0,
                    'pdf_viewer_fallback_count': 0, 'raster_system_fallback_count': 0, 'unresolved_target_count': 0},
        'fonts': [], 'warnings': []}
    assert list(t) == ['schema', 'schema_version', 'extractor', 'source', 'summary', 'fonts', 'warnings']


ENTRY_KEYS = ['requested_name', 'resolved_name', 'fallback_reason', 'text_draw_count', 'transformed_text_draw_count',
              'glyph_run_count', 'sample_text', 'pdf_target', 'raster_target', 'deterministic']


def test_helvetica_entry_and_its_raster_target(tmp_path):
    t = trace_in_fresh_process(tmp_path, '<p>Hi</p>', 'body{font-family:Helvetica}')
    (entry,) = t['fonts']
    assert list(entry) == ENTRY_KEYS
    assert {k: entry[k] for k in ENTRY_KEYS[:7]} == {
        'requested_name': 'Helvetica', 'resolved_name': 'Helvetica', 'fallback_reason': None, 'text_draw_count': 1,
        'transformed_text_draw_count': 0, 'glyph_run_count': 0, 'sample_text': 'Hi'}
    assert entry['pdf_target'] == {
        'target': 'pdf', 'outcome': 'base14', 'source': 'base14', 'deterministic': True,
        'requested_name': 'Helvetica', 'resolved_name': 'Helvetica', 'resolved_file_name': None,
        'program_kind': None}
    assert entry['deterministic'] is False
    raster = entry['raster_target']
    if host_has_helvetica_candidate():
        # The flat search finds nothing in the system directories, the subdirectory search does.
        assert raster['outcome'] == 'system_fallback'
        assert t['warnings'] == ['host system raster fallback detected for 1 font request(s)']
    else:
        assert raster == {
            'target': 'raster_preview', 'outcome': 'unresolved', 'source': 'unresolved', 'deterministic': False,
            'requested_name': 'Helvetica', 'resolved_name': 'Helvetica', 'resolved_file_name': None,
            'program_kind': None, 'warning': 'Raster preview could not resolve a font for this logical family.'}
        assert t['warnings'] == ['unresolved raster font target detected for 1 font request(s)']


@pytest.mark.skipif(liberation_sans() is None, reason='Liberation Sans is not installed')
def test_helvetica_from_a_font_placed_in_the_font_directory(tmp_path):
    t = trace_in_fresh_process(tmp_path, '<p>Hi</p>', 'body{font-family:Helvetica}', [liberation_sans()])
    (entry,) = t['fonts']
    placed = str(tmp_path / 'fontdir' / 'LiberationSans-Regular.ttf')
    assert entry['raster_target'] == {
        'target': 'raster_preview', 'outcome': 'system_fallback', 'source': 'system', 'deterministic': False,
        'requested_name': 'Helvetica', 'resolved_name': 'Helvetica', 'matched_family': 'Helvetica',
        'resolved_file_name': 'LiberationSans-Regular.ttf', 'candidate_file_names': HELVETICA_CANDIDATES,
        'debug': {'resolved_path': placed},
        'warning': 'Raster preview is using a host system font fallback; output may drift across machines.'}
    assert t['summary']['raster_system_fallback_count'] == 1
    assert t['warnings'] == ['host system raster fallback detected for 1 font request(s)']


def test_registered_font_file_is_deterministic(tmp_path):
    path = os.path.abspath(os.path.join(FIXTURES, 'DejaVuSansMono.ttf'))
    t = trace_in_fresh_process(tmp_path, '<p>Mono text</p>', 'body{font-family:"DejaVu Sans Mono"}',
                               engine_args=f'font_files=[{path!r}]')
    (entry,) = t['fonts']
    for target, name in ((entry['pdf_target'], 'pdf'), (entry['raster_target'], 'raster_preview')):
        # The registered font's primary name is its PostScript name.
        assert target == {
            'target': name, 'outcome': 'registered', 'source': 'file', 'deterministic': True,
            'requested_name': target['requested_name'], 'resolved_name': 'DejaVuSansMono',
            'resolved_file_name': 'DejaVuSansMono.ttf', 'program_kind': 'truetype',
            'debug': {'source_identifier': path}}
    assert entry['deterministic'] is True
    assert entry['sample_text'] == 'Mono text'
    assert t['warnings'] == []
    assert t['summary']['deterministic_font_count'] == 1


def test_unregistered_family_falls_back_for_the_pdf_viewer():
    t = PdfEngine().export_render_time_font_resolution_trace('<p>Hello there</p>',
                                                              'p{font-family:"Fancy Unknown"}')
    # The layout asks for the family and draws in Helvetica, marking why.
    (entry,) = t['fonts']
    assert (entry['requested_name'], entry['resolved_name'], entry['fallback_reason']) == (
        'Fancy Unknown', 'Helvetica', 'unregistered_primary_fallback')
    assert entry['pdf_target']['outcome'] == 'base14_fallback'
    assert entry['pdf_target']['requested_name'] == 'Fancy Unknown'


def test_font_trace_arguments_and_repeatability():
    engine = PdfEngine()
    with pytest.raises(TypeError, match="argument 'html'"):
        engine.export_render_time_font_resolution_trace(b'x', '')
    with pytest.raises(TypeError, match="argument 'css'"):
        engine.export_render_time_font_resolution_trace('x', None)
    assert PdfEngine.export_render_time_font_resolution_trace.__text_signature__ == '($self, html, css)'
    html = '<h1>Title</h1><p>Body <b>bold</b> and <i>italic</i></p>'
    a = engine.export_render_time_font_resolution_trace(html, '')
    assert json.dumps(a) == json.dumps(engine.export_render_time_font_resolution_trace(html, ''))
    assert a['summary']['font_count'] == len(a['fonts']) >= 1
