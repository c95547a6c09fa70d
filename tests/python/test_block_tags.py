"""The tags a browser shows as blocks (address, center, details, fieldset, figcaption, figure, form, hgroup, legend,
search, summary) stand as boxes without a `display` of the author's: a border and padding on them are drawn as on a
`div`, and text around or inside them stands on lines of its own. Read back with pdftotext -bbox and pdftoppm."""
import shutil
from pathlib import Path

import pytest

import _vellora
from pdf_words import words
from pixels import page_pixels
from timing import assert_linear

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None or shutil.which("pdftoppm") is None,
                                reason="needs pdftotext and pdftoppm")

DEJAVU = Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
LEFT = 36.0
BODY = "body { font-family: 'DejaVu Sans'; font-size: 12pt } "
TAGS = ["address", "center", "details", "fieldset", "figcaption", "figure", "form", "hgroup", "legend", "search",
        "summary"]


@pytest.fixture(scope="module")
def engine():
    return _vellora.PdfEngine(font_files=[str(DEJAVU)], margin=LEFT)


def word(ws, text):
    return next(w for w in ws if w[0] == text)


def red_box(pdf, tmp_path):
    """(x0, y0, x1, y1) of the red pixels of page 1 at 72 dpi, or None."""
    _, _, rows = page_pixels(pdf, tmp_path)
    hits = [(x, y) for y, row in enumerate(rows) for x, (r, g, b) in enumerate(row) if r > 200 and g < 60 and b < 60]
    if not hits:
        return None
    xs, ys = [x for x, _ in hits], [y for _, y in hits]
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


@pytest.mark.parametrize("tag", TAGS)
def test_a_border_and_padding_are_drawn_around_the_paragraph(engine, tag, tmp_path):
    html = f"<p>Before</p><{tag}><p>Inside words</p></{tag}><p>After</p>"
    plain = word(words(engine.render_pdf(html, BODY), tmp_path), "Inside")
    pdf = engine.render_pdf(html, BODY + f"{tag} {{ border: 2pt solid red; padding: 10pt }}")
    ws = words(pdf, tmp_path)
    assert [w[0] for w in ws] == ["Before", "Inside", "words", "After"]
    inside = word(ws, "Inside")
    assert inside[1] - plain[1] == pytest.approx(12, abs=0.5)
    assert inside[2] - plain[2] == pytest.approx(12, abs=0.5)
    x0, y0, _, y1 = red_box(pdf, tmp_path)
    assert x0 == pytest.approx(LEFT, abs=1)
    assert word(ws, "Before")[2] < y0 < inside[2] and inside[4] < y1 < word(ws, "After")[4]


@pytest.mark.parametrize("html, lines", [
    ("<div>one <center>two</center> three</div>", [["one"], ["two"], ["three"]]),
    ("<details><summary>Source§</summary>fn clone(self) returns Self</details>",
     [["Source§"], ["fn", "clone(self)", "returns", "Self"]]),
    ("<figure>Chart<figcaption>Figure 1: sales</figcaption></figure>",
     [["Chart"], ["Figure", "1:", "sales"]]),
    ("<address>ACME Ltd</address>Dear customer,", [["ACME", "Ltd"], ["Dear", "customer,"]]),
], ids=["center_in_text", "details_summary", "figure_caption", "address_before_text"])
def test_undecorated_block_tags_keep_text_on_lines_of_their_own(engine, html, lines, tmp_path):
    ws = words(engine.render_pdf(html, BODY), tmp_path)
    tops = sorted({round(w[2], 1) for w in ws})
    assert [[w[0] for w in ws if round(w[2], 1) == top] for top in tops] == lines


def test_tagged_output_gives_the_block_tags_no_role_of_their_own():
    engine = _vellora.PdfEngine(pdf_profile="tagged")
    html = "".join(f"<{t}><p>in {t}</p>after {t}</{t}>" for t in TAGS)
    trace = engine.export_render_time_structure_trace(html, "fieldset { border: 1pt solid }")
    assert trace["token_counts"] == {"P": 2 * len(TAGS)}
    assert trace["summary"]["tag_balance_ok"]


@pytest.mark.parametrize("tag", TAGS)
def test_deeply_nested_bordered_block_tags_render_in_linear_time_and_keep_every_word(tag, tmp_path):
    engine = _vellora.PdfEngine()
    css = f"{tag} {{ border: 1pt solid red; padding: 1pt }}"
    make = lambda n: "".join(f"<{tag}>w{i} " for i in range(n)) + "end"
    assert_linear(make, 1_000, engine, css)
    kept = {w[0] for w in words(engine.render_pdf(make(1_000), css), tmp_path)}
    assert {f"w{i}" for i in range(1_000)} | {"end"} <= kept
