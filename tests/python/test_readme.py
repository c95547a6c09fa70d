"""The README's quick start runs as written: its Python sample renders a PDF and PNG pages of it."""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

import _vellora

README = Path(__file__).resolve().parents[2] / "README.md"


def quick_start_sample():
    text = README.read_text(encoding="utf-8")
    section = text.split("\n## Quick start\n", 1)[1].split("\n## ", 1)[0]
    samples = re.findall(r"```python\n(.*?)```", section, re.S)
    assert len(samples) == 1, "the quick start holds one Python sample"
    return samples[0]


def test_quick_start_sample_renders_a_pdf_and_its_png_pages(tmp_path):
    # Run as a reader would paste it: a fresh interpreter in an empty folder, the module on its path.
    env = dict(os.environ, PYTHONPATH=os.path.dirname(_vellora.__file__))
    run = subprocess.run([sys.executable, "-c", quick_start_sample()], cwd=tmp_path, env=env, capture_output=True,
                         text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert "bytes; ['pages/hello_page1.png']" in run.stdout
    pdf = tmp_path / "hello.pdf"
    assert pdf.read_bytes().startswith(b"%PDF-")
    assert (tmp_path / "pages" / "hello_page1.png").read_bytes().startswith(b"\x89PNG\r\n\x1a\n")
    if shutil.which("pdftotext"):
        text = subprocess.run(["pdftotext", str(pdf), "-"], capture_output=True, text=True, check=True).stdout
        for words in ("Invoice 42", "1,234.00 €", "Ευχαριστούμε, спасибо, thank you."):
            assert words in text
