#!/usr/bin/env python3
"""Checks that every include of our code follows the declared layers.

    tests/layer-check.py            check; name each include against an order, fail if any
    tests/layer-check.py --counts   print, per library, the includes against its order and the
                                    loops between its folders (the figures of a layout review)

Two orders are held:
- The libraries: each includes only the libraries LIBRARIES below lists for it (and what those
  include in turn), as its CMake target links them. A library built without Qt includes no Qt
  header.
- The folders of one library: a library's CMakeLists.txt may list them lowest first in a
  `set(<NAME>_LAYERS ...)` call ("." is the library's own folder). A file then includes only
  headers of its own folder and of the folders listed before it; a folder the list does not
  name is refused, so that a new folder takes its place in the order first. CMake builds each
  of those folders with only those below it on its include path (pelmr_layered_library).

Headers are included by their bare names: a name is looked up among every header of the
libraries, so two headers of one name are refused too. Tests and benchmarks are above every
library and are not checked. Reads the files only: no build, no git.
"""
import os
import re
import sys

# Each library with the libraries its code may include directly, lowest first; whether it is
# built on Qt.
LIBRARIES = [
    ("platform/libvorta", [], False),
    ("platform/libkorvet", ["platform/libvorta"], False),
    ("platform/libkorvetgui", ["platform/libkorvet"], True),
    ("libpelcore", ["platform/libkorvet"], False),
    ("command_line", ["libpelcore"], False),
    ("pelmrs", ["libpelcore"], False),
    ("gui_components", ["libpelcore", "platform/libkorvetgui"], True),
    ("gui_client", ["gui_components"], True),
]

SOURCE_SUFFIXES = (".h", ".cpp")
QUOTE_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ANGLE_INCLUDE = re.compile(r"^\s*#\s*include\s*<([^>]+)>")
# <QWidget>, <QtWidgets/QWidget>, <QtCore>: every Qt header.
QT_HEADER = re.compile(r"^Q[A-Za-z0-9_]*$|^Qt[A-Za-z0-9]*/")
LAYERS_CALL = re.compile(r"\bset\s*\(\s*(\w+_LAYERS)\b([^)]*)\)", re.S)


class Library:
    def __init__(self, root, below, qt):
        self.root = root
        self.below = below
        self.qt = qt
        self.layers = None  # folder names, lowest first; None: one layer
        self.layers_from = None

    def allowed(self):
        """Every library this one may include (its own not counted)."""
        seen = []
        todo = list(self.below)
        while todo:
            name = todo.pop()
            if name not in seen:
                seen.append(name)
                todo.extend(BY_ROOT[name].below)
        return [root for root, _, _ in reversed(LIBRARIES) if root in seen]


BY_ROOT = {root: Library(root, below, qt) for root, below, qt in LIBRARIES}


def read_layers(top, lib):
    path = os.path.join(top, lib.root, "CMakeLists.txt")
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except OSError:
        return
    text = re.sub(r"#[^\n]*", "", text)
    calls = LAYERS_CALL.findall(text)
    if len(calls) > 1:
        sys.exit(f"layer-check: {path} lists its layers twice ({calls[0][0]}, {calls[1][0]})")
    if calls:
        lib.layers = calls[0][1].split()
        lib.layers_from = f"{lib.root}/CMakeLists.txt ({calls[0][0]})"


def walk(top):
    """(path relative to top, library) of every source of the libraries."""
    for lib in BY_ROOT.values():
        base = os.path.join(top, lib.root)
        for folder, dirs, files in os.walk(base):
            dirs[:] = sorted(d for d in dirs if d != "node_modules" and not d.startswith("."))
            # A library nested in another's folder (platform/...) is its own.
            rel_folder = os.path.relpath(folder, top)
            dirs[:] = [d for d in dirs if f"{rel_folder}/{d}" not in BY_ROOT]
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), top), lib


def layer_of(path, lib):
    """The layer a file belongs to: the first folder under its library, "." for the library's own."""
    inner = os.path.relpath(path, lib.root)
    return inner.split("/", 1)[0] if "/" in inner else "."


