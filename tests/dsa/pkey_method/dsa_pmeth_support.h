// What the tests of the DSA key-operation record share: DSA key objects
// whose key uses a method of its own (so that key contexts take the
// built-in record, not a provider), a key method that frees, sizes and
// copies their parameters, and the record taken into the application's
// list for contexts made without a key.
#ifndef QUORIX_TESTS_DSA_PKEY_METHOD_DSA_PMETH_SUPPORT_H
#define QUORIX_TESTS_DSA_PKEY_METHOD_DSA_PMETH_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "include/korvane/bn.h"
#include "include/korvane/dsa.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "tests/dsa/dsa_support.h"
#include "tests/support/pkey_method_support.h"

namespace dsapm {

using dsatest::Bytes;

using Pkey = std::unique_ptr<EVP_PKEY, qtest::PkeyFree>;
using Ctx = qtest::PkeyCtx;
using qtest::raised;

inline DSA *dsa_of(const EVP_PKEY *pk) { return const_cast<DSA *>(EVP_PKEY_get0_DSA(pk)); }

// The built-in key method of DSA keys leaves its entries to another part
// of the toolkit; these are the few the record's operations need.
inline void register_key_method() {
  static bool done = false;
  if (done) return;
  done = true;
  EVP_PKEY_ASN1_METHOD *m = EVP_PKEY_asn1_new(EVP_PKEY_DSA, 0, "DSA", "test DSA method");
  ASSERT_NE(m, nullptr);
  EVP_PKEY_asn1_set_public(
      m, nullptr, nullptr, nullptr, nullptr, [](const EVP_PKEY *pk) { return DSA_size(dsa_of(pk)); },
      [](const EVP_PKEY *pk) { return DSA_bits(dsa_of(pk)); });
  EVP_PKEY_asn1_set_param(
      m, nullptr, nullptr, [](const EVP_PKEY *pk) { return DSA_get0_prime(dsa_of(pk)) == nullptr ? 1 : 0; },
      [](EVP_PKEY *to, const EVP_PKEY *from) {
        const BIGNUM *p = nullptr, *q = nullptr, *g = nullptr;
        DSA_get0_pqg(dsa_of(from), &p, &q, &g);
        return DSA_set0_pqg(dsa_of(to), BN_dup(p), BN_dup(q), BN_dup(g));
      },
      nullptr, nullptr);
  EVP_PKEY_asn1_set_free(m, [](EVP_PKEY *pk) { DSA_free(dsa_of(pk)); });
  ASSERT_EQ(EVP_PKEY_asn1_add0(m), 1);
}

inline const DSA_METHOD *own_method() {
  static DSA_METHOD *m = DSA_meth_dup(DSA_builtin_method());
  return m;
}

inline Pkey wrap(DSA *dsa) {
  register_key_method();
  EXPECT_EQ(DSA_set_method(dsa, own_method()), 1);
  Pkey pk(EVP_PKEY_new());
  EXPECT_EQ(EVP_PKEY_assign(pk.get(), EVP_PKEY_DSA, dsa), 1);
  return pk;
}

// An RFC 6979 key ("A.2.1", "A.2.2") under the method of its own.
inline Pkey rfc_key(const std::string &name, bool with_private = true) {
  return wrap(dsatest::key_of(dsatest::rfc_key(name), with_private).release());
}

// The record in the application's list while the scope lasts, with the
// key method the keys it makes need.
struct Registered : qtest::RegisteredPkeyMethod {
  Registered() : RegisteredPkeyMethod((register_key_method(), EVP_PKEY_DSA)) {}
};

}  // namespace dsapm

#endif
