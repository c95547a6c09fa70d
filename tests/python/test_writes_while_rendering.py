"""Writes of the language, the title and the bundle while other threads render on the same engine: renders never
fail, a write either lands whole or is refused with "Already borrowed" and changes nothing."""
import os
import re
import threading
import time

import pytest

import _vellora
from background_call import start
from pdf_streams import inflated_streams as inflated

FONT = os.path.join(os.path.dirname(__file__), "..", "fixtures", "fonts", "DejaVuSansMono.ttf")
RENDER_THREADS = 8


def markers(pdf):
    return set(re.findall(rb"mark-\d+-\d+", inflated(pdf)))


def title_of(pdf):
    m = re.search(rb"/Title \(([^)]*)\)", pdf)
    return m.group(1).decode() if m else None


def bundle(tmp_path, name, css):
    path = tmp_path / f"{name}.css"
    path.write_text(css)
    b = _vellora.AssetBundle()
    b.add_file(str(path), "css")
    return b


# The render methods, each as (call(engine, htmls, tmp) -> PDF bytes, documents per call).
def by_render_pdf(engine, htmls, tmp):
    return engine.render_pdf(htmls[0], "")


def by_render_pdf_to_file(engine, htmls, tmp):
    path = os.path.join(tmp, f"{threading.get_ident()}.pdf")
    engine.render_pdf_to_file(htmls[0], "", path)
    with open(path, "rb") as f:
        return f.read()


def by_render_pdf_batch(engine, htmls, tmp):
    return engine.render_pdf_batch(htmls, "")


def by_render_pdf_batch_parallel(engine, htmls, tmp):
    return engine.render_pdf_batch_parallel(htmls, "")


RENDERERS = [(by_render_pdf, 1), (by_render_pdf_to_file, 1), (by_render_pdf_batch, 2),
             (by_render_pdf_batch_parallel, 3)]

RED, BLUE = b"1 0 0 rg", b"0 0 1 rg"


class Load:
    """RENDER_THREADS threads rendering on one engine, each with its own documents, until stopped."""

    def __init__(self, engine, tmp, pause):
        self.engine, self.tmp, self.pause = engine, tmp, pause
        self.stop = threading.Event()
        self.failures, self.titles, self.calls = [], set(), [0] * RENDER_THREADS
        self.threads = [threading.Thread(target=self.render, args=(i,)) for i in range(RENDER_THREADS)]

    def render(self, i):
        call, docs = RENDERERS[i % len(RENDERERS)]
        n = 0
        while not self.stop.is_set():
            htmls = [f"<p>mark-{i}-{n + k}</p>" for k in range(docs)]
            try:
                pdf = call(self.engine, htmls, self.tmp)
            except Exception as e:  # reported by the test
                self.failures.append(f"{call.__name__}: {type(e).__name__}: {e}")
                return
            want = {h[3:-4].encode() for h in htmls}
            if markers(pdf) != want:
                self.failures.append(f"{call.__name__}: {sorted(markers(pdf))} instead of {sorted(want)}")
                return
            self.titles.add(title_of(pdf))
            n += docs
            self.calls[i] += 1
            if self.pause:
                time.sleep(self.pause)

    def __enter__(self):
        for t in self.threads:
            t.start()
        return self

    def __exit__(self, *exc):
        self.stop.set()
        for t in self.threads:
            t.join(60)
        assert not any(t.is_alive() for t in self.threads)


class Writer:
    """Writes the title, the language and a bundle in turn; records what landed, in order."""

    def __init__(self, engine, tmp_path):
        self.engine = engine
        self.bundles = [(bundle(tmp_path, "red", "p{color:red}"), RED),
                        (bundle(tmp_path, "blue", "p{color:blue}"), BLUE)]
        self.landed = {"document_title": [], "document_lang": [], "register_bundle": []}
        self.refused, self.k = 0, 0

    def write(self):
        self.k += 1
        kind = list(self.landed)[self.k % 3]
        value = f"{kind}-{self.k}"
        try:
            if kind == "register_bundle":
                value = self.k % 2
                self.engine.register_bundle(self.bundles[value][0])
            else:
                setattr(self.engine, kind, value)
        except RuntimeError as e:
            assert str(e) == "Already borrowed"
            self.refused += 1
            return
        self.landed[kind].append(value)

    def check_state(self):
        """The engine holds the last write of each kind that landed, and nothing else."""
        meta = self.engine.document_metadata()
        for kind in ("document_title", "document_lang"):
            assert meta[kind] == (self.landed[kind][-1] if self.landed[kind] else None)
            assert getattr(self.engine, kind) == meta[kind]
        pdf = inflated(self.engine.render_pdf("<p>x</p>", ""))
        if self.landed["register_bundle"]:
            colour = self.bundles[self.landed["register_bundle"][-1]][1]
            assert colour in pdf and (RED if colour == BLUE else BLUE) not in pdf
        else:
            assert RED not in pdf and BLUE not in pdf


