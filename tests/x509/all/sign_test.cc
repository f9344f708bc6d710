// Signing and verifying certificates and signed public keys, and the
// certificate, key and name digests, against certificates and digests made
// by other tools.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/x509_cert.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/pkcs7.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"
#include "tests/x509/cmp/cmp_fixture.h"
#include "tests/x509/name/name_fixture.h"

namespace {

using qtest::Bytes;
using qtest::CertPtr;

// Signs certificates and public key records with stored test keys, verifies the results, and
// compares certificate and name digests with recorded values. The usual path is to load a
// certificate and key from the vectors, fetch a digest by name, sign, encode to DER, decode that
// into a fresh object and verify the fresh one, so that the encoded bytes are tested and not only
// the structure in memory. The tests share the library's error queue. Several end by requiring it
// to be empty, so a test that provokes a failure has to clear or collect its records first.
struct MdFree {
  void operator()(EVP_MD *md) const { EVP_MD_free(md); }
};
using MdPtr = std::unique_ptr<EVP_MD, MdFree>;

// The two null arguments ask for the default library context and no property filter. The fetched
// digest belongs to the caller, and MdPtr releases it.
MdPtr fetch(const char *name) { return MdPtr(EVP_MD_fetch(nullptr, name, nullptr)); }

// Signing certtool's certificates again with their own keys gives back its
// bytes where the signature is deterministic: the body re-encodes as it
// was, the identifiers are the same and the signature value too.
TEST(CertSign, ResigningWithADeterministicSignatureGivesTheSameBytes) {
  struct Case {
    const char *cert, *key, *md;
  };
  // Ed25519 and Ed448 do their own hashing and take no separate digest, so their rows carry a null
  // name and X509_sign gets a null digest.
  for (const Case &c : {Case{"rsa_self", "rsa", "SHA256"}, Case{"ed25519_self", "ed25519", nullptr},
                        Case{"ed448_self", "ed448", nullptr}}) {
    SCOPED_TRACE(c.cert);
    const Bytes der = qtest::read_vector(std::string("x509_sign/") + c.cert + ".der");
    CertPtr x = qtest::decode_cert(der);
    qtest::Pkey key = qtest::load_sign_key(c.key);
    ASSERT_TRUE(x && key);
    MdPtr md = c.md != nullptr ? fetch(c.md) : nullptr;
    // Success is the length of the signature, not 1, hence the comparison with 0.
    EXPECT_GT(X509_sign(x.get(), key.get(), md.get()), 0);
    // Comparing the whole DER covers the body, both algorithm identifiers and the signature value
    // in one step.
    EXPECT_EQ(qtest::der_of(x.get()), der);
    EXPECT_EQ(X509_verify(x.get(), key.get()), 1);
  }
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// Each certificate verifies with its issuer's key, those certtool made and
// those made here that certtool accepts; a leaf does not with its own.
TEST(CertVerify, CerttoolCertificatesVerifyWithTheirIssuersKey) {
  struct Case {
    const char *cert, *issuer;
    int want;
  };
  // The rows cross the curves on purpose: p256_leaf is signed by the P-384 authority and p384_leaf
  // by the P-256 one. In the last row p256_leaf is tried with its own key and must give 0, since
  // the sixth row shows that p384_ca signed it.
  const Case cases[] = {
      {"rsa_self", "rsa_self", 1},       {"rsa_pss_sha384", "rsa_self", 1}, {"ed25519_self", "ed25519_self", 1},
      {"p256_ca", "p256_ca", 1},         {"p384_ca", "p384_ca", 1},         {"p256_leaf", "p384_ca", 1},
      {"p384_leaf", "p256_ca", 1},       {"ed448_self", "ed448_self", 1},   {"here_pss", "rsa_self", 1},
      {"here_p256", "p256_ca", 1},       {"p256_leaf", "p256_leaf", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.cert) + " by " + c.issuer);
    CertPtr x = qtest::load_sign_cert(c.cert);
    CertPtr issuer = qtest::load_sign_cert(c.issuer);
    ASSERT_TRUE(x && issuer);
    // The issuer's key is borrowed from the issuer certificate, which has to stay alive during the
    // call. Comparing with the exact value keeps a plain mismatch, 0, apart from a negative error
    // result.
    EXPECT_EQ(X509_verify(x.get(), X509_get0_public_key(issuer.get())), c.want);
    // The row that fails may leave records behind, and they must not reach the tests that expect
    // an empty queue.
    ERR_clear_error();
  }
}

// Keys whose signatures are random: what is signed here verifies here.
TEST(CertSign, SignedHereWithEachKeyVerifies) {
  struct Case {
    const char *cert, *key, *md, *sig;
  };
  const Case cases[] = {
      {"p256_ca", "p256", "SHA256", "ecdsa-with-SHA256"},
      {"p384_ca", "p384", "SHA384", "ecdsa-with-SHA384"},
      {"rsa_self", "rsa", "SHA512", "RSA-SHA512"},
      {"ed25519_self", "ed25519", nullptr, "ED25519"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cert);
    CertPtr x = qtest::load_sign_cert(c.cert);
    qtest::Pkey key = qtest::load_sign_key(c.key);
    ASSERT_TRUE(x && key);
    // Changed without the body being marked: signing still covers it.
    ASSERT_EQ(ASN1_INTEGER_set(X509_get_serial_number(x.get()), 4242), 1);
    MdPtr md = c.md != nullptr ? fetch(c.md) : nullptr;
    ASSERT_GT(X509_sign(x.get(), key.get(), md.get()), 0);
    // The signature algorithm follows from the key type and the digest together: an RSA key with
    // SHA512 gives RSA-SHA512, while ED25519 is named by the key alone.
    EXPECT_STREQ(OBJ_nid2sn(X509_get_signature_nid(x.get())), c.sig);
    CertPtr back = qtest::decode_cert(qtest::der_of(x.get()));
    ASSERT_NE(back, nullptr);
    // Reading 4242 from the decoded copy shows that signing encoded the body anew instead of
    // reusing the bytes the certificate was loaded from.
    EXPECT_EQ(ASN1_INTEGER_get(X509_get0_serial_number(back.get())), 4242);
    EXPECT_EQ(X509_verify(back.get(), key.get()), 1);
    // The key inside the certificate is the public half of the signing key, so both have to accept
    // the signature.
    EXPECT_EQ(X509_verify(back.get(), X509_get0_public_key(back.get())), 1);
  }
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// A signing context set up for RSASSA-PSS: the identifiers carry its
// parameters, and the digest by signature follows them.
TEST(CertSign, PssThroughASigningContext) {
  CertPtr x = qtest::load_sign_cert("rsa_self");
  qtest::Pkey key = qtest::load_sign_key("rsa");
  ASSERT_TRUE(x && key);
  qtest::MdCtx ctx(EVP_MD_CTX_new());
  EVP_PKEY_CTX *pctx = nullptr;
  // pctx is lent by ctx and is not freed here. It exists only after this call, so padding and salt
  // length are set between it and X509_sign_ctx, which signs with whatever the context holds by
  // then.
  ASSERT_EQ(EVP_DigestSignInit(ctx.get(), &pctx, EVP_sha384(), nullptr, key.get()), 1);
  ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pad_mode(pctx, RSA_PKCS1_PSS_PADDING), 1);
  // The salt is as long as the digest, 48 bytes for SHA-384.
  ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, RSA_PSS_SALTLEN_DIGEST), 1);
  ASSERT_GT(X509_sign_ctx(x.get(), ctx.get()), 0);
  EXPECT_STREQ(OBJ_nid2sn(X509_get_signature_nid(x.get())), "RSASSA-PSS");
  CertPtr back = qtest::decode_cert(qtest::der_of(x.get()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(X509_verify(back.get(), key.get()), 1);
  EVP_MD *used = nullptr;
  // Starting at -1 makes the later check for 0 prove that the call wrote the flag.
  int fallback = -1;
  // PSS names its digest in the parameters and not in the algorithm's object identifier, so SHA384
  // can be found here only if the parameters survived the encoding. The digest string and the
  // fetched method both belong to the caller and are released below.
  ASN1_OCTET_STRING *d = X509_digest_sig(back.get(), &used, &fallback);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(EVP_MD_is_a(used, "SHA384"), 1);
  EXPECT_EQ(fallback, 0);
  EXPECT_EQ(ASN1_STRING_length(d), 48);
  ASN1_OCTET_STRING_free(d);
  EVP_MD_free(used);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// Version numbers are stored one below their usual name: 0 is version 1 and 2 is version 3. The
// certificate with extensions is first set back to 0, and signing has to raise it to 2, while the
// plain one without extensions stays at 0.
TEST(CertSign, ExtensionsMakeAVersion3Certificate) {
  qtest::Pkey key = qtest::load_sign_key("p256");
  MdPtr md = fetch("SHA256");
  CertPtr plain = qtest::load_cert("x509_cert/p256_v1.der");
  CertPtr extended = qtest::load_cert("x509_cert/rsa_v3.der");
  ASSERT_TRUE(plain && extended && key);
  ASSERT_EQ(X509_set_version(extended.get(), 0), 1);
  ASSERT_GT(X509_sign(plain.get(), key.get(), md.get()), 0);
  ASSERT_GT(X509_sign(extended.get(), key.get(), md.get()), 0);
  EXPECT_EQ(X509_get_version(plain.get()), 0);
  EXPECT_EQ(X509_get_version(extended.get()), 2);
  EXPECT_EQ(X509_verify(extended.get(), key.get()), 1);
  EXPECT_EQ(X509_sign(nullptr, key.get(), md.get()), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, ""}));
}

