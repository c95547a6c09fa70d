"""Wall-clock timing of the render-time traces through the Python API: ms per page of each trace method on 50-,
100- and 500-page reports, each against render_pdf of the same input. Plain time.perf_counter, no extra packages.

    PYTHONPATH=build/RelWithDebInfo python3 bench/traces_timing.py [runs]
"""
import sys
import time

import _vellora

SIZES = (50, 100, 500)
METHODS = (
    "export_render_time_reading_order_trace",
    "export_render_time_structure_trace",
    "export_render_time_typography_drift_trace",
    "export_render_time_region_text_alignment_trace",
    "export_render_time_pagination_trace",
    "render_pdf_with_glyph_report_and_render_time_reading_order_trace",
)


def report(pages):
    """A report of exactly `pages` pages: a heading, two paragraphs and a small table per page."""
    sections = []
    for n in range(pages):
        brk = ' style="break-before:page"' if n else ""
        rows = "".join(f"<tr><td>item {n}.{r}</td><td>{r * 7}</td><td>ok</td></tr>" for r in range(8))
        sections.append(f'<section{brk}><h2 id="s{n}">Section {n}</h2><p class="lead">Paragraph of section {n} '
                        f"with enough words to wrap over a few lines of the page, so that each page carries several "
                        f"text runs of its own.</p><p>Second paragraph.</p><table><tr><th>Item</th><th>Qty</th>"
                        f"<th>State</th></tr>{rows}</table></section>")
    return "".join(sections)


def best_ms(fn, runs):
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        fn()
        best = min(best, (time.perf_counter() - start) * 1000)
    return best


def main(argv):
    runs = int(argv[1]) if len(argv) > 1 else 3
    engine = _vellora.PdfEngine(footer_each="Page {page} of {pages}")
    engine.render_pdf(report(2), "")  # warm-up: fonts and caches
    per_page = {}
    for pages in SIZES:
        html = report(pages)
        pdf_ms = best_ms(lambda: engine.render_pdf(html, ""), runs)
        print(f"{pages:4d} pages  render_pdf {pdf_ms:9.1f} ms  {pdf_ms / pages:7.3f} ms/page")
        for name in METHODS:
            method = getattr(engine, name, None)
            try:
                ms = best_ms(lambda: method(html, ""), runs)
            except NotImplementedError:
                print(f"           {name}: not available")
                continue
            per_page.setdefault(name, {})[pages] = ms / pages
            print(f"           {name:66s} {ms:9.1f} ms  {ms / pages:7.3f} ms/page  x{ms / pdf_ms:5.2f} of render_pdf")
    print("ms per page at 500 against 50 pages (linear is 1.0):")
    for name, by_size in per_page.items():
        if 50 in by_size and 500 in by_size:
            print(f"  {name:66s} {by_size[500] / by_size[50]:5.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
