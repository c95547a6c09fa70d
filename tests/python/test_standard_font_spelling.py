"""A standard font named by the style in any case is written under the name PDF readers know it by (PDF names are
case-sensitive): one font object per font, in a document and across a batch, whichever spelling came first. The
render traces keep the style's spelling."""
import json
import random
import re
import shutil
import subprocess

import pytest

import _vellora
from pdf_streams import inflated_streams
from pdf_words import words

STANDARD = ["Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique", "Helvetica", "Helvetica-Bold",
            "Helvetica-Oblique", "Helvetica-BoldOblique", "Times-Roman", "Times-Bold", "Times-Italic",
            "Times-BoldItalic", "Symbol", "ZapfDingbats"]
MARGIN = 72


def base_fonts(pdf):
    return re.findall(rb"/Type /Font /Subtype /Type1 /BaseFont /([^\s/>]+)", inflated_streams(pdf))


def respelled(name, rng):
    return "".join(c.upper() if rng.random() < 0.5 else c.lower() for c in name)


# Each family list and the PDF name its text is written in.
FAMILIES = {
    "courier": ("courier", "Courier"),
    "upper_courier": ("COURIER", "Courier"),
    "helvetica_oblique": ("helvetica-oblique", "Helvetica-Oblique"),
    "times_bold": ("times-bold", "Times-Bold"),
    "upper_times_bold": ("TIMES-BOLD", "Times-Bold"),
    "symbol": ("symbol", "Symbol"),
    "zapfdingbats": ("zapfdingbats", "ZapfDingbats"),
    "quoted_padded": ("' helvetica '", "Helvetica"),
    "web_stack": ('"Helvetica Neue", helvetica, arial, sans-serif', "Helvetica"),
    "monospace_stack": ("courier, monospace", "Courier"),
}


@pytest.mark.parametrize("family,pdf_name", FAMILIES.values(), ids=FAMILIES.keys())
def test_written_under_the_pdf_name(family, pdf_name):
    engine = _vellora.PdfEngine()
    pdf = engine.render_pdf("<p>Quick brown fox</p>", f"p {{ font-family: {family} }}")
    assert base_fonts(pdf) == [pdf_name.encode()]
    # The same file as the name spelled right.
    assert pdf == engine.render_pdf("<p>Quick brown fox</p>", f"p {{ font-family: {pdf_name} }}")


def test_first_spelling_no_longer_names_the_shared_object(tmp_path):
    log = tmp_path / "debug.log"
    engine = _vellora.PdfEngine(debug=True, debug_out=str(log))
    html = "<p class=a>lower</p><p class=b>exact</p><p class=c>upper</p>"
    css = ".a { font-family: helvetica } .b { font-family: Helvetica } .c { font-family: HELVETICA }"
    assert base_fonts(engine.render_pdf(html, css)) == [b"Helvetica"]
    batch = engine.render_pdf_batch_with_css([("<p>lower</p>", "p { font-family: helvetica }"),
                                              ("<p>exact</p>", "p { font-family: Helvetica }")])
    assert base_fonts(batch) == [b"Helvetica"]
    del engine  # the log's last lines go out as the engine goes
    # The debug log's font list names the font once, as PDF spells it.
    (report, _) = [json.loads(line) for line in log.read_text().splitlines() if '"jit.fonts"' in line]
    assert [f["name"] for doc in report["docs"] for f in doc["fonts"]] == ["Helvetica"]


def test_hundred_spellings_in_a_document_and_a_batch(tmp_path):
    rng = random.Random(7)
    spellings = [respelled(STANDARD[i % len(STANDARD)], rng) for i in range(100)]
    html = "".join(f"<p style=\"font-family: '{s}'\">word{i}</p>" for i, s in enumerate(spellings))
    engine = _vellora.PdfEngine()
    pdf = engine.render_pdf(html, "")
    assert sorted(base_fonts(pdf)) == sorted(n.encode() for n in STANDARD)
    batch = engine.render_pdf_batch([f"<p style=\"font-family: '{s}'\">word</p>" for s in spellings], "")
    assert sorted(base_fonts(batch)) == sorted(n.encode() for n in STANDARD)
    if shutil.which("pdffonts"):
        path = tmp_path / "batch.pdf"
        path.write_bytes(batch)
        listing = subprocess.run(["pdffonts", str(path)], check=True, capture_output=True, text=True).stdout
        names = [line.split()[0] for line in listing.splitlines()[2:]]
        assert sorted(names) == sorted(STANDARD)


@pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")
@pytest.mark.parametrize("family", ["courier", "Courier"])
def test_right_aligned_line_ends_at_the_frame_edge(tmp_path, family):
    engine = _vellora.PdfEngine(margin=MARGIN)
    pdf = engine.render_pdf("<p>Total due 1,234.56</p>", f"p {{ font-family: {family}; text-align: right }}")
    width = float(re.search(rb"/MediaBox \[0 0 ([\d.]+) ", pdf).group(1))
    assert words(pdf, tmp_path)[-1][3] == pytest.approx(width - MARGIN, abs=0.05)


def test_render_traces_keep_the_style_spelling():
    trace = _vellora.PdfEngine().export_render_time_font_resolution_trace(
        "<p>Hi</p>", 'p { font-family: "Helvetica Neue", helvetica, arial }')
    (entry,) = trace["fonts"]
    assert entry["resolved_name"] == "helvetica"
    assert (entry["pdf_target"]["resolved_name"], entry["pdf_target"]["outcome"]) == ("helvetica", "base14_fallback")
