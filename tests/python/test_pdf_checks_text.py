"""Checks of written PDFs: reading-order trace, page texts and the PDF/UA seed verdict."""
import collections
import json
import os
import random
import shutil
import subprocess
import time

import pytest

import _vellora
from _vellora import (PdfEngine, export_pdf_reading_order_trace, export_pdf_structure_trace, extract_pdf_page_texts,
                      verify_pdf_ua_seed)

from test_pdf_checks import catalog, make_pdf

READING_KEYS = ['schema', 'schema_version', 'seed_only', 'pdf_path', 'generated_at_unix_ms', 'extractor', 'ok',
                'pages', 'summary', 'warnings']
TEXTS_KEYS = ['schema', 'schema_version', 'pdf_path', 'extractor', 'generated_at_unix_ms', 'ok', 'pages', 'summary',
              'warnings']
SEED_KEYS = ['schema', 'schema_version', 'seed_only', 'pdf_path', 'mode', 'ok', 'gate', 'checks', 'warnings',
             'generated_at_unix_ms', 'tooling']
FONT = '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>'
tools = pytest.mark.skipif(any(shutil.which(t) is None for t in ('qpdf', 'pdftotext', 'pdftocairo', 'pdfunite',
                                                                  'pdfseparate')), reason='PDF tools not installed')


def text_pdf(contents, count=None):
    """Pages (numbered objects from 3) each with one content stream; two fonts F1 and F2."""
    objects = [catalog(), None]
    kids = []
    font_obj = 3
    objects.append(FONT)
    for content in contents:
        page_no = len(objects) + 1
        kids.append(f'{page_no} 0 R')
        if isinstance(content, bytes):  # raw stream object text
            stream = content.decode('latin-1')
        else:
            stream = f'<< /Length {len(content)} >>\nstream\n{content}\nendstream'
        objects.append(f'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents {page_no + 1} 0 R '
                       f'/Resources << /Font << /F1 {font_obj} 0 R /F2 {font_obj} 0 R >> >> >>')
        objects.append(stream)
    objects[1] = f'<< /Type /Pages /Kids [{" ".join(kids)}] /Count {len(kids) if count is None else count} >>'
    return make_pdf(objects)


def write(tmp_path, name, data):
    path = tmp_path / name
    path.write_bytes(data)
    return str(path)


def test_chunks_blocks_and_page_texts(tmp_path):
    bad = b'not zlib data'
    broken = f'<< /Length {len(bad)} /Filter /FlateDecode >>\nstream\n'.encode() + bad + b'\nendstream'
    path = write(tmp_path, 'chunks.pdf', text_pdf([
        'BT /F1 12 Tf ( A ) Tj /F2 12 Tf ( ) Tj ET BT /F1 12 Tf ( B) Tj ET',
        'BT /F1 12 Tf (\\351) Tj ET',
        broken,
        'BT /F1 12 Tf (   ) Tj ET',
    ]))
    r = export_pdf_reading_order_trace(path)
    assert list(r) == READING_KEYS
    assert (r['schema'], r['seed_only'], r['extractor'], r['ok']) == (
        'vellora.pdf.reading_order_trace.v1', True, 'vellora_pdf_reader', True)
    p1 = r['pages'][0]
    assert list(p1) == ['page_index', 'page', 'width', 'height', 'block_count', 'blocks']
    assert (p1['page_index'], p1['page'], p1['width'], p1['height']) == (0, 1, None, None)
    assert p1['blocks'] == [{'index': 0, 'text': 'A'}, {'index': 2, 'text': 'B'}]
    assert r['pages'][3]['block_count'] == 0 and r['pages'][3]['blocks'] == []
    assert r['summary'] == {'page_count': 4, 'total_blocks': 3, 'non_empty_pages': 2}
    (w,) = r['warnings']
    assert w['code'] == 'READING_TRACE_CHUNK_ERROR' and w['message'].startswith('page 3: ')

    t = extract_pdf_page_texts(path)
    assert list(t) == TEXTS_KEYS
    assert (t['schema'], t['ok']) == ('vellora.pdf.page_text_extract.v1', True)
    q1 = t['pages'][0]
    assert list(q1) == ['page_index', 'page', 'text', 'char_count', 'chunk_count', 'non_empty_chunk_count']
    assert (q1['text'], q1['char_count'], q1['chunk_count'], q1['non_empty_chunk_count']) == ('A\nB', 3, 3, 2)
    assert (t['pages'][1]['text'], t['pages'][1]['char_count']) == ('\u00e9', 2)
    assert (t['pages'][3]['text'], t['pages'][3]['char_count'], t['pages'][3]['non_empty_chunk_count']) == ('', 0, 0)
    (w,) = t['warnings']
    assert list(w) == ['code', 'page', 'message'] and (w['code'], w['page']) == ('PAGE_TEXT_CHUNK_ERROR', 3)
    assert 'page 3: ' + w['message'] == r['warnings'][0]['message']
    assert t['summary'] == {'page_count': 4, 'non_empty_pages': 2, 'total_chars': 5}


