#!/usr/bin/env python3
"""The folders of the launcher and of the packer are layers, each tree with its own order from
bottom to top. A source file may include headers from its own folder and from the folders below
it, never from one above. This reads every #include of the .h, .cpp and .S files below a tree's
folders, finds the file it names as the compiler does (quoted: beside the including file first,
then the include roots; in angle brackets: the include roots only), and prints each include that
goes upward, names a folder outside the order, names no file there, has ".." in its path, or names
a file of the project in angle brackets; it exits 1 when it printed anything.

    check_layers.py launcher LAUNCHER_DIR              check the launcher's tree
    check_layers.py packer PACKER_DIR LAUNCHER_DIR     check the packer's tree, which may include
                                                       the launcher's headers for now
    check_layers.py --self-test                        check the checker on small trees made for it
"""
import os
import re
import sys
import tempfile
from dataclasses import dataclass

SOURCE_SUFFIXES = (".h", ".cpp", ".S")
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')


@dataclass(frozen=True)
class Tree:
    name: str
    layers: tuple
    # Build inputs, not code layers: their own files may include each other; code includes none.
    assets: tuple = ()
    # Folders of the tree that are no layer and are not read (the packer's tests).
    unread: tuple = ()
    # Include roots outside the tree, relative to the folder given beside it, searched after the
    # tree's own root: what the tree may include of another one.
    outside_roots: tuple = ()


LAUNCHER = Tree("launcher", ("base", "paths", "payload", "child", "run"), assets=("template", "manifest"))
# The packer reaches the launcher's section layout, entry name rules and spec keys through the
# launcher's own folders (template/ and the launcher's root).
PACKER = Tree("packer", ("system", "base", "payload", "pe", "resources", "image", "tool"), unread=("tests",),
              outside_roots=("template", ""))
TREES = {tree.name: tree for tree in (LAUNCHER, PACKER)}


def order(tree):
    return " < ".join(tree.layers)


def problems(tree, root, outside=None):
    root = os.path.realpath(root)
    roots = [root] + [os.path.realpath(os.path.join(outside, folder)) for folder in tree.outside_roots]
    found = []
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
                with open(file, encoding="utf-8") as lines:
                    for number, line in enumerate(lines, 1):
                        match = INCLUDE.match(line)
                        if match:
                            quoted, angled = match.groups()
                            for problem in include_problems(tree, roots, folder, directory, quoted, angled):
                                found.append(f"{shown}:{number}: {problem}")
    return found


def include_problems(tree, roots, folder, directory, quoted, angled):
    included = quoted if quoted is not None else angled
    written = f'"{included}"' if quoted is not None else f"<{included}>"
    if ".." in included.split("/"):
        return [f'includes {written}: a path with "..", which hides its layer']
    # A quoted name is looked up beside the including file first, as is a header that the build
    # configures from NAME.in there; then, as a name in angle brackets is, in the include roots.
    if quoted is not None and os.path.isfile(os.path.join(directory, included) + ".in"):
        return []
    searched = ([directory] if quoted is not None else []) + roots
    found = next((os.path.join(r, included) for r in searched if os.path.isfile(os.path.join(r, included))), None)
    if found is None:
        return [] if angled is not None else [f"includes {written}, which names no {tree.name} file"]
    result = []
    if angled is not None:
        result.append(f"includes {written}, a file of the project, in angle brackets: write \"{included}\"")
    if not found.startswith(os.path.join(roots[0], "")):
        return result  # an include root outside the tree
    target = os.path.relpath(found, roots[0]).split(os.sep)[0]
    if folder in tree.assets or target in tree.assets:
        if folder != target:
            result.append(f"includes {written}: code and build inputs stay apart")
    elif target not in tree.layers:
        result.append(f"includes {written}, outside the layers")
    elif tree.layers.index(target) > tree.layers.index(folder):
        result.append(f"includes {written} from {target}/, a layer above {folder}/")
    return result


