#!/usr/bin/env python3
# Fails when an #include "folder/..." of src/ runs against the folder order below or closes a cycle between folders.
"""Usage: scripts/check_includes.py [SRC_DIR]   (default: src/ beside this script's folder)

Every file under src/ belongs to the folder of its first path component. A file may include the headers of its own
folder and of folders of a lower rank only. Folders of one rank do not include each other. A `detail/` directory
belongs to the folder (or subfolder) it sits in. Inside a folder, subfolders that SUBFOLDER_ORDER ranks follow that
order (the folder's own top-level files are "" there); the subfolders of any other folder must not form a cycle.
"""

import os
import re
import sys
from collections import defaultdict

# The folder order, lowest rank first. This list is the one written record of it (CONTRIBUTING.md points here).
FOLDER_ORDER = [
    # The error values that results carry, then the small shared layers (Result, number text, Unicode, pool).
    ["error"],
    ["base"],
    # Shared value types, and the in-house layers that several subsystems build on (CSS syntax for the SVG
    # compiler and the cascade, XML, sfnt tables, image codecs, the PDF object model, the deflate encoder, the
    # audit registries): each includes nothing above base.
    ["types", "css", "xml", "sfnt", "imaging", "pdfobj", "flate_native", "audit_contract"],
    # The drawing model and the debug log, then the performance log, which reports through the debug log.
    ["canvas", "debug"],
    ["perf"],
    # Fonts, then assets (which sniff image bytes through imaging).
    ["font"],
    ["assets"],
    # SVG compiling and rasterising.
    ["svg", "raster"],
    # The value types that layout keeps and the cascade computes: lengths, backgrounds, pagination, text
    # settings and the style modes. Below both, so neither includes the other for them.
    ["layout_values"],
    ["flowable"],
    # The style cascade, its value readers and declaration application (ranked inside below).
    ["style"],
    ["html"],
    ["pdf"],
    ["pdfinspect", "pdf_raster"],
    ["finalize"],
    # The render engine, from the small records its parts share up to the engine itself.
    ["frame", "page_data", "doc_context", "spill"],
    ["page_template", "jit"],
    ["doc_template", "plan"],
    ["lib"],
    # Traces and audits work on rendered output; the binding holds the Python entry points of both, so it is last.
    ["traces"],
    ["audit"],
    ["python"],
]

# Ranked subfolders, lowest first; "" is the folder's own top-level files.
SUBFOLDER_ORDER = {
    # What all three share (the computed style, declared deltas, limits, text helpers), then the value readers,
    # declaration application on top of them, and the cascade, which drives both.
    "style": ["", "values", "declarations", "cascade"],
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")


def node_of(rel_path):
    """(folder, subfolder) of a path relative to src/; subfolder is "" for top-level files and detail/."""
    parts = rel_path.split("/")
    sub = parts[1] if len(parts) >= 3 and parts[1] != "detail" else ""
    return parts[0], sub


def find_cycle(edges):
    """One cycle of the directed graph {node: {node: witness}} as a list of nodes, or None."""
    state = {}
    stack = []

    def visit(n):
        state[n] = 1
        stack.append(n)
        for m in sorted(edges.get(n, {})):
            if state.get(m) == 1:
                return stack[stack.index(m):] + [m]
            if m not in state:
                found = visit(m)
                if found:
                    return found
        stack.pop()
        state[n] = 2
        return None

    for n in sorted(edges):
        if n not in state:
            found = visit(n)
            if found:
                return found
    return None


def check(src_dir, folder_order=FOLDER_ORDER, subfolder_order=SUBFOLDER_ORDER):
    """The problems of the tree under src_dir, one text each (empty when the includes hold the order)."""
    problems = []
    rank = {}
    for i, group in enumerate(folder_order):
        for name in group:
            if name in rank:
                problems.append(f"folder order: {name} is listed twice")
            rank[name] = i
    folders = sorted(d for d in os.listdir(src_dir) if os.path.isdir(os.path.join(src_dir, d)))
    for name in folders:
        if name not in rank:
            problems.append(f"folder order: src/{name} is not listed in scripts/check_includes.py")
    for name in sorted(set(rank) - set(folders)):
        problems.append(f"folder order: {name} is listed but src/{name} does not exist")
    for folder, subs in sorted(subfolder_order.items()):
        present = {d for d in os.listdir(os.path.join(src_dir, folder))
                   if os.path.isdir(os.path.join(src_dir, folder, d)) and d != "detail"} \
            if os.path.isdir(os.path.join(src_dir, folder)) else set()
        for d in sorted(present - set(subs)):
            problems.append(f"folder order: src/{folder}/{d} is not listed in the order of {folder}'s subfolders")

    folder_edges = defaultdict(dict)
    sub_edges = defaultdict(lambda: defaultdict(dict))
    for dirpath, dirnames, filenames in os.walk(src_dir):
        dirnames.sort()
        for fname in sorted(filenames):
            if not fname.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(dirpath, fname)
            rel = os.path.relpath(path, src_dir).replace(os.sep, "/")
            if "/" not in rel:
                continue
            src_folder, src_sub = node_of(rel)
            with open(path, encoding="utf-8", errors="replace") as f:
                for lineno, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m or "/" not in m.group(1):
                        continue
                    target = m.group(1)
                    if target.split("/")[0] not in folders:
                        continue  # a file beside the includer, or a library header
                    dst_folder, dst_sub = node_of(target)
                    where = f"src/{rel}:{lineno}: #include \"{target}\""
                    if dst_folder != src_folder:
                        folder_edges[src_folder].setdefault(dst_folder, where)
                        if src_folder in rank and dst_folder in rank and rank[dst_folder] >= rank[src_folder]:
                            problems.append(f"{where}: {src_folder} includes {dst_folder}, which is not below it")
                        continue
                    if dst_sub == src_sub:
                        continue
                    sub_edges[src_folder][src_sub].setdefault(dst_sub, where)
                    order = subfolder_order.get(src_folder)
                    if order and src_sub in order and dst_sub in order and \
                            order.index(dst_sub) >= order.index(src_sub):
                        name = lambda s: f"{src_folder}/{s}" if s else f"{src_folder} (top level)"
                        problems.append(f"{where}: {name(src_sub)} includes {name(dst_sub)}, which is not below it")

    def report_cycle(cycle, edges, label):
        lines = [f"include cycle between {label}: " + " -> ".join(c or "(top level)" for c in cycle)]
        lines += [f"  {edges[a][b]}" for a, b in zip(cycle, cycle[1:])]
        problems.append("\n".join(lines))

    def report_cycles(edges, label):
        # One report per cycle: each found cycle loses its closing edge, so the search moves on to the next.
        remaining = {a: dict(bs) for a, bs in edges.items()}
        while True:
            cycle = find_cycle(remaining)
            if not cycle:
                return
            report_cycle(cycle, edges, label)
            del remaining[cycle[-2]][cycle[-1]]

    report_cycles(folder_edges, "folders")
    for folder in sorted(sub_edges):
        report_cycles(sub_edges[folder], f"the subfolders of {folder}")
    return problems


def main(argv):
    src_dir = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    problems = check(src_dir)
    for p in problems:
        print(p)
    if problems:
        print(f"check_includes: {len(problems)} problem(s); the folder order is in scripts/check_includes.py")
        return 1
    print("check_includes: every include between folders points down the folder order")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