def scan(top):
    """Every file with its includes; the headers by bare name; the problems met on the way."""
    problems = []
    sources = list(walk(top))
    headers = {}
    for path, lib in sources:
        name = os.path.basename(path)
        if name.endswith(".h"):
            if name in headers:
                problems.append(f"{path}: a second header named {name} (the other is {headers[name][0]}); "
                                "headers are included by their bare names")
            else:
                headers[name] = (path, lib)
    includes = []
    for path, lib in sources:
        with open(os.path.join(top, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = QUOTE_INCLUDE.match(line)
                if m:
                    name = m.group(1)
                    target = headers.get(os.path.basename(name))
                    if target:
                        includes.append((path, lib, number, name, target[0], target[1]))
                    continue
                m = ANGLE_INCLUDE.match(line)
                if m and not lib.qt and QT_HEADER.search(m.group(1)):
                    problems.append(f"{path}:{number}: includes the Qt header <{m.group(1)}>, "
                                    f"but {lib.root} is built without Qt")
    return sources, includes, problems


def where(path, lib):
    layer = layer_of(path, lib)
    return lib.root if lib.layers is None else f"{lib.root}/{layer}" if layer != "." else f"{lib.root}/."


def against_order(sources, includes):
    """(problems, count per library) of the includes against an order and the files in no layer."""
    problems = []
    counts = {lib.root: 0 for lib in BY_ROOT.values()}
    for path, lib in sources:
        if lib.layers is not None and layer_of(path, lib) not in lib.layers:
            problems.append(f"{path}: its folder {where(path, lib)} is not among the layers of "
                            f"{lib.layers_from}: {' '.join(lib.layers)}")
    for path, lib, number, name, target_path, target_lib in includes:
        if target_lib is not lib:
            if target_lib.root not in lib.allowed():
                counts[lib.root] += 1
                problems.append(f"{path}:{number}: includes {name} of {target_lib.root}, which is not below "
                                f"{lib.root} (below it: {', '.join(lib.allowed()) or 'nothing'})")
            continue
        if lib.layers is None:
            continue
        mine, theirs = layer_of(path, lib), layer_of(target_path, lib)
        if mine not in lib.layers or theirs not in lib.layers:
            continue
        if lib.layers.index(theirs) > lib.layers.index(mine):
            counts[lib.root] += 1
            problems.append(f"{path}:{number}: includes {name} of {where(target_path, lib)}, which is above "
                            f"{where(path, lib)} (lowest first: {' '.join(lib.layers)})")
    return problems, counts


def folder_loops(includes):
    """Per library, the groups of its folders that include one another round a loop."""
    edges = {}
    for path, lib, _, _, target_path, target_lib in includes:
        if target_lib is lib:
            a, b = os.path.dirname(path), os.path.dirname(target_path)
            if a != b:
                edges.setdefault(a, set()).add(b)
    # Tarjan's strongly connected components.
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for v in sorted(edges):
        if v not in index:
            visit(v)
    loops = {lib.root: [] for lib in BY_ROOT.values()}
    for group in groups:
        owner = max((lib for lib in BY_ROOT.values() if group[0] == lib.root or group[0].startswith(lib.root + "/")),
                    key=lambda lib: len(lib.root))
        loops[owner.root].append(group)
    return loops


def main():
    counts_mode = sys.argv[1:] == ["--counts"]
    if sys.argv[1:] and not counts_mode:
        sys.exit("usage: tests/layer-check.py [--counts]")
    top = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    for lib in BY_ROOT.values():
        read_layers(top, lib)
    sources, includes, problems = scan(top)
    order_problems, counts = against_order(sources, includes)
    problems += order_problems
    if counts_mode:
        loops = folder_loops(includes)
        for lib in BY_ROOT.values():
            groups = "; ".join(f"{len(g)} folders ({', '.join(os.path.relpath(p, lib.root) for p in g)})"
                               for g in loops[lib.root])
            print(f"{lib.root}: {counts[lib.root]} include(s) against the order, "
                  f"{len(loops[lib.root])} folder loop(s){': ' + groups if groups else ''}")
        return 0
    for problem in problems:
        print(problem)
    if problems:
        print(f"layer-check: {len(problems)} problem(s); the orders are in LIBRARIES of tests/layer-check.py "
              "and in each library's set(<NAME>_LAYERS ...)", file=sys.stderr)
        return 1
    print(f"layer-check: {len(includes)} includes of {len(sources)} files follow the layers", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
