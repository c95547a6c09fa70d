"""Batches: the same bytes from every form, which error wins, page data in input order, summaries, hash files,
threads and interrupts."""
import hashlib
import json
import os
import pathlib
import shutil
import subprocess
import sys
import threading
import time

import pytest

import _vellora

CSS = "h1 { font-size: 16pt; } td { padding: 2pt; }"
HEADER = b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n"


def invoice(i, rows=None):
    rows = 10 + (i * 7) % 21 if rows is None else rows
    body = "".join(f"<tr><td>Item {r} of invoice {i}</td><td>{r * 3 + i}.50</td></tr>" for r in range(rows))
    return f"<h1>Invoice {1000 + i}</h1><table>{body}</table><p>Document {i} ends</p>"


INVOICES = [invoice(i) for i in range(40)]


def debug_lines(path):
    return [json.loads(line) for line in pathlib.Path(path).read_text().splitlines() if line]


def every_form(engine, docs, tmp_path):
    """The seven batch forms over one list, as PDF bytes."""
    jobs = [(h, CSS) for h in docs]
    out = {
        "batch": engine.render_pdf_batch(docs, CSS),
        "parallel": engine.render_pdf_batch_parallel(docs, CSS),
        "with_css": engine.render_pdf_batch_with_css(jobs),
    }
    files = {
        "to_file": lambda p: engine.render_pdf_batch_to_file(docs, CSS, p),
        "with_css_to_file": lambda p: engine.render_pdf_batch_with_css_to_file(jobs, p),
        "to_file_parallel": lambda p: engine.render_pdf_batch_to_file_parallel(docs, CSS, p),
        "to_file_parallel_with_page_data": lambda p: engine.render_pdf_batch_to_file_parallel_with_page_data(
            docs, CSS, p)[0],
    }
    for name, call in files.items():
        p = tmp_path / f"{name}.pdf"
        n = call(str(p))
        out[name] = p.read_bytes()
        assert n == len(out[name]), name
    return out


def pages_text(path):
    text = subprocess.run(["pdftotext", "-layout", str(path), "-"], check=True, capture_output=True).stdout.decode()
    return text.split("\f")


needs_qpdf = pytest.mark.skipif(shutil.which("qpdf") is None, reason="qpdf not installed")
needs_pdftotext = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="pdftotext not installed")


@needs_qpdf
@needs_pdftotext
def test_every_form_gives_the_same_bytes(tmp_path):
    engine = _vellora.PdfEngine()
    forms = every_form(engine, INVOICES, tmp_path)
    first = forms["batch"]
    for name, data in forms.items():
        assert data == first, name
    assert engine.render_pdf(INVOICES[0], CSS) == engine.render_pdf_batch([INVOICES[0]], CSS)
    for name in forms:
        if name in ("batch", "parallel", "with_css"):
            continue
        subprocess.run(["qpdf", "--check", str(tmp_path / f"{name}.pdf")], check=True, capture_output=True)
    pages = pages_text(tmp_path / "to_file_parallel.pdf")
    for i in range(len(INVOICES)):
        assert f"Document {i} ends" in pages[i]
        assert f"Invoice {1000 + i}" in pages[i]


def test_replay_forms_agree_with_and_without_a_spill_directory(tmp_path, monkeypatch):
    engine = _vellora.PdfEngine(jit_mode="replay")
    docs = INVOICES[:24]
    plain = every_form(engine, docs, tmp_path)
    spill = tmp_path / "spill"
    monkeypatch.setenv("VELLORA_JIT_SPILL_DIR", str(spill))
    spilled = every_form(engine, docs, tmp_path)
    for name in plain:
        assert plain[name] == plain["batch"], name
        assert spilled[name] == plain["batch"], name
    assert [p.name for p in spill.iterdir() if p.name.startswith("vellora_spill")] == []


BOUND = {"by_feature": {"ok": "T", "a": "T1", "b": "T2"}}
AMBIGUOUS = ('invalid configuration: ambiguous feature bindings on page 1: features=["a", "b"] '
             'template_ids={"T1", "T2"}')
