"""What the parse keeps as written: a form's last text stays in the form (its frame, padding and style reach it),
a legacy doctype lays a table out inside an open paragraph as browsers do, and a leading byte-order mark prints
nothing. Read back with pdftotext -bbox and pdftoppm."""
import shutil
from pathlib import Path

import pytest

import _vellora
from pdf_words import words
from pixels import page_pixels

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None or shutil.which("pdftoppm") is None,
                                reason="needs pdftotext and pdftoppm")

DEJAVU = Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
LEFT = 36.0
BODY = "body { font-family: 'DejaVu Sans'; font-size: 12pt } "


@pytest.fixture(scope="module")
def engine():
    return _vellora.PdfEngine(font_files=[str(DEJAVU)], margin=LEFT)


def red_box(pdf, tmp_path):
    """(x0, y0, x1, y1) of the red pixels of page 1 at 72 dpi, or None."""
    _, _, rows = page_pixels(pdf, tmp_path)
    hits = [(x, y) for y, row in enumerate(rows) for x, (r, g, b) in enumerate(row) if r > 200 and g < 60 and b < 60]
    if not hits:
        return None
    xs, ys = [x for x, _ in hits], [y for _, y in hits]
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


@pytest.mark.parametrize("html, inside, after", [
    ("<form>Only text</form>after", ["Only", "text"], ["after"]),
    ("<form>Name: <input> (required)</form><p>after</p>", ["Name:", "(required)"], ["after"]),
    ("<form>A <b>b</b> caf&eacute;</form>after", ["A", "b", "café"], ["after"]),
    ("<div><form>In div</form>after</div>", ["In", "div"], ["after"]),
], ids=["only_text", "after_input", "after_element", "in_div"])
def test_the_last_text_of_a_form_stands_inside_its_frame(engine, html, inside, after, tmp_path):
    pdf = engine.render_pdf(html, BODY + "form { border: 2pt solid red; padding: 10pt }")
    ws = words(pdf, tmp_path)
    assert [w[0] for w in ws] == inside + after
    x0, y0, x1, y1 = red_box(pdf, tmp_path)
    for w in ws[:len(inside)]:
        assert x0 < w[1] and w[3] < x1 and y0 < w[2] and w[4] < y1, w
    assert ws[0][1] == pytest.approx(LEFT + 12, abs=0.5)
    assert ws[len(inside)][2] > y1 and ws[len(inside)][1] == pytest.approx(LEFT, abs=0.5)


def test_the_form_style_reaches_its_last_text(engine, tmp_path):
    assert [w[0] for w in words(engine.render_pdf("<form style='display:none'>Hidden</form>shown", BODY),
                                tmp_path)] == ["shown"]
    big = words(engine.render_pdf("<form style='font-size:30pt'>Big</form>small", BODY), tmp_path)
    assert [w[0] for w in big] == ["Big", "small"]
    assert big[0][4] - big[0][2] > 2 * (big[1][4] - big[1][2])


@pytest.mark.parametrize("doctype, inside", [
    ('<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">', True),
    ('<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0 Transitional//EN">', True),
    ('<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 3.2 Final//EN">', True),
    ('<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN" "http://www.w3.org/TR/html4/loose.dtd">', False),
    ("<!DOCTYPE html>", False),
], ids=["html401_transitional", "html40_transitional", "html32", "html401_with_system_id", "html5"])
def test_a_legacy_doctype_keeps_a_table_inside_its_paragraph(engine, doctype, inside, tmp_path):
    html = doctype + "<p class=note>Note<table><tr><td>Cell</td></tr></table>"
    pdf = engine.render_pdf(html, BODY + "p.note { font-size: 8pt; border: 1pt solid red }")
    ws = {w[0]: w for w in words(pdf, tmp_path)}
    cell_height = ws["Cell"][4] - ws["Cell"][2]
    _, _, _, y1 = red_box(pdf, tmp_path)
    if inside:
        assert cell_height < 10 and ws["Cell"][4] < y1
    else:
        assert cell_height > 11 and ws["Cell"][2] > y1


@pytest.mark.parametrize("html", ["\ufeff<!DOCTYPE html><p>Hello</p>", "\ufeff<p>Hello</p>", "\ufeffHello"])
def test_a_leading_byte_order_mark_prints_nothing(html, tmp_path):
    pdf = _vellora.PdfEngine(margin=LEFT).render_pdf(html, "")
    ws = words(pdf, tmp_path)
    assert [w[0] for w in ws] == ["Hello"]
    assert ws[0][2] < LEFT + 14  # first on the page, no line above it
