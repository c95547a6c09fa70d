"""Pixels for the tests: PDF pages through pdftoppm, the engine's own PNG pages, and small pictures to draw."""
import base64
import struct
import subprocess
import zlib


def pdftoppm_page(pdf_path, dpi=72, gray=False):
    """The first page from pdftoppm as (width, height, samples): binary PPM (RGB) or, with `gray`, PGM."""
    out = subprocess.run(["pdftoppm", *(["-gray"] if gray else []), "-r", str(dpi), "-f", "1", "-l", "1",
                          str(pdf_path)], check=True, capture_output=True).stdout
    fields, pos = [], 0
    while len(fields) < 4:  # magic, width, height, maxval, separated by single white space
        while out[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not out[pos:pos + 1].isspace():
            pos += 1
        fields.append(out[start:pos])
    assert fields[0] == (b"P5" if gray else b"P6")
    return int(fields[1]), int(fields[2]), out[pos + 1:]


def page_pixels(pdf, tmp_path, dpi=72):
    """The first page as (width, height, rows of RGB tuples), from pdftoppm's binary PPM."""
    src = tmp_path / "in.pdf"
    src.write_bytes(pdf)
    width, height, data = pdftoppm_page(src, dpi)
    rows = [[tuple(data[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)] for y in range(height)]
    return width, height, rows


def png_rgba(data):
    """Width, height and rows of RGBA bytes of an 8-bit RGBA PNG (the kind the engine writes)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour) == (8, 6)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride = zlib.decompress(idat), width * 4
    # Rows as integers whose bytes are lanes: a lane-wise sum is the low seven bits added, the top bit xor-ed in.
    high = int.from_bytes(b"\x80" * stride, "little")
    low, full = high ^ int.from_bytes(b"\xff" * stride, "little"), (1 << (8 * stride)) - 1

    def add(a, b):
        return ((a & low) + (b & low)) ^ ((a ^ b) & high)

    rows, prev = [], 0
    for y in range(height):
        filt = raw[y * (stride + 1)]
        line = int.from_bytes(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)], "little")
        if filt == 1:  # Sub: a running sum over pixels, by doubling steps
            shift = 32
            while shift < 8 * stride:
                line = add(line, (line << shift) & full)
                shift *= 2
        elif filt == 2:  # Up
            line = add(line, prev)
        else:
            assert filt == 0, f"filter {filt} is not read by this test"
        rows.append(line.to_bytes(stride, "little"))
        prev = line
    return width, height, rows


def png(width, height, rgb=b"\xff\0\0"):
    """An 8-bit RGB PNG of the given pixel size, one colour throughout (red by default)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    rows = b"".join(b"\0" + rgb * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def png_data_uri(width, height, rgb=b"\x80\x80\x80"):
    """A PNG of one colour (grey by default) as a data URI."""
    return "data:image/png;base64," + base64.b64encode(png(width, height, rgb)).decode()
