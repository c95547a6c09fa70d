"""Words of a PDF as pdftotext -bbox places them: (text, x_min, y_min, x_max, y_max) in points."""
import re
import subprocess

WORD = re.compile(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>')


def words_on_pages(pdf, tmp_path):
    """Per page, the list of (text, xMin, yMin, xMax, yMax) of its words."""
    path = tmp_path / "out.pdf"
    path.write_bytes(pdf)
    out = subprocess.run(["pdftotext", "-bbox", str(path), "-"], check=True, capture_output=True, text=True).stdout
    return [[(w, float(a), float(b), float(c), float(d)) for a, b, c, d, w in WORD.findall(page)]
            for page in out.split("<page ")[1:]]


def words(pdf, tmp_path):
    """Every word of every page, in order."""
    return [w for page in words_on_pages(pdf, tmp_path) for w in page]