UNBOUND = 'invalid configuration: no template binding for page 1 (template_name=Some("Page1"))'


def marked(i, mark="vlr.feature.ok=1"):
    return f'<p data-vlr="{mark}">Document {i}</p>' if mark else f"<p>Document {i}</p>"


def batch_with_faults():
    docs = [marked(i) for i in range(8)]
    docs[2] = marked(2, "vlr.feature.a=1; vlr.feature.b=1")
    docs[5] = marked(5, None)
    return docs


def test_failures_the_specified_way(tmp_path, monkeypatch):
    log = tmp_path / "debug.log"
    engine = _vellora.PdfEngine(template_binding=BOUND, debug=True, debug_out=str(log))
    with pytest.raises(ValueError) as e:
        engine.render_pdf(marked(0, None), "")
    assert str(e.value) == UNBOUND
    with pytest.raises(ValueError) as e:
        engine.render_pdf(marked(0, "vlr.feature.a=1; vlr.feature.b=1"), "")
    assert str(e.value) == AMBIGUOUS

    docs = batch_with_faults()
    with pytest.raises(ValueError) as e:
        engine.render_pdf_batch_parallel(docs, "")
    assert str(e.value) == AMBIGUOUS
    # Every document was rendered; the lines of the failed call are in the file already (flushed on return).
    metrics = [line["doc_id"] for line in debug_lines(log) if line["type"] == "jit.metrics"]
    assert 6 in metrics and 7 in metrics

    log.write_text("")
    with pytest.raises(ValueError) as e:
        engine.render_pdf_batch(docs, "")
    assert str(e.value) == AMBIGUOUS
    assert '"doc_id":3' not in log.read_text()
    assert [line for line in debug_lines(log) if line["type"] == "debug.summary"] == []

    good = [marked(i) for i in range(8)]
    full_path, seq_path, par_path = tmp_path / "good.pdf", tmp_path / "seq.pdf", tmp_path / "par.pdf"
    engine.render_pdf_batch_to_file(good, "", str(full_path))
    full = full_path.read_bytes()
    with pytest.raises(ValueError):
        engine.render_pdf_batch_to_file(docs, "", str(seq_path))
    with pytest.raises(ValueError) as e:
        engine.render_pdf_batch_to_file_parallel(docs, "", str(par_path))
    assert str(e.value) in (AMBIGUOUS, UNBOUND)
    seq, par = seq_path.read_bytes(), par_path.read_bytes()
    assert 15 < len(seq) < len(full) and full.startswith(seq)
    assert 15 <= len(par) < len(full) and full.startswith(par)
    # The same engine renders the next batch correctly.
    assert engine.render_pdf_batch(good, "") == engine.render_pdf_batch_parallel(good, "")

    # With spilling on, a failing streaming batch leaves nothing in the spill base.
    replay = _vellora.PdfEngine(template_binding=BOUND, jit_mode="replay")
    spill = tmp_path / "spill"
    monkeypatch.setenv("VELLORA_JIT_SPILL_DIR", str(spill))
    with pytest.raises(ValueError):
        replay.render_pdf_batch_to_file_parallel(docs * 10, "", str(par_path))
    assert [p for p in spill.iterdir() if p.name.startswith("vellora_spill")] == []


def test_page_data_in_input_order(tmp_path):
    engine = _vellora.PdfEngine(paginated_context={"amount": "sum"})
    docs = [f'<p data-vlr="amount={i}.25">Doc {i}</p>' for i in range(50)]
    p = tmp_path / "pd.pdf"
    size, pages = engine.render_pdf_batch_to_file_parallel_with_page_data(docs, "", str(p))
    assert size == os.path.getsize(p)
    assert len(pages) == 50
    assert [pd["totals"]["amount"]["formatted"] for pd in pages] == [f"{i}.25" for i in range(50)]
    plain = _vellora.PdfEngine()
    assert plain.render_pdf_batch_to_file_parallel_with_page_data(["<p>a</p>", "<p>b</p>"], "", str(p)) == (
        os.path.getsize(p), [None, None])


