"""Hidden table rows, cells, sections and captions print nothing of their own and leave the rest in place, read
back from the PDF with pdftotext; tagged output has no structure for them."""
import re
import shutil
import subprocess

import pytest

import _vellora
from pdf_streams import inflated_streams
from timing import assert_linear

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs poppler-utils")

HIDE = ".h { display: none }"


def page_lines(pdf, tmp_path):
    """Per page, the non-empty lines, spaces collapsed."""
    path = tmp_path / "out.pdf"
    path.write_bytes(pdf)
    text = subprocess.run(["pdftotext", "-layout", str(path), "-"], capture_output=True, text=True,
                          check=True).stdout
    return [[" ".join(line.split()) for line in page.splitlines() if line.strip()] for page in text.split("\f")[:-1]]


def lines_of(pdf, tmp_path):
    return [line for page in page_lines(pdf, tmp_path) for line in page]


def table(body, head=""):
    return f"<table>{head}<tbody>{body}</tbody></table>"


ORDER = ("<table><caption class=c>Order 17</caption>"
         "<thead><tr><th>Item</th><th class=cost>Cost price</th><th>Price</th></tr></thead>"
         "<tbody><tr><td>Widget</td><td class=cost>7.00</td><td>12.00</td></tr>"
         "<tr class=internal><td>internal only</td><td class=cost>-</td><td>0.00</td></tr>"
         "<tr><td>Gadget</td><td class=cost>3.00</td><td>5.00</td></tr></tbody>"
         "<tfoot><tr><td>Total</td><td class=cost>10.00</td><td>17.00</td></tr></tfoot></table>")


@pytest.mark.parametrize("css, expected", [
    ("", ["Order 17", "Item Cost price Price", "Widget 7.00 12.00", "internal only - 0.00", "Gadget 3.00 5.00",
          "Total 10.00 17.00"]),
    ("tr.internal { display: none }",
     ["Order 17", "Item Cost price Price", "Widget 7.00 12.00", "Gadget 3.00 5.00", "Total 10.00 17.00"]),
    (".cost { display: none }",
     ["Order 17", "Item Price", "Widget 12.00", "internal only 0.00", "Gadget 5.00", "Total 17.00"]),
    ("thead { display: none }",
     ["Order 17", "Widget 7.00 12.00", "internal only - 0.00", "Gadget 3.00 5.00", "Total 10.00 17.00"]),
    ("tbody { display: none }", ["Order 17", "Item Cost price Price", "Total 10.00 17.00"]),
    ("tfoot { display: none }",
     ["Order 17", "Item Cost price Price", "Widget 7.00 12.00", "internal only - 0.00", "Gadget 3.00 5.00"]),
    ("caption { display: none }",
     ["Item Cost price Price", "Widget 7.00 12.00", "internal only - 0.00", "Gadget 3.00 5.00",
      "Total 10.00 17.00"]),
    ("td:first-child { display: none }",
     ["Order 17", "Item Cost price Price", "7.00 12.00", "- 0.00", "3.00 5.00", "10.00 17.00"]),
], ids=["shown", "row", "column", "thead", "tbody", "tfoot", "caption", "first_cells"])
def test_hidden_parts_print_nothing_and_the_rest_stays_in_place(css, expected, tmp_path):
    assert lines_of(_vellora.PdfEngine().render_pdf(ORDER, css), tmp_path) == expected


def test_striping_counts_hidden_rows(tmp_path):
    rows = "".join(f"<tr{' class=h' if k == 2 else ''}><td>row {k}</td></tr>" for k in range(1, 6))
    pdf = _vellora.PdfEngine().render_pdf(table(rows), HIDE + " tr:nth-child(even) td { background: #ccc }")
    assert lines_of(pdf, tmp_path) == ["row 1", "row 3", "row 4", "row 5"]
    # Row 4 is still the fourth row: the hidden row 2 counts, so only row 4 is drawn on grey.
    grey = re.findall(r"0\.8 0\.8 0\.8 rg.*?\((row \d)\) Tj", inflated_streams(pdf).decode("latin-1"), re.S)
    assert grey == ["row 4"]


@pytest.mark.parametrize("css, header_rows", [
    ("", ["Item Cost price Price"]),
    (".cost { display: none }", ["Item Price"]),
    ("thead { display: none }", []),
], ids=["repeats", "repeats_without_hidden_cell", "hidden_head_repeats_nothing"])
def test_a_header_repeats_only_what_shows(css, header_rows, tmp_path):
    rows = "".join(f"<tr><td>item {k}</td><td class=cost>{k}.00</td><td>{k}.50</td></tr>" for k in range(120))
    html = ("<table><thead><tr><th>Item</th><th class=cost>Cost price</th><th>Price</th></tr></thead>"
            f"<tbody>{rows}</tbody></table>")
    pages = page_lines(_vellora.PdfEngine().render_pdf(html, css), tmp_path)
    assert len(pages) > 1
    for page in pages:
        assert [line for line in page if not line.startswith("item")] == header_rows


def test_tagged_output_has_no_structure_for_hidden_parts():
    engine = _vellora.PdfEngine(pdf_profile="tagged")
    counts = engine.export_render_time_structure_trace(ORDER, "tr.internal, .cost, thead { display: none }")
    counts = counts["token_counts"]
    assert (counts.get("TR"), counts.get("TD"), counts.get("TH")) == (3, 6, None)
    assert "Caption" in counts


@pytest.mark.parametrize("html", [
    table("<tr class=h><td>a</td></tr><tr class=h><td>b</td></tr>"),
    table("<tr><td class=h>a</td><th class=h>b</th></tr>"),
    "<table><thead class=h><tr><th>a</th></tr></thead><tbody class=h><tr><td>b</td></tr></tbody></table>",
], ids=["only_hidden_rows", "row_of_hidden_cells", "only_hidden_sections"])
def test_a_table_of_hidden_parts_prints_nothing(html, tmp_path):
    engine = _vellora.PdfEngine(pdf_profile="tagged")
    pdf = engine.render_pdf(html + "<p>after</p>", HIDE)
    assert lines_of(pdf, tmp_path) == ["after"]
    counts = engine.export_render_time_structure_trace(html, HIDE)["token_counts"]
    assert not {"TR", "TD", "TH"} & set(counts)


@pytest.mark.parametrize("make", [
    lambda n: table("".join(f"<tr{' class=h' if k % 2 else ''}><td>r{k}</td><td>x</td></tr>" for k in range(n))),
    lambda n: "<table>" + "<tbody class=h><tr><td>x</td></tr></tbody>" * n + "<tr><td>shown</td></tr></table>",
    lambda n: table("<tr>" + "<td class=h>x</td>" * n + "<td>shown</td></tr>"),
], ids=["every_other_row", "hidden_sections", "hidden_cells"])
def test_hidden_parts_cost_linear_time(make):
    assert_linear(make, 1_000, _vellora.PdfEngine(), HIDE)


def test_ten_thousand_rows_every_other_hidden(tmp_path):
    html = table("".join(f"<tr{' class=h' if k % 2 else ''}><td>r{k}</td></tr>" for k in range(10_000)))
    words = re.findall(r"r(\d+)", " ".join(lines_of(_vellora.PdfEngine().render_pdf(html, HIDE), tmp_path)))
    assert [int(w) for w in words] == list(range(0, 10_000, 2))
