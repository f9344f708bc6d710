// The X9.42 derivation with a DER OtherInfo: the ACVP cases, the encoding
// itself (checked as the hash of ZZ and the expected DER), the RFC 2631
// example, and the rules tying the fields together.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/proverr.h"
#include "kdf_support.h"
#include "tests/support/err_records.h"

namespace {

using kdftest::Bytes;
using kdftest::Kdf;
using kdftest::Params;

// Twenty bytes, 00 to 13. key() stores them as the secret and OtherInfoEncoding puts the same
// bytes before its expected DER, so both sides hash one ZZ.
const Bytes kZZ = qtest::unhex("000102030405060708090a0b0c0d0e0f10111213");

// Hashes a and then b in a single digest. With a as ZZ and b as an encoded OtherInfo this is one
// block of the derivation, computed without the KDF under test.
std::string sha1_hex(const Bytes &a, const Bytes &b) {
  unsigned char md[20];
  EVP_MD_CTX *c = EVP_MD_CTX_new();
  EXPECT_EQ(EVP_DigestInit_ex(c, EVP_sha1(), nullptr), 1);
  EVP_DigestUpdate(c, a.data(), a.size());
  EVP_DigestUpdate(c, b.data(), b.size());
  EVP_DigestFinal_ex(c, md, nullptr);
  EVP_MD_CTX_free(c);
  return qtest::hex(md, sizeof md);
}

// SHA-1 with ZZ and the key-encryption algorithm.
void key(Kdf &kdf, const std::string &cekalg) {
  Params p;
  p.text(KRVN_KDF_PARAM_DIGEST, "SHA1").bytes(KRVN_KDF_PARAM_SECRET, kZZ).text(KRVN_KDF_PARAM_CEK_ALG, cekalg);
  // A fatal assertion returns from this helper only, so the calling test still runs on after a
  // refused set.
  ASSERT_EQ(kdf.set(p.get()), 1) << cekalg;
}

// The test harness's form: each field given in its context tag with no
// OCTET STRING inside (an absent one left out), handed over ready-made
// after KeySpecificInfo.
Bytes acvp_info(const qtest::KatCase &c) {
  Bytes out;
  const char *fields[] = {"PartyUInfo", "PartyVInfo", "SuppPubInfo", "SuppPrivInfo"};
  // The tag doubles as the index, so the order of the names above fixes the encoding: PartyUInfo
  // gets 0xA0 and SuppPrivInfo gets 0xA3.
  for (unsigned char tag = 0; tag < 4; ++tag) {
    const Bytes v = qtest::unhex(c[fields[tag]]);
    if (v.empty()) continue;
    // DER writes a length up to 127 in one byte; from 128 on it needs a prefix byte (0x81 0x80),
    // which the pushes below do not produce.
    EXPECT_LT(v.size(), 128u) << c.where();  // one length byte
    out.push_back(static_cast<unsigned char>(0xA0 + tag));
    out.push_back(static_cast<unsigned char>(v.size()));
    out.insert(out.end(), v.begin(), v.end());
  }
  return out;
}

TEST(X942Kdf, AcvpCases) {
  for (const qtest::KatCase &c : qtest::read_kat(QUORIX_VECTORS_DIR "/kdfs/x942kdf_acvp.txt")) {
    const Bytes zz = qtest::unhex(c["ZZ"]), info = acvp_info(c);
    Kdf kdf("X942KDF-ASN1");
    // The ready-made info may already hold a SuppPubInfo under tag 2, so the KDF is told not to
    // add the key length there itself.
    int no_keybits = 0;
    Params p;
    p.text(KRVN_KDF_PARAM_DIGEST, c["Digest"]).text(KRVN_KDF_PARAM_CEK_ALG, c["Cekalg"]);
    p.bytes(KRVN_KDF_PARAM_SECRET, zz).bytes(KRVN_KDF_PARAM_X942_ACVPINFO, info);
    p.integer(KRVN_KDF_PARAM_X942_USE_KEYBITS, &no_keybits);
    ASSERT_EQ(kdf.set(p.get()), 1) << c.where();
    // The vectors give the length in bits: a KeyLen of 192 asks for 24 bytes.
    const size_t len = std::stoul(c["KeyLen"]) / 8;
    EXPECT_EQ(kdf.derive(len), c["Output"]) << c.where();
    EXPECT_EQ(kdf.derive_from_copy(len), c["Output"]) << c.where();
  }
}

TEST(X942Kdf, OtherInfoEncoding) {
  // The two encodings differ in the outer length (0x1b against 0x13, 27 against 19) and in the
  // last eight bytes, which the key-bits switch adds or drops.
  const Bytes with_bits = qtest::unhex("301b30110609608648016503040105040400000001a206040400000080");
  const Bytes without_bits = qtest::unhex("301330110609608648016503040105040400000001");
  ASSERT_EQ(with_bits.size(), 29u);
  ASSERT_EQ(without_bits.size(), 21u);
  Kdf kdf("X942KDF");
  key(kdf, "AES-128-WRAP");
  // Twenty bytes are exactly one SHA-1 output, so a single hash is the whole result. A longer
  // request would need a second block with another counter in the DER.
  EXPECT_EQ(kdf.derive(20), sha1_hex(kZZ, with_bits));
  int zero = 0;
  Params p;
  p.integer(KRVN_KDF_PARAM_X942_USE_KEYBITS, &zero);
  ASSERT_EQ(kdf.set(p.get()), 1);
  // Only the switch was set since key(), so this also shows that digest, secret and algorithm
  // outlast a later set.
  EXPECT_EQ(kdf.derive(20), sha1_hex(kZZ, without_bits));
}

TEST(X942Kdf, Rfc2631Example) {
  Kdf kdf("X942KDF-ASN1");
  key(kdf, "DES3-WRAP");
  // 24 bytes run past SHA-1's 20: the first block is used whole and four bytes come from the
  // second, so the counter's step is covered too.
  EXPECT_EQ(kdf.derive(24), "a09661392376f7044d9052a397883246b67f5f1ef63eb5fb");
}

TEST(X942Kdf, FieldRules) {
  const Bytes info = qtest::unhex("0123456789"), other = qtest::unhex("abcdef"), none;
  Kdf plain("X942KDF");
  key(plain, "AES-256-WRAP");
  // The result with no optional field, kept as the reference for the blocks below. Forty bytes
  // print as 80 hex digits.
  const std::string base = plain.derive(40);
  ASSERT_EQ(base.size(), 80u);
  {
    // "ukm" stands in for partyUInfo only when that is absent.
    Kdf by_u("X942KDF"), by_ukm("X942KDF"), both("X942KDF");
    // All three start from the same inputs, so a difference in output can come only from the info
    // fields.
    for (Kdf *k : {&by_u, &by_ukm, &both}) key(*k, "AES-256-WRAP");
    Params pu, pk, pb;
    pu.bytes(KRVN_KDF_PARAM_X942_PARTYUINFO, info);
    pk.bytes(KRVN_KDF_PARAM_UKM, info);
    // The two values differ on purpose: if "ukm" won or were mixed in, the result would not match
    // by_u.
    pb.bytes(KRVN_KDF_PARAM_UKM, other).bytes(KRVN_KDF_PARAM_X942_PARTYUINFO, info);
    ASSERT_EQ(by_u.set(pu.get()), 1);
    ASSERT_EQ(by_ukm.set(pk.get()), 1);
    ASSERT_EQ(both.set(pb.get()), 1);
    const std::string want = by_u.derive(40);
    // Without this check the two equalities below would also hold if the KDF ignored both fields.
    EXPECT_NE(want, base);
    EXPECT_EQ(by_ukm.derive(40), want);
    EXPECT_EQ(both.derive(40), want);
  }
  {
    // An empty secret leaves the stored one.
    Params p;
    p.bytes(KRVN_KDF_PARAM_SECRET, none);
    ASSERT_EQ(plain.set(p.get()), 1);
    EXPECT_EQ(plain.derive(40), base);
  }
  // Combinations that contradict each other. Each set succeeds, and the conflict shows only when
  // derive builds the OtherInfo.
  struct Case {
    const char *what;
    const char *param;
    int reason;
  } cases[] = {
      {"pubinfo then keybits", KRVN_KDF_PARAM_X942_SUPP_PUBINFO, PROV_R_INVALID_PUBINFO},
      {"acvp data with partyU", KRVN_KDF_PARAM_X942_ACVPINFO, PROV_R_INVALID_DATA},
  };
  for (const Case &c : cases) {
    Kdf kdf("X942KDF");
    key(kdf, "AES-256-WRAP");
    Params first;
    first.bytes(c.param, info);
    // The expected reason also picks the setup: the ACVP data needs a party field beside it to
    // conflict with, while the public info clashes with the key bits switched on below.
    if (c.reason == PROV_R_INVALID_DATA) first.bytes(KRVN_KDF_PARAM_X942_PARTYUINFO, other);
    ASSERT_EQ(kdf.set(first.get()), 1) << c.what;
    int one = 1;
    Params again;
    again.integer(KRVN_KDF_PARAM_X942_USE_KEYBITS, &one);
    ASSERT_EQ(kdf.set(again.get()), 1) << c.what;
    ERR_clear_error();
    EXPECT_EQ(kdf.derive(16), "") << c.what;
    EXPECT_EQ(qtest::take_last_reason(), c.reason) << c.what;
  }
}

TEST(X942Kdf, MissingAndRefusedInputs) {
  {
    Kdf kdf("X942KDF");
    Params p;
    p.text(KRVN_KDF_PARAM_CEK_ALG, "AES-128-CBC");
    ERR_clear_error();
    EXPECT_EQ(kdf.set(p.get()), 0);
    EXPECT_EQ(qtest::take_last_reason(), PROV_R_UNSUPPORTED_CEK_ALG);
    Params x;
    x.text(KRVN_KDF_PARAM_DIGEST, "SHAKE128");
    // An extendable-output function has no fixed output length and is refused when the digest is
    // set, before any derivation.
    EXPECT_EQ(kdf.set(x.get()), 0);
    EXPECT_EQ(qtest::take_last_reason(), PROV_R_XOF_DIGESTS_NOT_ALLOWED);
  }
  // Inputs added one at a time: each derive fails on the next one missing.
  Kdf kdf("X942KDF");
  // Starts at 1 so that the 0 expected below must have been written by the query.
  size_t size = 1;
  KRVN_PARAM get[] = {KRVN_PARAM_construct_size_t(KRVN_KDF_PARAM_SIZE, &size), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_KDF_CTX_get_params(kdf.get(), get), 1);
  EXPECT_EQ(size, 0u);
  // The size query reports success and a size of 0, yet still queues the missing digest as an
  // error.
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_MISSING_MESSAGE_DIGEST);
  Params s, d, c;
  s.bytes(KRVN_KDF_PARAM_SECRET, kZZ);
  d.text(KRVN_KDF_PARAM_DIGEST, "SHA256");
  c.text(KRVN_KDF_PARAM_CEK_ALG, "AES-192-WRAP");
  // Each row's parameters are set first and stay for the later rows; the reason names what is then
  // still lacking. The order matters: with nothing set, the secret is reported before the digest.
  const struct {
    const KRVN_PARAM *before;
    int reason;
  } steps[] = {{nullptr, PROV_R_MISSING_SECRET},
               {s.get(), PROV_R_MISSING_MESSAGE_DIGEST},
               {d.get(), PROV_R_MISSING_CEK_ALG},
               {c.get(), PROV_R_BAD_LENGTH}};
  for (const auto &st : steps) {
    if (st.before != nullptr) {
      ASSERT_EQ(kdf.set(st.before), 1);
    }
    ERR_clear_error();
    // Zero bytes would print as an empty string too, so the reason below is what proves the
    // refusal. Using length 0 throughout also shows that missing inputs are reported before a bad
    // length.
    EXPECT_EQ(kdf.derive(0), "");
    EXPECT_EQ(qtest::take_last_reason(), st.reason);
  }
  EXPECT_EQ(kdf.derive(1).size(), 2u);
  // The array still points at size, which now becomes SHA-256's 32 bytes.
  EXPECT_EQ(EVP_KDF_CTX_get_params(kdf.get(), get), 1);
  EXPECT_EQ(size, 32u);
}

}  // namespace