def test_summaries(tmp_path):
    log = tmp_path / "debug.log"
    engine = _vellora.PdfEngine(debug=True, debug_out=str(log))
    docs = INVOICES[:3]
    engine.render_pdf_batch_parallel(docs, CSS)
    engine.render_pdf_batch_with_css([(h, CSS) for h in docs])
    engine.render_pdf_batch_to_file_parallel(docs, CSS, str(tmp_path / "a.pdf"))
    engine.render_pdf_batch_with_css_to_file([(h, CSS) for h in docs], str(tmp_path / "b.pdf"))
    engine.render_pdf_batch_to_file_parallel_with_page_data(docs, CSS, str(tmp_path / "c.pdf"))
    assert [line for line in debug_lines(log) if line["type"] == "debug.summary"] == []
    engine.render_pdf_batch(docs, CSS)
    assert log.read_text().splitlines()[-1].startswith('{"type":"debug.summary","context":"render_many_to_buffer",')
    summary = debug_lines(log)[-1]
    engine.render_pdf_batch_to_file(docs, CSS, str(tmp_path / "d.pdf"))
    assert log.read_text().splitlines()[-1].startswith('{"type":"debug.summary","context":"render_many_to_writer",')
    assert summary["counts"]  # it counted the earlier batches' documents too


def test_bad_input(tmp_path):
    engine = _vellora.PdfEngine()
    for call in (lambda: engine.render_pdf_batch([], CSS), lambda: engine.render_pdf_batch_with_css([]),
                 lambda: engine.render_pdf_batch_parallel([], CSS)):
        with pytest.raises(ValueError) as e:
            call()
        assert str(e.value) == "no documents provided to merge"
    p = tmp_path / "e.pdf"
    assert engine.render_pdf_batch_to_file([], CSS, str(p)) == os.path.getsize(p) > 15
    assert engine.render_pdf_batch_with_css_to_file([], str(p)) == os.path.getsize(p) > 15
    with pytest.raises(ValueError) as e:
        engine.render_pdf_batch_to_file_parallel([], CSS, str(p))
    assert str(e.value) == "no documents provided to merge"
    assert p.read_bytes() == HEADER
    with pytest.raises(ValueError) as e:
        engine.render_pdf_batch_to_file_parallel_with_page_data([], CSS, str(p))
    assert str(e.value) == "no documents provided to merge"
    assert p.read_bytes() == b""

    mixed = [("<p>a</p>", "@page { size: 500pt 700pt; }"), ("<p>b</p>", "@page { size: 400pt 700pt; }")]
    with pytest.raises(ValueError) as e:
        engine.render_pdf_batch_with_css(mixed)
    assert str(e.value) == "documents have inconsistent page sizes"
    with pytest.raises(ValueError) as e:
        engine.render_pdf_batch_with_css_to_file(mixed, str(p))
    assert str(e.value) == "io error: mixed page sizes are not supported in a single PDF stream"
    assert os.path.getsize(p) > 15

    missing = str(tmp_path / "no" / "x.pdf")
    hash_path = tmp_path / "h.sha256"
    for call in (lambda: engine.render_pdf_batch_to_file(["<p>x</p>"], CSS, missing, str(hash_path)),
                 lambda: engine.render_pdf_batch_to_file_parallel(["<p>x</p>"], CSS, missing, str(hash_path)),
                 lambda: engine.render_pdf_batch_with_css_to_file([("<p>x</p>", CSS)], missing, str(hash_path)),
                 lambda: engine.render_pdf_batch_to_file_parallel_with_page_data(["<p>x</p>"], CSS, missing,
                                                                                 str(hash_path))):
        with pytest.raises(ValueError) as e:
            call()
        assert str(e.value) == "io error: No such file or directory (os error 2)"
        assert not hash_path.exists()

    with pytest.raises(TypeError) as e:
        engine.render_pdf_batch("<p/>", CSS)
    assert str(e.value) == "argument 'html_list': Can't extract `str` to `Vec`"
    with pytest.raises(TypeError) as e:
        engine.render_pdf_batch_with_css([["<p/>", ""]])
    assert str(e.value) == "argument 'jobs': 'list' object cannot be converted to 'PyTuple'"