def test_forms_continue_the_chunk_and_stay_bounded(tmp_path):
    objects = [catalog(), '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
               '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R '
               '/Resources << /Font << /F1 5 0 R >> /XObject << /Fm 6 0 R /Self 7 0 R >> >> >>',
               None, FONT, None, None]
    page = 'BT /F1 12 Tf (Head ) Tj ET /Fm Do /Self Do'
    form = 'BT (form) Tj ET'
    selfish = '/Self Do BT (S) Tj ET'
    objects[3] = f'<< /Length {len(page)} >>\nstream\n{page}\nendstream'
    objects[5] = (f'<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length {len(form)} >>\n'
                  f'stream\n{form}\nendstream')
    objects[6] = (f'<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /Self 7 0 R >> >> '
                  f'/Length {len(selfish)} >>\nstream\n{selfish}\nendstream')
    t = extract_pdf_page_texts(write(tmp_path, 'forms.pdf', make_pdf(objects)))
    assert t['pages'][0]['text'] == 'Head \nform\nS'


def test_empty_and_unreadable_files(tmp_path):
    path = write(tmp_path, 'empty.pdf', make_pdf([catalog(), '<< /Type /Pages /Kids [] /Count 0 >>']))
    for fn in (export_pdf_reading_order_trace, extract_pdf_page_texts):
        r = fn(path)
        assert r['ok'] is True and r['pages'] == [] and r['summary']['page_count'] == 0
        missing = fn(str(tmp_path / 'missing.pdf'))
        assert missing['ok'] is False and missing['pages'] == []
        assert missing['warnings'] == [{'code': 'PDF_PARSE_ERROR',
                                        'message': 'No such file or directory (os error 2)'}]
        assert set(missing['summary'].values()) == {0}
        fifo = tmp_path / 'fifo'
        if not fifo.exists():
            os.mkfifo(fifo)
        for refused in (str(fifo), '/dev/zero', str(tmp_path)):
            assert fn(refused)['warnings'] == [{'code': 'PDF_PARSE_ERROR', 'message': 'not a regular file'}]
        with pytest.raises(TypeError, match='pdf_path'):
            fn(None)


def engine_report(tmp_path, tagged=False):
    engine = PdfEngine(pdf_profile='tagged' if tagged else None, document_lang='en' if tagged else None,
                       document_title='Report' if tagged else None, footer_each='Page {page} of {pages}',
                       header_html_each='<p>Quarterly statement header</p>')
    html = ''.join(f'<h2>Section {i}</h2><p>' + 'Revenue grew in every region this quarter. ' * 12 + '</p>'
                   for i in range(20))
    path = tmp_path / ('tagged.pdf' if tagged else 'report.pdf')
    engine.render_pdf_to_file(html, 'p{font-size:11pt}', str(path))
    return str(path)


def non_space_multiset(text):
    return collections.Counter(c for c in text if not c.isspace())


def pdftotext_pages(path, count):
    pages = []
    for n in range(1, count + 1):
        out = subprocess.run(['pdftotext', '-f', str(n), '-l', str(n), '-enc', 'UTF-8', path, '-'],
                             capture_output=True, check=True).stdout.decode('utf-8')
        pages.append(out)
    return pages


@tools
def test_engine_reports_and_their_copies_match_pdftotext(tmp_path):
    src = engine_report(tmp_path)
    copies = {'engine': src}
    subprocess.run(['pdftocairo', '-pdf', src, str(tmp_path / 'cairo.pdf')], check=True)
    copies['pdftocairo'] = str(tmp_path / 'cairo.pdf')
    subprocess.run(['pdfunite', src, src, str(tmp_path / 'united.pdf')], check=True)
    copies['pdfunite'] = str(tmp_path / 'united.pdf')
    subprocess.run(['pdfseparate', '-f', '2', '-l', '2', src, str(tmp_path / 'sep%d.pdf')], check=True)
    copies['pdfseparate'] = str(tmp_path / 'sep2.pdf')
    for name, args in (('linearized', ['--linearize']), ('objstm', ['--object-streams=generate']),
                       ('encrypted', ['--encrypt', '', 'owner', '256', '--'])):
        out = str(tmp_path / (name + '.pdf'))
        subprocess.run(['qpdf'] + args + [src, out], check=True)
        copies[name] = out
    base_pages = None
    for name, path in copies.items():
        texts = extract_pdf_page_texts(path)
        assert texts['ok'] is True, name
        assert export_pdf_reading_order_trace(path)['ok'] is True, name
        assert export_pdf_structure_trace(path)['ok'] is True, name
        assert isinstance(verify_pdf_ua_seed(path), dict)
        assert len(texts['pages']) >= 1
        expected = pdftotext_pages(path, len(texts['pages']))
        for page, theirs in zip(texts['pages'], expected):
            assert non_space_multiset(page['text']) == non_space_multiset(theirs), (name, page['page'])
        if name == 'engine':
            base_pages = texts['pages']
            assert len(base_pages) >= 3
            assert any('Quarterly statement header' in p['text'] for p in base_pages)
            assert all(f'Page {p["page"]} of {len(base_pages)}' in p['text'] for p in base_pages)
            for page, theirs in zip(texts['pages'], expected):
                assert collections.Counter(page['text'].split()) == collections.Counter(theirs.split())