// The outer identifier is not signed; one that differs from the body's is
// refused before any key is used, and no error is recorded.
TEST(CertVerify, DifferingOuterAndInnerAlgorithmsGiveZeroSilently) {
  CertPtr x = qtest::load_sign_cert("ed25519_self");
  ASSERT_NE(x, nullptr);
  // The object identifier stays ED25519 and only the parameters change, to an explicit NULL in the
  // outer copy. The comparison therefore has to cover parameters as well as the identifier. The
  // new object passes to the algorithm structure and is not freed here.
  ASSERT_EQ(X509_ALGOR_set0(&x->sig_alg, OBJ_txt2obj("ED25519", 0), V_ASN1_NULL, nullptr), 1);
  EXPECT_EQ(X509_verify(x.get(), X509_get0_public_key(x.get())), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(SpkiSign, SignedPublicKeyVerifiesWithItsKeyOnly) {
  qtest::Pkey key = qtest::load_sign_key("p256");
  qtest::Pkey other = qtest::load_sign_key("p256b");
  MdPtr md = fetch("SHA256");
  NETSCAPE_SPKI *spki = NETSCAPE_SPKI_new();
  ASSERT_TRUE(spki && key && other);
  ASSERT_EQ(X509_PUBKEY_set(&spki->spkac->pubkey, key.get()), 1);
  ASSERT_EQ(ASN1_STRING_set(spki->spkac->challenge, "challenge", -1), 1);
  ASSERT_GT(NETSCAPE_SPKI_sign(spki, key.get(), md.get()), 0);
  EXPECT_STREQ(OBJ_nid2sn(OBJ_obj2nid(spki->sig_algor.algorithm)), "ecdsa-with-SHA256");
  unsigned char *der = nullptr;
  // With der null the encoder allocates the buffer, which KRVN_free releases after decoding.
  const int len = i2d_NETSCAPE_SPKI(spki, &der);
  NETSCAPE_SPKI_free(spki);
  ASSERT_GT(len, 0);
  // Decoding moves p forward, so der keeps the start of the buffer for the release.
  const unsigned char *p = der;
  spki = d2i_NETSCAPE_SPKI(nullptr, &p, len);
  KRVN_free(der);
  ASSERT_NE(spki, nullptr);
  EXPECT_EQ(NETSCAPE_SPKI_verify(spki, key.get()), 1);
  // The signature is intact but belongs to another key, so the result is 0 and not an error value.
  EXPECT_EQ(NETSCAPE_SPKI_verify(spki, other.get()), 0);
  NETSCAPE_SPKI_free(spki);
  ERR_clear_error();
}

// Gives the digest as hex text. A failed call returns "<fail>", which no hex string can equal, so
// it shows up as a mismatch in the calling test.
std::string fingerprint(const X509 *x, const EVP_MD *md) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (X509_fingerprint(x, md, out, &len) == 0) return "<fail>";
  return qtest::hex(out, len);
}

TEST(CertDigest, FingerprintsKeyDigestsAndDigestsBySignature) {
  MdPtr sha1 = fetch("SHA1");
  // Each record names a certificate file and holds the expected results for it, so new cases need
  // only a new record.
  for (const auto &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/x509_sign/digests.txt")) {
    SCOPED_TRACE(c["File"]);
    CertPtr x = qtest::load_cert("x509_sign/" + c["File"]);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(fingerprint(x.get(), sha1.get()), c["Fingerprint"]);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    ASSERT_EQ(X509_pubkey_digest(x.get(), sha1.get(), out, &len), 1);
    EXPECT_EQ(qtest::hex(out, len), c["KeyDigest"]);
    EVP_MD *used = nullptr;
    int fallback = -1;
    ASN1_OCTET_STRING *d = X509_digest_sig(x.get(), &used, &fallback);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(qtest::hex(ASN1_STRING_get0_data(d), static_cast<size_t>(ASN1_STRING_length(d))), c["SigDigest"]);
    EXPECT_EQ(EVP_MD_is_a(used, c["SigDigestName"].c_str()), 1);
    // The file holds the flag as a number, and it is compared with the one the call wrote over the
    // initial -1.
    EXPECT_EQ(fallback, std::stoi(c["Fallback"]));
    ASN1_OCTET_STRING_free(d);
    EVP_MD_free(used);
  }
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// Once the cache holds the fingerprint, a SHA-1 request reads it there;
// other digests are always computed.
TEST(CertDigest, Sha1ComesFromTheCacheOnceFilled) {
  MdPtr sha1 = fetch("SHA1");
  MdPtr sha256 = fetch("SHA256");
  CertPtr x = qtest::load_sign_cert("p256_ca");
  ASSERT_NE(x, nullptr);
  // Both digests are taken before any comparison of two different certificates, while the cache is
  // still unfilled, so they are real computations to measure against.
  const std::string computed = fingerprint(x.get(), sha1.get());
  const std::string wide = fingerprint(x.get(), sha256.get());
  ASSERT_EQ(X509_compare_certs(x.get(), x.get()), 0);  // the same object: no cache needed
  CertPtr y = qtest::load_sign_cert("p256_leaf");
  ASSERT_NE(X509_compare_certs(x.get(), y.get()), 0);  // fills both caches
  // One flipped bit in the cached value tells the two sources apart: SHA-1 now differs from the
  // computed text because it is read from the cache, and SHA-256 stays the same because it is
  // computed again.
  x->sha1_hash[0] ^= 1;
  EXPECT_NE(fingerprint(x.get(), sha1.get()), computed);
  EXPECT_EQ(fingerprint(x.get(), sha256.get()), wide);
  EXPECT_EQ(X509_fingerprint(nullptr, sha1.get(), nullptr, nullptr), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, ""}));
}

