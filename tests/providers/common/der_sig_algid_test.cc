// The signature AlgorithmIdentifiers the providers write, against the
// identifiers of the standards as the object module encodes them, and the
// policy checks beside them.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/asn1.h"
#include "include/internal/rsa_padding.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/rsa.h"
#include "tests/packet/der_support.h"
#include "providers/common/der/der_sig_algid.h"
#include "providers/common/securitycheck.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace {

using dertest::Bytes;
using dertest::der;

// Digest object numbers.
enum : int {
  // The writers choose an identifier by these numbers, so they have to agree with the object
  // module's own numbering.
  kMd2 = 3, kMd5 = 4, kSha1 = 64, kMdc2 = 95, kMd5Sha1 = 114, kRipemd160 = 117, kMd4 = 257,
  kSha256 = 672, kSha384 = 673, kSha512 = 674, kSha224 = 675, kSha512_224 = 1094, kSha512_256 = 1095,
  kSha3_224 = 1096, kSha3_256 = 1097, kSha3_384 = 1098, kSha3_512 = 1099, kSm3 = 1143,
};

std::string hex(const Bytes &b) { return qtest::hex(b.data(), b.size()); }

// SEQUENCE { OBJECT IDENTIFIER dotted [, NULL] } through the object module.
Bytes algid(const char *dotted, bool null_parameters) {
  // The 1 makes OBJ_txt2obj accept only the dotted form, so a name is never looked up.
  ASN1_OBJECT *obj = OBJ_txt2obj(dotted, 1);
  EXPECT_NE(obj, nullptr) << dotted;
  // With a null output the encoder only reports the length, which sizes the buffer. The second
  // call advances the pointer it is given, hence the separate p.
  Bytes oid(i2d_ASN1_OBJECT(obj, nullptr));
  unsigned char *p = oid.data();
  i2d_ASN1_OBJECT(obj, &p);
  ASN1_OBJECT_free(obj);
  // The length is a single byte, so the content must stay under 128 bytes. An 11-byte encoded
  // identifier plus the 2 bytes of NULL gives 13, or 0x0d.
  Bytes seq = {0x30, static_cast<unsigned char>(oid.size() + (null_parameters ? 2 : 0))};
  for (unsigned char b : oid) seq.push_back(b);
  if (null_parameters) {
    seq.push_back(0x05);
    seq.push_back(0x00);
  }
  return seq;
}

TEST(ProvDerAlgid, PublishedExamples) {
  // These strings are written out by hand and owe nothing to the object module, so they would
  // catch a mistake that algid shared with the writers. The tag of -1 asks for no outer wrapper.
  EXPECT_EQ(hex(der([](WPACKET *p) { return krvn_DER_w_algorithmIdentifier_ECDSA_with_MD(p, -1, nullptr, kSha256); })),
            "300a06082a8648ce3d040302");
  EXPECT_EQ(hex(der([](WPACKET *p) { return krvn_DER_w_algorithmIdentifier_MDWithRSAEncryption(p, -1, kSha256); })),
            "300d06092a864886f70d01010b0500");
  EXPECT_EQ(hex(der([](WPACKET *p) { return krvn_DER_w_algorithmIdentifier_DSA_with_MD(p, -1, nullptr, kSha1); })),
            "300906072a8648ce380403");
}

