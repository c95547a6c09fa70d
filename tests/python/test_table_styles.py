"""Rules over table sections, rows and cells reach exactly their cells in the rendered PDF."""
import re

import pytest

import _vellora
from pdf_streams import inflated_streams

BODY = ("<tbody><tr><td>Apple</td><td>3.00</td></tr><tr><td>Pear</td><td colspan='1'>4.00</td></tr></tbody>"
        "<tfoot><tr><td>Tax</td><td>0.70</td></tr><tr class='total'><td>Total</td><td>7.70</td></tr></tfoot></table>")
HEAD = "<thead><tr><th>Item</th><th>Price</th></tr></thead>"


def bold_words(pdf):
    """The strings the PDF draws in Helvetica-Bold, in drawing order."""
    data = inflated_streams(pdf)
    base = {m[1]: m[2] for m in re.finditer(rb"(\d+) 0 obj\s*<< /Type /Font /Subtype /Type1 /BaseFont /([\w-]+)", data)}
    fonts = {m[1]: base.get(m[2]) for m in re.finditer(rb"/(F\d+) (\d+) 0 R", data)}
    out = []
    for m in re.finditer(rb"/(F\d+) [\d.]+ Tf\s+[-\d.]+ [-\d.]+ Td\s+\((.*?)\) Tj", data):
        if fonts.get(m[1]) == b"Helvetica-Bold":
            out.append(m[2].decode())
    return out


@pytest.mark.parametrize("extra", ["", "p:first-child { color: red }", "h2 + p { color: red }"])
@pytest.mark.parametrize("with_head", [True, False])
@pytest.mark.parametrize("rule, bold", [
    ("tfoot td", ["Tax", "0.70", "Total", "7.70"]),
    ("tfoot tr", ["Tax", "0.70", "Total", "7.70"]),
    ("td[colspan]", ["4.00"]),
    ("tr.total td", ["Total", "7.70"]),
    # The first row of a section, also the first body row after a thead, has no row before it.
    ("tr + tr td", ["Pear", "4.00", "Total", "7.70"]),
])
def test_rule_makes_exactly_its_cells_bold(rule, bold, with_head, extra):
    html = "<table>" + (HEAD if with_head else "") + BODY
    css = f"th {{ font-weight: normal }} {rule} {{ font-weight: bold }} {extra}"
    assert bold_words(_vellora.PdfEngine().render_pdf(html, css)) == bold
