"""A `pre` lays its text out in its computed white-space mode: styled `pre-wrap` or `break-spaces` it wraps at
spaces inside the frame, as a `div` of that mode does; an unstyled `pre` is unchanged. Only an HTML `wbr` is a
break point: in MathML and SVG a `wbr` is an ordinary element whose text is kept. Read back with pdftotext -bbox."""
import shutil
import time

import pytest

import _vellora
from pdf_words import words, words_on_pages
from timing import assert_linear, render_seconds

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")

PAGE = ("@page { size: 300pt 600pt; margin: 20pt } body { font-family: Helvetica; font-size: 10pt }"
        " pre, div { margin: 0 } table { border-spacing: 0 } td { padding: 0 }")
LEFT = 20.0
LINE = ("GET /v1/invoices?status=open for cus_8213 returned  200 with a body of forty two invoices, "
        "each holding its lines, taxes, totals and the address typed by the customer")
MODES = ["pre", "pre-wrap", "break-spaces", "normal", "pre-line", "nowrap"]
WRAPPING = {"pre-wrap", "break-spaces", "normal", "pre-line"}
# Where the text may reach: the page's frame, or a 200 pt cell.
PLACES = {
    "page": ("{}", 280.0),
    "cell": ("<table style='width: 200pt'><tr><td>{}</td></tr></table>", 220.0),
}


def render(html, css=""):
    return _vellora.PdfEngine().render_pdf(html, PAGE + css)


def element(tag, mode, how, text=LINE):
    if how == "attribute":
        return f"<{tag} style='white-space: {mode}'>{text}</{tag}>", ""
    return f"<{tag}>{text}</{tag}>", f"{tag} {{ white-space: {mode} }}"


@pytest.mark.parametrize("place", PLACES)
@pytest.mark.parametrize("how", ["sheet", "attribute"])
@pytest.mark.parametrize("mode", MODES)
def test_a_pre_draws_the_lines_of_a_div_of_its_mode(tmp_path, mode, how, place):
    frame, right = PLACES[place]
    drawn = {}
    for tag in ("pre", "div"):
        html, css = element(tag, mode, how)
        drawn[tag] = words(render(frame.format(html), css), tmp_path)
    assert drawn["pre"] == drawn["div"]
    if mode in WRAPPING:
        # Every word once, whole, in order, inside the frame, over several lines.
        assert [w[0] for w in drawn["pre"]] == LINE.split()
        assert all(LEFT - 0.01 <= w[1] and w[3] <= right + 0.01 for w in drawn["pre"]), drawn["pre"]
        assert len({round(w[2], 1) for w in drawn["pre"]}) > 2


def test_a_pre_left_at_pre_renders_as_before():
    html = f"<pre>{LINE}\n  indented\tand tabbed\n</pre><pre><code>{LINE}</code></pre>"
    unstyled = render(html)
    assert render(html, "pre { white-space: pre }") == unstyled
    assert render(html, "code { white-space: pre } pre code { white-space: nowrap }") == unstyled
    assert render(html.replace("<pre>", "<pre style='white-space: pre'>")) == unstyled


@pytest.mark.parametrize("css", ["pre code { white-space: pre-wrap }", "pre { white-space: pre-wrap }",
                                 "code { white-space: break-spaces }"])
@pytest.mark.parametrize("place", PLACES)
def test_a_code_block_wraps_when_its_pre_or_code_is_styled_to(tmp_path, css, place):
    frame, right = PLACES[place]
    found = words(render(frame.format(f"<pre>\n<code>{LINE}</code>\n</pre>"), css), tmp_path)
    assert [w[0] for w in found] == LINE.split()
    assert all(LEFT - 0.01 <= w[1] and w[3] <= right + 0.01 for w in found), found
    div = words(render(frame.format(f"<div style='white-space: pre-wrap'>{LINE}</div>")), tmp_path)
    assert found == div


def test_a_wrapping_pre_keeps_its_tabs_line_feeds_and_no_empty_last_line(tmp_path):
    text = "a\tb\nabcdefghi\tc\n"

    def drawn(css):
        found = words(render(f"<pre>{text}</pre><p>after</p>", "body { font-family: Courier }" + css), tmp_path)
        return sorted(found, key=lambda w: (w[2], w[1]))

    found = drawn("pre { white-space: pre-wrap }")
    assert [w[0] for w in found] == ["a", "b", "abcdefghi", "c", "after"]
    # Courier at 10 pt: 6 pt a column; b at column 8, c at 16.
    assert found[1][1] == pytest.approx(LEFT + 48, abs=0.1)
    assert found[3][1] == pytest.approx(LEFT + 96, abs=0.1)
    # The last line feed draws no empty line: "after" follows right below, as after a plain pre.
    assert found[-1][2] == pytest.approx(found[-2][2] + 12, abs=0.01)
    assert found == drawn("")


