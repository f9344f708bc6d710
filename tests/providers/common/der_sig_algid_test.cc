// The signature AlgorithmIdentifiers the providers write, against the
// identifiers of the standards as the object module encodes them, and the
// policy checks beside them.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/asn1.h"
#include "include/korvane/objects.h"
#include "tests/packet/der_support.h"
#include "providers/common/der/der_sig_algid.h"
#include "providers/common/securitycheck.h"
#include "tests/support/kat_file.h"

namespace {

using dertest::Bytes;
using dertest::der;

// Digest object numbers.
enum : int {
  kMd2 = 3, kMd5 = 4, kSha1 = 64, kMdc2 = 95, kMd5Sha1 = 114, kRipemd160 = 117, kMd4 = 257,
  kSha256 = 672, kSha384 = 673, kSha512 = 674, kSha224 = 675, kSha512_224 = 1094, kSha512_256 = 1095,
  kSha3_224 = 1096, kSha3_256 = 1097, kSha3_384 = 1098, kSha3_512 = 1099, kSm3 = 1143,
};

std::string hex(const Bytes &b) { return qtest::hex(b.data(), b.size()); }

// SEQUENCE { OBJECT IDENTIFIER dotted [, NULL] } through the object module.
Bytes algid(const char *dotted, bool null_parameters) {
  ASN1_OBJECT *obj = OBJ_txt2obj(dotted, 1);
  EXPECT_NE(obj, nullptr) << dotted;
  Bytes oid(i2d_ASN1_OBJECT(obj, nullptr));
  unsigned char *p = oid.data();
  i2d_ASN1_OBJECT(obj, &p);
  ASN1_OBJECT_free(obj);
  Bytes seq = {0x30, static_cast<unsigned char>(oid.size() + (null_parameters ? 2 : 0))};
  for (unsigned char b : oid) seq.push_back(b);
  if (null_parameters) {
    seq.push_back(0x05);
    seq.push_back(0x00);
  }
  return seq;
}

TEST(ProvDerAlgid, PublishedExamples) {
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
    const Bytes want = algid(k.oid, k.w == kRsa);
    EXPECT_EQ(hex(der(write(k.w, k.mdnid, -1))), hex(want)) << k.oid;
    // An explicit context tag around it.
    Bytes tagged = {0xa3, static_cast<unsigned char>(want.size())};
    for (unsigned char b : want) tagged.push_back(b);
    EXPECT_EQ(hex(der(write(k.w, k.mdnid, 3))), hex(tagged)) << k.oid;
  }
  // Digests a writer has no identifier for.
  const struct {
    Writer w;
    int mdnid;
  } refused[] = {{kDsa, kMd5}, {kDsa, kSha512_256}, {kEcdsa, kSm3}, {kEcdsa, kMd5Sha1}, {kSm2, kSha256},
                 {kRsa, kMd5Sha1}, {kRsa, kSm3}, {kRsa, 0}};
  for (auto &k : refused) {
    int ok = 7;
    EXPECT_TRUE(der(write(k.w, k.mdnid, -1), &ok).empty());
    EXPECT_EQ(ok, k.w == kRsa ? -1 : 0) << k.mdnid;
  }
  // The RSA writer's refusal writes nothing at all.
  unsigned char area[32];
  WPACKET pkt;
  ASSERT_TRUE(wpacket_init_der(&pkt, area, sizeof area));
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

TEST(ProvSecurityCheck, KeySizesAndTheSwitch) {
  EXPECT_EQ(krvn_securitycheck_enabled(nullptr), 0);
  for (auto check : {krvn_kdf_check_key_size, krvn_mac_check_key_size}) {
    EXPECT_EQ(check(0), 0);
    EXPECT_EQ(check(13), 0);
    EXPECT_EQ(check(14), 1);
    EXPECT_EQ(check(SIZE_MAX), 1);
  }
}

}  // namespace
