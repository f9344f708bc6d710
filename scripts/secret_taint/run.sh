#!/bin/sh
# The secret-taint run: X25519, X448, Ed25519 and Ed448 on private keys that
# memcheck treats as undefined, in an optimised build without sanitizers.
# Any branch or address that depends on them is a memcheck error, and any
# error fails the run. The one suppression is the signing functions' check
# that the caller's public key is the private key's own: its outcome is the
# comparison of two public keys.
# usage: scripts/secret_taint/run.sh   (builds build/release if needed)
set -e
cd "$(dirname "$0")/../.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target quorix_static quorix_platform -j "${JOBS:-3}"
out=build/release/secret_taint_driver
c++ -std=c++20 -O2 -g -I. scripts/secret_taint/taint_driver.cc build/release/frame/libquorix_static.a \
  build/release/platform/libquorix_platform.a -ldl -lpthread -o "$out"
valgrind --tool=memcheck --error-exitcode=3 --track-origins=yes \
  --suppressions=scripts/secret_taint/public_compare.supp "$out"
