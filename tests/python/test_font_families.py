"""A family name draws with the family's regular face whatever order its files are registered in; weight and
slant still find their own faces."""
import pathlib
import re
import shutil
import subprocess

import pytest

from _vellora import PdfEngine

DEJAVU = pathlib.Path("/usr/share/fonts/truetype/dejavu")
FACES = {name: DEJAVU / f"{name}.ttf" for name in ("DejaVuSans", "DejaVuSans-Bold", "DejaVuSans-Oblique")}
pytestmark = [
    pytest.mark.skipif(not all(p.exists() for p in FACES.values()), reason="needs fonts-dejavu-core"),
    pytest.mark.skipif(shutil.which("pdffonts") is None, reason="needs poppler-utils"),
]

SOURCES = {
    "folder": {"font_dirs": [str(DEJAVU)]},
    "files bold first": {"font_files": [str(FACES[n]) for n in ("DejaVuSans-Bold", "DejaVuSans-Oblique",
                                                                  "DejaVuSans")]},
    "files regular first": {"font_files": [str(FACES[n]) for n in ("DejaVuSans", "DejaVuSans-Oblique",
                                                                     "DejaVuSans-Bold")]},
}
STYLES = {
    "regular": ("font-family: 'DejaVu Sans'", "DejaVuSans"),
    "bold": ("font-family: 'DejaVu Sans'; font-weight: bold", "DejaVuSans-Bold"),
    "italic": ("font-family: 'DejaVu Sans'; font-style: italic", "DejaVuSans-Oblique"),
    "bold italic as bold": ("font-family: 'DejaVu Sans'; font-weight: bold; font-style: italic", "DejaVuSans-Bold"),
    "full name": ("font-family: 'DejaVu Sans Bold'", "DejaVuSans-Bold"),
}


def embedded_fonts(tmp_path, pdf):
    """The embedded font names pdffonts lists, subset tags removed."""
    path = tmp_path / "out.pdf"
    path.write_bytes(pdf)
    rows = subprocess.run(["pdffonts", str(path)], capture_output=True, check=True, text=True).stdout.splitlines()
    return sorted({re.sub(r"^[A-Z]{6}\+", "", row.split()[0]) for row in rows[2:]})


def draws_with(tmp_path, style, **options):
    return embedded_fonts(tmp_path, PdfEngine(**options).render_pdf(f"<p style=\"{style}\">Hamburgefonstiv</p>", ""))


@pytest.mark.parametrize("options", SOURCES.values(), ids=SOURCES.keys())
@pytest.mark.parametrize("style,face", STYLES.values(), ids=STYLES.keys())
def test_each_style_draws_with_its_face(tmp_path, options, style, face):
    assert draws_with(tmp_path, style, **options) == [face]


def test_a_family_of_one_face_keeps_it(tmp_path):
    bold_only = {"font_files": [str(FACES["DejaVuSans-Bold"])]}
    assert draws_with(tmp_path, STYLES["regular"][0], **bold_only) == ["DejaVuSans-Bold"]


def test_a_folder_of_broken_and_duplicate_files_still_means_the_regular_face(tmp_path):
    folder = tmp_path / "fonts"
    folder.mkdir()
    regular = FACES["DejaVuSans"].read_bytes()
    for name in ("A-Bold.ttf", "A-Bold copy.ttf", "B-Bold.ttf"):
        shutil.copy(FACES["DejaVuSans-Bold"], folder / name)
    (folder / "A-Broken.ttf").write_bytes(regular[:len(regular) // 3])
    (folder / "A-Empty.ttf").write_bytes(b"")
    (folder / "A-NotAFont.ttf").write_bytes(b"OTTO" + b"\xff" * 64)
    for name in ("C.ttf", "C copy.ttf"):
        (folder / name).write_bytes(regular)
    assert draws_with(tmp_path, STYLES["regular"][0], font_dirs=[str(folder)]) == ["DejaVuSans"]
    assert draws_with(tmp_path, STYLES["bold"][0], font_dirs=[str(folder)]) == ["DejaVuSans-Bold"]
