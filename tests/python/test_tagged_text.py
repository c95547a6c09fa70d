"""Tagged output tags every text it draws: text that a box holds directly is a paragraph of the structure, and what
repeats on every page (text and HTML headers, the footer) is marked as a pagination artifact. The content streams are
read back to check the marks around text drawn through forms, which the render-time trace does not look into."""
import re
import zlib
from pathlib import Path

import pytest

import _vellora
from timing import assert_linear

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"
# Block boxes the story builds from a tag: the generic containers and the tags a browser shows as blocks.
GENERIC = ["div", "nav", "main", "aside", "header", "footer", "section", "article", "blockquote", "address", "center",
           "details", "fieldset", "figcaption", "figure", "form", "hgroup", "legend", "search", "summary"]
THREE_PAGES = "<p>one</p><p style='break-before: page'>two</p><p style='break-before: page'>three</p>"


@pytest.fixture(scope="module")
def tagged():
    return _vellora.PdfEngine(pdf_profile="tagged")


def structure(engine, html, css=""):
    trace = engine.export_render_time_structure_trace(html, css)
    assert trace["summary"]["tag_balance_ok"]
    return trace


@pytest.mark.parametrize("html, text", [
    ("<div>Plain</div>", "Plain"),
    ("<center>Alpha</center>", "Alpha"),
    ("<summary>More</summary>", "More"),
    ("<figcaption>Fig. 1</figcaption>", "Fig. 1"),
])
def test_an_inline_only_block_is_a_paragraph(tagged, html, text):
    trace = structure(tagged, html)
    assert trace["token_counts"] == {"P": 1}
    assert trace["summary"]["untagged_text_draw_count"] == 0
    assert trace["summary"]["tagged_text_draw_count"] == 1
    # The paragraph's marked content holds the text.
    streams = content_streams(tagged.render_pdf(html, ""))
    assert [(marks, shown) for marks, shown in shows(streams["pages"][0]) if text in shown] == [(["P"], text)]


@pytest.mark.parametrize("html, css", [
    ("".join(f"<{t}>in {t}</{t}>" for t in GENERIC), ""),
    ("<dl><dt>Term</dt><dd>Meaning</dd></dl><dl>inline list</dl>", ""),
    ("<div style='display: flex'><div>a</div><span>b</span>c<p>d</p></div>", ""),
    ("<div style='display: grid; grid-template-columns: 1fr 1fr'><div>a</div><section>b</section>c</div>", ""),
    ("<p>before <span style='display: inline-block'>boxed</span> after</p>"
     "<div><span style='display: inline-block'>alone</span></div>", ""),
    ("<div class=a><p>x</p></div><ul class=a><li>y</li></ul>",
     ".a::before { content: 'Before' } .a::after { content: 'After' }"),
    ("<div style='position: absolute; top: 10pt'>placed</div><div style='position: relative'>moved</div>", ""),
], ids=["generic_kinds", "definition_lists", "flex_items", "grid_items", "inline_blocks", "generated_text",
        "positioned"])
def test_no_text_is_drawn_outside_the_structure(tagged, html, css):
    summary = structure(tagged, html, css)["summary"]
    assert summary["untagged_text_draw_count"] == 0
    assert summary["tagged_text_draw_count"] > 0


@pytest.mark.parametrize("name", ["invoice", "report"])
def test_the_examples_draw_no_untagged_text(tagged, name):
    html, css = (EXAMPLES / f"{name}.html").read_text(), (EXAMPLES / f"{name}.css").read_text()
    summary = structure(tagged, html, css)["summary"]
    assert summary["untagged_text_draw_count"] == 0


def test_untagged_output_is_unchanged_by_the_roles():
    html = "".join(f"<{t}>in {t}</{t}>" for t in GENERIC) + "<div class=a><p>x</p></div>"
    css = ".a::before { content: 'Before' }"
    plain = _vellora.PdfEngine().render_pdf(html, css)
    assert b"/StructTreeRoot" not in plain and b"BDC" not in b"".join(content_streams(plain)["pages"])


# ---- headers and footers ---------------------------------------------------------------------------------------

HEADERS = {
    "text": dict(header_each="Head {page}", header_first="Head {page}", footer_each="Foot {page} of {pages}"),
    "html": dict(header_html_each="<div>Top {page}</div><p>of {pages}</p>", header_html_first="<div>Top 1</div>",
                 header_html_width=400, header_html_height=40, footer_each="Foot {page} of {pages}"),
}


