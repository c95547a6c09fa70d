"""Shared fixtures of the Python tests."""
import pytest

import _vellora


@pytest.fixture
def engine():
    return _vellora.PdfEngine()
