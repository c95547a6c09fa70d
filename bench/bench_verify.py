"""Wall-clock timing of the four verification methods through the Python API: ms per call on generated business
documents of about 20 KB, 200 KB and 2 MB. The cores' own cost at the same sizes is BM_A11yCore / BM_PmrCore of
bench_audit (and BM_ReportOutsideCore of bench_audit_reports for the report's C++ part); the difference to the
totals here is the share spent outside the cores. Plain time.perf_counter, no extra packages.

    PYTHONPATH=build/RelWithDebInfo python3 bench/bench_verify.py
"""
import os
import statistics
import tempfile
import time

import _vellora

SIZES = [20 << 10, 200 << 10, 2 << 20]


def business_document(size):
    parts = []
    total = 0
    i = 0
    while total < size:
        n = str(i)
        s = ("<section id=s" + n + "><h2>Section " + n + "</h2><p>Quarterly figures for region " + n +
             " are shown below; see the appendix for details.</p><table><caption>Sales " + n +
             "</caption><tr><th scope=col>Item</th><th scope=col>Amount</th></tr><tr><td>Widgets</td><td>1200</td>"
             "</tr><tr><td>Gadgets</td><td>800</td></tr></table><figure><img src=c" + n +
             ".png alt='Chart of sales in region " + n + "'><figcaption>Sales by month, region " + n +
             "</figcaption></figure><form><label for=f" + n + ">Name</label><input id=f" + n +
             "><select aria-label=Region></select></form><p><a href=/r" + n + ">Region report " + n +
             "</a> and <a href=/more>more</a></p><dl><dt>Owner</dt><dd>Team " + n +
             "</dd><dt>Status</dt><dd>Open</dd></dl></section>")
        parts.append(s)
        total += len(s)
        i += 1
    return ("<!doctype html><html lang=en><head><title>Report</title></head><body><main>" + "".join(parts) +
            "</main></body></html>")


def timed(call, runs):
    call()
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        call()
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)


def main():
    engine = _vellora.PdfEngine()
    css = "a:focus{outline:2px solid}"
    with tempfile.TemporaryDirectory() as d:
        css_path = os.path.join(d, "d.css")
        with open(css_path, "w") as f:
            f.write(css)
        for size in SIZES:
            html = business_document(size)
            html_path = os.path.join(d, "d.html")
            with open(html_path, "w") as f:
                f.write(html)
            runs = 30 if size < (1 << 20) else 5
            rows = [
                ("verify_accessibility_html", lambda: engine.verify_accessibility_html(html, css)),
                ("verify_accessibility_artifacts", lambda: engine.verify_accessibility_artifacts(html_path, css_path)),
                ("verify_paged_media_rank_html", lambda: engine.verify_paged_media_rank_html(html, css)),
                ("verify_paged_media_rank_artifacts",
                 lambda: engine.verify_paged_media_rank_artifacts(html_path, css_path)),
            ]
            for name, call in rows:
                print(f"{len(html) >> 10:>6} KB  {name:<36} {timed(call, runs):9.2f} ms")


if __name__ == "__main__":
    main()
