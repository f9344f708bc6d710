// Helpers shared by the Curve448 tests: field elements and scalars from
// and to little-endian hex, and points in canonical affine form.
#ifndef QUORIX_TESTS_CURVE448_SUPPORT_H
#define QUORIX_TESTS_CURVE448_SUPPORT_H

#include <string>
#include <vector>

#include "crypto/ec/curve448/point.h"
#include "tests/support/kat_file.h"

namespace c448test {

using namespace krvn::curve448;
using Bytes = std::vector<unsigned char>;

constexpr mask_t kTrue = 0xFFFFFFFFu;

inline Bytes le_bytes(const std::string &hex_le) { return qtest::unhex(hex_le); }

inline gf gf_from(const Bytes &b) {
  gf x;
  Bytes padded(b);
  padded.resize(GF_SER_BYTES, 0);
  (void)gf_deserialize(x, padded.data(), 1, 0);
  return x;
}

inline std::string gf_hex(const gf &x) {
  unsigned char out[GF_SER_BYTES];
  gf_serialize(out, x, 1);
  return qtest::hex(out, sizeof out);
}

inline curve448_scalar sc_from(const Bytes &b) {
  curve448_scalar s;
  curve448_scalar_decode_long(s, b.data(), b.size());
  return s;
}

inline std::string sc_hex(const curve448_scalar &s) {
  unsigned char out[SCALAR_BYTES];
  curve448_scalar_encode(out, s);
  return qtest::hex(out, sizeof out);
}

// The 56-byte little-endian encoding of a small integer.
inline Bytes le_small(unsigned v) {
  Bytes b(56, 0);
  for (int i = 0; i < 4; i++) b[i] = static_cast<unsigned char>(v >> (8 * i));
  return b;
}

// p = 2^448 - 2^224 - 1 plus a small offset (0 <= off < 2^32), little-endian.
inline Bytes p_plus(unsigned off) {
  Bytes b(56, 0xff);
  b[28] = 0xfe;
  uint64_t carry = off;
  for (size_t i = 0; i < b.size() && carry; i++) {
    carry += b[i];
    b[i] = static_cast<unsigned char>(carry);
    carry >>= 8;
  }
  return b;
}

// q, the order of the base point (RFC 8032's L), little-endian.
inline constexpr char kOrderHex[] =
    "f34458ab92c27823558fc58d72c26c219036d6ae49db4ec4e923ca7cffffffffffffffffffffffffffffffffffffffffffffffffffffff3f";

// The Ed448 base point of RFC 8032, encoded.
inline Bytes ed448_base() {
  return le_bytes(
      "14fa30f25b790898adc8d74e2c13bdfdc4397ce61cffd33ad7c2a0051e9c78874098a36c7373ea4b62c7c9563720768824bcb66e71463f69"
      "00");
}

}  // namespace c448test

#endif
