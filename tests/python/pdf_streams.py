"""PDF bytes as the tests search them: the file followed by every stream inflated."""
import re
import zlib


def inflated_streams(pdf):
    """The PDF's bytes followed by every stream inflated (small streams are stored uncompressed)."""
    out = [pdf]
    for m in re.finditer(rb"stream\r?\n", pdf):
        try:
            out.append(zlib.decompressobj().decompress(pdf[m.end():]))
        except zlib.error:
            pass
    return b"\n".join(out)
