// The body of the X25519/Ed25519 and X448/Ed448 taint programs, run under
// Valgrind's memcheck: the private key and the signing seed are marked
// undefined, so any branch or memory index that depends on them is
// reported. Results are public and marked defined before the program
// looks at them.
//
// A curve gives its sizes (private key; signing seed, which is also the
// public key's size; signature), its base point's u, its key agreement
// calls and its public-from-seed call, and SignAll(sig, msg, msg_len, pub,
// seed), which signs every variant the curve has, verifies each and
// answers the number of failed operations.
#ifndef QUORIX_TESTS_SUPPORT_ECX_TAINT_H
#define QUORIX_TESTS_SUPPORT_ECX_TAINT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "tests/support/secret_taint.h"

namespace qtest {

template <size_t KeyLen, size_t SeedLen, size_t SigLen, uint8_t BaseU, auto Dh, auto DhPublic, auto EdPublic,
          auto SignAll>
int ecx_taint_run() {
  std::array<uint8_t, KeyLen> k{}, u{}, out{};
  std::array<uint8_t, SeedLen> seed{}, pub{};
  std::array<uint8_t, SigLen> sig{};
  static const uint8_t msg[] = "a message of no importance";
  u[0] = BaseU;
  for (size_t i = 0; i < k.size(); i++) k[i] = static_cast<uint8_t>(i * 29 + 7);
  for (size_t i = 0; i < seed.size(); i++) seed[i] = static_cast<uint8_t>(i * 13 + 1);
  int failures = 0;

  secret(k);
  int r = Dh(out.data(), k.data(), u.data());
  public_now(r);
  public_now(out);
  failures += r != 1;
  DhPublic(out.data(), k.data());
  public_now(out);

  secret(seed);
  r = EdPublic(nullptr, pub.data(), seed.data(), nullptr);
  public_now(r);
  public_now(pub);
  failures += r != 1;
  failures += SignAll(sig.data(), msg, sizeof msg, pub.data(), seed.data());
  if (failures != 0) std::fprintf(stderr, "%d operations failed\n", failures);
  return failures != 0;
}

}  // namespace qtest

#endif
