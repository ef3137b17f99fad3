#!/usr/bin/env python3
"""The folders of the launcher and of the packer are layers, each tree with its own order from
bottom to top, and both stand on the contract between them (common/contract/), which stands on
nothing but the standard library. A source file may include headers from its own folder, from the
folders below it and from the contract, never from one above. This reads every #include of the
.h, .cpp and .S files below a tree's folders, finds the file it names as the compiler does (quoted:
beside the including file first, then the include roots; in angle brackets: the include roots
only), and prints each include that goes upward, names a folder outside the order, names no file
there, has ".." in its path, or names a file of the project in angle brackets, each include of the
contract's that is not a standard header, and each loop of includes between the tree's files (a
header and the sources of the same name, NAME_posix.cpp and NAME_windows.cpp included, count as one
file); it exits 1 when it printed anything.

    check_layers.py contract COMMON_DIR                check the contract, COMMON_DIR/contract
    check_layers.py launcher LAUNCHER_DIR COMMON_DIR   check the launcher's tree
    check_layers.py packer PACKER_DIR COMMON_DIR       check the packer's tree
    check_layers.py --self-test                        check the checker on small trees made for it
"""
import os
import re
import sys
import tempfile
from dataclasses import dataclass

SOURCE_SUFFIXES = (".h", ".cpp", ".S")
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
# Sources of one file for each host: NAME_posix.cpp and NAME_windows.cpp beside NAME.h.
HOST_SUFFIX = re.compile(r"_(posix|windows)$")
# The C++ standard library's headers have neither a suffix nor a folder: <cstddef>, <vector>.
STANDARD_HEADER = re.compile(r"^[a-z_]+$")


@dataclass(frozen=True)
class Tree:
    name: str
    layers: tuple
    # Build inputs, not code layers: their own files may include each other; code includes none.
    assets: tuple = ()
    # Folders of the tree that are no layer and are not read (the packer's tests).
    unread: tuple = ()
    # The tree below this one, whose root is searched after the tree's own: the contract.
    below: "Tree" = None
    # Includes nothing but its own files and the standard library's headers.
    standard_only: bool = False


CONTRACT = Tree("contract", ("contract",), standard_only=True)
LAUNCHER = Tree("launcher", ("base", "window", "paths", "payload", "cache", "child", "run"), assets=("template", "manifest"),
                below=CONTRACT)
PACKER = Tree("packer", ("system", "base", "payload", "pe", "dependencies", "resources", "image", "tool"),
              assets=("data",), unread=("tests",), below=CONTRACT)
TREES = {tree.name: tree for tree in (CONTRACT, LAUNCHER, PACKER)}


def order(tree):
    return " < ".join(tree.layers)


def module(relative):
    """The file a source belongs to, as its path below the root without the suffix."""
    stem = os.path.splitext(relative)[0]
    return HOST_SUFFIX.sub("", stem)


def problems(tree, root, below_root=None):
    root = os.path.realpath(root)
    roots = [root] + ([os.path.realpath(below_root)] if tree.below else [])
    found = []
    includes = {}  # file of the tree -> files of the tree it includes, for the loops
    for folder in sorted(os.listdir(root)):
        path = os.path.join(root, folder)
        if not os.path.isdir(path) or folder in tree.unread:
            continue
        if folder not in tree.layers and folder not in tree.assets:
            found.append(f"{folder}/: a folder outside the layers {order(tree)}")
            continue
        for directory, _, names in sorted(os.walk(path)):
            for name in sorted(names):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                file = os.path.join(directory, name)
                shown = os.path.relpath(file, root).replace(os.sep, "/")
                edges = includes.setdefault(module(shown), set())
                with open(file, encoding="utf-8") as lines:
                    for number, line in enumerate(lines, 1):
                        match = INCLUDE.match(line)
                        if match:
                            quoted, angled = match.groups()
                            target, reported = include_problems(tree, roots, folder, directory, quoted, angled)
                            found.extend(f"{shown}:{number}: {problem}" for problem in reported)
                            if target is not None and module(target) != module(shown):
                                edges.add(module(target))
    return found + [f"{' -> '.join(loop)}: these files include each other in a loop" for loop in loops(includes)]


