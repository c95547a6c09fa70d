"""A family stack of names that are neither registered nor standard prints in the Helvetica face of the text's
weight and slant, exactly as the same text under sans-serif, however the stack reaches the style."""
import os
import re

import pytest

import _vellora
from pdf_streams import inflated_streams
from timing import assert_linear

MONO = os.path.join(os.path.dirname(__file__), "..", "fixtures", "fonts", "DejaVuSansMono.ttf")

# Unknown stacks, serif-sounding ones included: none of them names a generic.
UNKNOWN = {"arial": "Arial", "two_names": '"Segoe UI", Roboto', "serif_sounding": '"Times New Roman"'}
FACES = {
    "700": ("font-weight: 700", "Helvetica-Bold"),
    "600": ("font-weight: 600", "Helvetica-Bold"),
    "500": ("font-weight: 500", "Helvetica"),
    "italic": ("font-style: italic", "Helvetica-Oblique"),
    "oblique": ("font-style: oblique", "Helvetica-Oblique"),
    "700_italic": ("font-weight: 700; font-style: italic", "Helvetica-BoldOblique"),
}
# A registered font the stacks do not name changes nothing.
ENGINES = {"no_fonts": {}, "unnamed_font_registered": {"font_files": [MONO]}}

# Bold heading, header and data cells, list item, emphasised block and a right-aligned bold line.
DOC = ("<h1>Quarterly report</h1>"
       "<table><tr><th>Item</th><th>Price</th></tr><tr><td class=b>Total</td><td>7.70</td></tr></table>"
       "<ul><li>First point</li><li>Second point</li></ul>"
       "<em>An emphasised block of text</em><p class=r>Amount due 1,234.56</p>")
DOC_CSS = ("h1, th, td.b, li { font-weight: bold } em { display: block; font-style: italic } "
           ".r { text-align: right; font-weight: bold } ")


def base_fonts(pdf):
    return sorted(set(re.findall(rb"/Type /Font /Subtype /Type1 /BaseFont /([^\s/>]+)", inflated_streams(pdf))))


@pytest.mark.parametrize("options", ENGINES.values(), ids=ENGINES.keys())
@pytest.mark.parametrize("style, face", FACES.values(), ids=FACES.keys())
@pytest.mark.parametrize("family", UNKNOWN.values(), ids=UNKNOWN.keys())
def test_text_prints_in_the_helvetica_face_of_its_weight_and_slant(family, style, face, options):
    pdf = _vellora.PdfEngine(**options).render_pdf("<p>Hamburgefonstiv</p>", f"p {{ font-family: {family}; {style} }}")
    assert base_fonts(pdf) == [face.encode()]


FAMILY_RULES = {
    "plain": "body { font-family: Arial }",
    "through_var": ":root { --f: Arial } body { font-family: var(--f) }",
    "generic_last": "body { font-family: Arial, sans-serif }",
}


@pytest.mark.parametrize("rule", FAMILY_RULES.values(), ids=FAMILY_RULES.keys())
def test_document_prints_as_under_sans_serif(rule):
    engine = _vellora.PdfEngine()
    sans = DOC_CSS + "body { font-family: sans-serif }"
    pdf = engine.render_pdf(DOC, DOC_CSS + rule)
    assert base_fonts(pdf) == [b"Helvetica", b"Helvetica-Bold", b"Helvetica-Oblique"]
    assert pdf == engine.render_pdf(DOC, sans)
    assert engine.render_image_pages(DOC, DOC_CSS + rule, dpi=36) == engine.render_image_pages(DOC, sans, dpi=36)


def test_font_trace_names_the_face_drawn():
    trace = _vellora.PdfEngine().export_render_time_font_resolution_trace(
        "<h1>Title</h1>", "body { font-family: Arial } h1 { font-weight: bold }")
    (entry,) = trace["fonts"]
    assert (entry["requested_name"], entry["resolved_name"], entry["fallback_reason"]) == (
        "Arial", "Helvetica-Bold", "unregistered_primary_fallback")
    assert (entry["pdf_target"]["resolved_name"], entry["pdf_target"]["outcome"]) == (
        "Helvetica-Bold", "base14_fallback")


def test_long_unknown_stack_at_every_weight_is_linear():
    css = "body { font-family: " + ", ".join(f'"Unknown Face {i}"' for i in range(100)) + " } p { font-style: italic }"

    def doc(n):
        return "".join(f'<p style="font-weight: {w % 1000 + 1}">weight {w % 1000 + 1}</p>' for w in range(n))

    engine = _vellora.PdfEngine()
    assert base_fonts(engine.render_pdf(doc(1000), css)) == [b"Helvetica-BoldOblique", b"Helvetica-Oblique"]
    assert_linear(doc, 100, engine, css)
