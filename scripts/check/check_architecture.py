#!/usr/bin/env python3
"""Every path ARCHITECTURE.md names exists.

A backticked name whose first part is a top-level folder of the repository
(`crypto/hpke/`, `runtime/bridge.h`, `crypto/ec/curve25519_*.cc`) must name a
file or folder of the tree, or match one when it holds a `*`; so must the
target of every relative link ([bn](docs/modules/bn.md)). A shorter name
that still reads as a path (`x86_64/`, `err/`, `bn_local.h`, `*_altivec.cc`)
must be the end of some path of the tree. Names with a `<placeholder>`
(`tests/providers/<family>/<topic>/`) stand for a pattern and are not
looked up.

usage: check_architecture.py [--root DIR] [FILE]
"""
import argparse
import fnmatch
import glob
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# Folders a build or a tool makes; the map may name them, the tree lacks them.
MADE = {"build"}
PATHLIKE = re.compile(r"^[A-Za-z0-9_.+\-/*]+$")
# A name without a folder reads as a file by its extension.
FILE_ENDINGS = (".cc", ".h", ".inc", ".c", ".S", ".py", ".txt", ".md", ".cmake", ".sh")


def top_folders(root):
    return {n for n in os.listdir(root)
            if os.path.isdir(os.path.join(root, n)) and not n.startswith(".") and n not in MADE}


def named_paths(text):
    """(line number, path, is a link) for every backticked path and relative link."""
    for number, line in enumerate(text.splitlines(), 1):
        for token in re.findall(r"`([^`]+)`", line):
            if "<" in token or not PATHLIKE.match(token) or token.startswith(("-", ".")):
                continue
            if token.split("/", 1)[0] in MADE:
                continue
            if "/" in token or token.endswith(FILE_ENDINGS):
                yield number, token, False
        for target in re.findall(r"\]\(([^)#\s]+)(?:#[^)]*)?\)", line):
            if "://" not in target and "<" not in target:
                yield number, target, True


def tree_paths(root):
    """Every file and folder of the tree, relative to the root, folders with a slash."""
    paths = []
    for folder, subfolders, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        subfolders[:] = [d for d in subfolders
                         if not d.startswith(".") and not (rel == "." and d in MADE)]
        prefix = "" if rel == "." else rel + "/"
        paths += [prefix + d + "/" for d in subfolders]
        paths += [prefix + f for f in files]
    return paths


def exists(root, path):
    full = os.path.join(root, path.rstrip("/"))
    if "*" in path:
        return bool(glob.glob(full))
    if path.endswith("/"):
        return os.path.isdir(full)
    return os.path.exists(full)


def ends_some_path(paths, name):
    """Whether `name` is the last part (or parts) of a path of the tree."""
    want = name if name.endswith("/") else name.rstrip("/")
    for path in paths:
        if fnmatch.fnmatchcase("/" + path, "*/" + want):
            return True
    return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=ROOT)
    parser.add_argument("file", nargs="?", help="default: ARCHITECTURE.md under the root")
    args = parser.parse_args()
    doc = args.file or os.path.join(args.root, "ARCHITECTURE.md")
    with open(doc, encoding="utf-8") as f:
        text = f.read()
    base = os.path.dirname(os.path.abspath(doc))
    tops = top_folders(args.root)
    paths = tree_paths(args.root)
    checked = 0
    missing = 0
    for number, path, link in named_paths(text):
        checked += 1
        if link:
            found = exists(base, path)
        elif path.split("/", 1)[0] in tops:
            found = exists(args.root, path)
        else:
            found = ends_some_path(paths, path)
        if not found:
            print(f"{os.path.basename(doc)}:{number}: `{path}` is not in the tree")
            missing += 1
    if missing:
        print(f"{missing} of {checked} named paths are not in the tree")
        return 1
    print(f"all {checked} named paths are in the tree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
