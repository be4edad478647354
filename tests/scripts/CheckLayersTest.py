#!/usr/bin/env python3
"""scripts/check-layers on a copy of the layer table, the layers' CMakeLists.txt and one source file per
layer: it passes on the copy as it is, and fails, naming the layer, on each planted difference between
the document's arrows and the CMake DEPS, and on an include the arrows do not reach."""

import os
import shutil
import subprocess
import sys
import tempfile

SOURCE_ROOT = os.path.abspath(sys.argv[1])
LAYERS = ["runtime", "foundation", "archive", "toolkit", "graphics", "shapes", "uikit", "app"]


def copy_tree(into):
    for relative in ["scripts/check-layers", "docs/ARCHITECTURE.md"]:
        os.makedirs(os.path.dirname(os.path.join(into, relative)), exist_ok=True)
        shutil.copy(os.path.join(SOURCE_ROOT, relative), os.path.join(into, relative))
    for layer in LAYERS:
        os.makedirs(os.path.join(into, layer))
        shutil.copy(os.path.join(SOURCE_ROOT, layer, "CMakeLists.txt"), os.path.join(into, layer))
        with open(os.path.join(into, layer, "Unit.cpp"), "w", encoding="utf-8") as unit:
            unit.write('#include "runtime/Utf.h"\n')


def replace(path, old, new):
    with open(path, encoding="utf-8") as source:
        text = source.read()
    if old not in text:
        sys.exit(f"the planted difference needs {old!r} in {path}")
    with open(path, "w", encoding="utf-8") as source:
        source.write(text.replace(old, new, 1))


def run(tree):
    result = subprocess.run([sys.executable, os.path.join(tree, "scripts", "check-layers")], capture_output=True,
                            text=True)
    return result.returncode, result.stdout + result.stderr


def doc(tree):
    return os.path.join(tree, "docs", "ARCHITECTURE.md")


def cmake(tree, layer):
    return os.path.join(tree, layer, "CMakeLists.txt")


# (name, how the copy is changed, what the failure names)
PLANTED = [
    ("a DEPS the arrows lack",
     lambda t: replace(cmake(t, "archive"), "DEPS vx_foundation", "DEPS vx_foundation vx_toolkit"),
     "archive/CMakeLists.txt"),
    ("an arrow the DEPS lack",
     lambda t: replace(doc(t), "vx_graphics    --> vx_toolkit, vx_foundation",
                       "vx_graphics    --> vx_toolkit, vx_foundation, vx_runtime"),
     "graphics/CMakeLists.txt"),
    ("a library linked beside the DEPS",
     lambda t: open(cmake(t, "shapes"), "a", encoding="utf-8").write("target_link_libraries(vx_shapes PRIVATE vx_uikit)\n"),
     "shapes/CMakeLists.txt"),
    ("a layer the table lacks",
     lambda t: (os.makedirs(os.path.join(t, "extra")),
                open(cmake(t, "extra"), "w", encoding="utf-8").write("vx_layer(extra DEPS vx_runtime)\n")),
     "extra/CMakeLists.txt"),
    ("an include the arrows do not reach",
     lambda t: open(os.path.join(t, "runtime", "Unit.cpp"), "a", encoding="utf-8").write('#include "toolkit/FMX.Types.h"\n'),
     "runtime/Unit.cpp"),
]


def main():
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        tree = os.path.join(scratch, "as-is")
        copy_tree(tree)
        code, output = run(tree)
        if code != 0:
            failures.append(f"the unchanged copy fails:\n{output}")
        for name, plant, named in PLANTED:
            tree = os.path.join(scratch, name.replace(" ", "-"))
            copy_tree(tree)
            plant(tree)
            code, output = run(tree)
            if code == 0 or named not in output:
                failures.append(f"{name}: exit {code}, expected a failure naming {named}:\n{output}")
    if failures:
        print("\n".join(failures))
        return 1
    print(f"check-layers: passes the copy as it is and fails on each of {len(PLANTED)} planted differences")
    return 0


if __name__ == "__main__":
    sys.exit(main())
