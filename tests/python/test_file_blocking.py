"""Files the module writes (or reads back) never block other Python threads; NUL bytes in output paths."""
import hashlib
import json
import os
import subprocess
import sys
import threading
import time

import pytest

import _vellora
from background_call import start

HTML = "<p>Hello</p>"


# ---- Run in a child process: a call blocked on a FIFO must leave the other threads running. If it held the
# interpreter lock, the child's main thread could never wake up again and the parent's timeout fires.

def assert_ticking(worker, ticks):
    start = ticks[0]
    time.sleep(0.3)
    assert worker.is_alive(), "the call did not block on the FIFO"
    assert ticks[0] - start >= 10, "the ticking thread stood still"


def drain(fifo, worker):
    """Keeps the read end open (every open for writing goes through) and collects the bytes until the call ends."""
    fd = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    data = bytearray()
    try:
        while True:
            alive = worker.is_alive()
            try:
                chunk = os.read(fd, 1 << 16)
            except BlockingIOError:
                chunk = b""
            data += chunk
            if not chunk:
                if not alive:
                    return bytes(data)
                time.sleep(0.005)
    finally:
        os.close(fd)


def json_lines(data):
    lines = data.decode().splitlines()
    assert lines
    for line in lines:
        json.loads(line)


def two_pdfs(tmp):
    engine = _vellora.PdfEngine()
    paths = [os.path.join(tmp, name) for name in ("template.pdf", "overlay.pdf")]
    for path in paths:
        engine.render_pdf_to_file(HTML, "", path)
    return paths


# Each case: (setup(tmp, fifo) -> call, check(result, data, tmp)); the FIFO is drained after the first tick check.
def case_hash_of_bytes(tmp, fifo):
    engine = _vellora.PdfEngine()
    return lambda: engine.render_pdf(HTML, "", deterministic_hash=fifo)


def case_hash_of_file(tmp, fifo):
    engine = _vellora.PdfEngine()
    return lambda: engine.render_pdf_to_file(HTML, "", os.path.join(tmp, "a.pdf"), deterministic_hash=fifo)


def case_hash_of_parallel_batch(tmp, fifo):
    engine = _vellora.PdfEngine()
    return lambda: engine.render_pdf_batch_parallel([HTML, HTML], "", deterministic_hash=fifo)


def check_hash_of_bytes(result, data, tmp):
    assert data.decode() == hashlib.sha256(result).hexdigest()


def check_hash_of_file(result, data, tmp):
    with open(os.path.join(tmp, "a.pdf"), "rb") as f:
        assert data.decode() == hashlib.sha256(f.read()).hexdigest()


def case_emit_css(tmp, fifo):
    engine = _vellora.PdfEngine()
    return lambda: engine.emit_css("p { color: red }", fifo)


def case_emit_html(tmp, fifo):
    engine = _vellora.PdfEngine()
    engine.document_css_href = "site.css"  # the link is injected: the file is written twice
    return lambda: engine.emit_html(HTML, fifo)


def case_emit_artifacts_html(tmp, fifo):
    engine = _vellora.PdfEngine()
    return lambda: engine.emit_artifacts(HTML, "p {}", fifo, os.path.join(tmp, "site.css"))["html"]


def case_emit_artifacts_css(tmp, fifo):
    engine = _vellora.PdfEngine()
    return lambda: engine.emit_artifacts(HTML, "p {}", os.path.join(tmp, "a.html"), fifo)["css"]


def check_text_written(result, data, tmp):
    assert data.decode().endswith(result)


def case_stamp(tmp, fifo):
    template, overlay = two_pdfs(tmp)
    return lambda: _vellora.finalize_stamp_pdf(template, overlay, fifo)


def case_compose(tmp, fifo):
    template, overlay = two_pdfs(tmp)
    return lambda: _vellora.finalize_compose_pdf([("t", template)], [("t", 0, 0, 0.0, 0.0)], overlay, fifo)


def check_pdf_written(result, data, tmp):
    assert result["pages_written"] == 1
    assert data.startswith(b"%PDF-") and b"%%EOF" in data[-32:]


def engine_lifetime(**options):
    def call():
        engine = _vellora.PdfEngine(**options)
        engine.render_pdf(HTML, "")
        del engine  # the logs' last lines and the perf summary go out as the engine goes
    return call


def case_debug_log(tmp, fifo):
    return engine_lifetime(debug=True, debug_out=fifo)


def case_perf_log(tmp, fifo):
    return engine_lifetime(perf_out=fifo)


def case_rebuild_reopens_log(tmp, fifo):
    reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    engine = _vellora.PdfEngine(debug=True, debug_out=fifo)
    os.close(reader)  # the rebuild's open then waits for a new reader

    def call():
        engine.document_title = "Renamed"
    return call


def check_log_lines(result, data, tmp):
    json_lines(data)


CASES = {
    "hash_of_bytes": (case_hash_of_bytes, check_hash_of_bytes),
    "hash_of_file": (case_hash_of_file, check_hash_of_file),
    "hash_of_parallel_batch": (case_hash_of_parallel_batch, check_hash_of_bytes),
    "emit_css": (case_emit_css, check_text_written),
    "emit_html": (case_emit_html, check_text_written),
    "emit_artifacts_html": (case_emit_artifacts_html, check_text_written),
    "emit_artifacts_css": (case_emit_artifacts_css, check_text_written),
    "finalize_stamp_pdf": (case_stamp, check_pdf_written),
    "finalize_compose_pdf": (case_compose, check_pdf_written),
    "debug_log": (case_debug_log, check_log_lines),
    "perf_log": (case_perf_log, check_log_lines),
    "rebuild_reopens_log": (case_rebuild_reopens_log, lambda result, data, tmp: None),
}


