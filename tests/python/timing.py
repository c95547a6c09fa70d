"""Timing of renders for the tests that bound how a cost grows with the size of the input."""
import time


def render_seconds(engine, html, css="", runs=2):
    """The best of `runs` wall-clock times of one PDF render."""
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        assert engine.render_pdf(html, css).startswith(b"%PDF")
        best = min(best, time.perf_counter() - start)
    return best


def assert_linear(make_html, n, engine, css=""):
    """Ten times the input must take well under a hundred times as long, as a cost growing with the square of the
    input would."""
    small, large = render_seconds(engine, make_html(n), css), render_seconds(engine, make_html(10 * n), css)
    assert large < 25 * small + 0.5, f"{n}: {small:.3f} s, {10 * n}: {large:.3f} s"
