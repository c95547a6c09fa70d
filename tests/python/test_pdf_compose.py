"""PDF inspection, stamping and composition from Python, on hand-written and tool-made PDFs."""
import os
import shutil
import subprocess
import zlib

import pytest

import _vellora

TOOLS = all(shutil.which(t) for t in ("qpdf", "pdftotext", "pdftocairo", "pdfinfo"))
needs_tools = pytest.mark.skipif(not TOOLS, reason="qpdf and poppler-utils are needed")


def hand_pdf(objects, version="1.4"):
    out = b"%PDF-" + version.encode() + b"\n"
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


def stream(entries, data):
    return b"<< " + entries + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def text_pdf(words, annots=b""):
    """One page per word, Helvetica on the Pages node."""
    n = len(words)
    kids = b" ".join(b"%d 0 R" % (4 + 2 * i) for i in range(n))
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [" + kids + b"] /Count %d /MediaBox [0 0 612 792] "
               b"/Resources << /Font << /F1 3 0 R >> >> >>" % n,
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    for i, w in enumerate(words):
        objects.append(b"<< /Type /Page /Parent 2 0 R /Contents %d 0 R %s >>" % (5 + 2 * i, annots))
        objects.append(stream(b"", b"BT /F1 14 Tf 72 %d Td (%s) Tj ET" % (700 - 40 * (i % 3), w.encode())))
    return hand_pdf(objects)


def write(tmp_path, name, data):
    path = tmp_path / name
    path.write_bytes(data)
    return str(path)


def cairo(tmp_path, name, words):
    src = write(tmp_path, "src_" + name, text_pdf(words))
    out = str(tmp_path / name)
    subprocess.run(["pdftocairo", "-pdf", src, out], check=True)
    return out


def page_text(path, page):
    return subprocess.run(["pdftotext", "-q", "-f", str(page), "-l", str(page), path, "-"],
                          check=True, capture_output=True, text=True).stdout


def check(path, pages):
    r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    assert r.returncode == 0, r.stdout + r.stderr
    info = subprocess.run(["pdfinfo", path], check=True, capture_output=True, text=True).stdout
    assert f"Pages:           {pages}\n" in info


def raises(exc, fn, *args, **kwargs):
    with pytest.raises(exc) as info:
        fn(*args, **kwargs)
    return str(info.value)


@needs_tools
def test_inspect_pdf_report(tmp_path):
    path = cairo(tmp_path, "two.pdf", ["One", "Two"])
    report = _vellora.inspect_pdf(path)
    assert list(report) == ["path", "pdf_version", "page_count", "encrypted", "file_size_bytes", "warnings",
                            "composition", "ok"]
    assert report["path"] == path
    assert report["page_count"] == 2
    assert report["file_size_bytes"] == os.path.getsize(path)
    assert report["warnings"] == []
    assert report["composition"] == {"supported": True, "issues": []}
    assert report["ok"] is True and report["encrypted"] is False

    enc = str(tmp_path / "enc.pdf")
    subprocess.run(["qpdf", "--encrypt", "", "o", "256", "--", path, enc], check=True)
    report = _vellora.inspect_pdf(enc)
    assert report["encrypted"] is True
    assert report["composition"] == {"supported": False, "issues": ["PDF_ENCRYPTED_UNSUPPORTED"]}
    assert report["ok"] is True

    empty = str(tmp_path / "empty.pdf")
    subprocess.run(["qpdf", "--empty", empty], check=True)
    report = _vellora.inspect_pdf(empty)
    assert report["page_count"] == 0
    assert report["composition"]["issues"] == ["PDF_EMPTY_OR_NO_PAGES"]


def test_inspect_pdf_failures(tmp_path):
    assert raises(ValueError, _vellora.inspect_pdf, str(tmp_path / "missing.pdf")) == \
        "PDF_IO_ERROR: No such file or directory (os error 2)"
    text = write(tmp_path, "t.txt", b"plain text\n")
    empty = write(tmp_path, "e.pdf", b"")
    for path in (text, empty):
        assert raises(ValueError, _vellora.inspect_pdf, path).startswith("PDF_PARSE_FAILED: ")
    fifo = str(tmp_path / "fifo")
    os.mkfifo(fifo)
    for path in (fifo, "/dev/zero", str(tmp_path)):
        assert raises(ValueError, _vellora.inspect_pdf, path) == "PDF_IO_ERROR: not a regular file"


