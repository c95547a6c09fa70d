"""Prints the SHA-256 of every output a set of renders gives: the examples, the benchmark documents, long documents,
PNG pages, every batch form, result dictionaries and the debug log. Run it on two builds and diff the outputs to
show that a change left the bytes alone:

    PYTHONPATH=build/Release python3 bench/output_hashes.py > after.txt
"""
import hashlib
import json
import os
import sys
import tempfile
from pathlib import Path

import _vellora

ROOT = Path(__file__).resolve().parent.parent
EXAMPLES = ROOT / "examples"
DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
DEJAVU_SERIF = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"

WORDS = ("layout engine page frame paragraph report quarterly figures were reviewed by the committee and found "
         "consistent with earlier estimates of growth").split()


def words(seed, n):
    return " ".join(WORDS[(seed * 7 + i * 3 + i // 5) % len(WORDS)] for i in range(n))


def report_html(sections=24, rows=2500):
    parts = ["<h1>Annual report</h1>"]
    for s in range(sections):
        parts.append(f"<h2>Section {s + 1}</h2><p>{words(s, 90)}</p><p>{words(s + 1, 70)}</p>"
                     f"<ul><li>{words(s, 6)}</li><li>{words(s + 2, 9)}</li></ul>")
    parts.append("<h2>Ledger</h2><table><thead><tr><th>Row</th><th>Account</th><th>Description</th>"
                 "<th>Amount</th></tr></thead><tbody>")
    for r in range(rows):
        parts.append(f"<tr><td>{r + 1}</td><td>{4000 + r % 97}</td><td>{words(r, 5)}</td>"
                     f"<td>{(r * 37) % 10000}.{r % 100:02d}</td></tr>")
    parts.append("</tbody></table>")
    return "".join(parts)


REPORT_CSS = ("body { font-family: Helvetica; font-size: 10pt; color: #222 } h1 { font-size: 20pt; color: #124 } "
              "h2 { font-size: 14pt; margin-top: 12pt } table { width: 100% } th { text-align: left; "
              "background: #dde } td, th { padding: 2pt 4pt }")


def prose_html(paragraphs=120):
    """Running text in a registered font: words repeating as prose does, kerning pairs, ligatures, accents, marks,
    punctuation, Greek, Cyrillic and Hebrew."""
    extra = ["AVAV", "Wave", "office", "ffi", "T.", "(x)", "1/2", "caf\u00e9", "e\u0301t", "\u03b1\u03b2\u03b3",
             "\u043c\u0438\u0440", "\u05e9\u05dc\u05d5\u05dd", "\u2014", "L\u2019", "na\u00efve"]
    parts = []
    for k in range(paragraphs):
        ws = words(k, 60).split()
        for j in range(0, len(ws), 7):
            ws[j] = extra[(k + j) % len(extra)]
        parts.append(f"<p>{' '.join(ws)}.</p>")
    return "".join(parts)


def invoice(i):
    rows = "".join(f"<tr><td>Item {r} of invoice {i}</td><td>{r * 3 + i}.50</td></tr>"
                   for r in range(10 + (i * 7) % 21))
    return f"<h1>Invoice {1000 + i}</h1><table>{rows}</table><p>Document {i} ends</p>"


def documents():
    """(name, html, css, engine options) of every single render."""
    ex = {n: ((EXAMPLES / f"{n}.html").read_text(), (EXAMPLES / f"{n}.css").read_text()) for n in ("invoice", "report")}
    paragraph = " ".join(words(k, 12) for k in range(300))
    return [
        ("example-invoice", *ex["invoice"], {}),
        ("example-invoice-dejavu", ex["invoice"][0], ex["invoice"][1].replace("Helvetica", "DejaVu Sans"),
         {"font_files": [DEJAVU]}),
        ("example-report", *ex["report"], {"footer_each": "Page {page} of {pages}"}),
        ("bench-report", report_html(), REPORT_CSS, {}),
        ("bench-report-dejavu", report_html(8, 600), REPORT_CSS.replace("Helvetica", "DejaVu Sans"),
         {"font_files": [DEJAVU]}),
        ("bench-report-lazy", report_html(6, 300), REPORT_CSS,
         {"footer_each": "Page {page} of {pages}", "layout_strategy": "lazy", "accept_lazy_layout_cost": True}),
        ("bench-report-tagged", report_html(6, 300), REPORT_CSS, {"pdf_profile": "tagged"}),
        ("prose-dejavu", prose_html(), "body { font-family: 'DejaVu Sans'; font-size: 10pt }",
         {"font_files": [DEJAVU]}),
        ("prose-dejavu-serif", prose_html(40), "body { font-family: 'DejaVu Serif' } p { font-size: 9pt }",
         {"font_files": [DEJAVU_SERIF]}),
        ("div-paragraphs", "<div>" + "".join(f"<p>{words(k, 9)}</p>" for k in range(2000)) + "</div>", "", {}),
        ("list-items", "<ul>" + "".join(f"<li>{words(k, 5)}</li>" for k in range(2000)) + "</ul>", "", {}),
        ("list-break-after", "<ul>" + "".join(f"<li>{k}</li>" for k in range(200)) + "</ul>",
         "li { break-after: page }", {}),
        ("long-paragraph", f"<p>{paragraph}</p>", "", {}),
        *long_paragraph_documents(),
        ("nested-divs", "<div>" * 3000 + "deep text" + "</div>" * 3000, "", {}),
        ("unclosed-li", "<ul>" + "<li>x" * 3000 + "</ul>", "", {}),
        ("unclosed-p", "<p>x" * 3000, "", {}),
        ("unclosed-td", "<table><tr>" + "<td>x" * 3000 + "</table>", "", {}),
        ("options", "<select>" + "<option>x" * 2000 + "</select>", "", {}),
        ("breaks", "a<br>" * 3000, "", {}),
        ("script", "<script>" + "<div>" * 3000 + "</script><p>after</p>", "", {}),
        ("svg-paths", "<svg width=100 height=100>" + '<path d="M0 0 L10 10"/>' * 3000 + "</svg>", "", {}),
        ("watermark-background", *ex["invoice"], {"watermark_text": "WM", "watermark_layer": "background"}),
        ("pdfa", ex["invoice"][0], ex["invoice"][1].replace("Helvetica", "DejaVu Sans"),
         {"pdf_profile": "pdfa2b", "font_files": [DEJAVU]}),
        ("pdfx", *ex["invoice"], {"pdf_profile": "pdfx4", "font_files": [DEJAVU],
                                  "watermark_text": "WM", "watermark_layer": "background"}),
    ]


def long_paragraph_documents():
    """Paragraphs carried across many pages: split fragments must draw what the whole paragraph would."""
    text = " ".join(words(k, 12) for k in range(900))
    inline = " ".join(f"{words(k, 5)} <b>{words(k + 1, 2)}</b> <i>{words(k + 2, 3)}</i> "
                      f"<span style='color: #a00; letter-spacing: 1pt'>{words(k, 2)}</span>" for k in range(300))
    spaced = "\n".join(words(k, 7 + k % 9) + "   " + "x" * (k % 60) for k in range(600))
    return [
        ("long-paragraph-justified", f"<p style='text-align: justify'>{text}</p>", "", {}),
        ("long-paragraph-centred", f"<p>{text}</p>", "p { text-align: center; orphans: 3; widows: 4 }", {}),
        ("long-paragraph-inline-styles", f"<p>{inline}</p>", "", {}),
        ("long-paragraph-in-div", f"<div style='padding: 6pt; border: 1pt solid #888'><p>{text}</p></div>", "", {}),
        ("long-paragraph-in-cell", f"<table><tr><td>{text}</td><td>side</td></tr></table>", "", {}),
        ("long-paragraph-in-cell-blocks", f"<table><tr><td><p>{text}</p><p>end</p></td><td>side</td></tr></table>",
         "", {}),
        ("long-paragraph-pre-wrap", f"<p>{spaced}</p>", "p { white-space: pre-wrap; word-break: break-all }", {}),
        ("long-paragraph-nowrap-ellipsis", f"<p>{spaced}</p>",
         "p { white-space: pre; text-overflow: ellipsis; overflow: hidden }", {}),
        ("long-paragraph-dejavu", f"<p>{text} {'x' * 400}</p>",
         "p { font-family: 'DejaVu Sans'; letter-spacing: 0.5pt; word-break: break-word }", {"font_files": [DEJAVU]}),
        ("long-paragraph-lazy", f"<p>{text}</p>", "",
         {"footer_each": "Page {page} of {pages}", "layout_strategy": "lazy", "accept_lazy_layout_cost": True}),
    ]


def digest(data):
    if isinstance(data, str):
        data = data.encode()
    return hashlib.sha256(data).hexdigest()


def without_timings(value):
    """A debug-log value with its measured times ("ms", "*_ms") left out: they differ from run to run."""
    if isinstance(value, dict):
        return {k: without_timings(v) for k, v in value.items() if k != "ms" and not k.endswith("_ms")}
    if isinstance(value, list):
        return [without_timings(v) for v in value]
    return value


def debug_log_digest(path):
    lines = path.read_text().splitlines()
    return digest("\n".join(json.dumps(without_timings(json.loads(line))) for line in lines))


def canonical(value):
    return json.dumps(value, sort_keys=False, default=repr, ensure_ascii=True)


def main():
    os.chdir(EXAMPLES)  # image sources are read relative to the working directory
    out = []
    with tempfile.TemporaryDirectory() as tmp:
        tmp = Path(tmp)
        for name, html, css, options in documents():
            try:
                engine = _vellora.PdfEngine(**options)
                out.append((name, digest(engine.render_pdf(html, css))))
            except Exception as e:  # an option the engine refuses still has a stable outcome
                out.append((name, "error: " + digest(f"{type(e).__name__}: {e}")))
        ex_html, ex_css = (EXAMPLES / "report.html").read_text(), (EXAMPLES / "report.css").read_text()
        engine = _vellora.PdfEngine(footer_each="Page {page} of {pages}")
        for k, png in enumerate(engine.render_image_pages(ex_html, ex_css, dpi=72)):
            out.append((f"png-report-{k + 1}", digest(png)))
        inv_html, inv_css = (EXAMPLES / "invoice.html").read_text(), (EXAMPLES / "invoice.css").read_text()
        inv_css = inv_css.replace("Helvetica", "DejaVu Sans")
        for k, png in enumerate(_vellora.PdfEngine(font_files=[DEJAVU]).render_image_pages(inv_html, inv_css)):
            out.append((f"png-invoice-dejavu-{k + 1}", digest(png)))

        docs = [invoice(i) for i in range(60)]
        css = "h1 { font-size: 16pt } td { padding: 2pt }"
        for mode in (None, "plan", "replay"):
            engine = _vellora.PdfEngine(jit_mode=mode) if mode else _vellora.PdfEngine()
            tag = mode or "off"
            jobs = [(h, css) for h in docs]
            out.append((f"batch-{tag}", digest(engine.render_pdf_batch(docs, css))))
            out.append((f"batch-parallel-{tag}", digest(engine.render_pdf_batch_parallel(docs, css))))
            out.append((f"batch-with-css-{tag}", digest(engine.render_pdf_batch_with_css(jobs))))
            for form, call in (
                ("to-file", lambda p: engine.render_pdf_batch_to_file(docs, css, p)),
                ("with-css-to-file", lambda p: engine.render_pdf_batch_with_css_to_file(jobs, p)),
                ("to-file-parallel", lambda p: engine.render_pdf_batch_to_file_parallel(docs, css, p)),
            ):
                target = tmp / f"{form}-{tag}.pdf"
                call(str(target))
                out.append((f"batch-{form}-{tag}", digest(target.read_bytes())))
            target = tmp / f"page-data-{tag}.pdf"
            result = engine.render_pdf_batch_to_file_parallel_with_page_data(docs, css, str(target))
            out.append((f"batch-page-data-{tag}", digest(target.read_bytes())))
            out.append((f"batch-page-data-result-{tag}", digest(canonical(result[1:]))))

        engine = _vellora.PdfEngine(paginated_context={"row": "count", "amount": "sum"})
        pdf, data = engine.render_pdf_with_page_data(ex_html, ex_css)
        out.append(("page-data-pdf", digest(pdf)))
        out.append(("page-data-dict", digest(canonical(data))))
        pdf, report = _vellora.PdfEngine().render_pdf_with_glyph_report("<p>caf\u00e9 \u4e2d</p>", "")
        out.append(("glyph-report-pdf", digest(pdf)))
        out.append(("glyph-report", digest(canonical(report))))

        log = tmp / "debug.log"
        _vellora.PdfEngine(debug=True, debug_out=str(log)).render_pdf(ex_html, ex_css)
        out.append(("debug-log", debug_log_digest(log)))
        log = tmp / "debug-long.log"
        long_text = " ".join(words(k, 12) for k in range(300))
        _vellora.PdfEngine(debug=True, debug_out=str(log)).render_pdf(f"<div><p>{long_text}</p></div>", "")
        out.append(("debug-log-long-paragraph", debug_log_digest(log)))
        for k, png in enumerate(_vellora.PdfEngine().render_image_pages(f"<p>{long_text}</p>", "", dpi=36)):
            out.append((f"png-long-paragraph-{k + 1}", digest(png)))
    width = max(len(name) for name, _ in out)
    for name, value in out:
        print(f"{name:<{width}}  {value}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
