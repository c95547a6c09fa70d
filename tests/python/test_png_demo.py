"""`make demo`'s script: a PDF per example and a PNG preview per page beside it, with the text drawn."""
import os
import struct
import subprocess
import sys
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]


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


def dark_pixels(rows, y0, y1):
    return sum(1 for row in rows[y0:y1] for i in range(0, len(row), 4) if row[i] < 100 and row[i + 1] < 100)


def test_demo_writes_pdfs_and_png_previews_with_text(tmp_path):
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(p for p in sys.path if p)
    run = subprocess.run([sys.executable, str(ROOT / "scripts" / "demo.py"), str(tmp_path)], capture_output=True,
                         text=True, env=env, timeout=300)
    assert run.returncode == 0, run.stdout + run.stderr
    names = sorted(p.name for p in tmp_path.iterdir())
    assert "invoice.pdf" in names and "report.pdf" in names
    assert "invoice_page1.png" in names and "invoice_page2.png" not in names
    report_pages = [n for n in names if n.startswith("report_page")]
    assert len(report_pages) > 1
    assert sorted(report_pages) == sorted(f"report_page{n}.png" for n in range(1, len(report_pages) + 1))
    # The invoice at 150 dpi: A4, and its heading ("Invoice VLR-2026-0117", 20 pt, dark blue) is drawn in a host
    # font although the example names Helvetica and registers nothing.
    width, height, rows = png_rgba((tmp_path / "invoice_page1.png").read_bytes())
    assert (width, height) == (1240, 1754)
    assert dark_pixels(rows, 0, height // 3) > 2000
    # Each report page carries its footer in the bottom inch.
    _, height, rows = png_rgba((tmp_path / "report_page2.png").read_bytes())
    assert dark_pixels(rows, height - 150, height) > 100
