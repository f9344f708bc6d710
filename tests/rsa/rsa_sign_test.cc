// PKCS #1 v1.5 signatures: every DigestInfo prefix against the object
// table, the size limits, digest recovery, the MDC-2 and MD5+SHA-1 forms,
// signatures over OCTET STRINGs and the OAEP/PSS digest names.
#include <gtest/gtest.h>

#include <cstring>

#include "include/internal/rsa.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/rsa.h"
#include "tests/support/err_records.h"
#include "rsa_support.h"

namespace {

using rsatest::Bytes;
using rsatest::fixture;
using rsatest::Rsa;

// Object numbers used as digest types. All but kMd5Sha1 also have a row, as bare numbers, in the
// prefix table of the first test.
constexpr int kMd5Sha1 = 114, kMdc2 = 95, kSha1 = 64, kSha256 = 672;

// No hash is computed: byte i is seed + 7 * i cut to eight bits, so digest_of(20, 3) runs 3, 10,
// 17 up to 136. A longer result with the same seed starts with the same bytes.
Bytes digest_of(int len, unsigned char seed) {
  Bytes d(static_cast<size_t>(len));
  for (int i = 0; i < len; ++i) d[static_cast<size_t>(i)] = static_cast<unsigned char>(seed + 7 * i);
  return d;
}

// An empty result means RSA_sign refused, and its reason stays on the error queue for the test to
// take. On success the vector is cut to the length RSA_sign reported, so a size check on it tests
// that report.
Bytes sign(RSA *r, int nid, const Bytes &m) {
  Bytes sig(static_cast<size_t>(RSA_modulus_bytes(r)));
  unsigned int len = 0;
  if (RSA_sign(nid, m.data(), static_cast<unsigned int>(m.size()), sig.data(), &len, r) != 1) return {};
  sig.resize(len);
  return sig;
}

TEST(RsaDigestInfo, EveryPrefixIsTheDerOfItsDigestsIdentifier) {
  struct Case {
    int nid;
    int digest_len;
  };
  constexpr Case kCases[] = {{3, 16},    {257, 16},  {4, 16},    {64, 20},   {95, 16},   {117, 20},
                             {675, 28},  {672, 32},  {673, 48},  {674, 64},  {1094, 28}, {1095, 32},
                             {1096, 28}, {1097, 32}, {1098, 48}, {1099, 64}, {1143, 32}};
  for (const Case c : kCases) {
    SCOPED_TRACE(c.nid);
    size_t len = 0;
    const unsigned char *der = krvn_rsa_digestinfo_encoding(c.nid, &len);
    ASSERT_NE(der, nullptr);
    // The prefix and a digest of the right size make one whole DigestInfo.
    Bytes whole(der, der + len);
    const Bytes d = digest_of(c.digest_len, 1);
    whole.insert(whole.end(), d.begin(), d.end());
    // From here p walks the DER: each ASN1_get_object call moves it past one header and leaves the
    // content length in body.
    const unsigned char *p = whole.data();
    int32_t body = 0;
    int tag = 0, cls = 0;
    ASSERT_EQ(ASN1_get_object(&p, &body, &tag, &cls, static_cast<long>(whole.size())), V_ASN1_CONSTRUCTED);
    ASSERT_EQ(tag, V_ASN1_SEQUENCE);
    // The outer length must cover the prefix and the digest together. For SHA-256 that is 19 + 32
    // = 51 bytes: a two-byte header and a body of 49.
    EXPECT_EQ(p + body, whole.data() + whole.size());
    // body is passed by value as the limit before the call overwrites it with the inner length.
    ASSERT_EQ(ASN1_get_object(&p, &body, &tag, &cls, body), V_ASN1_CONSTRUCTED);
    const unsigned char *alg_end = p + body;
    ASSERT_EQ(ASN1_get_object(&p, &body, &tag, &cls, alg_end - p), 0);
    ASSERT_EQ(tag, V_ASN1_OBJECT);
    // SM3 signatures name 1.2.156.10197.1.504 in their DigestInfo, as the
    // peers that make them do, not the digest's own 1.2.156.10197.1.401.
    ASN1_OBJECT *want = c.nid == 1143 ? OBJ_txt2obj("1.2.156.10197.1.504", 1) : OBJ_dup(OBJ_nid2obj(c.nid));
    ASSERT_NE(want, nullptr);
    // Only the identifier's content bytes are compared, as p already stands past its tag and
    // length.
    EXPECT_EQ(Bytes(p, p + body), Bytes(OBJ_get0_data(want), OBJ_get0_data(want) + OBJ_length(want)));
    ASN1_OBJECT_free(want);
    p += body;
    ASSERT_EQ(ASN1_get_object(&p, &body, &tag, &cls, alg_end - p), 0);
    EXPECT_EQ(tag, V_ASN1_NULL);
    // Reaching alg_end right after the NULL header shows both that the NULL is empty and that
    // nothing follows it in the algorithm.
    EXPECT_EQ(p, alg_end);
    ASSERT_EQ(ASN1_get_object(&p, &body, &tag, &cls, whole.data() + whole.size() - p), 0);
    EXPECT_EQ(tag, V_ASN1_OCTET_STRING);
    // The prefix ends with the OCTET STRING header, so its last byte has to equal the digest size.
    EXPECT_EQ(body, c.digest_len);
  }
  size_t len = 0;
  EXPECT_EQ(krvn_rsa_digestinfo_encoding(kMd5Sha1, &len), nullptr);
}

TEST(RsaSign, SizeLimitsAndTheSignatureLength) {
  Rsa small = rsatest::key_from(fixture("two-prime 488"));  // 61 bytes
  Rsa fits = rsatest::key_from(fixture("two-prime 496"));   // 62 = 19 + 32 + 11
  const Bytes d = digest_of(32, 9);
  ERR_clear_error();
  // One byte short: 19 + 32 + 11 needs 62 and this modulus has 61.
  EXPECT_TRUE(sign(small.get(), kSha256, d).empty());
  EXPECT_EQ(qtest::take_last_reason(), RSA_R_DIGEST_TOO_BIG_FOR_RSA_KEY);
  const Bytes sig = sign(fits.get(), kSha256, d);
  ASSERT_EQ(sig.size(), 62u);
  EXPECT_EQ(RSA_verify(kSha256, d.data(), 32, sig.data(), 62, fits.get()), 1);
  // Starting one byte in keeps the 61 bytes inside the buffer. The length alone must cause the
  // refusal.
  EXPECT_EQ(RSA_verify(kSha256, d.data(), 32, sig.data() + 1, 61, fits.get()), 0);
  EXPECT_EQ(qtest::take_last_reason(), RSA_R_WRONG_SIGNATURE_LENGTH);

  // The two types fail for different reasons: 0 is no known algorithm, while 6 has no identifier
  // to sign a digest under.
  EXPECT_TRUE(sign(fits.get(), 0, d).empty());
  EXPECT_EQ(qtest::take_last_reason(), RSA_R_UNKNOWN_ALGORITHM_TYPE);
  EXPECT_TRUE(sign(fits.get(), 6, d).empty());
  EXPECT_EQ(qtest::take_last_reason(), RSA_R_THE_ASN1_OBJECT_IDENTIFIER_IS_NOT_KNOWN_FOR_THIS_MD);
  // One byte less than the 16 + 20 that an MD5 and a SHA-1 digest take together.
  EXPECT_TRUE(sign(fits.get(), kMd5Sha1, digest_of(35, 1)).empty());
  EXPECT_EQ(qtest::take_last_reason(), RSA_R_INVALID_MESSAGE_LENGTH);
}

TEST(RsaSign, VerificationChecksAndRecoversTheDigest) {
  Rsa r = rsatest::key_from(fixture("two-prime 2048"));
  const Bytes d20 = digest_of(20, 3);
  const Bytes sig = sign(r.get(), kSha1, d20);
  ASSERT_EQ(sig.size(), 256u);
  unsigned char rm[64];
  size_t rm_len = 0;
  // A null digest of length 0 asks for recovery: the digest found in the signature is written to
  // rm instead of being compared.
  ASSERT_EQ(krvn_rsa_verify(kSha1, nullptr, 0, rm, &rm_len, sig.data(), sig.size(), r.get()), 1);
  EXPECT_EQ(Bytes(rm, rm + rm_len), d20);

  Bytes other = d20;
  other[19] ^= 1;
  ERR_clear_error();
  EXPECT_EQ(RSA_verify(kSha1, other.data(), 20, sig.data(), 256, r.get()), 0);
  EXPECT_EQ(qtest::take_last_reason(), RSA_R_BAD_SIGNATURE);
  // The padding is intact here, but the block holds a SHA-1 DigestInfo, so the failure is a bad
  // signature and not a padding error.
  EXPECT_EQ(RSA_verify(kSha256, digest_of(32, 3).data(), 32, sig.data(), 256, r.get()), 0);
  EXPECT_EQ(qtest::take_last_reason(), RSA_R_BAD_SIGNATURE);
  Bytes broken = sig;
  // One changed bit in the signature alters the whole recovered block, so the padding check fails
  // before any digest is compared.
  broken[100] ^= 0x40;
  EXPECT_EQ(RSA_verify(kSha1, d20.data(), 20, broken.data(), 256, r.get()), 0);
  EXPECT_EQ(qtest::take_last_reason(), RSA_R_PADDING_CHECK_FAILED);

  // MD5+SHA-1 is signed bare, 36 bytes exactly.
  const Bytes d36 = digest_of(36, 5);
  const Bytes tls = sign(r.get(), kMd5Sha1, d36);
  ASSERT_FALSE(tls.empty());
  EXPECT_EQ(RSA_verify(kMd5Sha1, d36.data(), 36, tls.data(), 256, r.get()), 1);
  Bytes bare35(256);
  // RSA_sign refuses 35 bytes, so the block is made with the bare private-key operation. Its
  // padding is good and its content equals the digest passed in, which leaves the length rule as
  // the only ground for refusal.
  ASSERT_EQ(RSA_encrypt_with_private_key(35, d36.data(), bare35.data(), r.get(), RSA_PKCS1_PADDING), 256);
  EXPECT_EQ(RSA_verify(kMd5Sha1, d36.data(), 35, bare35.data(), 256, r.get()), 0);
  EXPECT_EQ(qtest::take_last_reason(), RSA_R_BAD_SIGNATURE);
}

TEST(RsaSign, Mdc2VerifiesAsOctetStringAndAsDigestInfo) {
  Rsa r = rsatest::key_from(fixture("two-prime 2048"));
  const Bytes d16 = digest_of(16, 11);
  // Tag 4 and length 16, which with the digest make the 18 bytes signed below without any
  // algorithm identifier.
  Bytes octet = {0x04, 0x10};
  octet.insert(octet.end(), d16.begin(), d16.end());
  Bytes as_octet(256);
  ASSERT_EQ(RSA_encrypt_with_private_key(18, octet.data(), as_octet.data(), r.get(), RSA_PKCS1_PADDING), 256);
  const Bytes as_info = sign(r.get(), kMdc2, d16);
  // The cast gives both entries the type const Bytes *, since a braced list in a range-for must
  // have a single element type.
  for (const Bytes *sig : {static_cast<const Bytes *>(&as_octet), &as_info}) {
    EXPECT_EQ(RSA_verify(kMdc2, d16.data(), 16, sig->data(), 256, r.get()), 1);
    unsigned char rm[16];
    size_t rm_len = 0;
    ASSERT_EQ(krvn_rsa_verify(kMdc2, nullptr, 0, rm, &rm_len, sig->data(), 256, r.get()), 1);
    EXPECT_EQ(Bytes(rm, rm + rm_len), d16);
  }
}

TEST(RsaSign, OctetStringSignaturesRoundTrip) {
  Rsa r = rsatest::key_from(fixture("two-prime 496"));
  Bytes data = digest_of(49, 2);  // 51 bytes of DER, the most a 62-byte modulus takes
  Bytes sig(62);
  unsigned int len = 0;
  // Type 0 is accepted here, although RSA_sign refuses it.
  ASSERT_EQ(RSA_sign_ASN1_OCTET_STRING(0, data.data(), 49, sig.data(), &len, r.get()), 1);
  ASSERT_EQ(len, 62u);
  EXPECT_EQ(RSA_verify_ASN1_OCTET_STRING(0, data.data(), 49, sig.data(), 62, r.get()), 1);
  data[0] ^= 1;
  ERR_clear_error();
  EXPECT_EQ(RSA_verify_ASN1_OCTET_STRING(0, data.data(), 49, sig.data(), 62, r.get()), 0);
  EXPECT_EQ(qtest::take_last_reason(), RSA_R_BAD_SIGNATURE);
  EXPECT_EQ(RSA_verify_ASN1_OCTET_STRING(0, data.data(), 49, sig.data(), 61, r.get()), 0);
  EXPECT_EQ(qtest::take_last_reason(), RSA_R_WRONG_SIGNATURE_LENGTH);
  // One byte more makes 52 bytes of DER, and 52 + 11 = 63 exceeds the 62-byte modulus.
  const Bytes longer = digest_of(50, 2);
  EXPECT_EQ(RSA_sign_ASN1_OCTET_STRING(0, longer.data(), 50, sig.data(), &len, r.get()), 0);
  EXPECT_EQ(qtest::take_last_reason(), RSA_R_DIGEST_TOO_BIG_FOR_RSA_KEY);
}

TEST(RsaDigestNames, OaepAndPssDigestsAndTheMaskFunction) {
  EXPECT_STREQ(krvn_rsa_oaeppss_nid_to_digest_name(1095), "SHA2-512/256");
  EXPECT_STREQ(krvn_rsa_oaeppss_nid_to_digest_name(64), "SHA1");
  // 1143 and 1097 have signature prefixes but no name here: the OAEP and PSS set is narrower than
  // the signing table.
  EXPECT_EQ(krvn_rsa_oaeppss_nid_to_digest_name(1143), nullptr);
  EXPECT_EQ(krvn_rsa_oaeppss_nid_to_digest_name(1097), nullptr);
  EXPECT_EQ(krvn_rsa_oaeppss_digest_to_nid(nullptr), 0);
  // SHA3-256 can be fetched, yet it maps to 0, the same answer as for a null digest.
  for (const auto &[name, nid] : {std::pair{"SHA256", 672}, std::pair{"SHA2-512/224", 1094}, std::pair{"SHA1", 64},
                                  std::pair{"SHA3-256", 0}}) {
    EVP_MD *md = EVP_MD_fetch(nullptr, name, nullptr);
    ASSERT_NE(md, nullptr) << name;
    EXPECT_EQ(krvn_rsa_oaeppss_digest_to_nid(md), nid) << name;
    EVP_MD_free(md);
  }
  EXPECT_STREQ(krvn_rsa_mgf_nid_to_name(911), "MGF1");
  EXPECT_EQ(krvn_rsa_mgf_nid_to_name(912), nullptr);
}

}  // namespace
