"""Wall-clock timing of the calls that keep the interpreter lock for the engine's own work: a title write (which
rebuilds the engine and registers every font again), loading large assets, and writing HTML and CSS artifacts.
Other Python threads wait for these calls, so their times are what a caller's other threads may stall for.
Plain time.perf_counter, no extra packages.

    PYTHONPATH=build/RelWithDebInfo python3 bench/python_metadata_timing.py
"""
import os
import shutil
import statistics
import tempfile
import time
from pathlib import Path

import _vellora

FONT = Path(__file__).resolve().parent.parent / "tests" / "fixtures" / "fonts" / "DejaVuSansMono.ttf"
FONT_DIR_SIZE = 200
BIG_FONT_BYTES = 20 * 1024 * 1024
PDF_PAGES = 500
HTML_BYTES = 5 * 1024 * 1024


def timed(fn, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        fn()
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times), min(times)


def report(label, median, best):
    print(f"{label:<52} median {median:10.3f} ms   best {best:10.3f} ms")


def main():
    tmp = Path(tempfile.mkdtemp(prefix="vellora_meta_bench_"))
    try:
        fonts = tmp / "fonts"
        fonts.mkdir()
        for i in range(FONT_DIR_SIZE):
            shutil.copyfile(FONT, fonts / f"font{i:03d}.ttf")
        for label, engine in (("0 fonts", _vellora.PdfEngine()),
                              (f"{FONT_DIR_SIZE} fonts", _vellora.PdfEngine(font_dirs=[str(fonts)]))):
            titles = iter(range(1 << 30))
            median, best = timed(lambda: setattr(engine, "document_title", f"t{next(titles)}"), 10)
            report(f"document_title = ... ({label})", median, best)

        # A real font program padded to 20 MB: the tables it reads are the same, the bytes read and copied grow.
        big_font = tmp / "big.ttf"
        data = FONT.read_bytes()
        big_font.write_bytes(data + b"\0" * (BIG_FONT_BYTES - len(data)))
        report("vendored_asset(20 MB font)", *timed(lambda: _vellora.vendored_asset(str(big_font), "font"), 10))

        pdf = tmp / "pages.pdf"
        html = "<p>page 0</p>" + "".join(f'<p style="page-break-before: always">page {i}</p>'
                                         for i in range(1, PDF_PAGES))
        _vellora.PdfEngine().render_pdf_to_file(html, "", str(pdf))
        info = _vellora.vendored_asset(str(pdf), "pdf").info()
        assert info["page_count"] == PDF_PAGES, info
        report(f"vendored_asset({PDF_PAGES}-page PDF, {pdf.stat().st_size // 1024} KiB)",
               *timed(lambda: _vellora.vendored_asset(str(pdf), "pdf"), 10))

        engine = _vellora.PdfEngine(document_title="Bench")
        engine.document_css_href = "site.css"
        paragraph = "<p>" + "word " * 40 + "</p>"
        body = paragraph * (HTML_BYTES // len(paragraph))
        out = tmp / "out"
        report("emit_artifacts(5 MB HTML)",
               *timed(lambda: engine.emit_artifacts(body, "p{}", str(out / "a.html"), str(out / "a.css")), 10))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
