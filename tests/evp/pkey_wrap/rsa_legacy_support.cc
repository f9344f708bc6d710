/*
 * Implements an RSA key-operation method on top of the toolkit's RSA calls and registers it for
 * the tests. Each context owns one heap-allocated record: control calls write settings into it,
 * PSS verification reads them back, and tests inspect them through a checked accessor. Padding and
 * digest controls must therefore arrive before a verification. Encryption and decryption do not
 * consult the record and use PKCS #1 v1.5 whatever padding was set.
 */
#include "rsa_legacy_support.h"

#include <gtest/gtest.h>

#include <vector>

#include "include/internal/asn1_method.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/evp.h"
#include "include/korvane/rsa.h"
#include "tests/rsa/rsa_support.h"

namespace wraptest {

namespace {

RSA *rsa_of(EVP_PKEY_CTX *ctx) { return const_cast<RSA *>(EVP_PKEY_get0_RSA(EVP_PKEY_CTX_get0_pkey(ctx))); }
Controls *record_of(EVP_PKEY_CTX *ctx) { return static_cast<Controls *>(EVP_PKEY_CTX_get_data(ctx)); }

int pm_init(EVP_PKEY_CTX *ctx) {
  EVP_PKEY_CTX_set_data(ctx, new Controls);
  return 1;
}
// The copy gets its own record, because cleanup deletes the record of each context; a shared
// pointer would be deleted twice.
int pm_copy(EVP_PKEY_CTX *dst, const EVP_PKEY_CTX *src) {
  EVP_PKEY_CTX_set_data(dst, new Controls(*static_cast<const Controls *>(EVP_PKEY_CTX_get_data(src))));
  return 1;
}
void pm_cleanup(EVP_PKEY_CTX *ctx) {
  delete record_of(ctx);
  EVP_PKEY_CTX_set_data(ctx, nullptr);
}

// Without the automatic output length the method answers size queries
// itself; with it the envelope has checked *outlen against the key's size.
bool size_query(EVP_PKEY_CTX *ctx, const unsigned char *out, size_t *outlen) {
  if (out != nullptr) return false;
  *outlen = static_cast<size_t>(RSA_modulus_bytes(rsa_of(ctx)));
  return true;
}

int pm_encrypt(EVP_PKEY_CTX *ctx, unsigned char *out, size_t *outlen, const unsigned char *in, size_t inlen) {
  if (size_query(ctx, out, outlen)) return 1;
  const int n = RSA_encrypt_with_public_key(static_cast<int>(inlen), in, out, rsa_of(ctx), RSA_PKCS1_PADDING);
  if (n < 0) return 0;
  *outlen = static_cast<size_t>(n);
  return 1;
}
int pm_decrypt(EVP_PKEY_CTX *ctx, unsigned char *out, size_t *outlen, const unsigned char *in, size_t inlen) {
  if (size_query(ctx, out, outlen)) return 1;
  const int n = RSA_decrypt_with_private_key(static_cast<int>(inlen), in, out, rsa_of(ctx), RSA_PKCS1_PADDING);
  // Only a negative result is a failure: a block that wraps an empty message opens to length 0.
  if (n < 0) return 0;
  *outlen = static_cast<size_t>(n);
  return 1;
}

// PSS verification of a digest with the settings the context was given.
int pm_verify(EVP_PKEY_CTX *ctx, const unsigned char *sig, size_t siglen, const unsigned char *tbs, size_t) {
  const Controls *c = record_of(ctx);
  RSA *rsa = rsa_of(ctx);
  // A fresh record has padding 0 and no digest, so verification fails until both controls have
  // been sent.
  if (c->padding != RSA_PKCS1_PSS_PADDING || c->md == nullptr) return 0;
  std::vector<unsigned char> em(static_cast<size_t>(RSA_modulus_bytes(rsa)));
  // Without padding removal the public operation yields the whole encoded block, as long as the
  // modulus (256 bytes for a 2048-bit key), which the PSS check then takes apart.
  if (RSA_decrypt_with_public_key(static_cast<int>(siglen), sig, em.data(), rsa, RSA_NO_PADDING) <= 0) return 0;
  // With no MGF1 digest set, the mask generation uses the signature digest.
  const EVP_MD *mgf1 = c->mgf1md != nullptr ? c->mgf1md : c->md;
  return RSA_verify_PKCS1_PSS_mgf1(rsa, tbs, c->md, mgf1, em.data(), c->saltlen) == 1 ? 1 : 0;
}

int pm_ctrl(EVP_PKEY_CTX *ctx, int type, int p1, void *p2) {
  Controls *c = record_of(ctx);
  switch (type) {
    case EVP_PKEY_CTRL_MD: c->md = static_cast<const EVP_MD *>(p2); return 1;
    case EVP_PKEY_CTRL_GET_MD: *static_cast<const EVP_MD **>(p2) = c->md; return 1;
    case EVP_PKEY_CTRL_DIGESTINIT: return 1;
    case EVP_PKEY_CTRL_RSA_PADDING: c->padding = p1; return 1;
    case EVP_PKEY_CTRL_RSA_PSS_SALTLEN: c->saltlen = p1; return 1;
    case EVP_PKEY_CTRL_RSA_MGF1_MD: c->mgf1md = static_cast<const EVP_MD *>(p2); return 1;
    // By EVP convention -2 means the control is not supported, as distinct from 0 for one that
    // failed.
    default: return -2;
  }
}

}  // namespace

void add_rsa_operation_method(int flags) {
  EVP_PKEY_METHOD *pmeth = EVP_PKEY_meth_new(EVP_PKEY_RSA, flags);
  ASSERT_NE(pmeth, nullptr);
  EVP_PKEY_meth_set_init(pmeth, pm_init);
  EVP_PKEY_meth_set_copy(pmeth, pm_copy);
  EVP_PKEY_meth_set_cleanup(pmeth, pm_cleanup);
  EVP_PKEY_meth_set_encrypt(pmeth, nullptr, pm_encrypt);
  EVP_PKEY_meth_set_decrypt(pmeth, nullptr, pm_decrypt);
  EVP_PKEY_meth_set_verify(pmeth, nullptr, pm_verify);
  EVP_PKEY_meth_set_ctrl(pmeth, pm_ctrl, nullptr);
  ASSERT_EQ(EVP_PKEY_meth_add0(pmeth), 1);
}

void register_rsa_methods() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  add_rsa_operation_method(EVP_PKEY_FLAG_AUTOARGLEN);
}

Pkey rsa_key(const std::string &fixture) {
  rsatest::Rsa rsa = rsatest::key_from(rsatest::fixture(fixture));
  Pkey pk(EVP_PKEY_new());
  // A successful assign hands the RSA to the key object, so the local owner must release it or it
  // would be freed twice.
  EXPECT_EQ(EVP_PKEY_assign(pk.get(), EVP_PKEY_RSA, rsa.get()), 1) << fixture;
  rsa.release();
  return pk;
}

const Controls *controls_of(EVP_PKEY_CTX *ctx) {
  // The init pointer identifies this method; the data of a context run by another method is not a
  // Controls and must not be cast to one.
  return ctx != nullptr && ctx->pmeth != nullptr && ctx->pmeth->init == pm_init ? record_of(ctx) : nullptr;
}

}  // namespace wraptest