@needs_tools
def test_inspect_template_catalog(tmp_path):
    good = cairo(tmp_path, "good.pdf", ["A", "B", "C"])
    enc = str(tmp_path / "enc.pdf")
    subprocess.run(["qpdf", "--encrypt", "", "o", "256", "--", good, enc], check=True)
    missing = str(tmp_path / "missing.pdf")
    assert raises(ValueError, _vellora.inspect_template_catalog, []) == "template catalog cannot be empty"
    assert raises(ValueError, _vellora.inspect_template_catalog, [("a", good), (" a ", missing)]) == \
        "duplicate template_id in template catalog: a"
    assert raises(ValueError, _vellora.inspect_template_catalog, [("  ", good)]) == \
        "template catalog item 0 has empty template_id"
    assert raises(ValueError, _vellora.inspect_template_catalog, [("a", " ")]) == \
        "template catalog item 0 has empty pdf_path"
    assert raises(TypeError, _vellora.inspect_template_catalog, "ab") == \
        "argument 'templates': Can't extract `str` to `Vec`"
    result = _vellora.inspect_template_catalog([(" g ", " " + good + " "), ("e", enc)])
    assert list(result) == ["ok", "templates", "metrics"]
    assert result["metrics"] == {"templates": 2, "compatible_templates": 1, "incompatible_templates": 1,
                                 "total_template_pages": 6}
    first = result["templates"][0]
    assert list(first) == ["template_id", "path", "pdf_version", "page_count", "encrypted", "file_size_bytes",
                           "warnings", "composition"]
    assert first["template_id"] == "g" and first["path"] == good


@needs_tools
def test_stamp(tmp_path):
    tpl = cairo(tmp_path, "tpl.pdf", ["TemplateA", "TemplateB", "TemplateC"])
    ovl = write(tmp_path, "ovl.pdf", text_pdf(["OverlayA", "OverlayB", "OverlayC"]))
    out = str(tmp_path / "new" / "dir" / "out.pdf")
    assert _vellora.finalize_stamp_pdf(tpl, ovl, out) == {"ok": True, "pages_written": 3}
    check(out, 3)
    for page, words in enumerate([("TemplateA", "OverlayA"), ("TemplateC", "OverlayC")], start=1):
        text = page_text(out, 1 if page == 1 else 3)
        assert all(w in text for w in words), text

    assert _vellora.finalize_stamp_pdf(tpl, ovl, out, page_map=[(0, 1), (0, 0)], dx=10, dy=-2.5) == \
        {"ok": True, "pages_written": 2}
    assert _vellora.finalize_stamp_pdf(tpl, ovl, out, page_map=[]) == {"ok": True, "pages_written": 0}


@needs_tools
def test_stamp_errors(tmp_path):
    tpl = write(tmp_path, "tpl.pdf", text_pdf(["A", "B", "C"]))
    ovl = write(tmp_path, "ovl.pdf", text_pdf(["X", "Y"]))
    out = str(tmp_path / "sub" / "out.pdf")
    cases = [
        ((tpl, ovl, out), {}, "invalid configuration: template/overlay page count mismatch without explicit page "
                              "map (template=3, overlay=2)"),
        ((tpl, ovl, out), {"page_map": [(5, 0)]},
         "invalid configuration: page_map item 0 template index out of range: 5 (allowed 0..2)"),
        ((str(tmp_path / "nope.pdf"), ovl, out), {},
         "invalid configuration: pdf compose error: No such file or directory (os error 2)"),
        (("/dev/zero", ovl, out), {}, "invalid configuration: pdf compose error: not a regular file"),
        ((str(tmp_path / "nope.pdf"), ovl, out), {"dx": float("nan")},
         "invalid configuration: dx and dy must be finite"),
    ]
    for args, kwargs, text in cases:
        assert raises(ValueError, _vellora.finalize_stamp_pdf, *args, **kwargs) == text
        assert not os.path.exists(str(tmp_path / "sub"))
    assert raises(TypeError, _vellora.finalize_stamp_pdf, tpl, ovl, out, page_map="ab") == \
        "argument 'page_map': Can't extract `str` to `Vec`"
    assert raises(OverflowError, _vellora.finalize_stamp_pdf, tpl, ovl, out, page_map=[(-1, 0)]) == \
        "can't convert negative int to unsigned"


@needs_tools
def test_stamp_over_an_input_matches_a_fresh_write(tmp_path):
    tpl = write(tmp_path, "tpl.pdf", text_pdf(["A"]))
    ovl = write(tmp_path, "ovl.pdf", text_pdf(["X"]))
    fresh = str(tmp_path / "fresh.pdf")
    _vellora.finalize_stamp_pdf(tpl, ovl, fresh, dx=0.1)
    _vellora.finalize_stamp_pdf(tpl, ovl, tpl, dx=0.1)
    assert open(tpl, "rb").read() == open(fresh, "rb").read()


