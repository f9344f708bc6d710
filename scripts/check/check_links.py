#!/usr/bin/env python3
"""Fails when a library file needs anything but the C and C++ runtimes."""
import re
import subprocess
import sys

ALLOWED = re.compile(r"^(libc\.so\.\d+|libm\.so\.\d+|libstdc\+\+\.so\.\d+|libgcc_s\.so\.\d+|ld-linux[-\w.]*\.so\.\d+|ld\.so\.\d+)$")


def main():
    lib = sys.argv[1]
    out = subprocess.run(["readelf", "-dW", lib], check=True, capture_output=True, text=True).stdout
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)
    bad = [n for n in needed if not ALLOWED.match(n)]
    if bad:
        print(f"{lib} links more than the C and C++ runtimes: {', '.join(bad)}")
        return 1
    print(f"{lib}: links only {', '.join(needed) or 'nothing'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
