// Signed items with an RSA key object whose signing runs in the default
// provider: the key method's item entry asks the provider's operation for
// its RSASSA-PSS identifiers, and the caller writes the PKCS #1 v1.5 ones.
#include <gtest/gtest.h>

#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/owned.h"
#include "include/internal/rsa_backend.h"
#include "include/korvane/asn1.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"
#include "tests/rsa/rsa_support.h"

namespace {

using Key = krvn::Owned<EVP_PKEY, EVP_PKEY_free>;
using Algor = krvn::Owned<X509_ALGOR, X509_ALGOR_free>;
using BitString = krvn::Owned<ASN1_BIT_STRING, ASN1_BIT_STRING_free>;
using MdCtx = krvn::Owned<EVP_MD_CTX, EVP_MD_CTX_free>;
using Pss = krvn::Owned<RSA_PSS_PARAMS, RSA_PSS_PARAMS_free>;

constexpr int kNidSha256WithRsa = 668;
constexpr int kNidRsassaPss = 912;

// A key object over an RSA key of the default method: its operations go to
// the provider the key is exported to.
Key rsa_key() {
  Key pk(EVP_PKEY_new());
  EXPECT_EQ(EVP_PKEY_assign(pk.get(), EVP_PKEY_RSA, rsatest::key_from(rsatest::fixture("two-prime 2048")).release()),
            1);
  return pk;
}

struct Signed {
  Algor alg1{X509_ALGOR_new()}, alg2{X509_ALGOR_new()};
  BitString sig{ASN1_BIT_STRING_new()};
};

// What is signed: an algorithm identifier is as good an item as any.
Algor item() {
  Algor a(X509_ALGOR_new());
  X509_ALGOR_set_md(a.get(), EVP_sha384());
  return a;
}

void sign(EVP_PKEY *pk, int pad_mode, int saltlen, const EVP_MD *mgf1, const X509_ALGOR *data, Signed *out) {
  MdCtx mctx(EVP_MD_CTX_new());
  EVP_PKEY_CTX *pkctx = nullptr;
  ASSERT_EQ(EVP_DigestSignInit(mctx.get(), &pkctx, EVP_sha256(), nullptr, pk), 1);
  ASSERT_EQ(evp_pkey_ctx_state(pkctx), KRVN_PKEY_STATE_PROVIDER);
  ASSERT_GT(EVP_PKEY_CTX_set_rsa_pad_mode(pkctx, pad_mode), 0);
  if (pad_mode == RSA_PKCS1_PSS_PADDING) {
    ASSERT_GT(EVP_PKEY_CTX_set_rsa_pss_saltlen(pkctx, saltlen), 0);
    if (mgf1 != nullptr) {
      ASSERT_GT(EVP_PKEY_CTX_set_rsa_mgf1_md(pkctx, mgf1), 0);
    }
  }
  EXPECT_EQ(ASN1_item_sign_ctx(X509_ALGOR_it(), out->alg1.get(), out->alg2.get(), out->sig.get(), data, mctx.get()),
            256);
}

TEST(RsaProviderItemSign, PssIdentifiersComeFromTheOperation) {
  const struct {
    int saltlen;
    const EVP_MD *mgf1;
    int want_salt;
  } cases[] = {
      {RSA_PSS_SALTLEN_DIGEST, nullptr, 32},
      {RSA_PSS_SALTLEN_MAX, nullptr, 256 - 32 - 2},
      {RSA_PSS_SALTLEN_AUTO_DIGEST_MAX, nullptr, 32},
      {20, EVP_sha384(), 20},
  };
  Key pk = rsa_key();
  Algor data = item();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.saltlen);
    Signed s;
    sign(pk.get(), RSA_PKCS1_PSS_PADDING, c.saltlen, c.mgf1, data.get(), &s);
    EXPECT_EQ(X509_ALGOR_cmp(s.alg1.get(), s.alg2.get()), 0);
    const ASN1_OBJECT *obj = nullptr;
    X509_ALGOR_get0(&obj, nullptr, nullptr, s.alg1.get());
    EXPECT_EQ(OBJ_obj2nid(obj), kNidRsassaPss);
    Pss pss(krvn_rsa_pss_decode(s.alg1.get()));
    ASSERT_TRUE(pss);
    const EVP_MD *md = nullptr;
    const EVP_MD *mgf1md = nullptr;
    int salt = 0;
    ASSERT_EQ(krvn_rsa_pss_get_param(pss.get(), &md, &mgf1md, &salt), 1);
    EXPECT_EQ(EVP_MD_get_type(md), EVP_MD_get_type(EVP_sha256()));
    EXPECT_EQ(EVP_MD_get_type(mgf1md), EVP_MD_get_type(c.mgf1 != nullptr ? c.mgf1 : EVP_sha256()));
    EXPECT_EQ(salt, c.want_salt);
    // The identifier is all a verifier needs.
    EXPECT_EQ(ASN1_item_verify(X509_ALGOR_it(), s.alg1.get(), s.sig.get(), data.get(), pk.get()), 1);
  }
}

TEST(RsaProviderItemSign, Pkcs1IdentifiersAreTheCallers) {
  Key pk = rsa_key();
  Algor data = item();
  Signed s;
  sign(pk.get(), RSA_PKCS1_PADDING, 0, nullptr, data.get(), &s);
  const ASN1_OBJECT *obj = nullptr;
  int ptype = 0;
  X509_ALGOR_get0(&obj, &ptype, nullptr, s.alg1.get());
  EXPECT_EQ(OBJ_obj2nid(obj), kNidSha256WithRsa);
  EXPECT_EQ(ptype, V_ASN1_NULL);
  EXPECT_EQ(ASN1_item_verify(X509_ALGOR_it(), s.alg1.get(), s.sig.get(), data.get(), pk.get()), 1);
}

}  // namespace