def test_mutated_pdfs_never_crash(tmp_path):
    seed = text_pdf(['BT /F1 12 Tf (Hello) Tj ET', 'BT /F2 9 Tf [(Wor) -20 (ld)] TJ ET'])
    rng = random.Random(28)
    path = tmp_path / 'm.pdf'
    for i in range(1000):
        data = bytearray(seed)
        kind = i % 3
        if kind == 0:
            for _ in range(rng.randint(1, 8)):
                data[rng.randrange(len(data))] = rng.randrange(256)
        elif kind == 1:
            data = data[:rng.randrange(len(data))]
        else:
            a, b = sorted(rng.randrange(len(data)) for _ in range(2))
            c = rng.randrange(len(data))
            data = data[:c] + data[a:b] + data[c:]
        path.write_bytes(bytes(data))
        for fn in (export_pdf_structure_trace, export_pdf_reading_order_trace, extract_pdf_page_texts,
                   verify_pdf_ua_seed):
            start = time.monotonic()
            fn(str(path))
            assert time.monotonic() - start < 2.0


def seed_verdicts(r):
    return [c['verdict'] for c in r['checks']]


def test_ua_seed_on_engine_output(tmp_path):
    tagged = tmp_path / 'tagged.pdf'
    PdfEngine(pdf_profile='tagged', document_lang='en', document_title='Report').render_pdf_to_file(
        '<p>Hello</p>', '', str(tagged))
    for mode in ('error', 'ERROR', 'warn', ' error'):
        r = verify_pdf_ua_seed(str(tagged), mode)
        assert list(r) == SEED_KEYS
        assert seed_verdicts(r) == ['pass'] * 7
        assert (r['ok'], r['gate']['critical_fail_count'], r['gate']['nonpass_count']) == (True, 0, 0)
        assert r['mode'] == mode and r['gate']['mode'] == mode
    plain = tmp_path / 'plain.pdf'
    PdfEngine().render_pdf_to_file('<p>Hello</p>', '', str(plain))
    r = verify_pdf_ua_seed(str(plain))
    assert seed_verdicts(r) == ['fail', 'fail', 'fail', 'warn', 'warn', 'pass', 'manual_needed']
    assert (r['gate']['critical_fail_count'], r['gate']['nonpass_count']) == (3, 6)
    assert list(r['gate']) == ['ok', 'critical_fail_count', 'nonpass_count', 'mode']
    for mode, ok in (('error', False), ('ERROR', False), ('Error', False), ('warn', True), (' error', True),
                     ('off', True)):
        assert verify_pdf_ua_seed(str(plain), mode)['ok'] is ok, mode
    assert verify_pdf_ua_seed(str(plain), mode='error')['ok'] is False
    checks = r['checks']
    assert [list(c) for c in checks[:5]] == [['id', 'verdict', 'severity', 'critical', 'message']] * 5
    assert checks[5]['evidence'] == {'extractor': 'vellora_pdf_reader', 'total_blocks': 1}
    assert checks[6]['evidence'] == {'extractor': 'vellora_pdf_reader', 'struct_tree_root_present': False,
                                     'marked_true_present': False}
    assert [c['id'] for c in checks] == [
        'pdf.mark_info.present', 'pdf.mark_info.marked_true', 'pdf.structure_root.present',
        'pdf.catalog.lang.present_seed', 'pdf.metadata.title.present_seed', 'pdf.trace.reading_order.emitted',
        'pdf.trace.structure.emitted']
    fingerprint = _vellora.audit_contract_metadata()['contract_fingerprint']
    assert r['tooling'] == {'audit_contract_id': 'vellora.audit_contract', 'audit_contract_version': '1',
                            'audit_contract_fingerprint': fingerprint[len('sha256:'):]}
    drop = lambda d: json.dumps({k: v for k, v in d.items() if k != 'generated_at_unix_ms'})
    assert drop(r) == drop(verify_pdf_ua_seed(str(plain)))


