#!/bin/sh
# Runs a PowerPC test program under qemu on the processor QEMU_CPU names
# (default: the 7450, which has the AltiVec unit).
exec qemu-ppc -cpu "${QEMU_CPU:-7450}" -L /usr/powerpc-linux-gnu "$@"
