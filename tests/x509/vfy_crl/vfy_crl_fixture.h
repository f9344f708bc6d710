// Certificates, keys and CRLs of tests/vectors/x509_vfy_crl by name, and
// a verification context over them with CRL checking asked for.
#ifndef QUORIX_TESTS_X509_VFY_CRL_VFY_CRL_FIXTURE_H
#define QUORIX_TESTS_X509_VFY_CRL_VFY_CRL_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "include/korvane/bio.h"
#include "include/korvane/evp.h"
#include "include/korvane/pem.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "runtime/per_opener.h"
#include "tests/x509/verify/chain/chain_fixture.h"

namespace qtest {

// 2027-06-01, inside every CRL's period unless a case is about time.
constexpr time_t kCrlTime = 1811808000;

struct CrlFree {
  void operator()(X509_CRL *c) const { X509_CRL_free(c); }
  void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
  void operator()(KORVANE_STACK_OF(X509_CRL) *sk) const { sk_X509_CRL_pop_free(sk, X509_CRL_free); }
};
using CrlPtr = std::unique_ptr<X509_CRL, CrlFree>;
using KeyPtr = std::unique_ptr<EVP_PKEY, CrlFree>;
using CrlsPtr = std::unique_ptr<KORVANE_STACK_OF(X509_CRL), CrlFree>;

inline std::string crl_vector(const std::string &name) {
  return std::string(QUORIX_VECTORS_DIR) + "/x509_vfy_crl/" + name;
}

template <typename T, typename Read>
T *read_pem(const std::string &path, Read read) {
  (void)krvn::data::implicit_base();
  BIO *in = BIO_new_file(path.c_str(), "r");
  if (in == nullptr) return nullptr;
  T *out = read(in, nullptr, nullptr, nullptr);
  BIO_free(in);
  return out;
}

inline CertPtr crl_cert(const std::string &name) {
  return CertPtr(read_pem<X509>(crl_vector(name + ".pem"), PEM_read_bio_X509));
}
inline CrlPtr crl_list(const std::string &name) {
  return CrlPtr(read_pem<X509_CRL>(crl_vector(name + ".pem"), PEM_read_bio_X509_CRL));
}
inline KeyPtr crl_key(const std::string &name) {
  return KeyPtr(read_pem<EVP_PKEY>(crl_vector(name + ".key"), PEM_read_bio_PrivateKey));
}

// A store of the named trusted certificates and store CRLs, the named
// chain (target first) and the context's own CRLs.
struct CrlSetup : ChainSetup {
  CrlsPtr crls{sk_X509_CRL_new_null()};

  CrlSetup(const std::string &trusted, const std::string &chain, const std::string &ctx_crls,
           const std::string &store_crls = "")
      : ChainSetup(trusted, chain, "x509_vfy_crl") {
    for (const auto &name : split_names(store_crls)) {
      CrlPtr c = crl_list(name);
      EXPECT_NE(c, nullptr) << name;
      if (c != nullptr) {
        EXPECT_EQ(X509_STORE_add_crl(store.get(), c.get()), 1) << name;
      }
    }
    for (const auto &name : split_names(ctx_crls)) {
      CrlPtr c = crl_list(name);
      EXPECT_NE(c, nullptr) << name;
      if (c != nullptr) sk_X509_CRL_push(crls.get(), c.release());
    }
    X509_STORE_CTX_set0_crl_list(ctx.get(), crls.get());
    at(kCrlTime);
  }
};

}  // namespace qtest

#endif