def include_problems(tree, roots, folder, directory, quoted, angled):
    """The included file as a path below the tree's root (None: not one of the tree's), and what
    is wrong with the include."""
    included = quoted if quoted is not None else angled
    written = f'"{included}"' if quoted is not None else f"<{included}>"
    if ".." in included.split("/"):
        return None, [f'includes {written}: a path with "..", which hides its layer']
    # A quoted name is looked up beside the including file first, as is a header that the build
    # configures from NAME.in there; then, as a name in angle brackets is, in the include roots.
    if quoted is not None and os.path.isfile(os.path.join(directory, included) + ".in"):
        return None, []
    searched = ([directory] if quoted is not None else []) + roots
    found = next((os.path.join(r, included) for r in searched if os.path.isfile(os.path.join(r, included))), None)
    if found is None:
        if angled is None:
            return None, [f"includes {written}, which names no {tree.name} file"]
        if tree.standard_only and not STANDARD_HEADER.match(included):
            return None, [f"includes {written}: the contract includes only the C++ standard library's headers"]
        return None, []
    result = []
    if angled is not None:
        result.append(f"includes {written}, a file of the project, in angle brackets: write \"{included}\"")
    if not found.startswith(os.path.join(roots[0], "")):
        # In the tree below: any of its layers.
        below_folder = os.path.relpath(found, roots[1]).split(os.sep)[0]
        if below_folder not in tree.below.layers:
            result.append(f"includes {written}, which is not part of the {tree.below.name}")
        return None, result
    relative = os.path.relpath(found, roots[0])
    target = relative.split(os.sep)[0]
    if folder in tree.assets or target in tree.assets:
        if folder != target:
            result.append(f"includes {written}: code and build inputs stay apart")
    elif target not in tree.layers:
        result.append(f"includes {written}, outside the layers")
    elif tree.layers.index(target) > tree.layers.index(folder):
        result.append(f"includes {written} from {target}/, a layer above {folder}/")
    return relative.replace(os.sep, "/"), result


