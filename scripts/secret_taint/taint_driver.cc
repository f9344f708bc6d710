// Runs X25519, X448, Ed25519 and Ed448 key derivation and signing on private
// keys that Valgrind's memcheck is told are undefined. Any branch or memory
// address computed from them is then reported as a use of uninitialised
// data; results are declared defined again before the driver looks at them.
#include <valgrind/memcheck.h>

#include <cstdio>
#include <cstring>

#include "include/internal/curve25519.h"
#include "include/internal/curve448.h"

namespace {

template <size_t N>
void secret(uint8_t (&buf)[N], uint8_t fill) {
  for (size_t i = 0; i < N; ++i) buf[i] = static_cast<uint8_t>(fill + 37 * i);
  VALGRIND_MAKE_MEM_UNDEFINED(buf, N);
}

template <size_t N>
void reveal(uint8_t (&buf)[N]) {
  VALGRIND_MAKE_MEM_DEFINED(buf, N);
}

}  // namespace

int main() {
  const uint8_t msg[] = "taint";
  uint8_t k25[32], k448[56], e25[32], e448[57];
  uint8_t peer25[32] = {9}, peer448[56] = {5};
  uint8_t out25[32], out448[56], pub25[32], pub448[57], sig25[64], sig448[114];
  int bad = 0;

  secret(k25, 1);
  int r = krvn_x25519(out25, k25, peer25);
  VALGRIND_MAKE_MEM_DEFINED(&r, sizeof r);
  bad |= r != 1;
  krvn_x25519_public_from_private(pub25, k25);

  secret(k448, 2);
  r = krvn_x448(out448, k448, peer448);
  VALGRIND_MAKE_MEM_DEFINED(&r, sizeof r);
  bad |= r != 1;
  krvn_x448_public_from_private(out448, k448);

  secret(e25, 3);
  r = krvn_ed25519_public_from_private(nullptr, pub25, e25, nullptr);
  VALGRIND_MAKE_MEM_DEFINED(&r, sizeof r);
  reveal(pub25);  // a public key is public
  bad |= r != 1;
  r = krvn_ed25519_sign(sig25, msg, sizeof msg, pub25, e25, 0, 0, 0, nullptr, 0, nullptr, nullptr);
  VALGRIND_MAKE_MEM_DEFINED(&r, sizeof r);
  bad |= r != 1;

  secret(e448, 4);
  r = krvn_ed448_public_from_private(nullptr, pub448, e448, nullptr);
  VALGRIND_MAKE_MEM_DEFINED(&r, sizeof r);
  reveal(pub448);
  bad |= r != 1;
  r = krvn_ed448_sign(nullptr, sig448, msg, sizeof msg, pub448, e448, nullptr, 0, 0, nullptr);
  VALGRIND_MAKE_MEM_DEFINED(&r, sizeof r);
  bad |= r != 1;

  reveal(out25);
  reveal(out448);
  reveal(sig25);
  reveal(sig448);
  std::printf("%s\n", bad != 0 ? "a call failed" : "all calls made");
  return bad;
}
