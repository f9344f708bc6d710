// What the tests of the RSA key-operation records share: key objects whose
// RSA key uses a method of its own (so that a key context takes the
// built-in record rather than a provider), owning handles, and the
// error-queue check.
#ifndef QUORIX_TESTS_RSA_PKEY_METHOD_PMETH_SUPPORT_H
#define QUORIX_TESTS_RSA_PKEY_METHOD_PMETH_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/rsa_backend.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/rsa.h"
#include "tests/rsa/rsa_support.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"
#include "tests/support/pkey_method_support.h"

namespace pmtest {

using rsatest::Bytes;

using Pkey = std::unique_ptr<EVP_PKEY, qtest::PkeyFree>;
using Ctx = qtest::PkeyCtx;
using qtest::raised;

inline RSA *rsa_of(const EVP_PKEY *pk) { return const_cast<RSA *>(EVP_PKEY_get0_RSA(pk)); }

// A method of the key's own: a key object holding such a key is served by
// the built-in key-operation records.
inline const RSA_METHOD *own_method() {
  static RSA_METHOD *m = RSA_meth_dup(RSA_PKCS1_Korvane());
  return m;
}

inline Pkey wrap(RSA *r, int type = EVP_PKEY_RSA) {
  EXPECT_EQ(RSA_set_method(r, own_method()), 1);
  Pkey pk(EVP_PKEY_new());
  EXPECT_EQ(EVP_PKEY_assign(pk.get(), type, r), 1);
  return pk;
}

// A fixture key of tests/vectors/rsa/keys.txt.
inline Pkey fixture_key(const std::string &name, int type = EVP_PKEY_RSA) {
  return wrap(rsatest::key_from(rsatest::fixture(name)).release(), type);
}

// A key of a vector case that gives N, E and D only.
inline Pkey vector_key(const qtest::KatCase &c) {
  RSA *r = RSA_new();
  EXPECT_EQ(RSA_set0_key(r, rsatest::bn(c["N"]), rsatest::bn(c["E"]), rsatest::bn(c["D"])), 1);
  return wrap(r);
}

inline Ctx ctx_for(const Pkey &pk) {
  Ctx c(EVP_PKEY_CTX_new(pk.get(), nullptr));
  EXPECT_NE(c, nullptr);
  return c;
}

inline std::vector<qtest::KatCase> vectors(const std::string &file) {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/" + file);
}

inline const EVP_MD *md_named(const std::string &name) {
  const EVP_MD *md = EVP_get_digestbyname(name.c_str());
  EXPECT_NE(md, nullptr) << name;
  return md;
}

inline Bytes digest(const EVP_MD *md, const Bytes &msg) {
  Bytes out(static_cast<size_t>(EVP_MD_get_size(md)));
  unsigned int len = 0;
  EXPECT_EQ(EVP_Digest(msg.data(), msg.size(), out.data(), &len, md, nullptr), 1);
  return out;
}

}  // namespace pmtest

#endif