TEST(ProvDerAlgid, EveryDigestOfEveryWriter) {
  enum Writer { kDsa, kEcdsa, kSm2, kRsa };
  const struct {
    Writer w;
    int mdnid;
    const char *oid;
  } cases[] = {
      {kDsa, kSha1, "1.2.840.10040.4.3"},         {kDsa, kSha224, "2.16.840.1.101.3.4.3.1"},
      {kDsa, kSha256, "2.16.840.1.101.3.4.3.2"},  {kDsa, kSha384, "2.16.840.1.101.3.4.3.3"},
      {kDsa, kSha512, "2.16.840.1.101.3.4.3.4"},  {kDsa, kSha3_224, "2.16.840.1.101.3.4.3.5"},
      {kDsa, kSha3_256, "2.16.840.1.101.3.4.3.6"}, {kDsa, kSha3_384, "2.16.840.1.101.3.4.3.7"},
      {kDsa, kSha3_512, "2.16.840.1.101.3.4.3.8"},
      {kEcdsa, kSha1, "1.2.840.10045.4.1"},        {kEcdsa, kSha224, "1.2.840.10045.4.3.1"},
      {kEcdsa, kSha256, "1.2.840.10045.4.3.2"},    {kEcdsa, kSha384, "1.2.840.10045.4.3.3"},
      {kEcdsa, kSha512, "1.2.840.10045.4.3.4"},    {kEcdsa, kSha3_224, "2.16.840.1.101.3.4.3.9"},
      {kEcdsa, kSha3_256, "2.16.840.1.101.3.4.3.10"}, {kEcdsa, kSha3_384, "2.16.840.1.101.3.4.3.11"},
      {kEcdsa, kSha3_512, "2.16.840.1.101.3.4.3.12"},
      {kSm2, kSm3, "1.2.156.10197.1.501"},
      {kRsa, kMd2, "1.2.840.113549.1.1.2"},        {kRsa, kMd5, "1.2.840.113549.1.1.4"},
      {kRsa, kMd4, "1.2.840.113549.1.1.3"},        {kRsa, kRipemd160, "1.3.36.3.3.1.2"},
      {kRsa, kMdc2, "1.3.14.3.2.14"},              {kRsa, kSha1, "1.2.840.113549.1.1.5"},
      {kRsa, kSha224, "1.2.840.113549.1.1.14"},    {kRsa, kSha256, "1.2.840.113549.1.1.11"},
      {kRsa, kSha384, "1.2.840.113549.1.1.12"},    {kRsa, kSha512, "1.2.840.113549.1.1.13"},
      {kRsa, kSha512_224, "1.2.840.113549.1.1.15"}, {kRsa, kSha512_256, "1.2.840.113549.1.1.16"},
      {kRsa, kSha3_224, "2.16.840.1.101.3.4.3.13"}, {kRsa, kSha3_256, "2.16.840.1.101.3.4.3.14"},
      {kRsa, kSha3_384, "2.16.840.1.101.3.4.3.15"}, {kRsa, kSha3_512, "2.16.840.1.101.3.4.3.16"},
  };
  auto write = [](Writer w, int mdnid, int tag) {
    // The closure keeps copies of w, mdnid and tag, because it runs inside der after this lambda's
    // parameters are gone. The key arguments are null, so these identifiers have to come from the
    // digest number alone.
    return [=](WPACKET *p) {
      switch (w) {
        case kDsa: return krvn_DER_w_algorithmIdentifier_DSA_with_MD(p, tag, nullptr, mdnid);
        case kEcdsa: return krvn_DER_w_algorithmIdentifier_ECDSA_with_MD(p, tag, nullptr, mdnid);
        case kSm2: return krvn_DER_w_algorithmIdentifier_SM2_with_MD(p, tag, nullptr, mdnid);
        default: return krvn_DER_w_algorithmIdentifier_MDWithRSAEncryption(p, tag, mdnid);
      }
    };
  };
  for (auto &k : cases) {
    // Only the RSA identifiers carry a NULL parameter; for DSA, ECDSA and SM2 the parameters are
    // absent altogether.
    const Bytes want = algid(k.oid, k.w == kRsa);
    EXPECT_EQ(hex(der(write(k.w, k.mdnid, -1))), hex(want)) << k.oid;
    // An explicit context tag around it.
    Bytes tagged = {0xa3, static_cast<unsigned char>(want.size())};
    for (unsigned char b : want) tagged.push_back(b);
    // 0xa3 is the constructed context-specific class 0xa0 plus tag number 3, and its length covers
    // the complete inner SEQUENCE.
    EXPECT_EQ(hex(der(write(k.w, k.mdnid, 3))), hex(tagged)) << k.oid;
  }
  // Digests a writer has no identifier for.
  const struct {
    Writer w;
    int mdnid;
  } refused[] = {{kDsa, kMd5}, {kDsa, kSha512_256}, {kEcdsa, kSm3}, {kEcdsa, kMd5Sha1}, {kSm2, kSha256},
                 {kRsa, kMd5Sha1}, {kRsa, kSm3}, {kRsa, 0}};
  for (auto &k : refused) {
    // 7 is neither of the results expected below, so the check also shows that der stored the
    // writer's own return value.
    int ok = 7;
    EXPECT_TRUE(der(write(k.w, k.mdnid, -1), &ok).empty());
    // The RSA writer refuses with -1 and the others with 0, so a caller that only tests for
    // nonzero would take an RSA refusal for success.
    EXPECT_EQ(ok, k.w == kRsa ? -1 : 0) << k.mdnid;
  }
  // The RSA writer's refusal writes nothing at all.
  unsigned char area[32];
  WPACKET pkt;
  ASSERT_TRUE(wpacket_init_der(&pkt, area, sizeof area));
  // Tag 0 asks for a wrapper, so a writer that opened it before looking up the digest could leave
  // bytes behind. Starting n at 99 makes the zero below a real reading.
  EXPECT_EQ(krvn_DER_w_algorithmIdentifier_MDWithRSAEncryption(&pkt, 0, kSm3), -1);
  size_t n = 99;
  ASSERT_TRUE(wpacket_get_total_written(&pkt, &n));
  EXPECT_EQ(n, 0u);
  wpacket_cleanup(&pkt);
}

