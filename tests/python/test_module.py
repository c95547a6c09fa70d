"""The extension module imports, and imports again after removal from sys.modules."""
import importlib
import sys

import _vellora


def test_module_imports_as_extension():
    assert _vellora.__name__ == "_vellora"
    assert _vellora.__file__.endswith(".so")


def test_reimport_keeps_the_same_contents():
    first = sys.modules.pop("_vellora")
    try:
        again = importlib.import_module("_vellora")
        assert sorted(vars(again)) == sorted(vars(first))
    finally:
        sys.modules["_vellora"] = first