# Foreign wbr shapes, and the same with another foreign element in its place: what a wbr there drew before it
# became a break point.
FOREIGN = [
    ("<p>a<math><wbr>x</wbr></math>b</p>", "axb"),
    ("<p><math><mi>a</mi><mo>+</mo><wbr><mi>b</mi><mo>+</mo><mi>c</mi></math></p>", "a+b+c"),
    ("<pre>a<math><wbr>x</wbr></math>b</pre>", "axb"),
    # A picture in a paragraph draws none of the loose text inside it.
    ("<p>a<svg width='8' height='8'><wbr>x</wbr></svg>b</p>", "ab"),
    ("<pre>a<svg><wbr>x</wbr></svg>b</pre>", "axb"),
    ("<pre><svg><text>a</text><wbr><text>b</text></svg></pre>", "ab"),
]


@pytest.mark.parametrize("html, text", FOREIGN)
def test_a_foreign_wbr_keeps_its_content(tmp_path, html, text):
    pdf = render(html)
    assert pdf == render(html.replace("wbr>", "mrow>"))
    assert "".join(w[0] for w in words(pdf, tmp_path)) == text


def test_an_html_wbr_beside_a_foreign_one_is_still_a_break_point(tmp_path):
    parts = ["AveryVeryLongIdentifierName", "ThatKeepsGoingAndGoing", "UntilTheLineEnds"]
    html = f"<div style='width: 150pt'>{'<wbr>'.join(parts)}<math><wbr>Here</wbr></math></div>"
    assert [w[0] for w in words(render(html), tmp_path)] == parts[:-1] + [parts[-1] + "Here"]


def numbered(n, template):
    return "".join(template.format(i=i) for i in range(n))


@pytest.mark.parametrize("mode", MODES)
def test_a_pre_of_a_hundred_thousand_lines_keeps_every_word(tmp_path, mode):
    html = f"<pre style='white-space: {mode}'>" + numbered(100000, "w{i}  x\n") + "</pre>"
    found = [w[0] for page in words_on_pages(render(html), tmp_path) for w in page]
    expected = numbered(100000, "w{i} x ").split()
    if mode == "nowrap":
        # One line running off the page: the words on it are each there once, in order.
        expected = expected[:len(found)]
        assert len(found) > 10
    assert found == expected


@pytest.mark.parametrize("html", [
    "<pre style='white-space: pre-wrap'>" + numbered(10000, "<span>w{i}</span> ") + "</pre>",
    "<pre><code style='white-space: pre-wrap'>" + numbered(150000, "w{i} ") + "</code></pre>",
    "<p>a <math>" + numbered(10000, "<mi>w{i}</mi> <wbr>") + "</math> b</p>",
    "<pre>a\n<svg>" + numbered(10000, "<text>w{i}</text>\n<wbr>") + "</svg>b</pre>",
], ids=["pre_of_spans", "code_of_a_megabyte", "wbr_in_math", "wbr_in_svg"])
def test_hostile_shapes_keep_every_word_once(tmp_path, html):
    found = [w[0] for page in words_on_pages(render(html), tmp_path) for w in page]
    if "math" in html or "svg" in html:
        assert found == ["a"] + [f"w{i}" for i in range(10000)] + ["b"]
    else:
        assert found == [f"w{i}" for i in range(150000 if "code" in html else 10000)]


@pytest.mark.parametrize("make_html", [
    lambda n: "<pre style='white-space: normal'>" + "word of a line\n" * n + "</pre>",
    lambda n: "<pre style='white-space: pre-line'>" + "word of a line\n" * n + "</pre>",
    lambda n: "<pre style='white-space: break-spaces'>" + "word of a line\n" * n + "</pre>",
    lambda n: "<pre><code style='white-space: pre-wrap'>" + "word of a line " * n + "</code></pre>",
    lambda n: "<p>a<math>" + "<mi>x</mi> <wbr>" * (n // 10) + "</math>b</p>",
    lambda n: "<pre>a<svg>" + "<text>x</text> <wbr>" * (n // 10) + "</svg>b</pre>",
], ids=["normal", "pre_line", "break_spaces", "one_code", "wbr_in_math", "wbr_in_svg"])
def test_hostile_pre_shapes_render_in_linear_time(make_html):
    assert_linear(make_html, 10000, _vellora.PdfEngine(), scale=10)


def test_a_long_wrapping_pre_grows_linearly_per_doubling():
    engine = _vellora.PdfEngine()

    def seconds(n):
        return render_seconds(engine, "<pre style='white-space: pre-wrap'>" + "a line of code  x\n" * n + "</pre>")

    times = [seconds(n) for n in (40000, 80000, 160000)]
    for small, large in zip(times, times[1:]):
        assert large < 2.1 * small + 0.3, times
