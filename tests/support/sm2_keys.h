// SM2 keys for the provider tests: one on the published examples' own
// curve (explicit parameters, so only the dispatch tables take it), and
// keys of the default provider on the SM2 curve.
#ifndef QUORIX_TESTS_SUPPORT_SM2_KEYS_H
#define QUORIX_TESTS_SUPPORT_SM2_KEYS_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "include/korvane/bn.h"
#include "include/korvane/ec.h"
#include "tests/providers/exchange/ecdh/exch_support.h"

namespace sm2keys {

struct EcKeyFree {
  void operator()(EC_KEY *k) const { EC_KEY_free(k); }
};
using EcKey = std::unique_ptr<EC_KEY, EcKeyFree>;

inline exchtest::Bn num(const std::string &h) {
  BIGNUM *b = nullptr;
  EXPECT_GT(BN_hex2bn(&b, h.c_str()), 0) << h;
  return exchtest::Bn(b);
}

// The curve y^2 = x^3 + ax + b over p with generator (gx, gy) of order n;
// the public point is d·G, the private scalar kept only when asked.
struct ExampleCurve {
  std::string p, a, b, gx, gy, n;
};

inline EcKey example_key(const ExampleCurve &c, const std::string &d, bool with_private) {
  EC_GROUP *g = EC_GROUP_new_curve_GFp(num(c.p).get(), num(c.a).get(), num(c.b).get(), nullptr);
  EC_POINT *gen = g != nullptr ? EC_POINT_new(g) : nullptr;
  EcKey key(EC_KEY_new());
  bool ok = gen != nullptr && key != nullptr &&
            EC_POINT_set_affine_coordinates(g, gen, num(c.gx).get(), num(c.gy).get(), nullptr) == 1 &&
            EC_GROUP_set_generator(g, gen, num(c.n).get(), nullptr) == 1 && EC_KEY_set_ec_group(key.get(), g) == 1;
  EC_POINT_free(gen);
  EC_GROUP_free(g);
  if (!ok) return nullptr;
  const EC_GROUP *kg = EC_KEY_get0_ec_group(key.get());
  EC_POINT *pub = EC_POINT_new(kg);
  ok = pub != nullptr && EC_POINT_mul(kg, pub, num(d).get(), nullptr, nullptr, nullptr) == 1 &&
       EC_KEY_set_public_point(key.get(), pub) == 1 &&
       (!with_private || EC_KEY_set_private_scalar(key.get(), num(d).get()) == 1);
  EC_POINT_free(pub);
  return ok ? std::move(key) : nullptr;
}

// A default-provider SM2 key from its public coordinates and, when d is
// not empty, its private scalar.
inline exchtest::Pkey sm2_pkey(const std::string &px, const std::string &py, const std::string &d) {
  return exchtest::ec_key({"SM2", exchtest::uncompressed(px, py), d.empty() ? exchtest::Bytes{} : qtest::unhex(d),
                           -1, "SM2"});
}

}  // namespace sm2keys

#endif
