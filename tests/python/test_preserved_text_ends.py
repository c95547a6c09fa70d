"""A line feed that ends preserved text closes its last line and opens no empty line below it, as browsers draw it,
so a code box at a page's foot is as tall as without it and never leaves an empty piece for the next page. Only line
feeds, or very many of them, render in linear time on a bounded number of pages."""
import shutil

import pytest

import _vellora
from pdf_words import words_on_pages
from timing import assert_linear

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

SMALL = "@page { size: 300pt 300pt; margin: 20pt } pre { border: 1pt solid; padding: 12pt }"
FILLER = "<div style='height: 200pt'></div>"


def render(html):
    return _vellora.PdfEngine().render_pdf(html, SMALL)


def placed(html, tmp_path):
    """Per page, each word with its top."""
    return [[(w[0], w[2]) for w in page] for page in words_on_pages(render(html), tmp_path)]


@pytest.mark.parametrize("ending", ["\n", "\r\n"])
def test_a_code_box_at_the_foot_stays_whole_and_as_tall_as_without_its_line_feed(tmp_path, ending):
    html = FILLER + "<pre>$ npm org rm my-org{}</pre><p>AFTER</p>"
    pages = placed(html.format(ending), tmp_path)
    assert [w for w, _ in pages[0]] == ["$", "npm", "org", "rm", "my-org", "AFTER"]
    assert render(html.format(ending)) == render(html.format(""))


@pytest.mark.parametrize("text, same_as", [
    ("a\n\n", "a\nb"),  # one empty line kept below the text
    ("\n\n", "x"),      # the parser drops the first line feed; the second draws one empty line
    ("a\r\n\r\n", "a\nb"),
])
def test_a_text_keeps_the_lines_it_shows(tmp_path, text, same_as):
    def after_top(pre):
        return [top for page in placed(f"<pre>{pre}</pre><p>AFTER</p>", tmp_path) for w, top in page if w == "AFTER"]
    assert after_top(text) == after_top(same_as)


@pytest.mark.parametrize("make_html", [
    lambda n: "<pre>" + "\n" * n + "</pre><p>AFTER</p>",
    lambda n: "<pre>code\n" + "\n" * n + "</pre><p>AFTER</p>",
    lambda n: "<pre>code" + "\r\n" * n + "</pre><p>AFTER</p>",
], ids=["line_feeds", "text_then_line_feeds", "carriage_returns"])
def test_long_runs_of_line_feeds_render_in_linear_time_on_bounded_pages(tmp_path, make_html):
    assert_linear(make_html, 10_000, _vellora.PdfEngine(), SMALL)
    pages = placed(make_html(100_000), tmp_path)
    # 100,000 lines of about 15 pt, 260 pt a page
    assert len(pages) < 100_000 * 16 // 240
    assert [w for page in pages for w, _ in page][-1] == "AFTER"
