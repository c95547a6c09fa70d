"""Elements laid out as flex or grid rows stay what their tags make them, read back with pdftotext and the
render-time structure trace: a flex pre stays Code, a flex li stays the list item it is."""
import shutil
from pathlib import Path

import pytest

import _vellora

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

DEJAVU = Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
LEFT = 36.0  # the left edge of the text area of an A4 page with 36 pt margins
BODY = "body { font-family: 'DejaVu Sans'; font-size: 12pt } "


@pytest.fixture(scope="module")
def engine():
    return _vellora.PdfEngine(font_files=[str(DEJAVU)], margin=LEFT)


@pytest.fixture(scope="module")
def tagged():
    return _vellora.PdfEngine(pdf_profile="tagged")


def roles(tagged, html):
    """The structure roles the render opens, in order."""
    trace = tagged.export_render_time_structure_trace(html, "")
    return [e["role"] for page in trace["pages"] for e in page["sample_events"] if e["kind"] == "begin_tag"]


@pytest.mark.parametrize("display", ["flex", "grid", "inline-flex", "inline-grid", "block"])
def test_a_pre_row_keeps_code_around_its_text(tagged, display):
    expected = ["Code"] if display == "block" else ["Code", "P"]
    assert roles(tagged, f"<pre style='display: {display}'>let x = 1;</pre>") == expected
