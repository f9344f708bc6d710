// The RSA tests' keys: the fixture file's keys as RSA objects, with an
// owning handle, and the hexadecimal values the checks compare.
#ifndef QUORIX_TESTS_RSA_RSA_SUPPORT_H
#define QUORIX_TESTS_RSA_RSA_SUPPORT_H

#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "include/internal/rsa.h"
#include "include/korvane/bn.h"
#include "include/korvane/params.h"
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

// A parameter array made through the builder, freed with this record.
class Params {
 public:
  Params() : bld_(KRVN_PARAM_BLD_new()) {}
  ~Params() {
    KRVN_PARAM_free(params_);
    KRVN_PARAM_BLD_free(bld_);
    for (BIGNUM *v : numbers_) BN_free(v);
  }
  Params(const Params &) = delete;
  Params &operator=(const Params &) = delete;

  // The builder reads the number when the array is made.
  Params &bn(const char *key, const std::string &hex) {
    numbers_.push_back(rsatest::bn(hex));
    EXPECT_EQ(KRVN_PARAM_BLD_push_BN(bld_, key, numbers_.back()), 1);
    return *this;
  }
  // The builder keeps the key's address, so a made-up key lives here.
  Params &bn(const std::string &key, const std::string &hex) { return bn(names_.emplace_back(key).c_str(), hex); }
  Params &num(const char *key, int v) {
    EXPECT_EQ(KRVN_PARAM_BLD_push_int(bld_, key, v), 1);
    return *this;
  }
  Params &size(const char *key, size_t v) {
    EXPECT_EQ(KRVN_PARAM_BLD_push_size_t(bld_, key, v), 1);
    return *this;
  }
  Params &str(const char *key, const char *v) {
    EXPECT_EQ(KRVN_PARAM_BLD_push_utf8_string(bld_, key, v, 0), 1);
    return *this;
  }
  KRVN_PARAM_BLD *builder() { return bld_; }
  KRVN_PARAM *get() {
    if (params_ == nullptr) params_ = KRVN_PARAM_BLD_to_param(bld_);
    return params_;
  }

 private:
  KRVN_PARAM_BLD *bld_;
  KRVN_PARAM *params_ = nullptr;
  std::vector<BIGNUM *> numbers_;
  std::deque<std::string> names_;
};

// The modulus-sized big-endian form of a hexadecimal value.
inline Bytes block(const std::string &hex, size_t len) {
  Bytes v = qtest::unhex(hex.size() % 2 != 0 ? "0" + hex : hex);
  Bytes out(len - v.size(), 0);
  out.insert(out.end(), v.begin(), v.end());
  return out;
}

}  // namespace rsatest

#endif
