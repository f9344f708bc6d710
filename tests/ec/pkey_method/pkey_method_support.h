// What the tests of the EC module's key-operation records share: key
// objects holding legacy keys (EC keys under a key method of their own, so
// that key contexts take the built-in records; curve keys from raw bytes),
// the record made the application's own for key types that would otherwise
// take the provider road, and owners that free it all.
#ifndef QUORIX_TESTS_EC_PKEY_METHOD_PKEY_METHOD_SUPPORT_H
#define QUORIX_TESTS_EC_PKEY_METHOD_PKEY_METHOD_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "include/internal/asn1_method.h"
#include "include/internal/ecx.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"
#include "tests/support/pkey_method_support.h"
#include "tests/support/pkey_owners.h"

namespace pmtest {

using Bytes = std::vector<unsigned char>;

inline std::string vectors(const char *file) { return std::string(QUORIX_VECTORS_DIR) + file; }

using Pkey = qtest::Pkey;
using Ctx = qtest::PkeyCtx;

using qtest::MdCtx;

inline Pkey wrap(int type, void *legacy) {
  Pkey pk(EVP_PKEY_new());
  EXPECT_EQ(EVP_PKEY_assign(pk.get(), type, legacy), 1) << type;
  return pk;
}

// EC keys under this key method count as foreign: their key contexts take
// the built-in EC record. It signs and agrees as the built-in one does.
inline const EC_KEY_METHOD *foreign_ec_method() {
  static EC_KEY_METHOD *meth = EC_KEY_METHOD_new(EC_KEY_builtin_method());
  return meth;
}

// An EC key of the curve under the foreign method, from the private scalar
// (hex) and, when with_public, its public point.
inline Pkey ec_key(int nid, const std::string &priv, bool with_public = true) {
  EC_KEY *ec = EC_KEY_new_by_curve_name(nid);
  EXPECT_NE(ec, nullptr) << nid;
  EXPECT_EQ(EC_KEY_set_method(ec, foreign_ec_method()), 1);
  BIGNUM *d = nullptr;
  EXPECT_GT(BN_hex2bn(&d, priv.c_str()), 0);
  EXPECT_EQ(EC_KEY_set_private_scalar(ec, d), 1);
  if (with_public) {
    const EC_GROUP *g = EC_KEY_get0_ec_group(ec);
    EC_POINT *q = EC_POINT_new(g);
    EXPECT_EQ(EC_POINT_mul(g, q, d, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(EC_KEY_set_public_point(ec, q), 1);
    EC_POINT_free(q);
  }
  BN_clear_free(d);
  return wrap(EVP_PKEY_EC, ec);
}

// A public EC key of the curve at the affine point (hex coordinates).
inline Pkey ec_public(int nid, const std::string &x, const std::string &y) {
  EC_KEY *ec = EC_KEY_new_by_curve_name(nid);
  EXPECT_EQ(EC_KEY_set_method(ec, foreign_ec_method()), 1);
  BIGNUM *bx = nullptr, *by = nullptr;
  EXPECT_GT(BN_hex2bn(&bx, x.c_str()), 0);
  EXPECT_GT(BN_hex2bn(&by, y.c_str()), 0);
  EXPECT_EQ(EC_KEY_set_public_key_affine_coordinates(ec, bx, by), 1);
  BN_free(bx);
  BN_free(by);
  return wrap(EVP_PKEY_EC, ec);
}

// A curve key of the type from its raw private key (which derives the
// public one) or, with op KEY_OP_PUBLIC, its raw public key.
inline Pkey ecx_key(int type, const Bytes &raw, int op = KEY_OP_PRIVATE) {
  ECX_KEY *key = krvn_ecx_key_op(nullptr, raw.data(), static_cast<int>(raw.size()), type, op, nullptr, nullptr);
  EXPECT_NE(key, nullptr) << type;
  return wrap(type, key);
}

using Registered = qtest::RegisteredPkeyMethod;

// The newest error, the queue emptied.
inline qtest::ErrRecord last_error() {
  std::vector<qtest::ErrRecord> all = qtest::drain_errors();
  return all.empty() ? qtest::ErrRecord{} : all.back();
}

// The reason of the newest error, which must come from the library, and
// the queue emptied.
inline int last_reason_of(int lib) {
  const qtest::ErrRecord e = last_error();
  return ERR_GET_LIB(e.code) == lib ? ERR_GET_REASON(e.code) : -1;
}

}  // namespace pmtest

#endif