@needs_tools
def test_compose(tmp_path):
    a = cairo(tmp_path, "a.pdf", ["AlphaZero", "AlphaOne"])
    b = write(tmp_path, "b.pdf", text_pdf(["BravoZero"]))
    ovl = write(tmp_path, "ovl.pdf", text_pdf(["OverZero", "OverOne", "OverTwo"]))
    out = str(tmp_path / "out.pdf")
    plan = [("A", 0, 0, 0, 0), ("B", 0, 1, 0, 0), ("A", 1, 2, 5, -5)]
    result = _vellora.finalize_compose_pdf([("A", a), ("B", b)], plan, ovl, out)
    assert result == {"ok": True, "pages_written": 3, "annotation_mode": "link_only"}
    assert open(out, "rb").read(8) == b"%PDF-1.7"
    check(out, 3)
    for page, words in enumerate([("AlphaZero", "OverZero"), ("BravoZero", "OverOne"), ("AlphaOne", "OverTwo")], 1):
        text = page_text(out, page)
        assert all(w in text for w in words), text
    assert _vellora.finalize_compose_pdf([("A", a)], [("A", 0, 0, 0, 0)], ovl, out,
                                         annotation_mode=" Link-Only ")["annotation_mode"] == "link_only"
    assert _vellora.finalize_compose_pdf([("A", a)], [("A", 0, 0, 0, 0)], ovl, out,
                                         annotation_mode="WIDGETS")["annotation_mode"] == "carry_widgets"
    assert _vellora.finalize_compose_pdf([("A", a)], [("A", 0, 0, 0, 0)], ovl, out,
                                         annotation_mode="off")["annotation_mode"] == "none"


@needs_tools
def test_compose_errors(tmp_path):
    a = write(tmp_path, "a.pdf", text_pdf(["A0", "A1"]))
    ovl = write(tmp_path, "ovl.pdf", text_pdf(["O0"]))
    missing = str(tmp_path / "missing.pdf")
    out = str(tmp_path / "out.pdf")
    p = [("A", 0, 0, 0, 0)]
    cases = [
        (([("A", a)], p, missing, out), {"annotation_mode": "links"},
         "annotation_mode must be one of: link_only, none, carry_widgets"),
        (([("A", a)], [], ovl, out), {}, "invalid configuration: compose plan cannot be empty"),
        (([], p, ovl, out), {}, "invalid configuration: template catalog cannot be empty"),
        (([("A", a)], [("a", 0, 0, 0, 0)], ovl, out), {},
         "invalid configuration: plan item 0 references unknown template_id: a"),
        (([("A", a)], [("A", 0, 0, 0, 0), ("A", 2, 0, 0, 0)], ovl, out), {},
         "invalid configuration: plan item 1 template_page out of range: 2 (allowed 0..1)"),
        (([("   ", a)], p, ovl, out), {}, "invalid configuration: template_id cannot be empty"),
        (([("a", a), ("a", ovl)], p, ovl, out), {}, "invalid configuration: duplicate template_id in catalog: a"),
        (([(" A ", a)], p, ovl, out), {}, "invalid configuration: plan item 0 references unknown template_id: A"),
    ]
    for args, kwargs, text in cases:
        assert raises(ValueError, _vellora.finalize_compose_pdf, *args, **kwargs) == text
        assert not os.path.exists(out)
    assert raises(TypeError, _vellora.finalize_compose_pdf, "ab", p, ovl, out) == \
        "argument 'templates': Can't extract `str` to `Vec`"
    assert raises(TypeError, _vellora.finalize_compose_pdf, [("A", a)], "ab", ovl, out) == \
        "argument 'plan': Can't extract `str` to `Vec`"
    assert raises(ValueError, _vellora.finalize_compose_pdf, [("A", a)], [("A", 0, 0)], ovl, out) == \
        "expected tuple of length 5, but got tuple of length 3"


@needs_tools
def test_compose_carries_links(tmp_path):
    link = b"/Annots [<< /Type /Annot /Subtype /Link /Rect [72 690 200 710] /A << /S /URI /URI (https://x.org) >> >>]"
    tpl = write(tmp_path, "links.pdf", text_pdf(["Linked"], annots=link))
    ovl = write(tmp_path, "ovl.pdf", text_pdf(["Over"]))
    out = str(tmp_path / "out.pdf")
    _vellora.finalize_compose_pdf([("t", tpl)], [("t", 0, 0, 0, 0)], ovl, out)
    check(out, 1)
    pages = subprocess.run(["qpdf", "--show-pages", out], check=True, capture_output=True, text=True).stdout
    page_id = pages.split("page 1: ")[1].split()[0]
    page = subprocess.run(["qpdf", "--show-object=" + page_id, out], check=True, capture_output=True,
                          text=True).stdout
    assert "/Annots" in page, page
