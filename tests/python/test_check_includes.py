"""The include-order check on small trees: what it lets through, and what it refuses with the offending line."""
import importlib.util
import pathlib

import pytest

_SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_includes.py"
_spec = importlib.util.spec_from_file_location("check_includes", _SCRIPT)
check_includes = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(check_includes)

ORDER = [["low"], ["mid", "side"], ["high"]]
SUBFOLDERS = {"high": ["", "one", "two"]}

# A tree whose includes all hold the order: down the ranks, within a folder, into detail/, down ranked subfolders.
CLEAN = {
    "low/a.h": "",
    "low/detail/b.h": '#include "low/a.h"\n',
    "low/a.cpp": '#include "low/a.h"\n#include "low/detail/b.h"\n',
    "mid/m.h": '#include "low/a.h"\n#include <vector>\n#include "local.inc"\n',
    "mid/leaf.h": "",
    "side/s.h": '#include "low/a.h"\n',
    "high/top.h": '#include "mid/m.h"\n',
    "high/one/x.h": '#include "high/top.h"\n#include "side/s.h"\n',
    "high/two/y.cpp": '#include "high/one/x.h"\n#include "high/top.h"\n',
    "high/two/detail/z.h": '#include "high/two/y.h"\n',
    "high/one/leaf.h": "",
    "high/two/leaf.h": "",
}

CASES = [
    # (files added to the clean tree, fragments each found in one of the problems, number of problems).
    # An upward include between folders that already meet the other way also closes a cycle: both are shown.
    ({"low/up.h": '// x\n#include "mid/leaf.h"\n'},
     ['src/low/up.h:2: #include "mid/leaf.h": low includes mid, which is not below it',
      "include cycle between folders: mid -> low -> mid"], 2),
    ({"mid/peer.h": '#include "side/s.h"\n'}, ["mid includes side, which is not below it"], 1),
    ({"extra/e.h": ""}, ["folder order: src/extra is not listed"], 1),
    ({"high/one/up.h": '#include "high/two/leaf.h"\n'},
     ["high/one includes high/two, which is not below it", "include cycle between the subfolders of high"], 2),
    ({"high/back.h": '#include "high/one/leaf.h"\n'},
     ["high (top level) includes high/one, which is not below it"], 2),
    ({"high/three/t.h": ""}, ["src/high/three is not listed"], 1),
    # Subfolders of an unranked folder may include each other, but not in a circle.
    ({"mid/p/a.h": '#include "mid/q/b.h"\n', "mid/q/b.h": '#include "mid/p/a.h"\n'},
     ["include cycle between the subfolders of mid: p -> q -> p\n"
      '  src/mid/p/a.h:1: #include "mid/q/b.h"\n  src/mid/q/b.h:1: #include "mid/p/a.h"'], 1),
]


def _tree(root, files):
    for rel, text in files.items():
        path = root / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    return str(root)


def test_clean_tree_passes(tmp_path):
    assert check_includes.check(_tree(tmp_path, CLEAN), ORDER, SUBFOLDERS) == []


@pytest.mark.parametrize("extra,expected,count", CASES)
def test_refusals_name_the_include(tmp_path, extra, expected, count):
    problems = check_includes.check(_tree(tmp_path, {**CLEAN, **extra}), ORDER, SUBFOLDERS)
    assert len(problems) == count, problems
    for fragment in expected:
        assert any(fragment in p for p in problems), (fragment, problems)


def test_every_cycle_between_folders_is_shown(tmp_path):
    # Two independent cycles on an order that does not rank the folders apart: both are reported with their lines.
    files = {
        "a/x.h": '#include "b/y.h"\n', "b/y.h": '#include "a/x.h"\n',
        "c/x.h": '#include "d/y.h"\n', "d/y.h": '#include "c/x.h"\n',
    }
    problems = check_includes.check(_tree(tmp_path, files), [["a", "b", "c", "d"]], {})
    cycles = [p for p in problems if p.startswith("include cycle between folders")]
    assert [c.splitlines()[0] for c in cycles] == [
        "include cycle between folders: a -> b -> a",
        "include cycle between folders: c -> d -> c",
    ]
    assert 'src/b/y.h:1: #include "a/x.h"' in cycles[0]
    assert len(problems) == 6  # the four includes between folders of one rank, and the two cycles


def test_stale_and_doubled_names_in_the_order(tmp_path):
    problems = check_includes.check(_tree(tmp_path, {"low/a.h": ""}), [["low", "gone"], ["low"]], {})
    assert sorted(problems) == [
        "folder order: gone is listed but src/gone does not exist",
        "folder order: low is listed twice",
    ]

