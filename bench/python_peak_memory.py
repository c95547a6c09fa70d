"""Peak resident memory and wall time of large renders through the Python API, each in a child process of its own
so one case's peak does not hide the next:

    PYTHONPATH=build/RelWithDebInfo python3 bench/python_peak_memory.py
"""
import subprocess
import sys
import time
from pathlib import Path

BENCH = Path(__file__).resolve().parent

# name -> code run in the child; it leaves its result in `pages`.
CASES = {
    '500,000 <p>x</p>': (
        "pages = page_count(_vellora.PdfEngine().render_pdf('<p>x</p>' * 500000, ''))"),
    'report: 380 sections, a 38,000-row table': (
        "from output_hashes import report_html, REPORT_CSS\n"
        "pages = page_count(_vellora.PdfEngine().render_pdf(report_html(sections=380, rows=38000), REPORT_CSS))"),
    '10,000 invoices streamed to a file': (
        "import os, tempfile\n"
        "from output_hashes import EXAMPLES\n"
        "os.chdir(EXAMPLES)\n"
        "html = (EXAMPLES / 'invoice.html').read_text(encoding='utf-8')\n"
        "css = (EXAMPLES / 'invoice.css').read_text(encoding='utf-8')\n"
        "out = os.path.join(tempfile.mkdtemp(), 'batch.pdf')\n"
        "_vellora.PdfEngine().render_pdf_batch_to_file_parallel([html] * 10000, css, out)\n"
        "pages = 10000\n"
        "os.remove(out)"),
}

CHILD = """
import re, sys, time
sys.path.insert(0, {bench!r})
import _vellora

def page_count(pdf):
    return len(re.findall(rb'/Type\\s*/Page[^s]', pdf))

start = time.perf_counter()
{code}
elapsed = time.perf_counter() - start
with open('/proc/self/status') as status:  # this process's own peak, not one carried over from its parent
    peak_kib = next(int(line.split()[1]) for line in status if line.startswith('VmHWM:'))
print(pages, elapsed, peak_kib)
"""


def main():
    for name, code in CASES.items():
        run = subprocess.run([sys.executable, "-c", CHILD.format(bench=str(BENCH), code=code)], capture_output=True,
                             text=True)
        if run.returncode != 0:
            print(f"{name}: failed\n{run.stderr}")
            continue
        pages, seconds, kib = run.stdout.split()[-3:]
        print(f"{name}: {pages} pages, {float(seconds):.2f} s, peak RSS {int(kib) / 1024:,.0f} MiB")


if __name__ == "__main__":
    sys.exit(main())