def self_test():
    """Each case: a tree, files of a small project (the tree's files below "tree/", those of the
    folder beside it below "outside/"), and the lines the check must print for it."""
    cases = [
        ("downward and same-layer includes pass", LAUNCHER,
         {"base/a.h": "", "paths/b.h": '#include "base/a.h"\n#include "paths/c.h"\n', "paths/c.h": "",
          "run/d.cpp": '#include "child/e.h"\n#include "f.h"\n', "run/f.h": "", "child/e.h": '#include "payload/g.h"\n',
          "payload/g.h": '#include <windows.h>\n#include <korvel/run_code.h>\n'},
         []),
        ("an upward include is found with its file and line", LAUNCHER,
         {"base/a.h": "// one\n#include \"run/b.h\"\n", "run/b.h": "", "payload/c.cpp": '  #  include "child/d.h"\n',
          "child/d.h": ""},
         ['base/a.h:2: includes "run/b.h" from run/, a layer above base/',
          'payload/c.cpp:1: includes "child/d.h" from child/, a layer above payload/']),
        ("a folder outside the order, a missing header and code including a build input", LAUNCHER,
         {"core/a.h": "", "base/b.h": '#include "base/missing.h"\n', "paths/c.h": '#include "template/t.h"\n',
          "template/t.h": "", "template/t.S": '#include "t.h"\n'},
         ['base/b.h:1: includes "base/missing.h", which names no launcher file', "core/: a folder outside the layers "
          "base < paths < payload < child < run", 'paths/c.h:1: includes "template/t.h": code and build inputs stay apart']),
        ("a project file in angle brackets is found, and so is an upward include written that way", LAUNCHER,
         {"base/a.h": "", "base/b.cpp": "#include <base/a.h>\n#include <run/c.h>\n#include <vector>\n", "run/c.h": ""},
         ['base/b.cpp:1: includes <base/a.h>, a file of the project, in angle brackets: write "base/a.h"',
          'base/b.cpp:2: includes <run/c.h>, a file of the project, in angle brackets: write "run/c.h"',
          "base/b.cpp:2: includes <run/c.h> from run/, a layer above base/"]),
        ("a path with '..' is found, whichever file it names", LAUNCHER,
         {"base/a.h": '#include "base/../run/b.h"\n', "run/b.h": "",
          "run/c.h": '#include "../run/b.h"\n#include <../x.h>\n'},
         ['base/a.h:1: includes "base/../run/b.h": a path with "..", which hides its layer',
          'run/c.h:1: includes "../run/b.h": a path with "..", which hides its layer',
          'run/c.h:2: includes <../x.h>: a path with "..", which hides its layer']),
        ("the packer's order, its configured header, its tests unread and the launcher's headers outside", PACKER,
         {"tree/system/host.h": "", "tree/base/failure.h": '#include "system/host.h"\n',
          "tree/payload/names.cpp": '#include "base/failure.h"\n#include "payload/rules.h"\n#include "layout.h"\n',
          "tree/resources/manifest.cpp": '#include "default_manifest.h"\n', "tree/resources/default_manifest.h.in": "",
          "tree/tool/main.cpp": '#include "payload/names.h"\n', "tree/payload/names.h": "",
          "tree/tests/t.cpp": '#include "../tool/main.cpp"\n', "outside/payload/rules.h": "",
          "outside/template/layout.h": ""},
         []),
        ("an upward include, a '..' include and one that names nothing in the packer or the launcher", PACKER,
         {"tree/base/failure.cpp": '#include "tool/report.h"\n#include "../tool/report.h"\n#include "paths/keys.h"\n',
          "tree/tool/report.h": "", "tree/pe/pe.h": '#include <payload/rules.h>\n', "tree/misc/x.h": "",
          "outside/payload/rules.h": ""},
         ['base/failure.cpp:1: includes "tool/report.h" from tool/, a layer above base/',
          'base/failure.cpp:2: includes "../tool/report.h": a path with "..", which hides its layer',
          'base/failure.cpp:3: includes "paths/keys.h", which names no packer file',
          "misc/: a folder outside the layers system < base < payload < pe < resources < image < tool",
          'pe/pe.h:1: includes <payload/rules.h>, a file of the project, in angle brackets: write "payload/rules.h"']),
    ]
    failed = 0
    for title, tree, files, expected in cases:
        with tempfile.TemporaryDirectory() as project:
            for name, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(project, name)), exist_ok=True)
                with open(os.path.join(project, name), "w", encoding="utf-8") as out:
                    out.write(text)
            if tree.outside_roots:
                got = problems(tree, os.path.join(project, "tree"), os.path.join(project, "outside"))
            else:
                got = problems(tree, project)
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
    if tree is None or len(folders) != 1 + bool(tree.outside_roots) or not all(map(os.path.isdir, folders)):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    found = problems(tree, *folders)
    for line in found:
        print(line)
    if not found:
        print(f"no include goes upward in {order(tree)}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
