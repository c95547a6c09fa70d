"""A block with a set height keeps its content inside: what follows a picture or an inline block stays in the box,
in source order, nothing drawn over anything (pdftotext -bbox); a box holding one picture keeps its vertical-align."""
import re
import shutil
import subprocess

import pytest

import _vellora
from pdf_streams import inflated_streams
from pixels import png
from timing import assert_linear

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs poppler-utils")

PAGE_HEIGHT = 841.89  # A4
TOP = 36.0  # the frame's top: the default page margin
WORD = re.compile(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>')


@pytest.fixture(scope="module")
def picture(tmp_path_factory):
    path = tmp_path_factory.mktemp("pictures") / "logo.png"
    path.write_bytes(png(40, 20))
    return path


def words(pdf, tmp_path):
    """Per page, each word with its box (x0, y0, x1, y1), y from the top of the page."""
    path = tmp_path / "out.pdf"
    path.write_bytes(pdf)
    text = subprocess.run(["pdftotext", "-bbox", str(path), "-"], capture_output=True, text=True, check=True).stdout
    return [[(w, tuple(float(v) for v in box)) for *box, w in WORD.findall(page)] for page in text.split("<page ")[1:]]


def overlapping(boxes):
    return [(a, b) for i, (a, p) in enumerate(boxes) for b, q in boxes[i + 1:]
            if p[0] < q[2] and q[0] < p[2] and p[1] < q[3] and q[1] < p[3]]


LETTERHEAD = ('<div style="height:80pt; border:1pt solid"><img src="{pic}" style="width:60pt; height:40pt">'
              '<p>ACME Ltd</p></div><p>Body</p>')
TEXT = ("has completed the course on safe handling of laboratory equipment with distinction and is hereby "
        "awarded this certificate by the board of examiners in recognition of the skill and care shown "
        "throughout the whole of the training year")
CERTIFICATE = ('<div style="height:150mm; border:2pt solid; padding:10mm; box-sizing:border-box">'
               '<h1>Certificate</h1><p>This certifies that</p>'
               '<span style="display:inline-block; font-size:20pt; padding:4pt">Jane Example</span>'
               f'<p>{TEXT}</p><p>Signed for the board</p></div><p>Page end</p>')


@pytest.mark.parametrize("html, box_height, after", [
    (LETTERHEAD, 80 + 2, ["Body"]),
    (CERTIFICATE, 150 / 25.4 * 72, ["Page", "end"]),
], ids=["picture_then_address", "certificate_with_inline_block_name"])
def test_content_after_a_picture_or_inline_block_stays_inside_the_box(html, box_height, after, picture, tmp_path):
    pages = words(_vellora.PdfEngine().render_pdf(html.format(pic=picture), ""), tmp_path)
    assert len(pages) == 1
    page = pages[0]
    source = re.sub(r"<[^>]*>", " ", html).split()
    # Every word, in source order (top to bottom, then left to right).
    assert [w for w, _ in sorted(page, key=lambda item: (round(item[1][1]), item[1][0]))] == source
    assert overlapping(page) == []
    bottom = TOP + box_height
    inside = [(w, box) for w, box in page[:len(page) - len(after)]]
    assert [w for w, box in inside if box[3] > bottom] == []
    assert all(box[1] >= bottom for _, box in page[-len(after):])


def drawn_top(pdf):
    """The top of the one picture drawn, from the top of the page."""
    ((h, y),) = re.findall(rb"[\d.]+ 0 0 ([\d.]+) [\d.-]+ ([\d.-]+) cm\s*/\w+ Do", inflated_streams(pdf))
    return round(PAGE_HEIGHT - float(y) - float(h), 2)


@pytest.mark.parametrize("box, align, top", [
    ("height:80pt", "top", TOP),
    ("height:80pt", "middle", TOP + 30),
    ("height:80pt", "bottom", TOP + 60),
    ("height:80pt; box-sizing:border-box; padding:10pt", "bottom", TOP + 10 + 40),
    ("height:80pt; box-sizing:border-box; padding:10pt; border:5pt solid", "middle", TOP + 15 + 15),
], ids=["top", "middle", "bottom", "border_box_bottom", "border_box_middle"])
def test_a_box_of_one_picture_keeps_its_vertical_align(box, align, top, picture):
    html = f'<div style="{box}"><img src="{picture}" style="width:40pt; height:20pt; vertical-align:{align}"></div>'
    assert drawn_top(_vellora.PdfEngine().render_pdf(html, "")) == top


def test_a_run_that_wraps_takes_its_own_line_heights(picture, tmp_path):
    spans = "".join(f'<span style="display:inline-block; width:45pt">w{k}</span>' for k in range(9))
    html = (f'<div style="height:80pt; width:200pt"><img src="{picture}" style="width:40pt; height:12pt">'
            f'{spans}</div><p>after</p>')
    (page,) = words(_vellora.PdfEngine().render_pdf(html, ""), tmp_path)
    tops = sorted({round(box[1], 2) for w, box in page if w.startswith("w")})
    assert len(tops) == 3
    assert [round(b - a, 2) for a, b in zip(tops, tops[1:])] == [14.4, 14.4]
    assert overlapping(page) == []


def test_ten_thousand_pictures_in_a_fixed_height_box_cost_linear_time(picture):
    assert_linear(lambda n: f'<div style="height:80pt">{f"<img src={picture} style=width:10pt;height:10pt>" * n}</div>',
                  1_000, _vellora.PdfEngine())