@pytest.mark.parametrize("font_files", [[], [FONT]], ids=["no_font", "one_font"])
def test_renders_never_fail_while_the_configuration_is_written(font_files, tmp_path):
    engine = _vellora.PdfEngine(font_files=font_files)
    writer = Writer(engine, tmp_path)
    # Renders back to back: writes may all be refused, but never a render.
    with Load(engine, str(tmp_path), pause=0) as load:
        end = time.monotonic() + 1.0
        while time.monotonic() < end:
            writer.write()
            time.sleep(0.005)
    assert load.failures == []
    assert min(load.calls) > 0
    writer.check_state()
    assert load.titles <= {None, *writer.landed["document_title"]}
    # With short pauses between renders (a few times the length of a call, so that a slow or sanitized build has
    # idle moments too), writes of every kind land.
    pause = max(0.002, 3.0 * RENDER_THREADS / sum(load.calls))
    with Load(engine, str(tmp_path), pause=pause) as load:
        end = time.monotonic() + 1.0
        while time.monotonic() < end or not all(writer.landed.values()):
            writer.write()
            time.sleep(0.005)
            assert time.monotonic() < end + 30, f"writes landed: {writer.landed}"
    assert load.failures == []
    writer.check_state()
    # A refused write never reached a PDF: every title seen is one that landed.
    assert load.titles <= {None, *writer.landed["document_title"]}
    # On an idle engine a write lands at once.
    engine.document_title = "idle"
    engine.register_bundle(writer.bundles[0][0])
    assert engine.document_title == "idle"
    pdf = engine.render_pdf("<p>x</p>", "")
    assert title_of(pdf) == "idle" and RED in inflated(pdf)


# A build that waits on its log (a FIFO without a reader) shows what runs during a rebuild.

class Drain:
    """Holds the FIFO's read end open (every open for writing then goes through) and reads what comes."""

    def __init__(self, fifo):
        self.fd = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.read)
        self.thread.start()

    def read(self):
        while not self.stop.is_set():
            try:
                os.read(self.fd, 1 << 16)
            except BlockingIOError:
                time.sleep(0.005)

    def close(self):
        if not self.stop.is_set():
            self.stop.set()
            self.thread.join()
            os.close(self.fd)


def blocked_writes(writes, threads):
    """Starts each write on its own thread (added to `threads`); each waits in its build for a reader of the log."""
    started = [start(w) for w in writes]
    threads += [t for t, _ in started]
    time.sleep(0.3)
    assert all(t.is_alive() for t, _ in started), "a write did not wait on the log"
    return started


def test_calls_go_on_during_a_rebuild_and_only_a_write_built_on_the_current_state_lands(tmp_path):
    """The log is a FIFO: a rebuild waits in its build until a reader comes."""
    log, digest = str(tmp_path / "log"), str(tmp_path / "digest")
    os.mkfifo(log)
    os.mkfifo(digest)
    drain = Drain(log)
    engine = _vellora.PdfEngine(debug=True, debug_out=log)
    drain.close()
    threads = []
    try:
        writes = blocked_writes([lambda: setattr(engine, "document_title", "A"),
                                 lambda: setattr(engine, "document_lang", "de")], threads)
        # Calls start and finish on the engine in use; reads give the values before the writes.
        pdf = engine.render_pdf("<p>mark-0-0</p>", "")
        assert markers(pdf) == {b"mark-0-0"} and title_of(pdf) is None
        assert engine.document_title is None and engine.document_metadata()["document_lang"] is None
        # A call that still holds the engine when the builds end (it waits on its hash file) refuses both writes.
        render, render_out = start(lambda: engine.render_pdf("<p>x</p>", "", deterministic_hash=digest))
        threads.append(render)
        time.sleep(0.2)
        assert render.is_alive()
        drain = Drain(log)
        for thread, out in writes:
            thread.join(30)
            assert out == {"error": "RuntimeError('Already borrowed')"}
        digest_reader = Drain(digest)
        render.join(30)
        digest_reader.close()
        assert "error" not in render_out
        assert engine.document_metadata()["document_title"] is None and engine.document_lang is None
        drain.close()
        # Two writes built from one state: one lands, the other is refused and changes nothing.
        red = bundle(tmp_path, "red", "p{color:red}")
        writes = blocked_writes([lambda: setattr(engine, "document_title", "B"),
                                 lambda: engine.register_bundle(red)], threads)
        drain = Drain(log)
        for thread, _ in writes:
            thread.join(30)
        outcomes = [out for _, out in writes]
        assert sorted(outcomes, key=str) == [{"error": "RuntimeError('Already borrowed')"}, {"result": None}]
        title_landed = "result" in outcomes[0]
        assert engine.document_title == ("B" if title_landed else None)
        pdf = engine.render_pdf("<p>x</p>", "")
        assert title_of(pdf) == ("B" if title_landed else None)
        assert (RED in inflated(pdf)) == (not title_landed)
        drain.close()
        # Dropped by its owner while a write builds: the write ends normally and the engine goes with its thread.
        writes = blocked_writes([lambda: setattr(engine, "document_lang", "en")], threads)
        del engine
        drain = Drain(log)
        writes[0][0].join(30)
        assert writes[0][1] == {"result": None}
    finally:
        # Readers on both FIFOs let a call still waiting on one (after a failed check) finish.
        drain.close()
        readers = [Drain(log), Drain(digest)]
        for thread in threads:
            thread.join(30)
        for reader in readers:
            reader.close()
