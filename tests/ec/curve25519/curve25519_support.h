// Helpers the Curve25519 tests share: byte strings, field elements and
// points written as canonical bytes, and SHA-512 from the toolkit.
#ifndef QUORIX_TESTS_CURVE25519_SUPPORT_H
#define QUORIX_TESTS_CURVE25519_SUPPORT_H

#include <random>
#include <string>
#include <vector>

#include "include/internal/curve25519.h"
#include "include/korvane/evp.h"
#include "tests/support/kat_file.h"

namespace c25519 {

using Bytes = std::vector<unsigned char>;

inline Bytes random_bytes(std::mt19937 &rng, size_t n) {
  Bytes b(n);
  for (auto &c : b) c = static_cast<unsigned char>(rng());
  return b;
}

inline std::string vectors(const char *name) { return std::string(QUORIX_VECTORS_DIR) + "/curve25519/" + name; }

template <fe25519_form F>
Bytes fe_bytes(const F &f) {
  Bytes s(32);
  fe25519_to_bytes(s.data(), &f);
  return s;
}

template <fe25519_form F = fe25519>
F fe_of(const Bytes &s) {
  F f;
  fe25519_from_bytes(&f, s.data());
  return f;
}

// A small non-negative number as 32 little-endian bytes.
inline Bytes small(unsigned v) {
  Bytes s(32, 0);
  s[0] = static_cast<unsigned char>(v);
  s[1] = static_cast<unsigned char>(v >> 8);
  return s;
}

// p + v for small v, which still fits below 2^255 when v < 19.
inline Bytes p_plus(unsigned v) {
  Bytes s(32, 0xff);
  s[0] = static_cast<unsigned char>(0xed + v);
  s[31] = 0x7f;
  return s;
}

inline Bytes p_minus_one() {
  Bytes s = p_plus(0);
  s[0] -= 1;
  return s;
}

inline Bytes encode(const ed25519_point_ext &p) {
  Bytes s(32);
  ed25519_point_encode(s.data(), &p);
  return s;
}

inline Bytes encode(const ed25519_point_proj &p) {
  ed25519_point_ext e;
  e.X = p.X;
  e.Y = p.Y;
  e.Z = p.Z;
  return encode(e);
}

inline Bytes base_times(const Bytes &a) {
  ed25519_point_ext h;
  ed25519_scalarmult_base(&h, a.data());
  return encode(h);
}

inline Bytes sha512(const Bytes &m) {
  Bytes out(64);
  size_t len = 0;
  if (EVP_Q_digest(nullptr, "SHA512", nullptr, m.data(), m.size(), out.data(), &len) != 1 || len != 64)
    throw qtest::KatError("SHA-512 failed");
  return out;
}

// The group order L, little-endian.
inline Bytes order() {
  return qtest::unhex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
}

// a + b over 32 bytes, the carry out dropped.
inline Bytes add256(const Bytes &a, const Bytes &b) {
  Bytes r(32);
  unsigned carry = 0;
  for (int i = 0; i < 32; ++i) {
    carry += static_cast<unsigned>(a[i]) + b[i];
    r[i] = static_cast<unsigned char>(carry);
    carry >>= 8;
  }
  return r;
}

}  // namespace c25519

#endif