def test_ua_seed_on_a_text_file_and_bad_arguments(tmp_path):
    notes = tmp_path / 'notes.txt'
    notes.write_text('not a pdf')
    r = verify_pdf_ua_seed(str(notes))
    assert seed_verdicts(r) == ['fail'] * 3 + ['warn'] * 2 + ['manual_needed'] * 2
    assert (r['gate']['critical_fail_count'], r['gate']['nonpass_count']) == (3, 7)
    assert [w['code'] for w in r['warnings']] == ['PDF_PARSE_ERROR', 'PDF_PARSE_ERROR']
    assert r['warnings'][0] == export_pdf_structure_trace(str(notes))['warnings'][0]
    with pytest.raises(ValueError) as e:
        verify_pdf_ua_seed(str(tmp_path / 'missing.pdf'))
    assert str(e.value) == 'failed to read pdf: No such file or directory (os error 2)'
    with pytest.raises(TypeError, match='mode'):
        verify_pdf_ua_seed(str(notes), None)
    with pytest.raises(TypeError, match='pdf_path'):
        verify_pdf_ua_seed(1)
    assert verify_pdf_ua_seed.__text_signature__ == '(pdf_path, mode="error")'


@tools
def test_ua_seed_on_a_tagged_image_only_pdf(tmp_path):
    png = tmp_path / 'dot.png'
    from test_resolution_traces import tiny_png
    png.write_bytes(tiny_png())
    path = tmp_path / 'img.pdf'
    PdfEngine(pdf_profile='tagged').render_pdf_to_file(f'<img src="{png}" alt="dot">', '', str(path))
    check6 = verify_pdf_ua_seed(str(path))['checks'][5]
    assert check6['verdict'] == 'manual_needed' and check6['evidence']['total_blocks'] == 0


EXAMPLES = os.path.join(os.path.dirname(__file__), '..', '..', 'examples')


@tools
def test_new_user_round_trip(tmp_path):
    """The example report written with and without tagging, checked as a new user would."""
    html = open(os.path.join(EXAMPLES, 'report.html'), encoding='utf-8').read()
    css = open(os.path.join(EXAMPLES, 'report.css'), encoding='utf-8').read()
    plain = str(tmp_path / 'report.pdf')
    tagged = str(tmp_path / 'tagged.pdf')
    PdfEngine(footer_each='Page {page} of {pages}').render_pdf_to_file(html, css, plain)
    PdfEngine(footer_each='Page {page} of {pages}', pdf_profile='tagged', document_lang='en',
              document_title='Quarterly operations report').render_pdf_to_file(html, css, tagged)
    assert verify_pdf_ua_seed(tagged)['ok'] is True
    assert verify_pdf_ua_seed(plain)['ok'] is False
    texts = extract_pdf_page_texts(plain)
    theirs = pdftotext_pages(plain, len(texts['pages']))
    for page, expected in zip(texts['pages'], theirs):
        assert collections.Counter(page['text'].split()) == collections.Counter(expected.split())
    subprocess.run(['pdftocairo', '-png', '-r', '150', '-f', '1', '-l', '1', '-singlefile', plain,
                    str(tmp_path / 'p1')], check=True)
    assert _vellora.audit_contrast_render_png(str(tmp_path / 'p1.png'))['verdict'] == 'pass'


def test_text_checks_repeat_and_bombs_stay_bounded(tmp_path):
    path = write(tmp_path, 'two.pdf', text_pdf(['BT /F1 12 Tf (Hello) Tj ET', 'BT /F2 9 Tf [(Wor) -20 (ld)] TJ ET']))
    drop = lambda d: json.dumps({k: v for k, v in d.items() if k != 'generated_at_unix_ms'})
    for fn in (export_pdf_reading_order_trace, extract_pdf_page_texts):
        assert drop(fn(path)) == drop(fn(path))
    # A content stream that inflates past the decoded-data limit ends its page with the reader's text.
    import zlib
    bomb = zlib.compress(b' ' * (300 << 20), 9)
    stream = f'<< /Length {len(bomb)} /Filter /FlateDecode >>\nstream\n'.encode() + bomb + b'\nendstream'
    start = time.monotonic()
    t = extract_pdf_page_texts(write(tmp_path, 'bomb.pdf', text_pdf([stream])))
    assert time.monotonic() - start < 20
    assert t['ok'] is True
    assert [w['message'] for w in t['warnings']] == ['decoded stream exceeds 268435456 bytes']
