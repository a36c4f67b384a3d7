#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Lists the include cycles between the layers of the tree (none, when the layers hold).

Reads every #include "..." of the sources outside tests/ and build folders and draws an edge from the
including file's layer to the included file's. A layer is a top-level folder with its subfolders
(render/walk/ is render/), except cp/dynvect/ and the parts of authoring/, which are layers of their
own; the Render List's header render/render_list.h, the one header of render/ that camera/ may use,
is a node of its own. Prints the cycles (strongly connected layers) and exits 1 when there is one.

    scripts/check-include-cycles.py [ROOT]
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SEAMS = {"render/render_list.h"}


def layer(path):
    if path in SEAMS:
        return path
    parts = os.path.dirname(path).split("/")
    if parts[0] == "authoring" or parts[:2] == ["cp", "dynvect"]:
        return "/".join(parts[:2])
    return parts[0]


def edges_of(root):
    edges = {}
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = [d for d in subfolders if not d.startswith(("build", ".")) and d != "tests"]
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.relpath(os.path.join(folder, name), root)
            with open(os.path.join(root, path), errors="replace") as source:
                for line in source:
                    match = INCLUDE.match(line)
                    if match and os.path.exists(os.path.join(root, match.group(1))):
                        a, b = layer(path), layer(match.group(1))
                        if a != b:
                            edges.setdefault(a, set()).add(b)
    return edges


def cycles(edges):
    # Tarjan's strongly connected components; a component of more than one layer is a cycle.
    index, low, stack, on_stack, found = {}, {}, [], set(), []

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
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for v in sorted(set(edges) | {w for targets in edges.values() for w in targets}):
        if v not in index:
            visit(v)
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    edges = edges_of(root)
    found = cycles(edges)
    layers = set(edges) | {w for targets in edges.values() for w in targets}
    print(f"{len(layers)} layers, {sum(len(t) for t in edges.values())} includes between them")
    for component in found:
        print("cycle: " + " <-> ".join(component))
    if not found:
        print("no include cycle between layers")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
