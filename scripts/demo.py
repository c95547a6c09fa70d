"""Renders the example documents under examples/ to PDF files under out/ (or the directory given), with a PNG
preview of each page beside them ("{stem}_page{n}.png")."""
import os
import sys
import time
from pathlib import Path

import _vellora

ROOT = Path(__file__).resolve().parent.parent
EXAMPLES = ROOT / "examples"

# name -> engine options; the report numbers its pages through the engine's footer.
DOCUMENTS = {
    "invoice": {},
    "report": {"footer_each": "Page {page} of {pages}"},
}


def shown(path):
    return path.relative_to(ROOT) if path.is_relative_to(ROOT) else path


def main(argv):
    out_dir = Path(argv[1]) if len(argv) > 1 else ROOT / "out"
    out_dir = out_dir.resolve()
    out_dir.mkdir(parents=True, exist_ok=True)
    # Image sources such as "logo.png" are read relative to the working directory.
    os.chdir(EXAMPLES)
    for name, options in DOCUMENTS.items():
        html = (EXAMPLES / f"{name}.html").read_text(encoding="utf-8")
        css = (EXAMPLES / f"{name}.css").read_text(encoding="utf-8")
        engine = _vellora.PdfEngine(**options)
        target = out_dir / f"{name}.pdf"
        start = time.perf_counter()
        size = engine.render_pdf_to_file(html, css, str(target))
        ms = (time.perf_counter() - start) * 1000
        print(f"{shown(target)}: {size} bytes, {ms:.1f} ms")
        start = time.perf_counter()
        pages = engine.render_image_pages_to_dir(html, css, str(out_dir), stem=name)
        ms = (time.perf_counter() - start) * 1000
        names = str(shown(Path(pages[0]))) + (f" .. {Path(pages[-1]).name}" if len(pages) > 1 else "")
        print(f"{names}: {len(pages)} PNG page(s) at 150 dpi, {ms:.1f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