@pytest.mark.parametrize("kind", HEADERS)
def test_headers_and_footers_are_pagination_artifacts(kind):
    engine = _vellora.PdfEngine(pdf_profile="tagged", **HEADERS[kind])
    streams = content_streams(engine.render_pdf(THREE_PAGES, ""))
    assert len(streams["pages"]) == 3
    for number, page in enumerate(streams["pages"], start=1):
        drawn = shows(page)
        # The page's own text is tagged, every other text and every form drawn is inside a marked artifact.
        assert [marks for marks, shown in drawn if shown in ("one", "two", "three")] == [["P"]]
        repeated = [(marks, shown) for marks, shown in drawn if shown not in ("one", "two", "three")]
        assert repeated and all(marks and marks[0].startswith("Artifact") for marks, _ in repeated)
        foot = [marks for marks, shown in repeated if shown == f"Foot {number} of 3"]
        assert foot == [["Artifact/Pagination/Footer"]]
        if kind == "text":
            assert [marks for marks, shown in repeated if shown == f"Head {number}"] == [["Artifact/Pagination/Header"]]
        else:
            assert [marks for marks, shown in repeated if shown.startswith("Do ")] == [["Artifact/Pagination/Header"]]
    if kind == "html":
        # The header's text lives in the forms the artifacts draw.
        texts = {shown for form in streams["forms"] for _, shown in shows(form)}
        assert {"Top 1", "Top 2", "Top 3", "of 3"} <= texts


@pytest.mark.parametrize("kind", HEADERS)
def test_untagged_output_draws_headers_and_footers_unmarked(kind):
    streams = content_streams(_vellora.PdfEngine(**HEADERS[kind]).render_pdf(THREE_PAGES, ""))
    assert all(marks == [] for page in streams["pages"] for marks, _ in shows(page))


def test_a_visual_watermark_stays_unmarked_in_tagged_output():
    engine = _vellora.PdfEngine(pdf_profile="tagged", watermark_text="DRAFT", watermark_semantics="visual")
    page = content_streams(engine.render_pdf("<p>x</p>", ""))["pages"][0]
    assert [marks for marks, shown in shows(page) if shown == "DRAFT"] == [[]]


# ---- bad input ---------------------------------------------------------------------------------------------------

def test_ten_thousand_inline_only_divs_are_tagged_in_linear_time(tagged):
    make = lambda n: "".join(f"<div>w{i}</div>" for i in range(n))
    assert_linear(make, 1_000, tagged)
    n = 10_000
    trace = structure(tagged, make(n))
    assert trace["token_counts"] == {"P": n}
    assert trace["summary"]["untagged_text_draw_count"] == 0
    shown = [text for page in content_streams(tagged.render_pdf(make(n), ""))["pages"] for _, text in shows(page)]
    assert shown == [f"w{i}" for i in range(n)]


# ---- reading the content streams ---------------------------------------------------------------------------------

OBJECT = re.compile(rb"(\d+) 0 obj\s*(<<(?:(?!endobj).)*?>>)\s*stream\r?\n", re.S)


def content_streams(pdf):
    """{"pages": the page content streams in page order, "forms": the form XObject streams}, inflated."""
    streams = {}
    for m in OBJECT.finditer(pdf):
        head = m.group(2)
        length = int(re.search(rb"/Length (\d+)", head).group(1))
        data = pdf[m.end():m.end() + length]
        streams[int(m.group(1))] = (head, zlib.decompress(data) if b"/FlateDecode" in head else data)
    pages = []
    for m in re.finditer(rb"/Type /Page\b(?!s).*?/Contents (?:(\d+) 0 R|\[([^\]]*)\])", pdf, re.S):
        refs = [int(m.group(1))] if m.group(1) else [int(r) for r in re.findall(rb"(\d+) 0 R", m.group(2))]
        pages.append(b"\n".join(streams[r][1] for r in refs))
    forms = [data for head, data in streams.values() if b"/Subtype /Form" in head]
    return {"pages": pages, "forms": forms}


TOKEN = re.compile(rb"\((?:\\.|[^\\)])*\)|<<|>>|<[0-9A-Fa-f\s]*>|/[^\s/\[\]()<>{}%]+|\[|\]|[^\s/\[\]()<>{}%]+")


def unescape(literal):
    return re.sub(rb"\\(.)", rb"\1", literal[1:-1]).decode("latin-1")


def shows(stream):
    """(open marks, text) of every text shown and every form drawn ("Do /Name"), in stream order. A mark reads as
    its tag, or "Artifact" followed by the type and subtype of its properties ("Artifact/Pagination/Header")."""
    out, marks, operands, text = [], [], [], None
    for token in TOKEN.findall(stream):
        word = token.decode("latin-1")
        if word in ("BDC", "BMC"):
            tag = operands[0][1:]
            if tag == "Artifact":
                dict_text = " ".join(operands[1:])
                tag += "".join("/" + v for v in re.findall(r"/(?:Type|Subtype) /(\w+)", dict_text))
            marks.append(tag)
        elif word == "EMC":
            marks.pop()
        elif word == "BT":
            text = []
        elif word == "ET":
            out.append((list(marks), "".join(text)))
            text = None
        elif word in ("Tj", "TJ", "'", '"'):
            text.extend(unescape(o.encode("latin-1")) for o in operands if o.startswith("("))
        elif word == "Do":
            out.append((list(marks), "Do " + operands[-1]))
        elif re.fullmatch(r"[A-Za-z*]+", word) and word not in ("true", "false", "null"):
            pass
        else:
            operands.append(word)
            continue
        operands = []
    assert marks == [], "unbalanced marked content"
    return out
