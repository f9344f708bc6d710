// What the tests of the DH key-operation records share: DH and X9.42 DH key
// objects whose DH key uses a method of its own (so that key contexts take
// the built-in records, not a provider), a key method for both key types
// that frees, sizes and copies their parameters, and the record taken into
// the application's list for contexts made without a key.
#ifndef QUORIX_TESTS_DH_PKEY_METHOD_DH_PMETH_SUPPORT_H
#define QUORIX_TESTS_DH_PKEY_METHOD_DH_PMETH_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "include/internal/dh.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/ffc.h"
#include "include/korvane/bn.h"
#include "include/korvane/dh.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "tests/support/bn_hex.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"
#include "tests/support/pkey_method_support.h"
#include "tests/support/pkey_owners.h"

namespace dhpm {

using Bytes = std::vector<unsigned char>;

using Pkey = qtest::Pkey;
using Ctx = qtest::PkeyCtx;
using qtest::raised;

inline DH *dh_of(const EVP_PKEY *pk) { return const_cast<DH *>(EVP_PKEY_get0_DH(pk)); }

inline int copy_params(EVP_PKEY *to, const EVP_PKEY *from) {
  const BIGNUM *p = nullptr, *q = nullptr, *g = nullptr;
  DH_get0_pqg(dh_of(from), &p, &q, &g);
  return DH_set0_pqg(dh_of(to), BN_dup(p), q != nullptr ? BN_dup(q) : nullptr, BN_dup(g));
}

// The built-in key method of DH keys leaves its entries to another part of
// the toolkit; these are the few the records' operations need.
inline void register_key_methods() {
  static bool done = false;
  if (done) return;
  done = true;
  for (int id : {EVP_PKEY_DH, EVP_PKEY_DHX}) {
    EVP_PKEY_ASN1_METHOD *m = EVP_PKEY_asn1_new(id, 0, id == EVP_PKEY_DH ? "DH" : "X9.42 DH", "test DH method");
    ASSERT_NE(m, nullptr);
    EVP_PKEY_asn1_set_public(
        m, nullptr, nullptr, nullptr, nullptr, [](const EVP_PKEY *pk) { return DH_size(dh_of(pk)); },
        [](const EVP_PKEY *pk) { return DH_bits(dh_of(pk)); });
    EVP_PKEY_asn1_set_param(
        m, nullptr, nullptr, [](const EVP_PKEY *pk) { return DH_get0_prime(dh_of(pk)) == nullptr ? 1 : 0; },
        copy_params,
        [](const EVP_PKEY *a, const EVP_PKEY *b) {
          return BN_cmp(DH_get0_prime(dh_of(a)), DH_get0_prime(dh_of(b))) == 0 &&
                         BN_cmp(DH_get0_generator(dh_of(a)), DH_get0_generator(dh_of(b))) == 0
                     ? 1
                     : 0;
        },
        nullptr);
    EVP_PKEY_asn1_set_free(m, [](EVP_PKEY *pk) { DH_free(dh_of(pk)); });
    ASSERT_EQ(EVP_PKEY_asn1_add0(m), 1);
  }
}

// A method of the key's own: a key object holding such a key is served by
// the built-in key-operation records.
inline const DH_METHOD *own_method() {
  static DH_METHOD *m = DH_meth_dup(DH_builtin_method());
  return m;
}

inline Pkey wrap(DH *dh, int type) {
  register_key_methods();
  EXPECT_EQ(DH_set_method(dh, own_method()), 1);
  Pkey pk(EVP_PKEY_new());
  EXPECT_EQ(EVP_PKEY_assign(pk.get(), type, dh), 1);
  return pk;
}

// RFC 5114 groups make X9.42 keys, the safe-prime groups DH keys.
inline int type_of_group(int uid) { return uid <= 3 ? EVP_PKEY_DHX : EVP_PKEY_DH; }

inline int group_uid(const std::string &name) {
  return krvn_ffc_named_group_get_uid(krvn_ffc_name_to_dh_named_group(name.c_str()));
}

// A key over the named group with the given values (hex); an empty private
// value makes a public key.
inline Pkey group_key(const std::string &group, const std::string &x, const std::string &y) {
  const int uid = group_uid(group);
  DH *dh = DH_new_by_nid(uid);
  EXPECT_NE(dh, nullptr) << group;
  EXPECT_EQ(DH_set0_key_pair(dh, qtest::bn(y), x.empty() ? nullptr : qtest::bn(x)), 1);
  return wrap(dh, type_of_group(uid));
}

// The record of the type in the application's list while the scope lasts,
// with the key methods the keys it makes need.
struct Registered : qtest::RegisteredPkeyMethod {
  explicit Registered(int type) : RegisteredPkeyMethod((register_key_methods(), type)) {}
};

inline std::vector<qtest::KatCase> vectors(const std::string &file) {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/" + file);
}

}  // namespace dhpm

#endif
