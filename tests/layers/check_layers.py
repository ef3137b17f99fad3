#!/usr/bin/env python3
"""The launcher's folders are layers, bottom to top: base, paths, payload, child, run. A source
file may include headers from its own folder and from the folders below it, never from one
above. This reads every #include "..." of the .h, .cpp and .S files below the launcher folder
and prints each one that goes upward, names a folder outside the order, or names no file there;
it exits 1 when it printed anything.

    check_layers.py LAUNCHER_DIR      check a tree (the suite checks launcher/)
    check_layers.py --self-test       check the checker on small trees made for the purpose
"""
import os
import re
import sys
import tempfile

LAYERS = ["base", "paths", "payload", "child", "run"]
# Build inputs, not code layers: the templates' section and the manifest. Their own files may
# include each other; code includes none of them.
ASSETS = ["template", "manifest"]
SOURCE_SUFFIXES = (".h", ".cpp", ".S")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def problems(root):
    found = []
    for folder in sorted(os.listdir(root)):
        path = os.path.join(root, folder)
        if not os.path.isdir(path):
            continue
        if folder not in LAYERS and folder not in ASSETS:
            found.append(f"{folder}/: a folder outside the layers {' < '.join(LAYERS)}")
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
                            problem = include_problem(root, folder, directory, match.group(1))
                            if problem:
                                found.append(f"{shown}:{number}: {problem}")
    return found


def include_problem(root, folder, directory, included):
    # A bare name is looked up beside the including file first.
    if "/" not in included and os.path.isfile(os.path.join(directory, included)):
        return None
    target = included.split("/")[0]
    if not os.path.isfile(os.path.join(root, included)):
        return f'includes "{included}", which names no launcher file'
    if folder in ASSETS or target in ASSETS:
        return None if folder == target else f'includes "{included}": code and build inputs stay apart'
    if target not in LAYERS:
        return f'includes "{included}", outside the layers'
    if LAYERS.index(target) > LAYERS.index(folder):
        return f'includes "{included}" from {target}/, a layer above {folder}/'
    return None


def self_test():
    """Each case: files of a small tree, and the lines the check must print for it."""
    cases = [
        ("downward and same-layer includes pass",
         {"base/a.h": "", "paths/b.h": '#include "base/a.h"\n#include "paths/c.h"\n', "paths/c.h": "",
          "run/d.cpp": '#include "child/e.h"\n#include "f.h"\n', "run/f.h": "", "child/e.h": '#include "payload/g.h"\n',
          "payload/g.h": '#include <windows.h>\n#include <korvel/run_code.h>\n'},
         []),
        ("an upward include is found with its file and line",
         {"base/a.h": "// one\n#include \"run/b.h\"\n", "run/b.h": "", "payload/c.cpp": '  #  include "child/d.h"\n',
          "child/d.h": ""},
         ['base/a.h:2: includes "run/b.h" from run/, a layer above base/',
          'payload/c.cpp:1: includes "child/d.h" from child/, a layer above payload/']),
        ("a folder outside the order, a missing header and code including a build input",
         {"core/a.h": "", "base/b.h": '#include "base/missing.h"\n', "paths/c.h": '#include "template/t.h"\n',
          "template/t.h": "", "template/t.S": '#include "t.h"\n'},
         ['base/b.h:1: includes "base/missing.h", which names no launcher file', "core/: a folder outside the layers "
          "base < paths < payload < child < run", 'paths/c.h:1: includes "template/t.h": code and build inputs stay apart']),
    ]
    failed = 0
    for title, files, expected in cases:
        with tempfile.TemporaryDirectory() as root:
            for name, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
                with open(os.path.join(root, name), "w", encoding="utf-8") as out:
                    out.write(text)
            got = problems(root)
        if got != expected:
            failed += 1
            print(f"self-test '{title}': expected {expected}, got {got}")
    print(f"{len(cases) - failed} of {len(cases)} self-test cases passed")
    return 1 if failed else 0


def main(arguments):
    if arguments == ["--self-test"]:
        return self_test()
    if len(arguments) != 1 or not os.path.isdir(arguments[0]):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    found = problems(arguments[0])
    for line in found:
        print(line)
    if not found:
        print(f"no include goes upward in {' < '.join(LAYERS)}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