def start_ticker():
    ticks = [0]

    def tick():
        while True:
            ticks[0] += 1
            time.sleep(0.002)
    threading.Thread(target=tick, daemon=True).start()
    return ticks


def run_case(name, tmp):
    fifo = os.path.join(tmp, "fifo")
    os.mkfifo(fifo)
    ticks = start_ticker()
    if name == "render_reads_back_fifo":
        return run_read_back(tmp, fifo, ticks)
    setup, check = CASES[name]
    worker, out = start(setup(tmp, fifo))
    assert_ticking(worker, ticks)
    data = drain(fifo, worker)
    worker.join(30)
    assert "error" not in out, out["error"]
    check(out["result"], data, tmp)


def run_read_back(tmp, fifo, ticks):
    """The PDF path is the FIFO: the engine writes it, then the hash is read back from it."""
    engine = _vellora.PdfEngine()
    digest_path = os.path.join(tmp, "a.sha256")
    worker, out = start(lambda: engine.render_pdf_to_file(HTML, "", fifo, deterministic_hash=digest_path))
    fd = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    pdf = bytearray()
    while not pdf.rstrip().endswith(b"%%EOF"):
        try:
            pdf += os.read(fd, 1 << 16)
        except BlockingIOError:
            pass
        time.sleep(0.005)
    os.close(fd)
    assert_ticking(worker, ticks)  # the read-back now waits for a writer
    os.close(os.open(fifo, os.O_WRONLY))  # meets the reader; closing gives it the end of the file
    worker.join(30)
    assert "error" not in out, out["error"]
    assert out["result"] == len(pdf)
    with open(digest_path) as f:
        assert f.read() == hashlib.sha256(b"").hexdigest()


@pytest.mark.parametrize("name", [*CASES, "render_reads_back_fifo"])
def test_a_fifo_blocks_only_its_own_call(name, tmp_path):
    try:
        child = subprocess.run([sys.executable, __file__, name, str(tmp_path)], capture_output=True, text=True,
                               timeout=60)
    except subprocess.TimeoutExpired:
        pytest.fail(f"{name}: the call froze the interpreter")
    assert child.returncode == 0, child.stderr[-3000:]


# ---- Readers of the caller's artifacts refuse anything but regular files, at once.

@pytest.mark.parametrize("method,label", [("verify_accessibility_artifacts", "accessibility verification"),
                                          ("verify_paged_media_rank_artifacts", "PMR verification")])
def test_audit_readers_refuse_fifo_and_devices(method, label, engine, tmp_path):
    fifo = str(tmp_path / "fifo")
    os.mkfifo(fifo)
    html = tmp_path / "a.html"
    html.write_text(HTML)
    css = tmp_path / "a.css"
    css.write_text("p {}")
    call = getattr(engine, method)
    for bad in (fifo, "/dev/zero", str(tmp_path)):
        with pytest.raises(ValueError) as e:
            call(bad, str(css))
        assert str(e.value) == f"failed to read html artifact for {label}: not a regular file"
        with pytest.raises(ValueError) as e:
            call(str(html), bad)
        assert str(e.value) == f"failed to read css artifact for {label}: not a regular file"
    assert isinstance(call(str(html), str(css)), dict)  # regular files still read


# ---- A NUL byte in an output path names no file: refused as the system would, nothing written.

def nul_cases(tmp):
    engine = _vellora.PdfEngine()
    template, overlay = two_pdfs(tmp)
    return {
        "render_pdf_to_file": lambda p: engine.render_pdf_to_file(HTML, "", p),
        "deterministic_hash": lambda p: engine.render_pdf(HTML, "", deterministic_hash=p),
        "render_image_pages_to_dir": lambda p: engine.render_image_pages_to_dir(HTML, "", p),
        "png_stem": lambda p: engine.render_image_pages_to_dir(HTML, "", "pages", stem=p),
        "emit_css": lambda p: engine.emit_css("p {}", p),
        "emit_html": lambda p: engine.emit_html(HTML, p),
        "emit_artifacts_html": lambda p: engine.emit_artifacts(HTML, "p {}", p, "ok.css"),
        "emit_artifacts_css": lambda p: engine.emit_artifacts(HTML, "p {}", "ok.html", p),
        "finalize_stamp_pdf": lambda p: _vellora.finalize_stamp_pdf(template, overlay, p),
        "finalize_compose_pdf": lambda p: _vellora.finalize_compose_pdf([("t", template)], [("t", 0, 0, 0.0, 0.0)],
                                                                        overlay, p),
        "debug_out": lambda p: _vellora.PdfEngine(debug=True, debug_out=p),
        "perf_out": lambda p: _vellora.PdfEngine(perf_out=p),
    }


@pytest.mark.parametrize("path", ["a\x00b", "sub/a\x00b"])
def test_nul_in_output_paths(path, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    for name, call in nul_cases(str(tmp_path)).items():
        before = sorted(os.listdir(tmp_path))
        with pytest.raises(ValueError) as e:
            call(path)
        assert str(e.value).endswith("Invalid argument (os error 22)"), name
        after = sorted(os.listdir(tmp_path))
        # emit_artifacts writes its other file before it meets the bad one.
        assert [f for f in after if f not in ("ok.html", "ok.css")] == \
            [f for f in before if f not in ("ok.html", "ok.css")], name
        assert not os.path.exists("a") and not os.path.exists("sub"), name


if __name__ == "__main__":
    run_case(sys.argv[1], sys.argv[2])