def loops(includes):
    """Each group of files that reach each other through includes (Tarjan's strongly connected
    components), as one loop through them from the first of them in name order back to it."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for target in sorted(includes.get(node, ())):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            group = set()
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.add(member)
                if member == node:
                    break
            if len(group) > 1:
                groups.append(group)

    for node in sorted(includes):
        if node not in index:
            visit(node)
    return sorted(loop_through(includes, group) for group in groups)


def loop_through(includes, group):
    """The shortest loop from the first file of `group` back to it, through files of the group."""
    start = min(group)
    paths = {start: [start]}
    frontier = [start]
    while frontier:
        following = []
        for node in frontier:
            for target in sorted(includes.get(node, ())):
                if target == start:
                    return paths[node] + [start]
                if target in group and target not in paths:
                    paths[target] = paths[node] + [target]
                    following.append(target)
        frontier = following
    return [start]


def self_test():
    """Each case: a tree, files of a small project (the tree's files below "tree/", those of the
    contract beside it below "common/"), and the lines the check must print for it."""
    cases = [
        ("downward and same-layer includes pass", LAUNCHER,
         {"tree/base/a.h": "", "tree/paths/b.h": '#include "base/a.h"\n#include "paths/c.h"\n', "tree/paths/c.h": "",
          "tree/run/d.cpp": '#include "child/e.h"\n#include "f.h"\n', "tree/run/f.h": "",
          "tree/child/e.h": '#include "payload/g.h"\n',
          "tree/payload/g.h": '#include <windows.h>\n#include <korvel/run_code.h>\n'},
         []),
        ("an upward include is found with its file and line", LAUNCHER,
         {"tree/base/a.h": "// one\n#include \"run/b.h\"\n", "tree/run/b.h": "",
          "tree/payload/c.cpp": '  #  include "child/d.h"\n#include "cache/e.h"\n', "tree/child/d.h": "",
          "tree/cache/e.h": '#include "payload/f.h"\n', "tree/payload/f.h": ""},
         ['base/a.h:2: includes "run/b.h" from run/, a layer above base/',
          'payload/c.cpp:1: includes "child/d.h" from child/, a layer above payload/',
          'payload/c.cpp:2: includes "cache/e.h" from cache/, a layer above payload/']),
        ("a folder outside the order, a missing header and code including a build input", LAUNCHER,
         {"tree/core/a.h": "", "tree/base/b.h": '#include "base/missing.h"\n',
          "tree/paths/c.h": '#include "template/t.h"\n', "tree/template/t.h": "", "tree/template/t.S": '#include "t.h"\n'},
         ['base/b.h:1: includes "base/missing.h", which names no launcher file', "core/: a folder outside the layers "
          "base < window < paths < payload < cache < child < run", 'paths/c.h:1: includes "template/t.h": code and build inputs stay apart']),
        ("a project file in angle brackets is found, and so is an upward include written that way", LAUNCHER,
         {"tree/base/a.h": "", "tree/base/b.cpp": "#include <base/a.h>\n#include <run/c.h>\n#include <vector>\n",
          "tree/run/c.h": ""},
         ['base/b.cpp:1: includes <base/a.h>, a file of the project, in angle brackets: write "base/a.h"',
          'base/b.cpp:2: includes <run/c.h>, a file of the project, in angle brackets: write "run/c.h"',
          "base/b.cpp:2: includes <run/c.h> from run/, a layer above base/"]),
        ("a path with '..' is found, whichever file it names", LAUNCHER,
         {"tree/base/a.h": '#include "base/../run/b.h"\n', "tree/run/b.h": "",
          "tree/run/c.h": '#include "../run/b.h"\n#include <../x.h>\n'},
         ['base/a.h:1: includes "base/../run/b.h": a path with "..", which hides its layer',
          'run/c.h:1: includes "../run/b.h": a path with "..", which hides its layer',
          'run/c.h:2: includes <../x.h>: a path with "..", which hides its layer']),
        ("the contract below every layer, build inputs included, and nothing else of common/", LAUNCHER,
         {"tree/base/a.h": '#include "contract/layout.h"\n', "tree/template/t.S": '#include "contract/layout.h"\n',
          "tree/run/b.h": '#include "misc/x.h"\n', "common/contract/layout.h": "", "common/misc/x.h": ""},
         ['run/b.h:1: includes "misc/x.h", which is not part of the contract']),
        ("files that include each other, across layers or within one, make a loop", LAUNCHER,
         {"tree/base/text.h": "", "tree/base/text.cpp": '#include "base/text.h"\n#include "base/failure.h"\n',
          "tree/base/failure.h": "", "tree/base/failure.cpp": '#include "base/removal.h"\n',
          "tree/base/removal.h": "", "tree/base/removal.cpp": '#include "base/text.h"\n',
          "tree/child/launch.cpp": '#include "child/cleanup.h"\n', "tree/child/launch.h": "",
          "tree/child/cleanup.cpp": '#include "child/launch.h"\n', "tree/child/cleanup.h": "",
          "tree/run/main.cpp": '#include "base/text.h"\n#include "child/launch.h"\n'},
         ["base/failure -> base/removal -> base/text -> base/failure: these files include each other in a loop",
          "child/cleanup -> child/launch -> child/cleanup: these files include each other in a loop"]),
        ("the packer's order, its configured header, its tests unread and the contract below it", PACKER,
         {"tree/system/host.h": "", "tree/base/failure.h": '#include "system/host.h"\n',
          "tree/payload/names.cpp": '#include "base/failure.h"\n#include "contract/rules.h"\n',
          "tree/resources/manifest.cpp": '#include "default_manifest.h"\n', "tree/resources/default_manifest.h.in": "",
          "tree/tool/main.cpp": '#include "payload/names.h"\n', "tree/payload/names.h": "",
          "tree/tests/t.cpp": '#include "../tool/main.cpp"\n', "common/contract/rules.h": ""},
         []),
        ("an upward include, a '..' include and one that names nothing in the packer or the contract", PACKER,
         {"tree/base/failure.cpp": '#include "tool/report.h"\n#include "../tool/report.h"\n#include "paths/keys.h"\n',
          "tree/tool/report.h": "", "tree/pe/pe.h": '#include <contract/rules.h>\n', "tree/misc/x.h": "",
          "common/contract/rules.h": ""},
         ['base/failure.cpp:1: includes "tool/report.h" from tool/, a layer above base/',
          'base/failure.cpp:2: includes "../tool/report.h": a path with "..", which hides its layer',
          'base/failure.cpp:3: includes "paths/keys.h", which names no packer file',
          "misc/: a folder outside the layers system < base < payload < pe < dependencies < resources < image < tool",
          'pe/pe.h:1: includes <contract/rules.h>, a file of the project, in angle brackets: write "contract/rules.h"']),
        ("a host's sources belong to their header's file, in a loop too", PACKER,
         {"tree/system/host.h": "", "tree/system/host_posix.cpp": '#include "system/host.h"\n#include "system/io.h"\n',
          "tree/system/io.h": "", "tree/system/io_windows.cpp": '#include "system/host.h"\n'},
         ["system/host -> system/io -> system/host: these files include each other in a loop"]),
        ("the contract: its own files and standard headers only", CONTRACT,
         {"tree/contract/a.h": '#include <cstddef>\n#include "contract/b.h"\n#include "b.h"\n',
          "tree/contract/b.h": '#include <windows.h>\n#include <stdint.h>\n#include <zstd.h>\n#include "base/x.h"\n',
          "tree/other/c.h": ""},
         ["contract/b.h:1: includes <windows.h>: the contract includes only the C++ standard library's headers",
          "contract/b.h:2: includes <stdint.h>: the contract includes only the C++ standard library's headers",
          "contract/b.h:3: includes <zstd.h>: the contract includes only the C++ standard library's headers",
          'contract/b.h:4: includes "base/x.h", which names no contract file',
          "other/: a folder outside the layers contract"]),
    ]
    failed = 0
    for title, tree, files, expected in cases:
        with tempfile.TemporaryDirectory() as project:
            for folder in ("tree", "common"):
                os.makedirs(os.path.join(project, folder))
            for name, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(project, name)), exist_ok=True)
                with open(os.path.join(project, name), "w", encoding="utf-8") as out:
                    out.write(text)
            got = problems(tree, os.path.join(project, "tree"), os.path.join(project, "common"))
        if got != expected:
            failed += 1
            print(f"self-test '{title}': expected {expected}, got {got}")
    print(f"{len(cases) - failed} of {len(cases)} self-test cases passed")
    return 1 if failed else 0


def main(arguments):
    if arguments == ["--self-test"]:
        return self_test()
    tree = TREES.get(arguments[0]) if arguments else None
    folders = arguments[1:]
    if tree is None or len(folders) != 1 + bool(tree.below) or not all(map(os.path.isdir, folders)):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    found = problems(tree, *folders)
    for line in found:
        print(line)
    if not found:
        print(f"no include goes upward in {order(tree)}, and no files include each other in a loop")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
