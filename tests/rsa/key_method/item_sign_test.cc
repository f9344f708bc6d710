// Signed ASN.1 items with RSA keys: a PSS signing context writes RSASSA-PSS
// identifiers with its digests and salt length, and verification follows
// the parameters an identifier names.
#include <gtest/gtest.h>

#include <memory>

#include "include/korvane/asn1.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"
#include "tests/rsa/key_method/key_method_support.h"
#include "tests/support/pkey_owners.h"

namespace {

using kmtest::Pkey;

// Algorithm identifiers play two parts here: item() makes one to be signed as data, and sign() has
// two more filled in to describe the signature. The tests read those back, or put one from
// pss_identifier() in their place, and verify with it. The keys carry a method of their own, so
// that key contexts can serve them. The last test calls the record's item_verify directly, to see
// its own return value and error.
constexpr int kNidSha256WithRsa = 668;

struct AlgorFree {
  void operator()(X509_ALGOR *a) const { X509_ALGOR_free(a); }
};
struct BitsFree {
  void operator()(ASN1_BIT_STRING *s) const { ASN1_BIT_STRING_free(s); }
};
using Algor = std::unique_ptr<X509_ALGOR, AlgorFree>;
using qtest::MdCtx;
using Bits = std::unique_ptr<ASN1_BIT_STRING, BitsFree>;

// What is signed: an algorithm identifier is as good an item as any.
Algor item(const EVP_MD *md) {
  Algor a(X509_ALGOR_new());
  X509_ALGOR_set_md(a.get(), md);
  return a;
}

// An RSASSA-PSS identifier with these parameters.
Algor pss_identifier(const EVP_MD *md, int saltlen) {
  // With no MGF1 digest given the mask uses md as well, so an identifier for SHA-256 matches what
  // sign() produces with its default mask digest.
  RSA_PSS_PARAMS *pss = krvn_rsa_pss_params_create(md, nullptr, saltlen);
  ASN1_STRING *str = ASN1_item_pack(pss, RSA_PSS_PARAMS_it(), nullptr);
  RSA_PSS_PARAMS_free(pss);
  Algor a(X509_ALGOR_new());
  // The packed string is a separate encoding, so pss can already be gone; set0 hands the string to
  // the identifier, which frees it.
  EXPECT_EQ(X509_ALGOR_set0(a.get(), OBJ_nid2obj(EVP_PKEY_RSA_PSS), V_ASN1_SEQUENCE, str), 1);
  return a;
}

// ASN1_item_sign_ctx fills two identifiers because a signed structure such as a certificate names
// its algorithm both inside and outside the signed part.
struct Signed {
  Algor alg1, alg2;
  Bits sig;
};

// Signs data with the key under the given padding and salt length.
Signed sign(EVP_PKEY *pk, int pad_mode, int saltlen, const X509_ALGOR *data) {
  MdCtx mctx(EVP_MD_CTX_new());
  EVP_PKEY_CTX *pkctx = nullptr;
  // The init call creates pkctx and mctx keeps owning it, so it is not freed here. Padding and
  // salt length can only be set between this call and the signing.
  EXPECT_EQ(EVP_DigestSignInit(mctx.get(), &pkctx, EVP_sha256(), nullptr, pk), 1);
  EXPECT_GT(EVP_PKEY_CTX_set_rsa_pad_mode(pkctx, pad_mode), 0);
  if (pad_mode == RSA_PKCS1_PSS_PADDING) {
    EXPECT_GT(EVP_PKEY_CTX_set_rsa_pss_saltlen(pkctx, saltlen), 0);
  }
  Signed out{Algor(X509_ALGOR_new()), Algor(X509_ALGOR_new()), Bits(ASN1_BIT_STRING_new())};
  // Success returns the signature's length in bytes, 256 for a 2048-bit key, and not 1.
  EXPECT_EQ(ASN1_item_sign_ctx(X509_ALGOR_it(), out.alg1.get(), out.alg2.get(), out.sig.get(), data, mctx.get()),
            EVP_PKEY_get_size(pk));
  return out;
}

TEST(RsaItemSign, PssContextsWriteTheirParameters) {
  // Symbolic salt lengths must be written as real numbers: the digest's length gives 32, and the
  // maximum is 256 bytes of encoded message less the 32-byte hash and 2 fixed bytes, 222.
  const struct {
    int saltlen, want_salt;
  } cases[] = {{RSA_PSS_SALTLEN_DIGEST, 32}, {RSA_PSS_SALTLEN_MAX, 256 - 32 - 2}, {20, 20}};
  Pkey pk = kmtest::foreign_key_object("two-prime 2048");
  // The item names SHA-384 while sign() uses SHA-256, so the digest found in the identifier cannot
  // have come from the data.
  Algor data = item(EVP_sha384());
  for (const auto &c : cases) {
    SCOPED_TRACE(c.saltlen);
    Signed s = sign(pk.get(), RSA_PKCS1_PSS_PADDING, c.saltlen, data.get());
    EXPECT_EQ(X509_ALGOR_cmp(s.alg1.get(), s.alg2.get()), 0);
    RSA_PSS_PARAMS *pss = krvn_rsa_pss_decode(s.alg1.get());
    ASSERT_NE(pss, nullptr);
    const EVP_MD *md = nullptr;
    const EVP_MD *mgf1md = nullptr;
    int salt = 0;
    EXPECT_EQ(krvn_rsa_pss_get_param(pss, &md, &mgf1md, &salt), 1);
    RSA_PSS_PARAMS_free(pss);
    EXPECT_EQ(EVP_MD_get_type(md), EVP_MD_get_type(EVP_sha256()));
    EXPECT_EQ(EVP_MD_get_type(mgf1md), EVP_MD_get_type(EVP_sha256()));
    EXPECT_EQ(salt, c.want_salt);
    EXPECT_EQ(ASN1_item_verify(X509_ALGOR_it(), s.alg1.get(), s.sig.get(), data.get(), pk.get()), 1);
  }
}

TEST(RsaItemSign, VerificationFollowsTheIdentifier) {
  Pkey pk = kmtest::foreign_key_object("two-prime 2048");
  Algor data = item(EVP_sha384());
  Signed s = sign(pk.get(), RSA_PKCS1_PSS_PADDING, 32, data.get());
  // This identifier is built afresh and not taken from the signer, so the parameters it names are
  // enough to verify.
  EXPECT_EQ(ASN1_item_verify(X509_ALGOR_it(), pss_identifier(EVP_sha256(), 32).get(), s.sig.get(), data.get(),
                             pk.get()),
            1);
  // Another salt length or digest than the signer's is another signature.
  const struct {
    const EVP_MD *md;
    int saltlen;
  } wrong[] = {{EVP_sha256(), 20}, {EVP_sha384(), 32}};
  for (const auto &w : wrong) {
    // A refusal may come back as 0 or as a negative error, so the test only rules out 1.
    EXPECT_NE(ASN1_item_verify(X509_ALGOR_it(), pss_identifier(w.md, w.saltlen).get(), s.sig.get(), data.get(),
                               pk.get()),
              1);
    ERR_clear_error();
  }
  Algor other = item(EVP_sha512());
  EXPECT_NE(ASN1_item_verify(X509_ALGOR_it(), s.alg1.get(), s.sig.get(), other.get(), pk.get()), 1);
  ERR_clear_error();
}

TEST(RsaItemSign, Pkcs1ContextsLeaveTheIdentifiersToTheCaller) {
  Pkey pk = kmtest::foreign_key_object("two-prime 2048");
  Algor data = item(EVP_sha1());
  Signed s = sign(pk.get(), RSA_PKCS1_PADDING, 0, data.get());
  const ASN1_OBJECT *obj = nullptr;
  int ptype = 0;
  X509_ALGOR_get0(&obj, &ptype, nullptr, s.alg1.get());
  // The identifier written for PKCS #1 v1.5 joins key type and digest in one object, with NULL as
  // its parameter. SHA-256 comes from sign(), not from the SHA-1 named in the item.
  EXPECT_EQ(OBJ_obj2nid(obj), kNidSha256WithRsa);
  EXPECT_EQ(ptype, V_ASN1_NULL);
  EXPECT_EQ(ASN1_item_verify(X509_ALGOR_it(), s.alg1.get(), s.sig.get(), data.get(), pk.get()), 1);
}

TEST(RsaItemSign, VerifyRefusesWhatIsNotPss) {
  Pkey pk = kmtest::foreign_key_object("two-prime 2048");
  const EVP_PKEY_ASN1_METHOD *m = EVP_PKEY_get0_asn1(pk.get());
  MdCtx mctx(EVP_MD_CTX_new());
  Algor data = item(EVP_sha1());
  Algor pkcs1(X509_ALGOR_new());
  ASSERT_EQ(X509_ALGOR_set0(pkcs1.get(), OBJ_nid2obj(kNidSha256WithRsa), V_ASN1_NULL, nullptr), 1);
  // No signature is passed: the identifier has to be turned down before one is needed.
  EXPECT_EQ(m->item_verify(mctx.get(), X509_ALGOR_it(), data.get(), pkcs1.get(), nullptr, pk.get()), -1);
  EXPECT_TRUE(kmtest::raised(ERR_LIB_RSA, RSA_R_UNSUPPORTED_SIGNATURE_TYPE));
  // Parameters that are no SEQUENCE are no PSS parameters.
  Algor octets(X509_ALGOR_new());
  ASN1_OCTET_STRING *os = ASN1_OCTET_STRING_new();
  ASSERT_EQ(X509_ALGOR_set0(octets.get(), OBJ_nid2obj(EVP_PKEY_RSA_PSS), V_ASN1_OCTET_STRING, os), 1);
  EXPECT_EQ(m->item_verify(mctx.get(), X509_ALGOR_it(), data.get(), octets.get(), nullptr, pk.get()), -1);
  EXPECT_TRUE(kmtest::raised(ERR_LIB_RSA, RSA_R_INVALID_PSS_PARAMETERS));
}

}  // namespace
