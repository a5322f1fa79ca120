#!/usr/bin/env python3
"""The layering rules, checked against what the compiler actually read.

Each library of the build is one folder and may include from the folders it
links and nothing else; the build writes those lists to layers.txt
("target folder allowed-folders..."). A folder's own files name only those
folders; a header of an allowed folder may include from that folder's arrows
in turn, as the libraries link. Ninja keeps every object file's header
dependencies as the compiler reported them (`ninja -t deps`), so an include
across a forbidden arrow shows there, however it is spelt. Further rules:
  - Qt's headers are read by platform/qt alone;
  - the platform's own records (platform/**/*_internal.h) are read by the
    platform and its displays alone.
Tests, benchmarks and fuzz targets are not layers: they may read anything.

Usage: check_layering.py BUILD_DIR SOURCE_DIR [DEPS_FILE]
(DEPS_FILE stands in for `ninja -t deps` output; used by the checker's tests.)
Exit status 0 when every rule holds, 1 with one line per broken rule.
"""
import functools
import os
import re
import subprocess
import sys

PLATFORM_SIDE = {"platform", "platform/qt", "platform/headless"}
OBJECT_TARGET = re.compile(r"CMakeFiles/([^/]+)\.dir/")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def folder_of(relative):
    """The layer folder a source-tree path belongs to."""
    parts = relative.split("/")
    if parts[0] == "platform" and len(parts) > 2 and parts[1] in ("qt", "headless"):
        return "platform/" + parts[1]
    return parts[0]


def read_layers(path):
    layers = {}
    with open(path) as f:
        for line in f:
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            layers[words[0]] = (words[1], set(words[2:]))
    return layers


def parse_deps(text):
    """{object path: [dependency paths]} from `ninja -t deps` output."""
    deps, current = {}, None
    for line in text.splitlines():
        if not line.strip():
            current = None
        elif not line[0].isspace():
            current = line.split(":", 1)[0]
            deps[current] = []
        elif current is not None:
            deps[current].append(line.strip())
    return deps


def is_qt_header(path):
    return "/qt6/" in path or re.search(r"/Qt[A-Z][A-Za-z]+/", path) is not None


def closure(layers):
    """{folder: every folder it may read}: the arrows followed on, as the
    libraries link (a header of an allowed folder may include its own)."""
    direct = {folder: set(allowed) for folder, allowed in layers.values()}
    reach = {}
    for folder in direct:
        todo, seen = list(direct[folder]), set()
        while todo:
            f = todo.pop()
            if f not in seen:
                seen.add(f)
                todo.extend(direct.get(f, ()))
        reach[folder] = seen
    return reach


@functools.lru_cache(maxsize=None)
def quoted_includes(path):
    """The "..." includes a file names itself (none when it cannot be read)."""
    try:
        with open(path, errors="replace") as f:
            return tuple(INCLUDE.findall(f.read()))
    except OSError:
        return ()


def check(layers, deps, source_dir, build_dir=None):
    source_dir = os.path.realpath(source_dir)
    build_dir = os.path.realpath(build_dir) if build_dir else None
    reach = closure(layers)
    direct = {folder: set(allowed) for folder, allowed in layers.values()}
    faults, seen = [], set()
    for obj, headers in sorted(deps.items()):
        m = OBJECT_TARGET.search(obj)
        if not m or m.group(1) not in layers:
            continue
        target = m.group(1)
        folder = layers[target][0]
        allowed = reach[folder]
        seen.add(target)
        for header in headers:
            real = os.path.realpath(header)
            if is_qt_header(real):
                if folder != "platform/qt":
                    faults.append(f"{obj}: {folder}/ reads the Qt header {header}")
                continue
            if not real.startswith(source_dir + os.sep) or (build_dir and real.startswith(build_dir + os.sep)):
                continue   # the system's headers, files the build generates
            relative = os.path.relpath(real, source_dir)
            other = folder_of(relative)
            if other != folder and other not in allowed:
                faults.append(f"{obj}: {folder}/ includes {relative} ({other}/ is not one it may use)")
                continue
            if other == folder:
                # The folder's own files name only the folders it links.
                for name in quoted_includes(real):
                    named = folder_of(name)
                    if named != folder and named not in direct[folder] and os.path.exists(
                            os.path.join(source_dir, name)):
                        faults.append(f"{relative}: {folder}/ names {name} ({named}/ is not one it links)")
            elif relative.endswith("_internal.h") and other in PLATFORM_SIDE and folder not in PLATFORM_SIDE:
                faults.append(f"{obj}: {folder}/ includes the platform's own {relative}")
    for target in sorted(set(layers) - seen):
        faults.append(f"no include records for {target}: build the tree before checking it")
    return faults


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__.strip().splitlines()[-3], file=sys.stderr)
        return 2
    build_dir, source_dir = argv[1], argv[2]
    layers = read_layers(os.path.join(build_dir, "layers.txt"))
    if len(argv) == 4:
        with open(argv[3]) as f:
            text = f.read()
    else:
        text = subprocess.run(["ninja", "-C", build_dir, "-t", "deps"], capture_output=True, text=True,
                              check=True).stdout
    faults = check(layers, parse_deps(text), source_dir, build_dir)
    faults = list(dict.fromkeys(faults))   # a header read by many objects is named once
    for fault in faults:
        print(fault)
    if not faults:
        print(f"layering rules hold for {len(layers)} layers")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