TEST(ProvDerAlgid, CurvesOfRfc8410) {
  const struct {
    int (*w)(WPACKET *, int, ECX_KEY *);
    const char *oid;
  } cases[] = {{krvn_DER_w_algorithmIdentifier_X25519, "1.3.101.110"},
               {krvn_DER_w_algorithmIdentifier_X448, "1.3.101.111"},
               {krvn_DER_w_algorithmIdentifier_ED25519, "1.3.101.112"},
               {krvn_DER_w_algorithmIdentifier_ED448, "1.3.101.113"}};
  for (auto &k : cases)
    EXPECT_EQ(hex(der([&](WPACKET *p) { return k.w(p, -1, nullptr); })), hex(algid(k.oid, false))) << k.oid;
  // A full buffer fails the write.
  unsigned char area[6];
  WPACKET pkt;
  ASSERT_TRUE(wpacket_init_der(&pkt, area, sizeof area));
  EXPECT_EQ(krvn_DER_w_algorithmIdentifier_ED25519(&pkt, -1, nullptr), 0);
  wpacket_cleanup(&pkt);
}

// A restriction record: digest, MGF1 digest, salt length, trailer.
RSA_PSS_RESTRICTIONS pss_record(int md, int mgf1, int saltlen, int trailer = 1) {
  RSA_PSS_RESTRICTIONS r{};
  // Defaults go in before the individual fields, since a later call would overwrite the values
  // passed in. A record that is merely zeroed counts as having no restrictions and is refused by
  // the writer, as the test below shows.
  krvn_rsa_pss_params_30_set_defaults(&r);
  krvn_rsa_pss_params_30_set_digest_nid(&r, md);
  krvn_rsa_pss_params_30_set_mgf1_digest_nid(&r, mgf1);
  krvn_rsa_pss_params_30_set_salt_length(&r, saltlen);
  krvn_rsa_pss_params_30_set_trailer_field(&r, trailer);
  return r;
}

// These lengths explain the wrappers in the expected strings: the digest identifier is 15 bytes,
// hence a00f, and the MGF1 identifier is 28 bytes, hence a11c. With their two headers and the 5
// bytes of salt length they make 17 + 30 + 5 = 52, or 0x34.
constexpr char kSha256Algid[] = "300d06096086480165030402010500";
constexpr char kMgf1Sha256[] = "301a06092a864886f70d010108300d06096086480165030402010500";

TEST(ProvDerAlgid, RsassaPssParameters) {
  const struct {
    RSA_PSS_RESTRICTIONS r;
    std::string want;
  } cases[] = {
      {pss_record(kSha256, kSha256, 32),
       std::string("3034a00f") + kSha256Algid + "a11c" + kMgf1Sha256 + "a203020120"},
      // Fields at their defaults are left out, down to an empty SEQUENCE.
      {pss_record(kSha1, kSha1, 20), "3000"},
      {pss_record(kSha1, kSha256, 20), std::string("301ea11c") + kMgf1Sha256},
      {pss_record(kSha1, kSha1, 222), "3006a204020200de"},
      {pss_record(kSha512_256, kSha1, 0), "3016a00f300d06096086480165030402060500a203020100"},
  };
  // A salt length of 222 needs two content bytes, 00de, because a leading bit of 1 would make the
  // INTEGER negative.
  for (const auto &c : cases)
    EXPECT_EQ(hex(der([&](WPACKET *p) { return krvn_DER_w_RSASSA_PSS_params(p, -1, &c.r); })), c.want);
  // Nothing to write: no record, no restrictions, digests without an
  // identifier here, a mask that is not MGF1.
  RSA_PSS_RESTRICTIONS none{};
  RSA_PSS_RESTRICTIONS sha3 = pss_record(kSha3_256, kSha1, 20);
  RSA_PSS_RESTRICTIONS mgf_md5 = pss_record(kSha256, kMd5, 20);
  RSA_PSS_RESTRICTIONS other_mask = pss_record(kSha256, kSha256, 20);
  other_mask.mask_gen.algorithm_nid = 912;
  // The queue is emptied first so that the peek after the loop proves these refusals raise no
  // error. A result of 0 alone does not tell them from the real errors tested further down; only
  // the queue does.
  ERR_clear_error();
  const RSA_PSS_RESTRICTIONS *const nothing[] = {nullptr, &none, &sha3, &mgf_md5, &other_mask};
  for (const RSA_PSS_RESTRICTIONS *r : nothing) {
    int ok = 1;
    der([&](WPACKET *p) { return krvn_DER_w_RSASSA_PSS_params(p, -1, r); }, &ok);
    EXPECT_EQ(ok, 0);
  }
  EXPECT_EQ(ERR_peek_error(), 0u);
  // A negative salt length and another trailer are errors of their own.
  const struct {
    RSA_PSS_RESTRICTIONS r;
    int reason;
  } refused[] = {{pss_record(kSha256, kSha256, -1), 150}, {pss_record(kSha256, kSha256, 32, 2), 139}};
  for (const auto &c : refused) {
    int ok = 1;
    der([&](WPACKET *p) { return krvn_DER_w_RSASSA_PSS_params(p, -1, &c.r); }, &ok);
    EXPECT_EQ(ok, 0);
    // Draining inside the loop keeps the records of one case from being read as those of the next.
    const std::vector<qtest::ErrRecord> errs = qtest::drain_errors();
    ASSERT_FALSE(errs.empty());
    EXPECT_EQ(ERR_GET_LIB(errs.back().code), ERR_LIB_RSA);
    EXPECT_EQ(ERR_GET_REASON(errs.back().code), c.reason);
    EXPECT_EQ(errs.back().file, "providers/common/der/der_rsa_key");
    EXPECT_EQ(errs.back().func, "krvn_DER_w_RSASSA_PSS_params");
  }
}