def test_hash_files_of_every_batch_method(tmp_path):
    engine = _vellora.PdfEngine()
    docs = INVOICES[:5]
    jobs = [(h, CSS) for h in docs]
    digests = {}

    def h(name):
        return str(tmp_path / f"{name}.sha256")

    memory = {
        "batch": lambda: engine.render_pdf_batch(docs, CSS, h("batch")),
        "parallel": lambda: engine.render_pdf_batch_parallel(docs, CSS, deterministic_hash=h("parallel")),
        "with_css": lambda: engine.render_pdf_batch_with_css(jobs, h("with_css")),
    }
    for name, call in memory.items():
        data = call()
        digests[name] = pathlib.Path(h(name)).read_text()
        assert digests[name] == hashlib.sha256(data).hexdigest()
    files = {
        "to_file": lambda p: engine.render_pdf_batch_to_file(docs, CSS, p, h("to_file")),
        "with_css_to_file": lambda p: engine.render_pdf_batch_with_css_to_file(jobs, p, h("with_css_to_file")),
        "to_file_parallel": lambda p: engine.render_pdf_batch_to_file_parallel(docs, CSS, p, h("to_file_parallel")),
        "with_page_data": lambda p: engine.render_pdf_batch_to_file_parallel_with_page_data(
            docs, CSS, p, h("with_page_data")),
    }
    for name, call in files.items():
        p = tmp_path / f"{name}.pdf"
        call(str(p))
        digests[name] = pathlib.Path(h(name)).read_text()
        assert digests[name] == hashlib.sha256(p.read_bytes()).hexdigest()
    assert len(set(digests.values())) == 1
    for d in digests.values():
        assert len(d) == 64 and d == d.lower()


def test_no_method_raises_not_implemented(tmp_path):
    engine = _vellora.PdfEngine()
    p = str(tmp_path / "x.pdf")
    calls = [
        lambda: engine.render_pdf_with_page_data("<p>x</p>", ""),
        lambda: engine.render_pdf_with_page_data_and_glyph_report("<p>x</p>", ""),
        lambda: engine.render_pdf_with_page_data_and_template_bindings("<p>x</p>", ""),
        lambda: engine.render_pdf_with_page_data_and_template_bindings_and_glyph_report("<p>x</p>", ""),
        lambda: engine.render_pdf_with_glyph_report("<p>x</p>", ""),
        lambda: engine.render_pdf_batch(["<p>x</p>"], ""),
        lambda: engine.render_pdf_batch_to_file(["<p>x</p>"], "", p),
        lambda: engine.render_pdf_batch_with_css([("<p>x</p>", "")]),
        lambda: engine.render_pdf_batch_with_css_to_file([("<p>x</p>", "")], p),
        lambda: engine.render_pdf_batch_parallel(["<p>x</p>"], ""),
        lambda: engine.render_pdf_batch_to_file_parallel_with_page_data(["<p>x</p>"], "", p),
        lambda: engine.render_pdf_batch_to_file_parallel(["<p>x</p>"], "", p),
    ]
    for call in calls:
        call()


def test_the_lock_is_released_during_a_streaming_batch(tmp_path):
    engine = _vellora.PdfEngine()
    docs = [invoice(i, 30) for i in range(300)]
    ticks = []
    done = threading.Event()

    def heartbeat():
        while not done.is_set():
            ticks.append(time.monotonic())
            time.sleep(0.001)

    beat = threading.Thread(target=heartbeat)
    beat.start()
    try:
        start = len(ticks)
        engine.render_pdf_batch_to_file_parallel(docs, CSS, str(tmp_path / "long.pdf"))
        during = len(ticks) - start
    finally:
        done.set()
        beat.join()
    assert during >= 10


