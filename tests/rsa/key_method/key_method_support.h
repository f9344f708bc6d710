// What the tests of the RSA key-method records share: key objects of the
// fixture keys (plain RSA or RSA-PSS, restricted or not), owning handles,
// printing into a string and the error-queue check.
#ifndef QUORIX_TESTS_RSA_KEY_METHOD_KEY_METHOD_SUPPORT_H
#define QUORIX_TESTS_RSA_KEY_METHOD_KEY_METHOD_SUPPORT_H

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "crypto/rsa/rsa_local.h"
#include "include/internal/asn1_method.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/rsa.h"
#include "include/internal/rsa_backend.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/rsa.h"
#include "tests/rsa/rsa_support.h"
#include "tests/support/err_records.h"

namespace kmtest {

struct PkeyFree {
  void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

inline RSA *rsa_of(const EVP_PKEY *pk) { return static_cast<RSA *>(pk->pkey); }

// A fixture key of that type; an RSA-PSS key carries the type bits, and
// a restriction when given a digest.
inline RSA *fixture_rsa(const std::string &name, int type, const EVP_MD *pss_md, int saltlen) {
  RSA *r = rsatest::key_from(rsatest::fixture(name)).release();
  if (type == EVP_PKEY_RSA_PSS) {
    RSA_clear_flags(r, RSA_FLAG_TYPE_MASK);
    RSA_set_flags(r, RSA_FLAG_TYPE_RSASSAPSS);
  }
  if (pss_md != nullptr) {
    RSA_PSS_PARAMS *pss = krvn_rsa_pss_params_create(pss_md, nullptr, saltlen);
    EXPECT_NE(pss, nullptr);
    EXPECT_EQ(krvn_rsa_set0_pss_params(r, pss), 1);
  }
  return r;
}

inline Pkey assigned(RSA *r, int type) {
  Pkey pk(EVP_PKEY_new());
  EXPECT_EQ(EVP_PKEY_assign(pk.get(), type, r), 1);
  return pk;
}

inline Pkey key_object(const std::string &name, int type = EVP_PKEY_RSA, const EVP_MD *pss_md = nullptr,
                       int saltlen = 0) {
  return assigned(fixture_rsa(name, type, pss_md, saltlen), type);
}

// The same with a method of the key's own: without a key manager for RSA,
// key contexts serve only such keys, through the legacy key-operation
// records.
inline Pkey foreign_key_object(const std::string &name, int type = EVP_PKEY_RSA) {
  static RSA_METHOD *own = RSA_meth_dup(RSA_PKCS1_Korvane());
  RSA *r = fixture_rsa(name, type, nullptr, 0);
  EXPECT_EQ(RSA_set_method(r, own), 1);
  return assigned(r, type);
}

struct BioFree {
  void operator()(BIO *b) const { BIO_free(b); }
};

inline std::string printed(const std::function<int(BIO *)> &print) {
  std::unique_ptr<BIO, BioFree> b(BIO_new(BIO_s_mem()));
  EXPECT_EQ(print(b.get()), 1);
  char *data = nullptr;
  const long len = BIO_get_mem_data(b.get(), &data);
  return std::string(data, static_cast<size_t>(len));
}

// Whether the queue holds (lib, reason); the queue is emptied.
inline bool raised(int lib, int reason) {
  bool found = false;
  for (const qtest::ErrRecord &e : qtest::drain_errors())
    found = found || (ERR_GET_LIB(e.code) == lib && ERR_GET_REASON(e.code) == reason);
  return found;
}

// Both keys hold the same numbers, extra primes included.
inline void expect_same_numbers(const RSA *a, const RSA *b) {
  const struct {
    const char *name;
    const BIGNUM *x, *y;
  } nums[] = {{"n", a->n, b->n},       {"e", a->e, b->e},          {"d", a->d, b->d},
              {"p", a->p, b->p},       {"q", a->q, b->q},          {"dmp1", a->dmp1, b->dmp1},
              {"dmq1", a->dmq1, b->dmq1}, {"iqmp", a->iqmp, b->iqmp}};
  for (const auto &n : nums) {
    ASSERT_EQ(n.x == nullptr, n.y == nullptr) << n.name;
    if (n.x != nullptr) {
      EXPECT_EQ(BN_cmp(n.x, n.y), 0) << n.name;
    }
  }
  const int extra = sk_RSA_PRIME_INFO_num(a->prime_infos);
  ASSERT_EQ(extra, sk_RSA_PRIME_INFO_num(b->prime_infos));
  for (int i = 0; i < extra; ++i) {
    const RSA_PRIME_INFO *x = sk_RSA_PRIME_INFO_value(a->prime_infos, i);
    const RSA_PRIME_INFO *y = sk_RSA_PRIME_INFO_value(b->prime_infos, i);
    EXPECT_EQ(BN_cmp(x->r, y->r), 0);
    EXPECT_EQ(BN_cmp(x->d, y->d), 0);
    EXPECT_EQ(BN_cmp(x->t, y->t), 0);
  }
}

}  // namespace kmtest

#endif
