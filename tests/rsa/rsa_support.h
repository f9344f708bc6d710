// The RSA tests' keys: the fixture file's keys as RSA objects, with an
// owning handle, and the hexadecimal values the checks compare.
#ifndef QUORIX_TESTS_RSA_RSA_SUPPORT_H
#define QUORIX_TESTS_RSA_RSA_SUPPORT_H

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "include/internal/rsa.h"
#include "include/korvane/bn.h"
#include "include/korvane/rsa.h"
#include "tests/support/bn_hex.h"
#include "tests/support/kat_file.h"

namespace rsatest {

using Bytes = std::vector<unsigned char>;

struct RsaFree {
  void operator()(RSA *r) const { RSA_free(r); }
};
using Rsa = std::unique_ptr<RSA, RsaFree>;

using qtest::bn;

// Lower-case hexadecimal, as the fixture file writes it.
inline std::string hex_of(const BIGNUM *a) {
  std::string out = qtest::hex_of(a);
  for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A key from one fixture case; with_crt false leaves out p, q and the CRT
// values, so the operations use d alone.
inline Rsa key_from(const qtest::KatCase &k, bool with_crt = true) {
  Rsa r(RSA_new());
  EXPECT_EQ(RSA_set0_key(r.get(), bn(k["N"]), bn(k["E"]), bn(k["D"])), 1);
  if (!with_crt) return r;
  EXPECT_EQ(RSA_set0_factors(r.get(), bn(k["P"]), bn(k["Q"])), 1);
  EXPECT_EQ(RSA_set0_crt_params(r.get(), bn(k["DP"]), bn(k["DQ"]), bn(k["QInv"])), 1);
  BIGNUM *primes[3], *exps[3], *coeffs[3];
  int extra = 0;
  for (int i = 3; k.has("R" + std::to_string(i)); ++i, ++extra) {
    primes[extra] = bn(k["R" + std::to_string(i)]);
    exps[extra] = bn(k["D" + std::to_string(i)]);
    coeffs[extra] = bn(k["T" + std::to_string(i)]);
  }
  if (extra > 0) {
    EXPECT_EQ(RSA_set0_multi_prime_params(r.get(), primes, exps, coeffs, extra), 1);
  }
  return r;
}

inline const std::vector<qtest::KatCase> &fixture_keys() {
  static const std::vector<qtest::KatCase> keys =
      qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/rsa/keys.txt");
  return keys;
}

inline const qtest::KatCase &fixture(const std::string &name) {
  for (const qtest::KatCase &k : fixture_keys())
    if (k["Name"] == name) return k;
  throw qtest::KatError("no fixture key " + name);
}

// The modulus-sized big-endian form of a hexadecimal value.
inline Bytes block(const std::string &hex, size_t len) {
  Bytes v = qtest::unhex(hex.size() % 2 != 0 ? "0" + hex : hex);
  Bytes out(len - v.size(), 0);
  out.insert(out.end(), v.begin(), v.end());
  return out;
}

}  // namespace rsatest

#endif