TEST(ProvDerAlgid, RsaKeyAlgorithmIdentifiers) {
  const RSA_PSS_RESTRICTIONS restricted = pss_record(kSha256, kSha256, 32);
  const RSA_PSS_RESTRICTIONS none{};
  auto rsa_pss = [](int type, const RSA_PSS_RESTRICTIONS *r) {
    return hex(der([&](WPACKET *p) { return krvn_DER_w_algorithmIdentifier_RSA_PSS(p, -1, type, r); }));
  };
  // rsaEncryption with its NULL parameters (RFC 8017), whatever the record
  // says.
  EXPECT_EQ(rsa_pss(RSA_FLAG_TYPE_RSA, &restricted), "300d06092a864886f70d0101010500");
  // An unrestricted key, given as an empty record or as null, omits the parameters entirely. That
  // differs from a record holding the defaults, whose parameters are an empty SEQUENCE, 3000.
  EXPECT_EQ(rsa_pss(RSA_FLAG_TYPE_RSASSAPSS, &none), "300b06092a864886f70d01010a");
  EXPECT_EQ(rsa_pss(RSA_FLAG_TYPE_RSASSAPSS, nullptr), "300b06092a864886f70d01010a");
  EXPECT_EQ(rsa_pss(RSA_FLAG_TYPE_RSASSAPSS, &restricted),
            std::string("304106092a864886f70d01010a3034a00f") + kSha256Algid + "a11c" + kMgf1Sha256 + "a203020120");
  // A key type other than the two above yields no output at all.
  EXPECT_EQ(rsa_pss(0x2000, &none), "");
  // Wrapped in an explicit tag.
  EXPECT_EQ(hex(der([&](WPACKET *p) { return krvn_DER_w_algorithmIdentifier_RSA_PSS(p, 2, RSA_FLAG_TYPE_RSA, &none); })),
            "a20f300d06092a864886f70d0101010500");
  // From a key: its type flags and its restrictions.
  RSA *rsa = RSA_new();
  ASSERT_NE(rsa, nullptr);
  // A new key has no PSS type bit set, so it is written as plain rsaEncryption.
  EXPECT_EQ(hex(der([&](WPACKET *p) { return krvn_DER_w_algorithmIdentifier_RSA(p, -1, rsa); })),
            "300d06092a864886f70d0101010500");
  // RSA_set_flags only adds bits, which is enough here because the new key's type bits are clear.
  // The assignment after it goes through the returned pointer into the key's own record, so both
  // the type and the restrictions must reach the writer from the key.
  RSA_set_flags(rsa, RSA_FLAG_TYPE_RSASSAPSS);
  *krvn_rsa_pss_params_30(rsa) = restricted;
  EXPECT_EQ(hex(der([&](WPACKET *p) { return krvn_DER_w_algorithmIdentifier_RSA(p, -1, rsa); })),
            rsa_pss(RSA_FLAG_TYPE_RSASSAPSS, &restricted));
  RSA_free(rsa);
}

TEST(ProvSecurityCheck, KeySizesAndTheSwitch) {
  // With a null argument the switch reads as off, yet the size checks below still give their
  // verdict, so applying the switch is left to the caller.
  EXPECT_EQ(krvn_securitycheck_enabled(nullptr), 0);
  for (auto check : {krvn_kdf_check_key_size, krvn_mac_check_key_size}) {
    EXPECT_EQ(check(0), 0);
    // 13 and 14 pin the edge: lengths are in bytes, and 14 bytes are 112 bits. There is no upper
    // limit, and SIZE_MAX would fail if the length were narrowed to a signed type, where it
    // becomes -1.
    EXPECT_EQ(check(13), 0);
    EXPECT_EQ(check(14), 1);
    EXPECT_EQ(check(SIZE_MAX), 1);
  }
}

}  // namespace
