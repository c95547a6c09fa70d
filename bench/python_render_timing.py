"""Wall-clock timing of renders through the Python API: ms per document for each example, and a loop of 200
invoices (documents per second). Plain time.perf_counter, no extra packages.

    PYTHONPATH=build/RelWithDebInfo python3 bench/python_render_timing.py
"""
import os
import statistics
import sys
import time
from pathlib import Path

import _vellora

EXAMPLES = Path(__file__).resolve().parent.parent / "examples"
INVOICE_LOOP = 200


def load(name):
    return (EXAMPLES / f"{name}.html").read_text(encoding="utf-8"), (EXAMPLES / f"{name}.css").read_text(encoding="utf-8")


def per_document(engine, html, css, runs):
    engine.render_pdf(html, css)  # warm-up: fonts and caches
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        engine.render_pdf(html, css)
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times), min(times)


def main():
    os.chdir(EXAMPLES)  # the invoice's logo path is relative
    invoice = load("invoice")
    report = load("report")
    plain = _vellora.PdfEngine()
    footed = _vellora.PdfEngine(footer_each="Page {page} of {pages}")

    for name, engine, (html, css), runs in (("invoice", plain, invoice, 50), ("report", footed, report, 10)):
        median, best = per_document(engine, html, css, runs)
        print(f"{name:8s} {median:8.2f} ms/doc median, {best:8.2f} ms best ({runs} runs)")

    # 200 invoices, each with its own number, one after the other on one engine.
    html, css = invoice
    docs = [html.replace("VLR-2026-0117", f"VLR-2026-{n:04d}") for n in range(INVOICE_LOOP)]
    total = 0
    start = time.perf_counter()
    for doc in docs:
        total += len(plain.render_pdf(doc, css))
    elapsed = time.perf_counter() - start
    print(f"{INVOICE_LOOP} invoices: {elapsed:.2f} s, {INVOICE_LOOP / elapsed:.1f} docs/s, "
          f"{elapsed * 1000 / INVOICE_LOOP:.2f} ms/doc, {total / INVOICE_LOOP / 1024:.1f} KiB/doc")
    return 0


if __name__ == "__main__":
    sys.exit(main())
