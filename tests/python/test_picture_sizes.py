"""Pictures keep their proportions: the box drawn for an img (the `cm` before its image in the page stream) for
tiny PNG, JPEG, GIF and BMP files made here, and pictures that cannot be read drawn as a missing one."""
import os
import re
import struct
import time

import pytest

import _vellora
from pdf_streams import inflated_streams
from pixels import png

FRAME_WIDTH = "523.28"  # an A4 page less the default margins


def jpeg(w, h):
    """A grey baseline JPEG: one-code Huffman tables, so every 8 x 8 block is the two bits 00."""
    bits = ((w + 7) // 8) * ((h + 7) // 8) * 2
    scan = b"\0" * (bits // 8) + (bytes([(1 << (8 - bits % 8)) - 1]) if bits % 8 else b"")
    dht = lambda table: b"\xff\xc4" + struct.pack(">HB", 20, table) + bytes([1] + [0] * 15) + b"\0"
    return (b"\xff\xd8\xff\xdb" + struct.pack(">HB", 67, 0) + b"\x01" * 64
            + b"\xff\xc0" + struct.pack(">HBHHB", 11, 8, h, w, 1) + b"\x01\x11\x00" + dht(0x00) + dht(0x10)
            + b"\xff\xda" + struct.pack(">HB", 8, 1) + b"\x01\x00\x00\x3f\x00" + scan + b"\xff\xd9")


def gif(w, h):
    """A two-colour GIF whose LZW codes stay 3 bits wide: a clear code before every pair of pixels."""
    codes = []
    for i in range(w * h):
        if i % 2 == 0:
            codes.append(4)
        codes.append(1)
    codes.append(5)
    acc = n = 0
    packed = bytearray()
    for code in codes:
        acc |= code << n
        n += 3
        while n >= 8:
            packed.append(acc & 255)
            acc >>= 8
            n -= 8
    if n:
        packed.append(acc)
    blocks = b"".join(bytes([len(packed[i:i + 255])]) + bytes(packed[i:i + 255]) for i in range(0, len(packed), 255))
    return (b"GIF89a" + struct.pack("<HHBBB", w, h, 0x81, 0, 0) + b"\0\0\0\xff\0\0" + b"\0" * 6
            + b"," + struct.pack("<HHHHB", 0, 0, w, h, 0) + b"\x02" + blocks + b"\0;")


def bmp(w, h):
    row = (b"\0\0\xff" * w).ljust((w * 3 + 3) // 4 * 4, b"\0")
    pixels = row * h
    return (b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
            + struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 0, 0, 0, 0) + pixels)


MAKERS = {"png": png, "jpg": jpeg, "gif": gif, "bmp": bmp}


@pytest.fixture(scope="module")
def pictures(tmp_path_factory):
    d = tmp_path_factory.mktemp("pictures")
    for ext, make in MAKERS.items():
        (d / f"logo.{ext}").write_bytes(make(400, 100))
    (d / "wide.png").write_bytes(png(2000, 100))
    good = png(400, 100)
    (d / "zero.png").write_bytes(good[:16] + struct.pack(">II", 0, 100) + good[24:])
    (d / "huge.png").write_bytes(good[:16] + struct.pack(">II", 2**31, 100) + good[24:])
    (d / "cut.png").write_bytes(good[:20])
    (d / "cut.jpg").write_bytes(jpeg(400, 100)[:78])  # inside the frame header
    os.mkfifo(d / "pipe.png")
    return d


def drawn_boxes(pdf):
    """(width, height) of every image drawn, as the texts of its `cm` operator."""
    return re.findall(rb"([\d.]+) 0 0 ([\d.]+) [\d.-]+ [\d.-]+ cm\s*/\w+ Do", inflated_streams(pdf))


@pytest.mark.parametrize("ext", sorted(MAKERS))
@pytest.mark.parametrize("sizing, box", [
    ('style="width:200pt"', ("200", "50")),
    ('style="height:50pt"', ("200", "50")),
    ("", ("300", "75")),  # 1 px = 0.75 pt
    ('width="100" height="10"', ("75", "7.5")),  # both sides given: as they are
])
def test_logo_keeps_its_proportions(engine, pictures, ext, sizing, box):
    pdf = engine.render_pdf(f'<img src="{pictures}/logo.{ext}" {sizing}>', "")
    assert drawn_boxes(pdf) == [tuple(v.encode() for v in box)]


@pytest.mark.parametrize("html", [
    '<img src="{d}/wide.png">',
    '<table><tr><td><img src="{d}/wide.png"></td></tr></table>',
    '<div style="display:flex"><img src="{d}/wide.png"></div>',
])
def test_wide_picture_fits_the_width_offered(engine, pictures, html):
    pdf = engine.render_pdf(html.format(d=pictures), "")
    assert drawn_boxes(pdf) == [(FRAME_WIDTH.encode(), b"26.164")]


def test_percentage_width_is_of_the_column(engine, pictures):
    pdf = engine.render_pdf(f'<div style="width:400pt"><img src="{pictures}/logo.png" style="width:50%"></div>', "")
    assert drawn_boxes(pdf) == [(b"200", b"50")]


@pytest.mark.parametrize("name", ["zero.png", "huge.png", "cut.png", "cut.jpg", "pipe.png"])
def test_pictures_that_cannot_be_read_render_as_a_missing_one(engine, pictures, name):
    missing = engine.render_pdf(f'<img src="{pictures}/missing.png"><p>after</p>', "")
    start = time.monotonic()
    pdf = engine.render_pdf(f'<img src="{pictures}/{name}"><p>after</p>', "")
    assert time.monotonic() - start < 5
    assert pdf == missing
