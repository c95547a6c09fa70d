"""The first render through the Python API: the example invoice and report, page footers, and renders in two
threads at once."""
import re
import shutil
import subprocess
import threading
import time
from pathlib import Path

import pytest

import _vellora

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"
FOOTER = "Page {page} of {pages}"

needs_poppler = pytest.mark.skipif(shutil.which("pdftotext") is None or shutil.which("pdfinfo") is None,
                                   reason="needs pdftotext and pdfinfo")
needs_qpdf = pytest.mark.skipif(shutil.which("qpdf") is None, reason="needs qpdf")


def example(name):
    return (EXAMPLES / f"{name}.html").read_text(encoding="utf-8"), (EXAMPLES / f"{name}.css").read_text(encoding="utf-8")


def page_count(path):
    info = subprocess.run(["pdfinfo", str(path)], capture_output=True, text=True, check=True).stdout
    return int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))


def page_texts(path):
    return [subprocess.run(["pdftotext", "-f", str(n), "-l", str(n), str(path), "-"], capture_output=True, text=True,
                           check=True).stdout for n in range(1, page_count(path) + 1)]


@pytest.fixture
def in_examples(monkeypatch):
    # The invoice's logo is a path relative to the working directory.
    monkeypatch.chdir(EXAMPLES)


@pytest.fixture(scope="module")
def report_pdf(tmp_path_factory):
    html, css = example("report")
    path = tmp_path_factory.mktemp("report") / "report.pdf"
    path.write_bytes(_vellora.PdfEngine(footer_each=FOOTER).render_pdf(html, css))
    return path


@needs_qpdf
@needs_poppler
def test_invoice_renders_a_valid_pdf_with_its_number_and_total(in_examples, tmp_path):
    html, css = example("invoice")
    pdf = _vellora.PdfEngine().render_pdf(html, css)
    assert isinstance(pdf, bytes)
    assert pdf.startswith(b"%PDF-1.7")
    path = tmp_path / "invoice.pdf"
    path.write_bytes(pdf)
    check = subprocess.run(["qpdf", "--check", str(path)], capture_output=True, text=True)
    assert check.returncode == 0, check.stdout + check.stderr
    assert page_count(path) == 1
    text = subprocess.run(["pdftotext", str(path), "-"], capture_output=True, text=True, check=True).stdout
    assert "Invoice VLR-2026-0117" in text
    assert "Total due (GBP)" in text
    assert "907.20" in text
    if shutil.which("pdfimages"):  # the 96 x 96 logo is drawn, with its alpha as a soft mask
        images = subprocess.run(["pdfimages", "-list", str(path)], capture_output=True, text=True, check=True).stdout
        assert re.search(r"^\s*1\s+\d+\s+image\s+96\s+96\b", images, re.M), images


@needs_poppler
def test_report_spans_several_pages_each_numbered(report_pdf):
    pages = page_texts(report_pdf)
    assert len(pages) >= 3
    for n, text in enumerate(pages, 1):
        assert f"Page {n} of {len(pages)}" in text
    body = "".join(pages)
    for item in ("180 shipments logged", "Renew the vellum supply contract", "Closing remarks"):
        assert item in body
    # Every one of the 180 log rows arrives, once.
    assert sorted(re.findall(r"SH-(\d{4})", body)) == [f"{i:04d}" for i in range(1, 181)]


@needs_poppler
def test_report_table_header_repeats_on_every_page_the_table_spans(report_pdf):
    pages = page_texts(report_pdf)
    spanned = [n for n, text in enumerate(pages, 1) if re.search(r"SH-\d{4}", text)]
    assert len(spanned) >= 2
    for n in spanned:
        assert "Dispatched" in pages[n - 1] and "Weight (kg)" in pages[n - 1], f"no table header on page {n}"


@needs_poppler
def test_footer_numbers_a_three_page_document(tmp_path):
    html = "<p>first</p><p class='b'>second</p><p class='b'>third</p>"
    path = tmp_path / "f.pdf"
    _vellora.PdfEngine(footer_each=FOOTER).render_pdf_to_file(html, ".b { break-before: page }", str(path))
    pages = page_texts(path)
    assert len(pages) == 3
    assert "Page 2 of 3" in pages[1]
    assert "second" in pages[1]
    assert "Page 2 of 3" not in pages[0] + pages[2]


def test_two_threads_render_at_once_faster_than_one_after_the_other():
    # The report with its log repeated six times takes a few hundred milliseconds a render, long enough for the lock
    # release to show in wall time.
    html, css = example("report")
    head, rest = html.split("<tbody>", 1)
    rows, tail = rest.split("</tbody>", 1)
    html = head + "<tbody>" + rows * 6 + "</tbody>" + tail
    engines = [_vellora.PdfEngine(footer_each=FOOTER) for _ in range(2)]
    engines[0].render_pdf(html, css)  # warm-up

    def sequential():
        start = time.perf_counter()
        out = [e.render_pdf(html, css) for e in engines]
        return time.perf_counter() - start, out

    def concurrent():
        out = [None, None]

        def work(i):
            out[i] = engines[i].render_pdf(html, css)

        threads = [threading.Thread(target=work, args=(i,)) for i in range(2)]
        start = time.perf_counter()
        for t in threads:
            t.start()
        for t in threads:
            t.join(timeout=120)
        assert not any(t.is_alive() for t in threads)
        return time.perf_counter() - start, out

    def rounds():
        seq_times, par_times = [], []
        for _ in range(5):
            s, seq_out = sequential()
            p, par_out = concurrent()
            seq_times.append(s)
            par_times.append(p)
            assert all(o is not None and o.startswith(b"%PDF-") for o in par_out)
            assert par_out == seq_out  # same documents, whichever thread rendered them
        return seq_times, par_times

    # With the lock held the pair would take as long as one after the other in every round. Other work on the machine
    # makes rounds noisy, so the best rounds and the sums over interleaved rounds are compared, with slack, and a
    # busy spell gets two more tries.
    for _ in range(3):
        seq_times, par_times = rounds()
        if min(par_times) < 0.9 * min(seq_times) or sum(par_times) < 0.9 * sum(seq_times):
            break
    else:
        pytest.fail(f"two threads took as long as one after the other: {seq_times} {par_times}")