def test_four_threads_on_one_engine_get_single_threaded_bytes():
    engine = _vellora.PdfEngine()
    lists = [INVOICES[i * 10:(i + 1) * 10] for i in range(4)]
    expected = [engine.render_pdf_batch(docs, CSS) for docs in lists]
    results = [None] * 4

    def run(k):
        results[k] = (engine.render_pdf_batch(lists[k], CSS), engine.render_pdf_batch_parallel(lists[k], CSS))

    threads = [threading.Thread(target=run, args=(k,)) for k in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for k in range(4):
        assert results[k] == (expected[k], expected[k])


def test_two_concurrent_spilling_batches_keep_their_own_files(tmp_path, monkeypatch):
    engine = _vellora.PdfEngine(jit_mode="replay")
    a = [invoice(i) for i in range(60)]
    b = [f"<p>Other batch {i}</p>" for i in range(60)]
    expected = (engine.render_pdf_batch(a, CSS), engine.render_pdf_batch(b, CSS))
    spill = tmp_path / "spill"
    monkeypatch.setenv("VELLORA_JIT_SPILL_DIR", str(spill))
    errors = []

    def run(docs, name):
        try:
            engine.render_pdf_batch_to_file_parallel(docs, CSS, str(tmp_path / name))
        except Exception as exc:  # noqa: BLE001 - reported below
            errors.append(exc)

    threads = [threading.Thread(target=run, args=(a, "a.pdf")), threading.Thread(target=run, args=(b, "b.pdf"))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert errors == []
    assert (tmp_path / "a.pdf").read_bytes() == expected[0]
    assert (tmp_path / "b.pdf").read_bytes() == expected[1]
    assert [p for p in spill.iterdir() if p.name.startswith("vellora_spill")] == []


INTERRUPT_SCRIPT = r"""
import os, signal, sys, threading, time
import _vellora
out, spill = sys.argv[1], sys.argv[2]
os.environ["VELLORA_JIT_SPILL_DIR"] = spill
engine = _vellora.PdfEngine(jit_mode="replay")
docs = ["<h1>Doc %d</h1>" % i + "<p>line of text</p>" * 60 for i in range(3000)]
signalled = []
# A shell that starts jobs in the background (as CI runners do) hands them SIGINT ignored, and Python then leaves
# it ignored: the script sets Python's own handler so that the signal raises KeyboardInterrupt wherever it runs.
signal.signal(signal.SIGINT, signal.default_int_handler)
main_thread = threading.main_thread().ident

def interrupt_in_the_middle():
    # Once the batch has written a good part of its file, the signal lands while the call runs.
    while not os.path.exists(out) or os.path.getsize(out) < 200000:
        time.sleep(0.001)
    signalled.append(time.monotonic())
    # To the main thread itself, which handles Python's signals, whichever thread the kernel would pick.
    signal.pthread_kill(main_thread, signal.SIGINT)

threading.Thread(target=interrupt_in_the_middle, daemon=True).start()
returned = []
try:
    try:
        n = engine.render_pdf_batch_to_file_parallel(docs, "", out)
    finally:
        returned.append(time.monotonic())
    time.sleep(0.5)
    print("no interrupt", n)
except KeyboardInterrupt:
    print("interrupted", "during" if signalled and signalled[0] < returned[0] else "after")
"""


@needs_qpdf
def test_ctrl_c_during_a_spilling_batch(tmp_path):
    out = tmp_path / "int.pdf"
    spill = tmp_path / "spill"
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    r = subprocess.run([sys.executable, "-c", INTERRUPT_SCRIPT, str(out), str(spill)], capture_output=True,
                       text=True, env=env, timeout=600)
    assert r.returncode == 0, r.stderr
    # The signal came while the call ran; the call went on to its end and the interrupt followed.
    assert r.stdout.strip() == "interrupted during", r.stdout + r.stderr
    subprocess.run(["qpdf", "--check", str(out)], check=True, capture_output=True)
    assert [p for p in spill.iterdir() if p.name.startswith("vellora_spill")] == []
