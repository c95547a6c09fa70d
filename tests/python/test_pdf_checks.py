"""Checks of written PDF files: the structure trace (and, where built, reading order, page texts, PDF/UA seed)."""
import json
import os
import shutil
import subprocess

import pytest

import _vellora
from _vellora import PdfEngine, export_pdf_structure_trace

STRUCTURE_KEYS = ['schema', 'schema_version', 'seed_only', 'pdf_path', 'extractor', 'generated_at_unix_ms', 'ok',
                  'summary', 'token_counts', 'warnings']
TOKENS = ['StructTreeRoot', 'StructElem', 'MarkInfo', 'Marked', 'MCID', 'Alt', 'ActualText', 'Figure', 'Table', 'TH',
          'TD', 'TR']
FLAGS = ['struct_tree_root_present', 'mark_info_present', 'marked_true_present', 'lang_token_present',
         'title_token_present']
needs_qpdf = pytest.mark.skipif(shutil.which('qpdf') is None, reason='qpdf not installed')


def make_pdf(objects, trailer_extra=''):
    """A PDF of the given object texts (numbered from 1) with a correct cross-reference table."""
    out = b'%PDF-1.7\n'
    offsets = []
    for i, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b'%d 0 obj\n' % i + body.encode('latin-1') + b'\nendobj\n'
    xref = len(out)
    out += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objects) + 1)
    for off in offsets:
        out += b'%010d 00000 n \n' % off
    out += (b'trailer\n<< /Size %d /Root 1 0 R ' % (len(objects) + 1) + trailer_extra.encode('latin-1') +
            b' >>\nstartxref\n%d\n%%%%EOF\n' % xref)
    return out


def catalog(extra=''):
    return '<< /Type /Catalog /Pages 2 0 R ' + extra + ' >>'


PAGES = '<< /Type /Pages /Kids [] /Count 0 >>'


def write(tmp_path, name, data):
    path = tmp_path / name
    path.write_bytes(data)
    return str(path)


def test_structure_trace_of_a_text_file(tmp_path):
    text = b'Some notes mentioning /Alternate and /THead and /TR2.\n'
    path = write(tmp_path, 'notes.txt', text)
    t = export_pdf_structure_trace(path)
    assert list(t) == STRUCTURE_KEYS
    assert (t['schema'], t['schema_version'], t['seed_only'], t['pdf_path'], t['extractor']) == (
        'vellora.pdf.structure_trace.v1', 1, True, path, 'vellora_pdf_reader')
    assert isinstance(t['generated_at_unix_ms'], int) and t['generated_at_unix_ms'] > 1_600_000_000_000
    assert t['ok'] is False
    assert t['summary'] == dict(bytes_len=len(text), **dict.fromkeys(FLAGS, False))
    assert list(t['token_counts']) == TOKENS
    assert (t['token_counts']['Alt'], t['token_counts']['TH'], t['token_counts']['TR']) == (1, 1, 1)
    assert len(t['warnings']) == 1 and list(t['warnings'][0]) == ['code', 'message']
    assert t['warnings'][0]['code'] == 'PDF_PARSE_ERROR'


@pytest.mark.parametrize('objects,trailer,ok,flags', [
    ([catalog('/MarkInfo << /Marked false >>'), PAGES], '', True, {'mark_info_present'}),
    ([catalog('/MarkInfo 3 0 R'), PAGES, '<< /Marked true >>'], '', True, {'mark_info_present', 'marked_true_present'}),
    ([catalog('/MarkInfo << /Marked 3 0 R >>'), PAGES, 'true'], '', True, {'mark_info_present'}),
    ([catalog('/Lang ()'), PAGES], '', True, {'lang_token_present'}),
    ([catalog('/StructTreeRoot null /Lang (en)'), PAGES, '<< /Title (T) >>'], '/Info 3 0 R', True,
     {'struct_tree_root_present', 'lang_token_present', 'title_token_present'}),
    ([catalog('/StructTreeRoot << >> /MarkInfo << /Marked true >>'), PAGES], '', True,
     {'struct_tree_root_present', 'mark_info_present', 'marked_true_present'}),
    ([catalog('/MarkInfo 9 0 R'), PAGES], '', False, set()),
])
def test_catalog_flags(tmp_path, objects, trailer, ok, flags):
    t = export_pdf_structure_trace(write(tmp_path, 'f.pdf', make_pdf(objects, trailer)))
    assert t['ok'] is ok
    assert {f for f in FLAGS if t['summary'][f]} == flags
    assert [w['code'] for w in t['warnings']] == ([] if ok else ['PDF_PARSE_ERROR'])


def test_structure_trace_read_failures(tmp_path):
    with pytest.raises(ValueError) as e:
        export_pdf_structure_trace(str(tmp_path / 'missing.pdf'))
    assert str(e.value) == 'failed to read pdf: No such file or directory (os error 2)'
    fifo = tmp_path / 'fifo'
    os.mkfifo(fifo)
    for path in (str(fifo), '/dev/zero', str(tmp_path)):
        with pytest.raises(ValueError) as e:
            export_pdf_structure_trace(path)
        assert str(e.value) == 'failed to read pdf: not a regular file'
    with pytest.raises(TypeError, match="pdf_path"):
        export_pdf_structure_trace(tmp_path / 'x.pdf')


@needs_qpdf
def test_structure_trace_of_tagged_engine_output(tmp_path):
    pdf = tmp_path / 'tagged.pdf'
    PdfEngine(pdf_profile='tagged', document_lang='en', document_title='Report').render_pdf_to_file(
        '<h1>Title</h1><p>Hello</p>', '', str(pdf))
    t = export_pdf_structure_trace(str(pdf))
    c = t['token_counts']
    assert t['ok'] is True
    assert c['StructTreeRoot'] >= 2 and c['MarkInfo'] >= 1 and c['Marked'] >= 1
    assert t['summary']['struct_tree_root_present'] and t['summary']['mark_info_present']
    assert t['summary']['marked_true_present']
    packed = tmp_path / 'packed.pdf'
    subprocess.run(['qpdf', '--object-streams=generate', str(pdf), str(packed)], check=True)
    p = export_pdf_structure_trace(str(packed))
    # Names inside object streams are not seen, the catalog still is.
    assert p['token_counts']['StructTreeRoot'] == 0
    assert p['summary']['struct_tree_root_present'] is True
    drop = lambda d: {k: v for k, v in d.items() if k != 'generated_at_unix_ms'}
    assert json.dumps(drop(t)) == json.dumps(drop(export_pdf_structure_trace(str(pdf))))
