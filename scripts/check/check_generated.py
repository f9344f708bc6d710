#!/usr/bin/env python3
"""Runs every generator's --check: each file in the tree that a generator
makes must be what it makes now.

usage: check_generated.py --archive STATIC_ARCHIVE [--cc COMPILER]
The slot assignment reads which public functions the static archive
defines, so it needs the archive of the build that runs this.
"""
import argparse
import os
import shutil
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent
GENERATORS = ROOT / "scripts" / "gen"

# Left out: scripts/gen/acvp_kda_hkdf.py converts published cases that are
# not kept in the tree, so there is nothing here to regenerate from; its
# --check takes the downloaded file and the converted one.


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--archive", required=True)
    ap.add_argument("--cc", default=os.environ.get("CC", "gcc"))
    opts = ap.parse_args()
    runs = [
        ["assign_slots.py", opts.archive],
        ["gen_interface_headers.py", "--cc", opts.cc],
        ["gen_objects.py"],
        ["gen_reasons.py"],
        ["gen_blowfish_pi.py"],
        ["gen_curve25519_tables.py"],
        ["gen_curve448_tables.py"],
        ["gen_p256_table.py"],
        ["gen_bn_mont16_adx.py"],
        ["gen_bn_mont_blocks_adx.py"],
        ["gen_cipher_suites.py"],
    ]
    # The 68k forms come from the types on the target, so they need the
    # PowerPC compiler and qemu; a host without them cannot say.
    cxx = os.environ.get("QUORIX_PPC_CXX", "powerpc-linux-gnu-g++")
    if shutil.which(cxx) and shutil.which("qemu-ppc"):
        runs.append(["gen_68k_forms.py"])
    else:
        print(f"gen_68k_forms.py not checked: {cxx} or qemu-ppc is missing")
    failed = []
    for script, *args in runs:
        r = subprocess.run([sys.executable, str(GENERATORS / script), "--check", *args], cwd=ROOT)
        print(f"{script}: {'current' if r.returncode == 0 else 'STALE'}")
        if r.returncode:
            failed.append(script)
    if failed:
        print(f"{len(failed)} generators disagree with the tree: {', '.join(failed)}")
        return 1
    print(f"{len(runs)} generators agree with the tree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