TEST(NameDigest, IsTheDigestOfTheDer) {
  MdPtr sha256 = fetch("SHA256");
  for (const auto &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/x509_cmp/name_hashes.txt")) {
    SCOPED_TRACE(c["Name"]);
    qtest::NamePtr name = qtest::decode_name(qtest::unhex(c["Der"]));
    ASSERT_NE(name, nullptr);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EXPECT_EQ(X509_NAME_digest(name.get(), sha256.get(), out, &len), 1);
    EXPECT_EQ(qtest::hex(out, len), c["DerSha256"]);
  }
}

// An issuer and serial is digested over its DER: SEQUENCE { name, INTEGER }
// written out by hand here.
TEST(NameDigest, IssuerAndSerialIsTheDigestOfItsDer) {
  MdPtr sha256 = fetch("SHA256");
  const auto c = qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/x509_cmp/name_hashes.txt").at(0);
  const std::vector<unsigned char> name_der = qtest::unhex(c["Der"]);
  // DER writes a length below 128 as a single byte. The 3 is the size of the INTEGER appended
  // below, so a name of 60 bytes gives the length byte 63.
  ASSERT_LT(name_der.size() + 3, 128u);
  std::vector<unsigned char> der = {0x30, static_cast<unsigned char>(name_der.size() + 3)};
  der.insert(der.end(), name_der.begin(), name_der.end());
  // Tag INTEGER, one byte of content, value 5: the same serial that is set in the structure below.
  der.insert(der.end(), {0x02, 0x01, 0x05});
  unsigned char want[EVP_MAX_MD_SIZE];
  unsigned int want_len = 0;
  ASSERT_EQ(EVP_Digest(der.data(), der.size(), want, &want_len, sha256.get(), nullptr), 1);

  PKCS7_ISSUER_AND_SERIAL *ias = PKCS7_ISSUER_AND_SERIAL_new();
  qtest::NamePtr name = qtest::decode_name(name_der);
  // The issuer receives its own copy, so name and ias are each released by their own owner.
  ASSERT_EQ(X509_NAME_set_copy(&ias->issuer, name.get()), 1);
  ASSERT_EQ(ASN1_INTEGER_set(ias->serial, 5), 1);
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EXPECT_EQ(PKCS7_ISSUER_AND_SERIAL_digest(ias, sha256.get(), out, &len), 1);
  EXPECT_EQ(qtest::hex(out, len), qtest::hex(want, want_len));
  PKCS7_ISSUER_AND_SERIAL_free(ias);
}

}  // namespace
