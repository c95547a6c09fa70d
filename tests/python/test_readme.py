"""The README's quick start runs as written: its Python sample renders a PDF and PNG pages of it. The README stays
short enough to read, its local links resolve, it claims no limit away that the engine has, and the contributors'
layout table follows the include order that scripts/check_includes.py enforces."""
import importlib.util
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

import _vellora

ROOT = Path(__file__).resolve().parents[2]
README = ROOT / "README.md"
CONTRIBUTING = ROOT / "CONTRIBUTING.md"
MAX_README_LINES = 250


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


def test_readme_is_short_and_its_local_links_resolve():
    text = README.read_text(encoding="utf-8")
    assert len(text.splitlines()) <= MAX_README_LINES, "move detail out of the README rather than let it grow"
    links = [link for link in re.findall(r"\]\(([^)]+)\)", text) if "://" not in link]
    assert "CONTRIBUTING.md" in links
    for link in links:
        assert (ROOT / link.split("#")[0]).is_file(), link


def test_no_sentence_says_widows_work():
    # A paragraph whose first line alone fits at a page's foot is cut after it, whatever `widows` says; a clause
    # on widows that speaks of working would tell readers otherwise.
    text = re.sub(r"\s+", " ", README.read_text(encoding="utf-8"))
    clauses = [c for c in re.split(r"[.;:()]\s", text) if "widows" in c]
    assert clauses, "the README names the widows limit"
    assert not [c for c in clauses if re.search(r"\bwork", c)]


def test_layout_table_follows_the_include_order():
    spec = importlib.util.spec_from_file_location("check_includes", ROOT / "scripts" / "check_includes.py")
    check_includes = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(check_includes)
    rows = re.findall(r"^\| (\d+) \| (.*) \|$", CONTRIBUTING.read_text(encoding="utf-8"), re.M)
    assert [int(rank) for rank, _ in rows] == list(range(1, len(rows) + 1))
    # Folders are the backquoted bare names of a row; `name/` is a subfolder and not ranked here.
    assert [re.findall(r"`([a-z_]+)`", cell) for _, cell in rows] == check_includes.FOLDER_ORDER
