"""Documents per second with 1, 2 and 4 Python threads each calling render_pdf_batch on one shared engine: the
interpreter lock is released around the engine call, so the threads should render at once. Plain threading and
time.perf_counter, no extra packages.

    PYTHONPATH=build/RelWithDebInfo python3 bench/python_batch_timing.py
"""
import re
import threading
import time
from pathlib import Path

import _vellora

EXAMPLES = Path(__file__).resolve().parent.parent / "examples"
BATCH = 50  # invoices per render_pdf_batch call
CALLS_PER_THREAD = 4


def invoices(n):
    base = (EXAMPLES / "invoice.html").read_text(encoding="utf-8")
    base = base.replace('src="logo.png"', f'src="{EXAMPLES / "logo.png"}"')
    head, rest = base.split("<tbody>", 1)
    _, tail = rest.split("</tbody>", 1)
    out = []
    for i in range(n):
        rows = "".join(
            f'<tr><td class="desc">Line {r + 1}, batch {i}</td><td class="num">{1 + (r + i) % 9}</td>'
            f'<td class="num">{(r * 13 + i) % 90 + 1}.25</td><td class="num">{(r + 1) * 3}.00</td></tr>'
            for r in range(10 + (i * 7) % 21))
        out.append(re.sub("VLR-2026-0117", f"VLR-2026-{10000 + i}", head) + "<tbody>" + rows + "</tbody>" + tail)
    return out


def run(engine, docs, css, threads):
    def work():
        for _ in range(CALLS_PER_THREAD):
            engine.render_pdf_batch(docs, css)

    pool = [threading.Thread(target=work) for _ in range(threads)]
    start = time.perf_counter()
    for t in pool:
        t.start()
    for t in pool:
        t.join()
    elapsed = time.perf_counter() - start
    return threads * CALLS_PER_THREAD * len(docs) / elapsed


def main():
    css = (EXAMPLES / "invoice.css").read_text(encoding="utf-8")
    docs = invoices(BATCH)
    engine = _vellora.PdfEngine()
    engine.render_pdf_batch(docs[:2], css)  # warm-up: fonts and caches
    base = None
    for threads in (1, 2, 4):
        rate = run(engine, docs, css, threads)
        base = base or rate
        print(f"{threads} thread(s): {rate:8.1f} documents/s  (x{rate / base:.2f})")


if __name__ == "__main__":
    main()
