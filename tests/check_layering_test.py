#!/usr/bin/env python3
"""The layering checker on made-up include records: each case is one object
of one layer reading one header, and whether that breaks a rule."""
import os
import sys
import tempfile

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layering  # noqa: E402

SRC = "/src"
LAYERS = {
    "quorva_app": ("app", {"core", "engine", "platform"}),
    "quorva_engine": ("engine", {"core", "platform"}),
    "quorva_qt": ("platform/qt", {"platform"}),
    "quorva_platform": ("platform", set()),
    "quorva": ("program", {"app", "platform/qt"}),
}
CASES = [  # target, header read, broken?
    ("quorva_app", "/src/core/state.h", False),
    ("quorva_app", "/src/app/mouse.h", False),
    ("quorva_app", "/src/platform/api.h", False),
    ("quorva_app", "/src/platform/headless/headless.h", True),
    ("quorva_app", "/src/platform/qt/qt_display.h", True),
    ("quorva_app", "/src/platform/win/window_internal.h", True),
    ("quorva_app", "/src/resources/ids.h", True),
    ("quorva_app", "/usr/include/x86_64-linux-gnu/qt6/QtCore/qstring.h", True),
    ("quorva_engine", "/src/app/commands.h", True),
    ("quorva_engine", "/usr/include/c++/12/vector", False),
    ("quorva_qt", "/usr/include/x86_64-linux-gnu/qt6/QtWidgets/QDialog", False),
    ("quorva_qt", "/src/platform/win/window_internal.h", False),
    ("quorva_platform", "/src/platform/gpi/gpi_internal.h", False),
    ("quorva_platform", "/src/app/commands.h", True),
    ("quorva", "/src/platform/qt/qt_display.h", False),
    ("quorva", "/src/engine/render.h", False),   # through app/, which may
    ("quorva", "/src/platform/headless/headless.h", True),
    ("test_engine", "/src/platform/headless/headless.h", False),   # not a layer
]


def records(cases):
    text = []
    for i, (target, header, _) in enumerate(cases):
        text.append(f"CMakeFiles/{target}.dir/x{i}.cpp.o: #deps 1, deps mtime 1 (VALID)")
        text.append(f"    {header}")
        text.append("")
    return "\n".join(text)


def main():
    failed = 0
    for i, case in enumerate(CASES):
        target, header, broken = case
        # Every layer needs records of its own, or the checker says it saw none.
        filler = [(t, f"/src/{LAYERS[t][0]}/own.h", False) for t in LAYERS]
        faults = check_layering.check(LAYERS, check_layering.parse_deps(records([case] + filler)), SRC)
        if bool(faults) != broken:
            print(f"FAIL: {target} reading {header}: expected {'a fault' if broken else 'none'}, got {faults}")
            failed += 1
    # A folder reaches resources/ through core/, but must not name it itself.
    with tempfile.TemporaryDirectory() as src:
        files = {"engine/loop.h": '#include "core/state.h"\n', "engine/bad.h": '#include "resources/ids.h"\n',
                 "core/state.h": '#include "resources/ids.h"\n', "resources/ids.h": ""}
        for name, text in files.items():
            os.makedirs(os.path.join(src, os.path.dirname(name)), exist_ok=True)
            with open(os.path.join(src, name), "w") as f:
                f.write(text)
        layers = {"quorva_engine": ("engine", {"core"}), "quorva_core": ("core", {"resources"}),
                  "quorva_resources": ("resources", set())}
        for own, broken in [("engine/loop.h", False), ("engine/bad.h", True)]:
            deps = {f"CMakeFiles/{t}.dir/x.cpp.o": [os.path.join(src, f"{layers[t][0]}/{n}")]
                    for t, n in [("quorva_core", "state.h"), ("quorva_resources", "ids.h")]}
            deps["CMakeFiles/quorva_engine.dir/x.cpp.o"] = [os.path.join(src, n) for n in
                                                            (own, "core/state.h", "resources/ids.h")]
            faults = check_layering.check(layers, deps, src)
            if bool(faults) != broken:
                print(f"FAIL: engine reading {own}: expected {'a fault' if broken else 'none'}, got {faults}")
                failed += 1
    missing = check_layering.check(LAYERS, {}, SRC)
    if len(missing) != len(LAYERS):
        print(f"FAIL: records missing for every layer gave {missing}")
        failed += 1
    print(f"{len(CASES) + 3 - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
