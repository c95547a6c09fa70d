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


def assert_linear(make_html, n, engine, css="", scale=10, bound=25, slack=0.5):
    """`scale` times the input must take under `bound` times as long (plus `slack` seconds for a busy machine),
    where a cost growing with the square of the input would take `scale` squared times as long."""
    small = render_seconds(engine, make_html(n), css)
    large = render_seconds(engine, make_html(scale * n), css)
    assert large < bound * small + slack, f"{n}: {small:.3f} s, {scale * n}: {large:.3f} s"
