"""`make demo`'s script: a PDF per example and a PNG preview per page beside it, with the text drawn."""
import os
import subprocess
import sys
from pathlib import Path

from pixels import png_rgba

ROOT = Path(__file__).resolve().parents[2]


def dark_pixels(rows, y0, y1):
    return sum(1 for row in rows[y0:y1] for i in range(0, len(row), 4) if row[i] < 100 and row[i + 1] < 100)


def test_demo_writes_pdfs_and_png_previews_with_text(tmp_path):
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(p for p in sys.path if p)
    run = subprocess.run([sys.executable, str(ROOT / "scripts" / "demo.py"), str(tmp_path)], capture_output=True,
                         text=True, env=env, timeout=300)
    assert run.returncode == 0, run.stdout + run.stderr
    names = sorted(p.name for p in tmp_path.iterdir())
    assert "invoice.pdf" in names and "report.pdf" in names
    assert "invoice_page1.png" in names and "invoice_page2.png" not in names
    report_pages = [n for n in names if n.startswith("report_page")]
    assert len(report_pages) > 1
    assert sorted(report_pages) == sorted(f"report_page{n}.png" for n in range(1, len(report_pages) + 1))
    # The invoice at 150 dpi: A4, and its heading ("Invoice VLR-2026-0117", 20 pt, dark blue) is drawn in a host
    # font although the example names Helvetica and registers nothing.
    width, height, rows = png_rgba((tmp_path / "invoice_page1.png").read_bytes())
    assert (width, height) == (1240, 1754)
    assert dark_pixels(rows, 0, height // 3) > 2000
    # Each report page carries its footer in the bottom inch.
    _, height, rows = png_rgba((tmp_path / "report_page2.png").read_bytes())
    assert dark_pixels(rows, height - 150, height) > 100
