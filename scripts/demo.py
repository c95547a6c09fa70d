"""Renders the example documents under examples/ to PDF files under out/ (or the directory given)."""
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


def main(argv):
    out_dir = Path(argv[1]) if len(argv) > 1 else ROOT / "out"
    out_dir = out_dir.resolve()
    out_dir.mkdir(parents=True, exist_ok=True)
    # Image sources such as "logo.png" are read relative to the working directory.
    os.chdir(EXAMPLES)
    for name, options in DOCUMENTS.items():
        html = (EXAMPLES / f"{name}.html").read_text(encoding="utf-8")
        css = (EXAMPLES / f"{name}.css").read_text(encoding="utf-8")
        target = out_dir / f"{name}.pdf"
        start = time.perf_counter()
        size = _vellora.PdfEngine(**options).render_pdf_to_file(html, css, str(target))
        ms = (time.perf_counter() - start) * 1000
        print(f"{target.relative_to(ROOT) if target.is_relative_to(ROOT) else target}: {size} bytes, {ms:.1f} ms")
    print("PDF only for now: PNG page previews are not built yet.")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
