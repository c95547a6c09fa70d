"""A table cell of plain text running over hundreds of pages keeps every word in order (read back by pdftotext), and
its text is broken into lines once, not again on every page, so the render grows linearly with the cell."""
import json
import shutil
import subprocess

import pytest

import _vellora
from timing import assert_linear


def numbered(n):
    """Distinct words, so no width is found in a cache: every word broken again costs a measurement."""
    return [f"w{i}" for i in range(n)]


def table(words, head=""):
    return f"<table>{head}<tr><td>{' '.join(words)}</td><td>side</td></tr></table>"


@pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")
@pytest.mark.parametrize("css, head", [
    ("", ""),
    ("table { border-collapse: collapse } td { border: 1pt solid; padding: 3pt }", ""),
    ("td { font-size: 7pt; line-height: 11pt }", "<thead><tr><th>Head</th><th>H2</th></tr></thead>"),
], ids=["plain", "collapsed_borders", "repeated_header"])
def test_every_word_of_a_long_cell_once_in_order(tmp_path, css, head):
    words = numbered(100_000)
    path = tmp_path / "cell.pdf"
    path.write_bytes(_vellora.PdfEngine().render_pdf(table(words, head), css))
    out = subprocess.run(["pdftotext", str(path), "-"], capture_output=True, text=True, check=True).stdout
    shown = out.split()
    assert shown.count("side") == 1
    assert [w for w in shown if w not in ("side", "Head", "H2")] == words
    if head:
        assert shown.count("Head") == shown.count("H2") == out.count("\f") > 50  # on every page


def test_a_long_cell_is_broken_into_lines_once(tmp_path):
    text = " ".join(numbered(20_000))
    log = tmp_path / "perf.log"
    _vellora.PdfEngine(perf=True, perf_out=str(log)).render_pdf(f"<table><tr><td>{text}</td><td>x</td></tr></table>",
                                                                "")
    broken = 0
    for line in log.read_text().splitlines():
        entry = json.loads(line)
        if entry.get("name") == "layout.tablecell.counts" and "cache_miss" in entry["counts"]:
            broken += entry["counts"]["bytes"]
    # Measuring the row, cutting it, and each page's own lines: about three times the text. Breaking what is left
    # again on every one of its 100 pages came to eighteen.
    assert len(text) <= broken < 4 * len(text)


def test_a_long_cell_renders_in_linear_time():
    # Four times the words; breaking what is left again on every page took fourteen times as long.
    assert_linear(lambda n: table(numbered(n)), 25_000, _vellora.PdfEngine(), scale=4, bound=8, slack=0.3)
